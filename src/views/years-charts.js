// The two charts of the years view, drawn by hand as the others are
// (render-charts.js): net assets at each year's end as a line, and the
// annual balance of each year as bars above or below the zero line. Each is
// a pure geometry function (numbers in, records out; tested under Node) and
// a drawing function that only turns the records into SVG.

import { svgEl, dec1, kLabel } from './render-charts.js';

export const YW = 600;
export const YH = 70;
export const YPAD = 10;
// Room under the chart for the year labels.
const LABEL_ROOM = 16;
export const YSVG_H = YH + 2 * YPAD + LABEL_ROOM;

// Every n-th year gets its labels, so that up to about 12 fit side by side;
// counted from the last year, which is always named.
export function labelEvery(count) {
  return Math.max(1, Math.ceil(count / 12));
}

const labelled = (i, n, every) => (n - 1 - i) % every === 0;

// "+3k" as the month charts write it; from a million on "+1,2M", so that a
// label of a large household keeps to the width of its bar.
export function shortLabel(v, plus) {
  if (Math.abs(v) < 1e6) return kLabel(v, plus);
  const m = Math.round(v / 1e5) / 10;
  return `${plus && v > 0 ? '+' : ''}${String(m).replace('.', ',')}M`;
}

const xOf = (i, n) => (n <= 1 ? YW / 2 : YPAD + (i * (YW - 2 * YPAD)) / (n - 1));

// values: net assets at the end of each year, oldest first. A single year is
// one point in the middle; a flat line lies in the middle of the height.
export function yearsLine(values, years) {
  const vals = values.map((x) => Number(x) || 0);
  const n = vals.length;
  const minV = Math.min(...vals);
  const maxV = Math.max(...vals);
  const range = maxV - minV;
  const every = labelEvery(n);
  const pts = vals.map((v, i) => {
    const x = xOf(i, n);
    const y = range === 0 ? YPAD + YH / 2 : YPAD + (1 - (v - minV) / range) * YH;
    const named = labelled(i, n, every);
    return {
      x,
      y,
      label: named ? { x, y: y - 6, text: shortLabel(v, false) } : null,
      yr: named ? { x, y: YH + 2 * YPAD + 12, text: String(years[i]) } : null,
    };
  });
  const path = pts.map((p, i) => `${i === 0 ? 'M' : 'L'}${dec1(p.x)} ${dec1(p.y)}`).join(' ');
  return { path, pts };
}

// values: the annual balances, oldest first. Bars share the width; the zero
// line sits where the largest gain and the largest loss both fit.
export function yearsBars(values, years) {
  const vals = values.map((x) => Number(x) || 0);
  const n = vals.length;
  const up = Math.max(0, ...vals);
  const down = Math.max(0, ...vals.map((v) => -v));
  const span = up + down || 1;
  const zero = YPAD + (up / span) * YH;
  const slot = (YW - 2 * YPAD) / Math.max(1, n);
  const w = Math.max(2, Math.min(48, slot * 0.7));
  const every = labelEvery(n);
  const bars = vals.map((v, i) => {
    const cx = YPAD + slot * (i + 0.5);
    const hgt = (Math.abs(v) / span) * YH;
    const pos = v >= 0;
    const named = labelled(i, n, every);
    return {
      x: cx - w / 2,
      y: pos ? zero - hgt : zero,
      w,
      h: Math.max(1, hgt),
      pos,
      label: named && v !== 0 ? { x: cx, y: pos ? zero - hgt - 3 : zero + hgt + 10, text: shortLabel(v, true) } : null,
      yr: named ? { x: cx, y: YH + 2 * YPAD + 12, text: String(years[i]) } : null,
    };
  });
  return { zero, bars };
}

function yearLabel(l) {
  return svgEl('text', { class: 'svg-mo-lbl', x: dec1(l.x), y: l.y, 'text-anchor': 'middle', fill: 'var(--text3)' }, l.text);
}

function valueLabel(l, fill) {
  return svgEl('text', {
    class: 'an-val-lbl', x: dec1(l.x), y: dec1(l.y), 'text-anchor': 'middle', 'font-size': 9, fill,
  }, l.text);
}

function chart(cls) {
  return svgEl('svg', { class: `an-svg ${cls}`, viewBox: `0 0 ${YW} ${YSVG_H}`, preserveAspectRatio: 'xMidYMid meet' });
}

export function drawYearsLine(values, years) {
  const svg = chart('yrs-line-svg');
  const g = yearsLine(values, years);
  svg.appendChild(svgEl('path', {
    class: 'an-line', d: g.path, fill: 'none', stroke: 'var(--acc)', 'stroke-width': 1.5, 'stroke-linejoin': 'round',
  }));
  for (const p of g.pts) {
    svg.appendChild(svgEl('circle', {
      class: 'an-dot', cx: dec1(p.x), cy: dec1(p.y), r: 2.5, fill: 'var(--surface)', stroke: 'var(--acc)', 'stroke-width': 1.5,
    }));
    if (p.label) svg.appendChild(valueLabel(p.label, 'var(--text2)'));
    if (p.yr) svg.appendChild(yearLabel(p.yr));
  }
  return svg;
}

export function drawYearsBars(values, years) {
  const svg = chart('yrs-bars-svg');
  const g = yearsBars(values, years);
  svg.appendChild(svgEl('line', {
    x1: 0, y1: dec1(g.zero), x2: YW, y2: dec1(g.zero), stroke: 'var(--border2)', 'stroke-width': 1,
  }));
  for (const b of g.bars) {
    const tone = b.pos ? 'var(--pos)' : 'var(--neg)';
    svg.appendChild(svgEl('rect', {
      class: 'an-bar', x: dec1(b.x), y: dec1(b.y), width: dec1(b.w), height: dec1(b.h), rx: 2, fill: tone, opacity: 0.7,
    }));
    if (b.label) svg.appendChild(valueLabel(b.label, tone));
    if (b.yr) svg.appendChild(yearLabel(b.yr));
  }
  return svg;
}
