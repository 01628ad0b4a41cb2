import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

import { ui } from '../../src/core/state.js';
import { copyDefaultCategories } from '../../src/core/settings-table.js';
import { freshTemplate } from '../../src/core/data.js';
import { moSaldo } from '../../src/core/calc.js';
import {
  moData, monthExpenseItems, yearExpenseItems, yearExpenseEntries, buildCatSlices, share,
  catLegendRows, expenseBars, compareCards, liquidSeries, GOOD_COLOR, BAD_COLOR,
  chartLabel, saldoEntries, liquidEntries,
} from '../../src/views/render-analytics.js';
import { rnd, kLabel, saldoBars, liquidLine, ringPaths } from '../../src/views/render-charts.js';

const NB = '\u00A0';
const MINUS = '\u2212';

beforeEach(() => {
  ui.lang = 'en';
  ui.currency = 'CZK';
  ui.advCatRecOnly = false;
  ui.advCategories = copyDefaultCategories();
});

const doc = (over = {}) => ({
  year: 2025, pevne: [], tekute: [], rec: { dovnitr: [], ven: [] }, ot: {},
  recNotes: {}, recSkip: {}, recOverrides: {}, ...over,
});
const rec = (id, name, amount, cat, extra = {}) => ({ id, name, amount, day: 1, from: 0, to: 11, cat, ...extra });
const ot = (id, name, amount, type, cat) => ({ id, name, amount, day: 1, type, cat, note: '' });
const item = (amt, cat, isRec = true) => ({ amt, cat, isRec });

test('rounding is half up, and a rounded zero has no sign', () => {
  for (const [x, want] of [[0.5, 1], [1.5, 2], [-0.5, 0], [-1.5, -1], [-0.4, 0], [2.4999, 2]]) {
    assert.ok(Object.is(rnd(x), want), `rnd(${x})`);
  }
  // Shares divide once: 29 / 200 × 100 in floating point is 14.4999…
  for (const [v, T, want] of [[29, 200, 15], [1, 8, 13], [1, 3, 33], [2, 3, 67], [5, 0, 0], [-1, 200, 0], [-3, 200, -1]]) {
    assert.ok(Object.is(share(v, T), want), `share(${v}, ${T})`);
  }
  for (const [v, want] of [[400, '+0k'], [-400, '0k'], [-500, '0k'], [500, '+1k'], [-1500, '-1k'], [12345, '+12k']]) {
    assert.equal(kLabel(v, true), want, `kLabel(${v})`);
  }
  assert.equal(kLabel(12500, false), '13k');
});

test('saldo bars: heights against the largest saldo, direction, highlight and labels', () => {
  const s = [1000, -500, 0, 250, 0, 0, 0, 0, 0, 0, 0, -1000];
  const bars = saldoBars(s, 3);
  assert.deepEqual(bars.map((b) => [b.x, b.y, b.h]), [
    [0, 4, 51], [60, 55, 25], [120, 55, 1], [180, 42, 13],
    [240, 55, 1], [300, 55, 1], [360, 55, 1], [420, 55, 1], [480, 55, 1], [540, 55, 1], [600, 55, 1], [660, 55, 51],
  ]);
  assert.deepEqual(bars[0].label, { x: 28, y: 1, fill: 'var(--pos)', text: '+1k' });
  assert.deepEqual(bars[1].label, { x: 88, y: 91, fill: 'var(--neg)', text: '0k' });
  assert.equal(bars[2].label, null, 'a zero saldo has no label');
  assert.deepEqual([bars[3].fill, bars[3].opacity, bars[3].label.fill], ['var(--acc)', 1, 'var(--acc)']);
  assert.deepEqual([bars[0].fill, bars[0].opacity, bars[1].fill], ['var(--pos)', 0.55, 'var(--neg)']);
  assert.deepEqual(bars[5].mo, { x: 328, y: 128 });

  // All zero: every bar is the 1-unit stub on the zero line.
  assert.ok(saldoBars(Array(12).fill(0), 0).every((b) => b.h === 1 && b.y === 55 && !b.label));
  // Exactly half-way (295 of 506 → 29.5) rounds up, where a chain of
  // floating-point products would land on 29.4999….
  const half = saldoBars([506, 295, ...Array(10).fill(0)], -1);
  assert.equal(half[1].h, 30);
});

test('liquid line: path text, extremes at the plot edges, labels only where a value exists', () => {
  const v = [100, 200, 200, 300, 300, 300, 300, 300, 300, 300, 300, 1100];
  const has = v.map((_, m) => m !== 2);
  const g = liquidLine(v, has, 1);
  const pts = g.path.split(' L');
  assert.equal(pts.length, 12);
  assert.equal(pts[0], 'M8.0 63.0');
  assert.equal(pts[1], '61.1 57.5');
  assert.equal(pts[11], '592.0 8.0');
  assert.deepEqual([g.pts[1].r, g.pts[1].fill, g.pts[0].r, g.pts[0].fill], [4, 'var(--acc)', 2.5, 'var(--surface)']);
  assert.equal(g.pts[2].label, null);
  assert.equal(g.pts[11].label.text, '1k');
  assert.deepEqual(g.pts[11].label.fill, 'var(--text2)');
  assert.equal(g.pts[1].label.fill, 'var(--acc)');
  // A flat series: the range falls back to 1, nothing divides by zero.
  const flat = liquidLine(Array(12).fill(5000), Array(12).fill(true), 0);
  assert.ok(flat.pts.every((p) => Number.isFinite(p.y)));
});

test('liquid series: carried balances, months with a value, absent without any', () => {
  const d = doc({ tekute: [{ id: 'a', v: [1000, null, 0, null] }, { id: 'b', v: [null, 500] }] });
  const s = liquidSeries(d);
  assert.deepEqual(s.v.slice(0, 4), [1000, 1500, 500, 500]);
  assert.deepEqual(s.has.slice(0, 4), [true, true, true, true]);
  assert.equal(s.any, true);
  assert.equal(liquidSeries(doc({ tekute: [{ id: 'a', v: [0, 0] }] })).any, false);
});

test('chart names for screen readers: every figure as drawn, the line only where a value exists', () => {
  const MO = ['January', 'February', 'March'];
  const saldos = saldoEntries([1500, -200, 0], MO);
  assert.deepEqual(saldos, [['January', `+1${NB}500${NB}Kč`], ['February', `${MINUS}200${NB}Kč`], ['March', '0']]);
  assert.equal(chartLabel('Balance', saldos.slice(0, 2)), `Balance: January +1${NB}500${NB}Kč, February ${MINUS}200${NB}Kč`);
  assert.equal(chartLabel('Balance', []), 'Balance');
  const liq = { v: [1000, 1000, 0], has: [true, false, true] };
  assert.deepEqual(liquidEntries(liq, MO), [['January', `1${NB}000${NB}Kč`], ['March', `0${NB}Kč`]]);
});

test('ring: slices clockwise from the top, large-arc flag, a whole ring for one category, nothing for no sum', () => {
  const two = ringPaths([{ v: 1 }, { v: 3 }], 120);
  assert.equal(two[0].d, 'M60 12 A48 48 0 0 1 108 60 L86.4 60 A26.4 26.4 0 0 0 60 33.6 Z');
  assert.equal(two[1].d, 'M108 60 A48 48 0 1 1 60 12 L60 33.6 A26.4 26.4 0 1 0 86.4 60 Z');

  const [ring] = ringPaths([{ v: 700 }], 120);
  assert.equal(ring.full, true);
  // Outer and inner circle each as two half arcs, both really drawn.
  assert.equal(ring.d, 'M60 12 A48 48 0 1 1 60 108 A48 48 0 1 1 60 12 Z M60 33.6 A26.4 26.4 0 1 0 60 86.4 A26.4 26.4 0 1 0 60 33.6 Z');
  assert.deepEqual(ringPaths([], 120), []);
  assert.deepEqual(ringPaths([{ v: 0 }], 120), []);
});

test('slices: summed per key, numeric key order, uncategorised last, non-positive sums dropped', () => {
  const items = [
    item(100, '100'), item(50, '20'), item(30, ''), item(20, '99'), item(25, '20'),
    item(0, '30'), item(-40, '40'), item(10, '40'), item(5, undefined, false),
  ];
  assert.deepEqual(buildCatSlices(items), [
    { k: '20', v: 75 }, { k: '99', v: 20 }, { k: '100', v: 100 }, { k: '', v: 35 },
  ]);
  ui.advCatRecOnly = true;
  assert.deepEqual(buildCatSlices([item(5, '10', false), item(7, '10')]), [{ k: '10', v: 7 }]);
  assert.deepEqual(buildCatSlices([item(5, '10', false)]), []);
});

test('legend: largest first, judged on the rounded share against each target', () => {
  // Default categories: 10 and 20 are good at or above 10 % / 20 %, 30 and 40
  // good at or below 30 % / 40 %.
  const rows = catLegendRows([
    { k: '10', v: 100 }, { k: '20', v: 195 }, { k: '30', v: 305 }, { k: '40', v: 300 }, { k: '77', v: 100 },
  ]);
  assert.deepEqual(rows.map((r) => [r.k, r.label, r.pct, r.pctColor, r.amt]), [
    ['30', 'Náklady na bydlení (ideal 30 %)', '31%', BAD_COLOR, `305${NB}Kč`],
    ['40', 'Spotřeba (ideal 40 %)', '30%', GOOD_COLOR, `300${NB}Kč`],
    ['20', 'Dlouhodobé zajištění (ideal 20 %)', '20%', GOOD_COLOR, `195${NB}Kč`], // 19.5 rounds to the target
    ['10', 'Krátkodobá rezerva (ideal 10 %)', '10%', GOOD_COLOR, `100${NB}Kč`],   // ties keep slice order
    ['77', 'Uncategorized', '10%', 'var(--acc)', `100${NB}Kč`],
  ]);
  assert.equal(rows[4].color, '#858585');

  // Exactly the target is good in both directions; target 0 is no target.
  ui.advCategories = [
    { key: '10', name: 'A', target: 50, goodBelow: true, color: '' },
    { key: '20', name: 'B', target: 50, goodBelow: false, color: '' },
    { key: '30', name: 'C', target: 0, goodBelow: true, color: '#123456' },
  ];
  ui.lang = 'cs';
  const r2 = catLegendRows([{ k: '10', v: 1 }, { k: '20', v: 1 }]);
  assert.deepEqual(r2.map((r) => r.pctColor), [GOOD_COLOR, GOOD_COLOR]);
  assert.equal(r2[0].label, 'A (ideální 50 %)');
  const [c] = catLegendRows([{ k: '30', v: 9 }]);
  assert.deepEqual([c.label, c.pct, c.pctColor, c.color], ['C', '100%', 'var(--acc)', '#123456']);
});

test('expense bars: seven rows, then a remainder row; shares of the total', () => {
  const e = (n) => Array.from({ length: n }, (_, i) => ({ name: `e${i}`, amt: 10 * (i + 1) }));
  assert.equal(expenseBars(e(7)).length, 7);
  const eight = expenseBars(e(9));
  assert.equal(eight.length, 8);
  assert.deepEqual(eight.map((r) => r.name), ['e8', 'e7', 'e6', 'e5', 'e4', 'e3', 'e2', 'other']);
  assert.deepEqual(eight.map((r) => r.p), [20, 18, 16, 13, 11, 9, 7, 7]);
  assert.equal(eight[7].amt, 30);
  assert.equal(eight[7].color, 'var(--text3)');
  assert.equal(eight[0].color, 'var(--neg)');
  assert.equal(eight[6].color, '#508840');
  assert.equal(eight[0].val, `90${NB}Kč (20%)`);

  // Equal amounts keep their order; zero amounts show 0 %; nothing at all
  // sums to zero without dividing by it; a negative amount draws no bar.
  assert.deepEqual(expenseBars([{ name: 'a', amt: 5 }, { name: 'b', amt: 5 }, { name: 'z', amt: 0 }]).map((r) => [r.name, r.p]),
    [['a', 50], ['b', 50], ['z', 0]]);
  assert.deepEqual(expenseBars([{ name: 'z', amt: 0 }]).map((r) => [r.p, r.width, r.val]), [[0, 0, `0${NB}Kč (0%)`]]);
  const neg = expenseBars([{ name: 'a', amt: 300 }, { name: 'refund', amt: -100 }]);
  assert.deepEqual(neg.map((r) => [r.p, r.width]), [[150, 100], [-50, 0]]);

  // Many entries with many ties and negatives: the seven of a stable sort
  // by amount, the remainder the sum of all the others.
  let seed = 7;
  const next = () => { seed = (seed * 16807) % 2147483647; return seed; };
  const many = Array.from({ length: 3000 }, (_, i) => ({ name: `m${i}`, amt: (next() % 60) - 10 }));
  const sorted = many.map((x, i) => [x, i]).sort((a, b) => b[0].amt - a[0].amt || a[1] - b[1]).map(([x]) => x);
  const bars = expenseBars(many);
  assert.deepEqual(bars.slice(0, 7).map((r) => r.name), sorted.slice(0, 7).map((x) => x.name));
  assert.equal(bars[7].amt, sorted.slice(7).reduce((a, x) => a + x.amt, 0));
});

// One document for the month and year collections: a skip, an override with
// another name, an income, and one-time items of both kinds.
const D = doc({
  rec: {
    dovnitr: [rec('i1', 'salary', 40000)],
    ven: [
      rec('r1', 'rent', 15000, '30'),
      rec('r2', 'food', 6000, '40'),
      rec('r3', 'gym', 800, undefined, { months: [1, 2] }),
    ],
  },
  ot: {
    1: [ot('o1', 'rent', 2000, 'ven', '30'), ot('o2', 'bonus', 9000, 'dovnitr'), ot('o3', 'gift', 500, 'ven')],
    2: [ot('o4', 'fine', 300, 'odd')],
  },
  recSkip: { 2: ['r2'] },
  recOverrides: { 1: { r1: { name: 'rent + power', amount: 16500 } } },
});

test('month expenses: active, not skipped, month amounts under the own name, then one-time items', () => {
  assert.deepEqual(monthExpenseItems(D, 1).map((i) => [i.name, i.amt, i.cat, i.isRec]), [
    ['rent', 16500, '30', true], ['food', 6000, '40', true], ['gym', 800, '', true],
    ['rent', 2000, '30', false], ['gift', 500, '', false],
  ]);
  // An item of unknown type counts as an expense, as in the month figures.
  assert.deepEqual(monthExpenseItems(D, 2).map((i) => i.name), ['rent', 'gym', 'fine']);
  assert.deepEqual(moData(D, 1), { inc: 49000, exp: 25800, sal: 23200 });
  for (let m = 0; m < 12; m++) assert.equal(moData(D, m).sal, moSaldo(D, m), `month ${m}`);
  const tpl = freshTemplate(2025);
  for (let m = 0; m < 12; m++) assert.equal(moData(tpl, m).sal, moSaldo(tpl, m), `template month ${m}`);
});

test('year expenses: summed by name across recurring and one-time items, in first-met order', () => {
  assert.equal(yearExpenseItems(D).length, 12 * 2 + 2 + 2 - 1 + 1);
  assert.deepEqual(yearExpenseEntries(D), [
    { name: 'rent', amt: 15000 * 12 + 1500 + 2000 },
    { name: 'food', amt: 6000 * 11 },
    { name: 'gym', amt: 1600 },
    { name: 'gift', amt: 500 },
    { name: 'fine', amt: 300 },
  ]);
});

test('comparison cards: January has none, signed differences, "—" when the previous figure is zero', () => {
  assert.equal(compareCards(D, 0), null);
  const cards = compareCards(D, 1);
  assert.deepEqual(cards.map((c) => [c.label, c.val, c.diff, c.pct, c.prev]), [
    ['Income', `49${NB}000${NB}Kč`, `+9${NB}000${NB}Kč`, '+23%', `prev: 40${NB}000${NB}Kč`],
    ['Expenses', `25${NB}800${NB}Kč`, `+4${NB}800${NB}Kč`, '+23%', `prev: 21${NB}000${NB}Kč`],
    ['Balance', `23${NB}200${NB}Kč`, `+4${NB}200${NB}Kč`, '+22%', `prev: 19${NB}000${NB}Kč`],
  ]);
  // From a zero month: no percentage, the difference still written; a fall is
  // written with the minus sign, its percentage with the hyphen.
  const z = doc({ rec: { dovnitr: [], ven: [rec('r', 'x', 1000, '', { from: 1 })] } });
  const [inc, exp, sal] = compareCards(z, 1);
  assert.deepEqual([inc.diff, inc.pct], [`+0${NB}Kč`, '—']);
  assert.deepEqual([exp.diff, exp.pct], [`+1${NB}000${NB}Kč`, '—']);
  assert.deepEqual([sal.val, sal.diff, sal.prev], [`${MINUS}1${NB}000${NB}Kč`, `${MINUS}1${NB}000${NB}Kč`, `prev: 0${NB}Kč`]);
  const [, down] = compareCards(doc({ ot: { 0: [ot('a', 'a', 300, 'ven')], 1: [ot('b', 'b', 100, 'ven')] } }), 1);
  assert.deepEqual([down.diff, down.pct], [`${MINUS}200${NB}Kč`, '-67%']);
});
