// Expense analytics: the month comparison, the saldo bars and the liquid
// balance line of the year, the category ring with its judged legend, and the
// bars of the largest expenses. The figures are pure functions of the
// document and the settings in `ui`; the render… functions only draw them.

import { ui } from '../core/state.js';
import { recActive, skippedIn, recAmtForMonth, liqVal } from '../core/calc.js';
import { t, fmt, fmtS, fmtAbs, pick } from '../toolkit/i18n.js';
import { h } from '../toolkit/utils.js';
import { catColor, catLabel } from '../toolkit/categories.js';
import { rnd, drawSaldoBars, drawLiquidLine, drawRing } from './render-charts.js';

// ---- pure figures -----------------------------------------------------------

const num = (v) => Number(v) || 0;
const otOf = (d, mi) => (d.ot && Array.isArray(d.ot[mi]) ? d.ot[mi] : []);
const recOf = (d, type) => (d.rec && Array.isArray(d.rec[type]) ? d.rec[type] : []);
// Whether a recurring item counts in month mi; the month's skips taken once.
const countsIn = (d, mi) => {
  const skipped = skippedIn(d, mi);
  return (it) => recActive(it, mi) && !skipped.has(it.id);
};
// As in the month table and the month saldo: anything but an income is an
// expense, so an item of an unknown type is counted the same everywhere.
const isOtIncome = (o) => o && o.type === 'dovnitr';

// Income, expenses and saldo of month mi (the saldo equals moSaldo).
export function moData(d, mi) {
  let inc = 0;
  let exp = 0;
  const counts = countsIn(d, mi);
  for (const it of recOf(d, 'dovnitr')) if (counts(it)) inc += num(recAmtForMonth(d, it, mi));
  for (const it of recOf(d, 'ven')) if (counts(it)) exp += num(recAmtForMonth(d, it, mi));
  for (const o of otOf(d, mi)) {
    if (!o) continue;
    if (isOtIncome(o)) inc += num(o.amount);
    else exp += num(o.amount);
  }
  return { inc, exp, sal: inc - exp };
}

// The month's expenses: recurring ones first in list order (their own name,
// the month's amount), then the one-time ones in stored order.
export function monthExpenseItems(d, mi) {
  const out = [];
  const counts = countsIn(d, mi);
  for (const it of recOf(d, 'ven')) {
    if (!counts(it)) continue;
    out.push({ name: it.name, amt: num(recAmtForMonth(d, it, mi)), cat: it.cat ?? '', isRec: true });
  }
  for (const o of otOf(d, mi)) {
    if (!o || isOtIncome(o)) continue;
    out.push({ name: o.name, amt: num(o.amount), cat: o.cat ?? '', isRec: false });
  }
  return out;
}

export function yearExpenseItems(d) {
  const out = [];
  for (let mi = 0; mi < 12; mi++) out.push(...monthExpenseItems(d, mi));
  return out;
}

// Slices in key order: numeric keys ascending, then any other key by its
// text, the uncategorised ones last. Sums not above zero are dropped.
export function buildCatSlices(items) {
  const sums = new Map();
  for (const it of items) {
    if (ui.advCatRecOnly && !it.isRec) continue;
    const k = it.cat == null ? '' : String(it.cat);
    sums.set(k, (sums.get(k) || 0) + num(it.amt));
  }
  const rank = (k) => (k === '' ? 2 : Number.isFinite(Number(k)) ? 0 : 1);
  return [...sums]
    .filter(([, v]) => v > 0)
    .map(([k, v]) => ({ k, v }))
    .sort((a, b) => rank(a.k) - rank(b.k)
      || (rank(a.k) === 0 ? Number(a.k) - Number(b.k) : a.k < b.k ? -1 : a.k > b.k ? 1 : 0));
}

// Share in whole percent. v × 100 / T divides once, so 29 of 200 gives
// exactly 14.5 and rounds up to 15 (29 / 200 × 100 would give 14.4999…).
export function share(v, T) {
  return T === 0 ? 0 : rnd((v * 100) / T);
}

export const GOOD_COLOR = '#4caf50';
export const BAD_COLOR = '#e05353';

function catOf(key) {
  const k = String(key ?? '');
  if (k === '') return null;
  return (ui.advCategories || []).find((c) => c && String(c.key) === k) || null;
}

// Legend rows, largest sum first (ties keep the slice order).
export function catLegendRows(slices) {
  const T = slices.reduce((a, s) => a + s.v, 0);
  return slices
    .map((s, i) => ({ s, i }))
    .sort((a, b) => b.s.v - a.s.v || a.i - b.i)
    .map(({ s }) => {
      const c = catOf(s.k);
      const target = c ? num(c.target) : 0;
      const p = share(s.v, T);
      let label = catLabel(s.k);
      let color = 'var(--acc)';
      if (target !== 0) {
        label += ` (${pick('ideální', 'ideal')} ${target} %)`;
        const good = c.goodBelow ? p <= target : p >= target;
        color = good ? GOOD_COLOR : BAD_COLOR;
      }
      return { k: s.k, v: s.v, color: catColor(s.k), label, pct: `${p}%`, pctColor: color, amt: fmt(s.v) };
    });
}

export const BAR_COLORS = ['var(--neg)', '#c06030', '#aa5090', '#7050b0', '#4070c0', '#308080', '#508840'];
export const REST_COLOR = 'var(--text3)';
const TOP = 7;

// Rows of the expense breakdown from entries { name, amt } in their order:
// the seven largest (stable), then one row summing all the others.
// The seven are picked in one pass, not by sorting every entry: a month can
// hold thousands of them.
export function expenseBars(entries) {
  const top = [];
  for (const e of entries) {
    if (top.length === TOP && !(e.amt > top[TOP - 1].amt)) continue;
    // After every equal one: ties keep their order.
    let at = top.length;
    while (at > 0 && e.amt > top[at - 1].amt) at--;
    top.splice(at, 0, e);
    if (top.length > TOP) top.pop();
  }
  const T = entries.reduce((a, e) => a + e.amt, 0);
  const row = (name, amt, color) => {
    const p = share(amt, T);
    // A negative amount keeps its figure but draws no bar; nothing overflows.
    return { name, amt, p, width: Math.min(100, Math.max(0, p)), color, val: `${fmt(amt)} (${p}%)` };
  };
  const rows = top.map((e, i) => row(e.name, e.amt, BAR_COLORS[i]));
  if (entries.length > TOP) {
    const picked = new Set(top);
    const rest = entries.reduce((a, e) => (picked.has(e) ? a : a + e.amt), 0);
    rows.push({ ...row(pick('ostatní', 'other'), rest, REST_COLOR), rest: true });
  }
  return rows;
}

// The year's expenses summed per name, recurring and one-time alike, in the
// order the names were first met (month by month).
export function yearExpenseEntries(d) {
  const byName = new Map();
  for (const it of yearExpenseItems(d)) {
    const name = String(it.name ?? '');
    byName.set(name, (byName.get(name) || 0) + it.amt);
  }
  return [...byName].map(([name, amt]) => ({ name, amt }));
}

// The three comparison cards of month mi against mi − 1, or null for January.
export function compareCards(d, mi) {
  if (mi <= 0) return null;
  const cur = moData(d, mi);
  const prev = moData(d, mi - 1);
  return [['income', 'inc'], ['expenses', 'exp'], ['saldo', 'sal']].map(([key, f]) => {
    const c = cur[f];
    const p = prev[f];
    const dd = c - p;
    const plus = dd >= 0;
    return {
      key,
      label: t(key),
      val: fmtAbs(c),
      diff: `${plus ? '+' : '−'}${fmt(Math.abs(dd))}`,
      pct: p !== 0 ? `${plus ? '+' : ''}${rnd((dd * 100) / Math.abs(p))}%` : '—',
      prev: `${pick('předchozí', 'prev')}: ${fmtAbs(p)}`,
    };
  });
}

// Twelve month balances of the liquid accounts, and which months hold a value.
export function liquidSeries(d) {
  const rows = Array.isArray(d.tekute) ? d.tekute : [];
  const v = [];
  const has = [];
  for (let m = 0; m < 12; m++) {
    let s = 0;
    let any = false;
    for (const r of rows) {
      const x = num(liqVal(r, m));
      s += x;
      if (x !== 0) any = true;
    }
    v.push(s);
    has.push(any);
  }
  return { v, has, any: has.some(Boolean) };
}

// What a screen reader hears of a chart, whose marks say nothing to it: the
// title and every figure in the order drawn. `entries`: [label, figure].
export function chartLabel(title, entries) {
  return entries.length ? `${title}: ${entries.map(([k, v]) => `${k} ${v}`).join(', ')}` : title;
}

// The saldo bars' and the balance line's figures, month by month in full
// names; the line only for months some account holds a value in, as drawn.
export function saldoEntries(saldos, MO) {
  return saldos.map((v, m) => [MO[m], fmtS(v)]);
}

export function liquidEntries(liq, MO) {
  return liq.v.map((v, m) => [MO[m], fmt(v), liq.has[m]]).filter((e) => e[2]).map(([k, v]) => [k, v]);
}

// ---- drawing ----------------------------------------------------------------

// A chart is an image to a screen reader, named by what it shows (its
// marks would be read as nothing or as stray numbers), with its figures
// beside it in a table that is read, never seen.
export function asImage(chart, label) {
  chart.setAttribute('role', 'img');
  chart.setAttribute('aria-label', label);
  return chart;
}

export function figureTable(caption, head, entries) {
  const table = h('table', 'sr-only an-figures');
  table.append(h('caption', null, { textContent: caption }));
  const hr = h('tr');
  for (const x of head) hr.append(h('th', null, { textContent: x, scope: 'col' }));
  const body = h('tbody');
  for (const [k, v] of entries) {
    const tr = h('tr');
    tr.append(h('th', null, { textContent: k, scope: 'row' }), h('td', null, { textContent: v }));
    body.append(tr);
  }
  const thead = h('thead');
  thead.append(hr);
  table.append(thead, body);
  return table;
}

export function section(title) {
  const sec = h('div', 'an-section');
  sec.appendChild(h('div', 'an-title', { textContent: title }));
  return sec;
}

function compSection(mi) {
  const sec = section(pick('Srovnání s předchozím měsícem', 'Comparison with previous month'));
  const cards = compareCards(ui.data, mi);
  if (!cards) {
    sec.appendChild(h('div', 'an-empty', { textContent: pick('Není předchozí měsíc.', 'No previous month.') }));
    return sec;
  }
  const grid = h('div', 'an-comp-grid');
  for (const c of cards) {
    const card = h('div', `an-comp-card an-comp-${c.key}`);
    const diff = h('div', 'an-comp-diff', { textContent: c.diff });
    diff.append(' ', h('span', 'an-comp-pct', { textContent: c.pct }));
    card.append(
      h('div', 'an-comp-lbl', { textContent: c.label }),
      h('div', 'an-comp-val', { textContent: c.val, title: c.val }),
      diff,
      h('div', 'an-comp-prev', { textContent: c.prev }),
    );
    grid.appendChild(card);
  }
  sec.appendChild(grid);
  return sec;
}

export function renderMonthAnalytics(el, mi) {
  const wrap = h('div', 'an-wrap');
  wrap.appendChild(compSection(mi));

  const month = pick('Měsíc', 'Month');
  const barsTitle = pick('Saldo — přehled roku', 'Balance — year overview');
  const bars = section(barsTitle);
  const s = Array.from({ length: 12 }, (_, m) => moData(ui.data, m).sal);
  const saldos = saldoEntries(s, ui.MO);
  bars.append(asImage(drawSaldoBars(s, mi, ui.MS), chartLabel(barsTitle, saldos)),
    figureTable(barsTitle, [month, t('saldo')], saldos));
  wrap.appendChild(bars);

  const liq = liquidSeries(ui.data);
  if (liq.any) {
    const lineTitle = pick('Zůstatek tekutých účtů', 'Liquid account balance');
    const line = section(lineTitle);
    const balances = liquidEntries(liq, ui.MO);
    line.append(asImage(drawLiquidLine(liq.v, liq.has, mi, ui.MS), chartLabel(lineTitle, balances)),
      figureTable(lineTitle, [month, pick('Zůstatek', 'Balance')], balances));
    wrap.appendChild(line);
  }
  el.appendChild(wrap);
}

export function drawDonut(slices, sz) {
  return drawRing(slices.map((s) => ({ v: s.v, color: catColor(s.k) })), sz);
}

export function renderCatChart(el, items) {
  const slices = buildCatSlices(items);
  if (!slices.length) {
    el.appendChild(h('div', 'an-empty cat-chart-empty', { textContent: pick('Žádná data.', 'No data.') }));
    return;
  }
  const inner = h('div', 'cat-chart-inner');
  const rows = catLegendRows(slices);
  const title = pick('Výdaje podle kategorií', 'Expenses by category');
  const ring = drawDonut(slices, 120);
  if (ring) inner.appendChild(asImage(ring, chartLabel(title, rows.map((r) => [catLabel(r.k), r.pct]))));
  // The legend holds the ring's figures: a screen reader reads it as their table.
  const legend = h('div', 'cat-legend', { role: 'table' });
  legend.setAttribute('aria-label', title);
  for (const r of rows) {
    const row = h('div', 'cat-leg-row', { role: 'row' });
    const dot = h('span', 'cat-leg-dot');
    dot.style.background = r.color;
    const pct = h('span', 'cat-leg-pct', { textContent: r.pct, role: 'cell' });
    pct.style.color = r.pctColor;
    row.append(
      dot,
      h('span', 'cat-leg-lbl', { textContent: r.label, title: r.label, role: 'cell' }),
      pct,
      h('span', 'cat-leg-amt', { textContent: r.amt, role: 'cell' }),
    );
    legend.appendChild(row);
  }
  inner.appendChild(legend);
  el.appendChild(inner);
}

export function renderCatChartMonth(el, mi) {
  renderCatChart(el, monthExpenseItems(ui.data, mi));
}

export function renderCatChartYear(el) {
  renderCatChart(el, yearExpenseItems(ui.data));
}

function renderBars(el, entries) {
  if (!entries.length) return;
  const title = pick('Struktura výdajů', 'Expense breakdown');
  const sec = section(title);
  sec.classList.add('an-bars');
  const bars = expenseBars(entries);
  // The bars themselves are left out of the accessibility tree: each row's
  // name and figure, which they only repeat, are read as a table.
  const table = h('div', 'an-bar-table', { role: 'table' });
  table.setAttribute('aria-label', title);
  for (const r of bars) {
    const fill = h('div', 'an-bar-fill');
    fill.style.width = `${r.width}%`;
    fill.style.background = r.color;
    const track = h('div', 'an-bar-track');
    track.setAttribute('aria-hidden', 'true');
    track.appendChild(fill);
    table.appendChild(h('div', r.rest ? 'an-bar-row an-bar-rest' : 'an-bar-row', { role: 'row' }));
    table.lastChild.append(
      h('div', 'an-bar-name', { textContent: r.name, title: r.name, role: 'cell' }),
      track,
      h('div', 'an-bar-val', { textContent: r.val, title: r.val, role: 'cell' }),
    );
  }
  sec.append(table);
  el.appendChild(sec);
}

export function renderExpenseStructureMonth(el, mi) {
  renderBars(el, monthExpenseItems(ui.data, mi).map((it) => ({ name: String(it.name ?? ''), amt: it.amt })));
}

export function renderExpenseStructureYear(el) {
  renderBars(el, yearExpenseEntries(ui.data));
}
