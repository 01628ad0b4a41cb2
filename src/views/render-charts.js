// Hand-drawn SVG charts: the saldo bars of the year, the liquid balance line
// and the ring. Each chart is a pure geometry function (numbers in, plain
// records out; tested under Node) and a drawing function that only turns
// those records into SVG elements. Colours are CSS values, so theme tokens
// (var(--acc) …) follow the theme without a redraw.

const SVG_NS = 'http://www.w3.org/2000/svg';

// Nearest whole number, halves up (towards +∞); a zero never keeps its sign,
// so "-0" cannot reach the screen.
export const rnd = (x) => Math.round(x) + 0;

// A coordinate for a path: one decimal, halves up.
export const dec1 = (x) => (rnd(x * 10) / 10).toFixed(1);

// A coordinate for the ring: up to three decimals, no trailing zeros.
const dec3 = (x) => String(rnd(x * 1000) / 1000);

export function svgEl(tag, attrs, text) {
  const el = document.createElementNS(SVG_NS, tag);
  if (attrs) {
    for (const [k, v] of Object.entries(attrs)) {
      if (v == null) continue;
      if (k === 'fill' || k === 'stroke') el.style.setProperty(k, String(v));
      else el.setAttribute(k, String(v));
    }
  }
  if (text != null) el.textContent = text;
  return el;
}

// Labels are short and centred under or above their mark; the charts let
// them paint past the view box (overflow: visible in analytics.css) instead
// of cutting a glyph in half at the edge.
function chartSvg(w, hgt, cls) {
  return svgEl('svg', { class: `an-svg ${cls}`, viewBox: `0 0 ${w} ${hgt}`, preserveAspectRatio: 'xMidYMid meet' });
}

// ---- saldo bars -------------------------------------------------------------

export const BW = 56;
export const BH = 55;
export const GAP = 4;
export const SVG_W = 12 * (BW + GAP);
export const SVG_H = 2 * BH + 20;

// "+3k" above a positive bar, "-3k" (the number's own hyphen) below a
// negative one; halves round up, so -500 reads 0k.
export function kLabel(v, plus) {
  const n = rnd(v / 1000);
  return `${plus && v > 0 ? '+' : ''}${n}k`;
}

// s: the twelve month saldos; mi: the month shown (-1 for none).
export function saldoBars(s, mi) {
  const M = Math.max(1, ...s.map((v) => Math.abs(Number(v) || 0)));
  return s.map((raw, i) => {
    const v = Number(raw) || 0;
    const x = i * (BW + GAP);
    // 55 × 0.92 = 50.6 → |v| × 506 / (10 M): one division, so a value that is
    // exactly half-way rounds up instead of drifting below the half.
    const b = rnd((Math.abs(v) * 506) / (M * 10));
    const up = v >= 0;
    const y = up ? BH - b : BH;
    const cur = i === mi;
    const tone = up ? 'var(--pos)' : 'var(--neg)';
    return {
      x,
      y,
      w: BW,
      h: b === 0 ? 1 : b,
      fill: cur ? 'var(--acc)' : tone,
      opacity: cur ? 1 : 0.55,
      cur,
      label: v === 0 ? null : {
        x: x + BW / 2,
        y: up ? y - 3 : y + b + 11,
        fill: cur ? 'var(--acc)' : tone,
        text: kLabel(v, true),
      },
      mo: { x: x + BW / 2, y: 128 },
    };
  });
}

function moLabel(x, y, text, cur) {
  return svgEl('text', {
    class: cur ? 'svg-mo-lbl cur' : 'svg-mo-lbl',
    x, y, 'text-anchor': 'middle',
    fill: cur ? 'var(--acc)' : 'var(--text3)',
    'font-weight': cur ? 700 : 400,
  }, text);
}

export function drawSaldoBars(s, mi, MS) {
  const svg = chartSvg(SVG_W, SVG_H, 'an-saldo-svg');
  svg.appendChild(svgEl('line', { x1: 0, y1: BH, x2: SVG_W, y2: BH, stroke: 'var(--border2)', 'stroke-width': 1 }));
  saldoBars(s, mi).forEach((b, i) => {
    svg.appendChild(svgEl('rect', {
      class: 'an-bar', x: b.x, y: b.y, width: b.w, height: b.h, rx: 2, fill: b.fill, opacity: b.opacity,
    }));
    svg.appendChild(moLabel(b.mo.x, b.mo.y, MS[i], b.cur));
    if (b.label) {
      svg.appendChild(svgEl('text', {
        class: 'an-val-lbl', x: b.label.x, y: b.label.y, 'text-anchor': 'middle', 'font-size': 9, fill: b.label.fill,
      }, b.label.text));
    }
  });
  return svg;
}

// ---- liquid balance line ----------------------------------------------------

export const LW = 600;
export const LH = 55;
export const PAD = 8;
export const LINE_H = LH + 2 * PAD;

// v: the twelve month balances; has[m]: some account holds a non-zero value
// in month m (only those months get a value label).
export function liquidLine(v, has, mi) {
  const vals = v.map((x) => Number(x) || 0);
  const minV = Math.min(...vals);
  const maxV = Math.max(1, ...vals);
  const range = maxV - minV || 1;
  const pts = vals.map((val, m) => {
    const x = PAD + (m * (LW - 2 * PAD)) / 11;
    const y = PAD + (1 - (val - minV) / range) * LH;
    const cur = m === mi;
    return {
      x,
      y,
      r: cur ? 4 : 2.5,
      cur,
      fill: cur ? 'var(--acc)' : 'var(--surface)',
      label: has[m] ? { x, y: y - 6, text: kLabel(val, false), fill: cur ? 'var(--acc)' : 'var(--text2)' } : null,
      mo: { x, y: 70 },
    };
  });
  const path = pts.map((p, m) => `${m === 0 ? 'M' : 'L'}${dec1(p.x)} ${dec1(p.y)}`).join(' ');
  return { path, pts };
}

export function drawLiquidLine(v, has, mi, MS) {
  const svg = chartSvg(LW, LINE_H, 'an-line-svg');
  const g = liquidLine(v, has, mi);
  svg.appendChild(svgEl('path', {
    class: 'an-line', d: g.path, fill: 'none', stroke: 'var(--acc)', 'stroke-width': 1.5, 'stroke-linejoin': 'round',
  }));
  g.pts.forEach((p, m) => {
    svg.appendChild(svgEl('circle', {
      class: 'an-dot', cx: dec1(p.x), cy: dec1(p.y), r: p.r, fill: p.fill, stroke: 'var(--acc)', 'stroke-width': 1.5,
    }));
    svg.appendChild(moLabel(dec1(p.mo.x), p.mo.y, MS[m], p.cur));
    if (p.label) {
      svg.appendChild(svgEl('text', {
        class: 'an-val-lbl', x: dec1(p.label.x), y: dec1(p.label.y), 'text-anchor': 'middle', 'font-size': 9, fill: p.label.fill,
      }, p.label.text));
    }
  });
  return svg;
}

// ---- ring -------------------------------------------------------------------

// parts: [{ v }] with positive v, in drawing order. Returns one closed path
// per part, clockwise from the top, or [] when the parts sum to nothing.
// A part holding the whole circle would start and end on the same point, and
// an SVG arc between equal points draws nothing; it is drawn as two half
// arcs per edge instead, its hole cut out by the even-odd rule.
export function ringPaths(parts, sz) {
  const T = parts.reduce((a, p) => a + p.v, 0);
  if (!(T > 0)) return [];
  const c = sz / 2;
  const R = sz * 0.4;
  const r = sz * 0.22;
  const pt = (rad, a) => `${dec3(c + rad * Math.cos(a))} ${dec3(c + rad * Math.sin(a))}`;
  const out = [];
  let a0 = -Math.PI / 2;
  for (const p of parts) {
    const span = (p.v / T) * 2 * Math.PI;
    const a1 = a0 + span;
    let d;
    if (p.v >= T) {
      const top = -Math.PI / 2;
      const bot = Math.PI / 2;
      d = `M${pt(R, top)} A${dec3(R)} ${dec3(R)} 0 1 1 ${pt(R, bot)} A${dec3(R)} ${dec3(R)} 0 1 1 ${pt(R, top)} Z `
        + `M${pt(r, top)} A${dec3(r)} ${dec3(r)} 0 1 0 ${pt(r, bot)} A${dec3(r)} ${dec3(r)} 0 1 0 ${pt(r, top)} Z`;
      out.push({ d, full: true, span });
    } else {
      const large = span > Math.PI ? 1 : 0;
      d = `M${pt(R, a0)} A${dec3(R)} ${dec3(R)} 0 ${large} 1 ${pt(R, a1)} `
        + `L${pt(r, a1)} A${dec3(r)} ${dec3(r)} 0 ${large} 0 ${pt(r, a0)} Z`;
      out.push({ d, full: false, span });
    }
    a0 = a1;
  }
  return out;
}

// parts: [{ v, color }]. Nothing when they sum to zero.
export function drawRing(parts, sz) {
  const paths = ringPaths(parts, sz);
  if (!paths.length) return null;
  const svg = svgEl('svg', { class: 'an-ring', width: sz, height: sz, viewBox: `0 0 ${sz} ${sz}` });
  paths.forEach((p, i) => {
    svg.appendChild(svgEl('path', {
      class: 'an-slice', d: p.d, fill: parts[i].color, stroke: 'none', 'fill-rule': p.full ? 'evenodd' : null,
    }));
  });
  return svg;
}
