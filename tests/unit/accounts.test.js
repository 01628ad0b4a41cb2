import { test } from 'node:test';
import assert from 'node:assert/strict';

import { ui } from '../../src/core/state.js';
import { freshEmpty, freshTemplate } from '../../src/core/data.js';
import { setAccValue, removeRowById, moveEntry } from '../../src/core/accounts.js';
import { liqVal, fixedBase } from '../../src/core/calc.js';
import { accRefMonth, fixedShown, linkView } from '../../src/views/render-accounts.js';
import { newFixedRow, newLiquidRow, pickerEntries, filterPicker } from '../../src/dialogs/modals-accounts.js';

const N = null;
const on = (NM, ND) => ({ current: true, NM, ND });
const otherYear = { current: false, NM: 5, ND: 15 };

test('reference month: today\'s month in the current year, December otherwise', () => {
  assert.equal(accRefMonth(on(3, 9)), 3);
  assert.equal(accRefMonth({ current: false, NM: 3, ND: 9 }), 11);
});

test('shown values carry forward; a stored 0 is a value for a liquid row and none for a fixed row', () => {
  const v = [5000, N, N, N, N, N, N, N, N, N, N, N];
  const cases = [
    // v, month, liquid shows, fixed base shows
    [v, 0, 5000, 5000],
    [v, 11, 5000, 5000],
    [[5000, N, 0, N, N, N, N, N, N, N, N, N], 1, 5000, 5000],
    [[5000, N, 0, N, N, N, N, N, N, N, N, N], 2, 0, 5000],
    [[5000, N, 0, N, N, N, N, N, N, N, N, N], 6, 0, 5000],
    [[5000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], 4, 0, 5000],
    [[0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0], 2, 0, 0], // later months never count
    [new Array(12).fill(N), 5, 0, 0],
  ];
  for (const [vals, mo, liq, fixed] of cases) {
    const row = { v: vals };
    assert.equal(liqVal(row, mo), liq, `liquid ${JSON.stringify(vals)} @${mo}`);
    assert.equal(fixedBase(row, mo), fixed, `fixed ${JSON.stringify(vals)} @${mo}`);
  }
});

// A fixed row linked to a payment on the 10th of month 3 (April): whether the
// payment is added depends on the day the value was entered and on today.
test('a linked row follows the payment of the month made after its value was entered', () => {
  const d = freshEmpty(2030);
  d.rec.ven.push({ id: 'pay', name: 'splátka', amount: 1000, day: 10, from: 0, to: 11 });
  const mk = (kind, v3, vday, v2 = 50000) => {
    const v = new Array(12).fill(0);
    v[2] = v2;
    v[3] = v3;
    return { id: 'x', name: 'x', kind, v, vday, linkedRecId: 'pay', inNetAssets: true };
  };
  const cases = [
    // kind, value of April, vday, today, expected
    ['asset', 40000, { 3: 5 }, on(3, 15), 41000],
    ['asset', 40000, { 3: 12 }, on(3, 15), 40000],
    ['asset', 40000, { 3: 10 }, on(3, 15), 40000], // entered on the payment day: already in it
    ['asset', 0, {}, on(3, 15), 51000], // carried from March
    ['asset', 40000, {}, on(3, 15), 40000], // no day recorded: today, after the payment
    ['asset', 40000, { 3: 5 }, on(3, 8), 40000],
    ['asset', 40000, { 3: 12 }, on(3, 8), 40000],
    ['asset', 0, {}, on(3, 8), 50000],
    ['liability', 40000, { 3: 5 }, on(3, 15), 39000],
    ['liability', 0, {}, on(3, 15), 49000],
    ['liability', 40000, { 3: 12 }, on(3, 15), 40000],
  ];
  for (const [kind, v3, vday, when, want] of cases) {
    assert.equal(fixedShown(d, mk(kind, v3, vday), 3, when), want, `${kind} ${v3} ${JSON.stringify(vday)} day ${when.ND}`);
  }
  // Past and future years show December's base value without adjustment.
  const row = mk('asset', 40000, { 11: 1 });
  row.v[11] = 60000;
  assert.equal(fixedShown(d, row, accRefMonth(otherYear), otherYear), 60000);
  // A skipped month and a link to a deleted item add nothing.
  d.recSkip = { 3: ['pay'] };
  assert.equal(fixedShown(d, mk('asset', 40000, { 3: 5 }), 3, on(3, 15)), 40000);
  d.recSkip = {};
  d.rec.ven.length = 0;
  assert.equal(fixedShown(d, mk('asset', 40000, { 3: 5 }), 3, on(3, 15)), 40000);
});

test('the link button names the item with its direction; a dangling link is no link', () => {
  const d = freshTemplate(2030);
  const [sp, pen] = d.pevne;
  assert.deepEqual(linkView(d, sp), { cls: 'd', arrow: '↑', name: 'freelance', amount: 5000 });
  assert.deepEqual(linkView(d, pen), { cls: 'v', arrow: '↓', name: 'penzijko', amount: 1000 });
  assert.equal(linkView(d, { ...sp, linkedRecId: 'gone' }), null);
  assert.equal(linkView(d, { ...sp, linkedRecId: null }), null);
});

test('new rows from the creation forms', () => {
  const empty = { name: '', kind: 'asset', val: '', inNetAssets: 'true', note: '' };
  const f = newFixedRow(empty, 4, 'i1');
  assert.deepEqual(f, {
    id: 'i1', name: 'položka', kind: 'asset', v: [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0],
    note: '', linkedRecId: null, inNetAssets: true,
  });
  const lia = newFixedRow({ ...empty, name: 'Úvěr', kind: 'liability', val: '250000', inNetAssets: 'false' }, 4, 'i2');
  assert.equal(Object.hasOwn(lia, 'inNetAssets'), false);
  assert.equal(lia.v[4], 250000);
  assert.equal(newFixedRow({ ...empty, inNetAssets: 'false' }, 0, 'i3').inNetAssets, false);

  const l = newLiquidRow({ name: '', val: '', note: '' }, 4, 'i4');
  assert.equal(l.name, 'účet');
  assert.deepEqual(l.v, [N, N, N, N, 0, N, N, N, N, N, N, N]);
  assert.equal(newLiquidRow({ name: 'Cash', val: '12,7', note: 'x' }, 0, 'i5').v[0], 12);
});

test('link picker: incomes then expenses; the filter and its separator rule', () => {
  ui.lang = 'cs';
  const d = freshTemplate(2030);
  const all = pickerEntries(d);
  assert.deepEqual(all.slice(0, 3).map((e) => [e.id, e.dir]), [['rdm1', 'dovnitr'], ['rdf1', 'dovnitr'], ['rvn1', 'ven']]);
  assert.equal(all.length, 9);
  const none = '— žádná —';
  const ids = (f) => f.items.map((e) => e.id);
  const cases = [
    // query, none shown, separator, items
    ['', true, true, all.map((e) => e.id)],
    ['  ', true, true, all.map((e) => e.id)],
    ['PENZ', false, false, ['rvp1']],
    ['  Hypo ', false, false, ['rvh1']],
    ['žád', true, false, []],
    ['—', true, false, []],
    ['&', false, false, ['rvj1', 'rvt1', 'rvhe1']],
    ['xyz', false, false, []],
  ];
  for (const [q, showNone, sep, want] of cases) {
    const f = filterPicker(all, q, none);
    assert.deepEqual([f.showNone, f.sep, ids(f)], [showNone, sep, want], JSON.stringify(q));
  }
  // A query found in both the none text and an item name keeps the separator.
  const both = filterPicker([{ id: 'a', name: 'Žádná splátka' }], 'žádná', none);
  assert.deepEqual([both.showNone, both.sep, ids(both)], [true, true, ['a']]);
  // No recurring items: the none entry alone, without a separator.
  const f = filterPicker(pickerEntries(freshEmpty(2030)), '', none);
  assert.deepEqual([f.showNone, f.sep, f.items], [true, false, []]);
});

test('reordering A,B,C,D', () => {
  const cases = [
    [0, 2, 'BCAD', true],
    [3, 1, 'ADBC', true],
    [0, 3, 'BCDA', true],
    [3, 0, 'DABC', true],
    [2, 2, 'ABCD', false],
    [null, 1, 'ABCD', false], // nothing dragged from this list
    [5, 1, 'ABCD', false],
  ];
  for (const [from, to, want, moved] of cases) {
    const arr = [...'ABCD'];
    assert.equal(moveEntry(arr, from, to), moved, `${from}→${to}`);
    assert.equal(arr.join(''), want, `${from}→${to}`);
  }
});

test('writers: entering a value, removing a row', () => {
  const d = freshTemplate(2030);
  const row = d.pevne[0];
  delete row.vday;
  setAccValue(row, 4, 999, 17);
  assert.equal(row.v[4], 999);
  assert.deepEqual(row.vday, { 4: 17 });
  const liq = d.tekute[0];
  setAccValue(liq, 2, 0);
  assert.equal(liq.v[2], 0);
  assert.equal(liq.vday, undefined);

  removeRowById(d.tekute, 'tu1');
  assert.deepEqual(d.tekute.map((r) => r.id), ['tu2']);
});
