import { test } from 'node:test';
import assert from 'node:assert/strict';

import { freshTemplate, freshEmpty } from '../../src/core/data.js';
import { moSaldo } from '../../src/core/calc.js';
import {
  monthRows, monthSums, sortRows, nextSort, searchRows, rowNote, catBtnColors,
} from '../../src/views/month-rows.js';
import { recFormInit } from '../../src/dialogs/modals-rec.js';
import { otFormInit } from '../../src/dialogs/modals-ot.js';

function marked() {
  const d = freshTemplate(2026);
  d.rec.ven.push({ id: 'r4', name: 'kvartál', amount: 300, day: 9, months: [0, 3, 6, 9] });
  d.recSkip[3] = ['rvn1'];
  d.recOverrides[3] = {
    rvt1: { name: 'telefon & internet', amount: 900, day: 20 }, // equal: applied, not flagged
    rvs1: { name: 'předplatné', amount: 650, day: 25 }, // only the day
    rdm1: { name: 'mzda + odměna', amount: 45000, day: 10 },
  };
  d.ot[3].push({ id: 'o9', name: 'vratka', amount: 100, day: 1, type: 'other' });
  return d;
}

test('month rows: build order, skips, overrides and their flag', () => {
  const d = marked();
  const rows = monthRows(d, 3);
  assert.deepEqual(rows.map((r) => [r.id, r.type, r.isRec]), [
    ['rdm1', 'dovnitr', true], ['rdf1', 'dovnitr', true],
    ['rvp1', 'ven', true], ['rvh1', 'ven', true], ['rvj1', 'ven', true], ['rvt1', 'ven', true],
    ['rvs1', 'ven', true], ['rvhe1', 'ven', true], ['r4', 'ven', true],
    ['ot31', 'ven', false], ['ot32', 'dovnitr', false], ['o9', 'ven', false], // unknown type → expense
  ]);
  const by = Object.fromEntries(rows.map((r) => [r.id, r]));
  assert.deepEqual([by.rdm1.name, by.rdm1.amount, by.rdm1.hasOv], ['mzda + odměna', 45000, true]);
  assert.deepEqual([by.rvs1.day, by.rvs1.hasOv], [25, true]);
  assert.equal(by.rvt1.hasOv, false);
  // the stored objects themselves, for the dialogs and the category picker
  assert.equal(by.rdf1.recObj, d.rec.dovnitr[1]);
  assert.equal(by.ot32.item, d.ot[3][1]);
  assert.equal(monthRows(marked(), 2).some((r) => r.id === 'r4'), false);
  assert.deepEqual(monthRows(freshEmpty(2026), 0), []);
});

test('month figures equal moSaldo in every month, with skips and overrides', () => {
  const d = marked();
  for (let mi = 0; mi < 12; mi++) {
    const s = monthSums(monthRows(d, mi));
    assert.equal(s.saldo, moSaldo(d, mi), `month ${mi}`);
    assert.equal(s.saldo, s.income - s.expenses);
  }
  assert.deepEqual(monthSums([]), { income: 0, expenses: 0, saldo: 0 });
});

const row = (name, day, amount, type, id) => ({ name, day, amount, type, id });
const ROWS = [
  row('hrad', 5, 100, 'dovnitr', 'a'),
  row('chata', 1, 300, 'ven', 'b'),
  row('cibule', 5, 100, 'ven', 'c'),
  row('Ivan', 1, 300, 'dovnitr', 'd'),
  row('hrad', 5, 50, 'ven', 'e'),
];

test('sort by every column both ways; ties keep the build order', () => {
  const cases = [
    ['name', 1, 'c a e b d'], // Czech collation: ch after h
    ['name', -1, 'd b a e c'],
    ['day', 1, 'b d a c e'],
    ['day', -1, 'a c e b d'], // descending does not reverse ties
    ['amount', 1, 'e a c b d'],
    ['amount', -1, 'b d a c e'],
    ['type', 1, 'a d b c e'],
    ['type', -1, 'b c e a d'],
  ];
  for (const [key, dir, want] of cases) {
    assert.equal(sortRows(ROWS, key, dir).map((r) => r.id).join(' '), want, `${key} ${dir}`);
  }
  assert.deepEqual(ROWS.map((r) => r.id), ['a', 'b', 'c', 'd', 'e']); // not sorted in place

  // Many rows, many ties, odd values (text, blanks, negative, fractions,
  // amounts too large to pack): the same order as the comparison sort.
  let seed = 11;
  const next = (m) => { seed = (seed * 16807) % 2147483647; return seed % m; };
  const odd = [undefined, '', 'x', '7', -3, 2.5];
  const many = Array.from({ length: 2000 }, (_, i) => row(`n${next(50)}`, next(9) ? 1 + next(31) : odd[next(6)],
    next(9) ? next(300) * 10 : odd[next(6)], next(2) ? 'ven' : 'dovnitr', `r${i}`));
  const num = (v) => Number(v) || 0;
  // (whole numbers only: the packed sort; any fraction: the comparison sort)
  const whole = many.map((r) => ({ ...r, day: Math.trunc(num(r.day)), amount: Math.trunc(num(r.amount)) }));
  const huge = many.map((r, i) => ({ ...r, amount: i % 3 ? 999999999999 - i : -999999999999 + i }));
  const bySort = (rows, f, dir) => rows.map((r, i) => [r, i]).sort((a, b) => dir * (f(a[0]) - f(b[0])) || a[1] - b[1]).map(([r]) => r.id);
  for (const dir of [1, -1]) {
    assert.deepEqual(sortRows(many, 'day', dir).map((r) => r.id), bySort(many, (r) => num(r.day), dir), `day ${dir}`);
    assert.deepEqual(sortRows(many, 'amount', dir).map((r) => r.id), bySort(many, (r) => num(r.amount), dir), `amount ${dir}`);
    assert.deepEqual(sortRows(whole, 'day', dir).map((r) => r.id), bySort(whole, (r) => r.day, dir), `whole days ${dir}`);
    assert.deepEqual(sortRows(whole, 'amount', dir).map((r) => r.id), bySort(whole, (r) => r.amount, dir), `whole amounts ${dir}`);
    assert.deepEqual(sortRows(huge, 'amount', dir).map((r) => r.id), bySort(huge, (r) => r.amount, dir), `large amounts ${dir}`);
  }
  assert.deepEqual(nextSort('day', 1, 'day'), { sortKey: 'day', sortDir: -1 });
  assert.deepEqual(nextSort('day', -1, 'day'), { sortKey: 'day', sortDir: 1 });
  assert.deepEqual(nextSort('day', -1, 'name'), { sortKey: 'name', sortDir: 1 });
});

test('search: lower case, blanks trimmed, accents not folded', () => {
  const rows = [row('Nájem', 1, 1, 'ven', 'n'), row('jídlo & domácnost', 1, 1, 'ven', 'j'), row('mzda', 1, 1, 'dovnitr', 'm')];
  const cases = [
    ['', 'n j m'], ['   ', 'n j m'], ['  NÁJ ', 'n'], ['naj', ''], ['& DOM', 'j'], ['a', 'm'], // á is not a
  ];
  for (const [q, want] of cases) {
    assert.equal(searchRows(rows, q).map((r) => r.id).join(' '), want, JSON.stringify(q));
  }
});

test('row notes: this month for recurring items, the item note for one-time items', () => {
  const d = freshTemplate(2026);
  d.recNotes[0] = { rvn1: 'zálohově' };
  const rows = monthRows(d, 0);
  const by = Object.fromEntries(rows.map((r) => [r.id, r]));
  assert.equal(rowNote(d, 0, by.rvn1), 'zálohově');
  assert.equal(rowNote(d, 1, monthRows(d, 1).find((r) => r.id === 'rvn1')), '');
  assert.equal(rowNote(d, 0, by.ot01), 'servis Auto Dvořák');
  assert.equal(rowNote(d, 0, by.ot02), '');
});

test('category button colours', () => {
  assert.deepEqual(catBtnColors('#4e91d6'), { bg: '#4e91d626', border: '#4e91d688', color: '#4e91d6' });
  assert.equal(catBtnColors('red').bg, '');
});

test('recurring dialog starts from the item, else the prefill, else the defaults', () => {
  const set = { ND: 17, advDefaultDay: '1' };
  const all = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11];
  assert.deepEqual(recFormInit(null, null, 4, set),
    { name: '', amount: '', day: 1, cat: '', mode: 'range', from: 4, to: 11, months: all });
  assert.equal(recFormInit(null, null, null, { ND: 17, advDefaultDay: 'current' }).day, 17);
  assert.equal(recFormInit(null, null, null, set).from, 0);
  const custom = { id: 'c', name: 'c', amount: 0, day: 9, months: [2, 5], cat: '20' };
  assert.deepEqual(recFormInit(custom, null, null, set),
    { name: 'c', amount: '0', day: 9, cat: '20', mode: 'custom', from: 0, to: 11, months: [2, 5] });
  const prefill = { name: 'p', amount: 0, day: 3, cat: '10', from: 6, to: 11 };
  assert.deepEqual(recFormInit(null, prefill, null, set),
    { name: 'p', amount: '', day: 3, cat: '10', mode: 'range', from: 6, to: 11, months: all });
});

test('one-time dialog starts from the item, else today and the default direction', () => {
  assert.deepEqual(otFormInit(null, { ND: 23, advOtType: 'dovnitr' }),
    { name: '', amount: '', day: 23, type: 'dovnitr', cat: '' });
  assert.deepEqual(otFormInit({ name: 'n', amount: 0, day: 2, type: 'ven', cat: '40' }, { ND: 23, advOtType: 'dovnitr' }),
    { name: 'n', amount: '', day: 2, type: 'ven', cat: '40' });
});
