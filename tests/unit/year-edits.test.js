import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { freshEmpty, freshTemplate } from '../../src/core/data.js';
import {
  addOneTimePayment, addRecurringPayment, latestValue, transferFromPrev, clearMonth,
} from '../../src/core/year-edits.js';
import { newPaymentDefaults, paymentFromForm } from '../../src/dialogs/modals-misc.js';

const ids = (prefix = 'n') => {
  let n = 0;
  return () => `${prefix}${++n}`;
};
const months = (entries, fill = null) => Object.assign(Array(12).fill(fill), entries);
const clone = (x) => JSON.parse(JSON.stringify(x));

describe('new payment', () => {
  test('defaults follow the view, the default-day and default-type settings', () => {
    const base = { NM: 4, ND: 17, viewMo: 9, advDefaultDay: '1', advOtType: 'ven' };
    const cases = [
      [{ view: 'dash' }, { day: 1, dir: 'ven', month: 4, from: 4 }],
      [{ view: 'month' }, { day: 1, dir: 'ven', month: 9, from: 9 }],
      [{ view: 'dash', advDefaultDay: 'current', advOtType: 'dovnitr' }, { day: 17, dir: 'dovnitr', month: 4, from: 4 }],
      [{ view: 'month', advOtType: 'bogus' }, { day: 1, dir: 'ven', month: 9, from: 9 }],
    ];
    for (const [over, want] of cases) {
      const d = newPaymentDefaults({ ...base, ...over });
      assert.deepEqual({ day: d.day, dir: d.dir, month: d.month, from: d.from }, want, JSON.stringify(over));
      assert.equal(d.to, 11);
      assert.equal(d.mode, 'ot');
    }
  });

  test('form values: unreadable amount is 0, day is an integer, name defaults when empty', () => {
    const p = paymentFromForm({ name: '', amount: 'abc', day: '7', dir: 'dovnitr', cat: '', month: '3', from: '8', to: '2' });
    assert.deepEqual(p, { name: '', amount: 0, day: 7, dir: 'dovnitr', cat: '', month: 3, from: 8, to: 2 });

    const d = freshEmpty(2026);
    const ot = addOneTimePayment(d, 3, p, ids());
    assert.deepEqual(d.ot[3], [{ id: 'n1', name: 'položka', amount: 0, day: 7, type: 'dovnitr', cat: '', note: '' }]);
    assert.equal(ot, d.ot[3][0]);
    addOneTimePayment(d, 3, { ...p, name: '<b>&', amount: 5 }, ids('m'));
    assert.equal(d.ot[3].length, 2, 'appended to the existing month list');
    assert.equal(d.ot[3][1].name, '<b>&');
  });

  test('recurring: range form only, a reversed range kept as entered, list by direction', () => {
    const d = freshEmpty(2026);
    const next = ids();
    addRecurringPayment(d, { name: 'x', amount: 100, day: 5, dir: 'ven', cat: 'food', from: 8, to: 2 }, next);
    addRecurringPayment(d, { name: 'y', amount: 200, day: 1, dir: 'dovnitr', cat: '', from: 0, to: 11 }, next);
    assert.deepEqual(d.rec.ven, [{ id: 'n1', name: 'x', amount: 100, day: 5, cat: 'food', from: 8, to: 2 }]);
    assert.deepEqual(d.rec.dovnitr, [{ id: 'n2', name: 'y', amount: 200, day: 1, cat: '', from: 0, to: 11 }]);
    assert.equal('months' in d.rec.ven[0], false);
  });
});

describe('transfer from the previous year', () => {
  test('latest value: the last month that holds something other than 0', () => {
    const cases = [
      [months({ 10: 500, 11: 0 }), 500],
      [months({ 0: 7, 5: 300 }), 300],
      [months({}, 0), 0],
      [months({}), 0],
      [[1, 2], 2],
      [undefined, 0],
    ];
    for (const [v, want] of cases) assert.equal(latestValue({ v }), want, JSON.stringify(v));
  });

  function prevYear() {
    const d = freshEmpty(2025);
    d.rec.dovnitr.push({ id: 'r1', name: 'mzda', amount: 30000, day: 10, from: 0, to: 11 });
    d.rec.ven.push({ id: 'r2', name: 'nájem', amount: 12000, day: 1, months: [0, 6], cat: 'home' });
    d.pevne.push(
      { id: 'p1', name: 'Spoření', kind: 'asset', inNetAssets: false, linkedRecId: 'r1', note: 'n', v: months({ 10: 500, 11: 0 }, 0) },
      { id: 'p2', name: 'Úvěr', kind: 'liability', inNetAssets: true, linkedRecId: null, note: '', v: months({ 3: 9000 }, 0) },
      { id: 'p3', name: 'Nic', v: months({}, 0) },
    );
    d.tekute.push(
      { id: 't1', name: 'Účet', note: 'banka', v: months({ 2: 4000, 5: 0 }) },
      { id: 't2', name: 'Hotovost', note: '', v: months({ 1: 300 }) },
      { id: 't3', name: 'prázdný', note: '', v: months({}) },
    );
    return d;
  }

  test('into an empty year: recurring copied with ids, rows created, last values in January', () => {
    const prev = prevYear();
    const before = clone(prev);
    const d = freshEmpty(2026);
    d.ot[2] = [{ id: 'o', name: 'keep', amount: 1, day: 1, type: 'ven', note: '' }];
    d.recSkip[4] = ['old'];
    transferFromPrev(d, prev, ids());

    assert.deepEqual(d.rec, prev.rec);
    assert.notEqual(d.rec.ven[0].months, prev.rec.ven[0].months, 'a deep copy, not shared');
    assert.deepEqual(d.pevne, [
      { id: 'n1', name: 'Spoření', kind: 'asset', v: months({ 0: 500 }, 0), note: 'n', linkedRecId: 'r1' },
      { id: 'n2', name: 'Úvěr', kind: 'liability', v: months({ 0: 9000 }, 0), note: '', linkedRecId: null },
      { id: 'n3', name: 'Nic', kind: 'asset', v: months({}, 0), note: '', linkedRecId: null },
    ]);
    assert.deepEqual(d.tekute, [
      { id: 'n4', name: 'Účet', v: months({ 0: 4000 }), note: 'banka' },
      { id: 'n5', name: 'Hotovost', v: months({ 0: 300 }), note: '' },
      { id: 'n6', name: 'prázdný', v: months({}), note: '' },
    ]);
    assert.deepEqual(d.ot[2][0].name, 'keep');
    assert.deepEqual(d.recSkip, { 4: ['old'] });
    assert.deepEqual(prev, before, 'the previous year is only read');
  });

  test('into a year with rows of the same names: only an empty January is filled', () => {
    const d = freshEmpty(2026);
    d.rec.ven.push({ id: 'mine', name: 'replaced', amount: 1, day: 1, from: 0, to: 11 });
    d.pevne.push(
      // a fixed January of 0 counts as empty
      { id: 'a', name: 'Spoření', kind: 'asset', inNetAssets: true, linkedRecId: 'mine', note: 'own', v: months({ 4: 77 }, 0) },
      { id: 'b', name: 'Úvěr', kind: 'liability', inNetAssets: true, linkedRecId: null, note: '', v: months({ 0: 123 }, 0) },
    );
    d.tekute.push(
      // an entered liquid 0 is a balance and stays
      { id: 'c', name: 'Účet', note: '', v: months({ 0: 0 }) },
      { id: 'd', name: 'hotovost', note: '', v: months({}) },
      { id: 'e', name: 'Hotovost', note: '', v: months({}) },
      { id: 'f', name: 'Hotovost', note: '', v: months({}) },
    );
    transferFromPrev(d, prevYear(), ids());

    assert.deepEqual(d.rec.ven.map((r) => r.id), ['r2']);
    assert.deepEqual(d.pevne.map((r) => [r.id, r.v[0]]), [['a', 500], ['b', 123], ['n1', 0]]);
    assert.equal(d.pevne[0].linkedRecId, 'mine', 'links of matched rows are not adjusted');
    assert.equal(d.pevne[0].note, 'own');
    assert.deepEqual(d.tekute.map((r) => [r.id, r.v[0]]), [['c', 0], ['d', null], ['e', 300], ['f', null], ['n2', null]]);
  });

  test('twice in a row leaves the document of one run', () => {
    const once = freshEmpty(2026);
    transferFromPrev(once, prevYear(), ids());
    const twice = freshEmpty(2026);
    const next = ids();
    transferFromPrev(twice, prevYear(), next);
    transferFromPrev(twice, prevYear(), next);
    assert.deepEqual(twice, once);
  });

  test('from a year never stored: empty fallback empties the lists, template fallback brings its rows', () => {
    const d = freshEmpty(2026);
    d.rec.dovnitr.push({ id: 'x', name: 'x', amount: 1, day: 1, from: 0, to: 11 });
    transferFromPrev(d, freshEmpty(2025), ids());
    assert.deepEqual(d, freshEmpty(2026));

    const t = freshEmpty(2026);
    const tpl = freshTemplate(2025);
    transferFromPrev(t, tpl, ids());
    assert.deepEqual(t.rec, tpl.rec);
    assert.deepEqual(t.pevne.map((r) => [r.name, r.v[0], r.linkedRecId, 'inNetAssets' in r]),
      tpl.pevne.map((r) => [r.name, r.v[11], r.linkedRecId, false]));
    assert.deepEqual(t.tekute.map((r) => [r.name, r.v[0]]), tpl.tekute.map((r) => [r.name, r.v[11]]));
  });
});

describe('clear month', () => {
  function doc() {
    const d = freshEmpty(2026);
    d.rec.dovnitr.push({ id: 'all', name: 'a', amount: 1, day: 1, from: 0, to: 11 });
    d.rec.ven.push(
      { id: 'skipped', name: 'b', amount: 1, day: 1, from: 2, to: 5 },
      { id: 'later', name: 'c', amount: 1, day: 1, from: 4, to: 11 },
      { id: 'list', name: 'd', amount: 1, day: 1, months: [1, 3] },
      { id: 'notThere', name: 'e', amount: 1, day: 1, months: [0, 2] },
    );
    d.pevne.push({ id: 'f', name: 'f', kind: 'asset', inNetAssets: true, linkedRecId: 'all', note: '', v: months({}, 0) });
    for (const mi of [3, 4]) {
      d.ot[mi] = [{ id: `o${mi}`, name: 'o', amount: 5, day: 1, type: 'ven', note: '' }];
      d.recSkip[mi] = ['skipped'];
      d.recOverrides[mi] = { all: { amount: 9 } };
      d.recNotes[mi] = { all: 'note' };
    }
    return d;
  }

  test('without the option: the month goes, every recurring item and other months stay', () => {
    const d = doc();
    const recBefore = clone(d.rec);
    clearMonth(d, 3);
    for (const key of ['ot', 'recSkip', 'recOverrides', 'recNotes']) {
      assert.deepEqual(Object.keys(d[key]), ['4'], key);
    }
    assert.deepEqual(d.rec, recBefore);
  });

  test('with the option: items active in the month leave the year, skipped there or not', () => {
    const d = doc();
    clearMonth(d, 3, true);
    assert.deepEqual(d.rec.dovnitr, []);
    assert.deepEqual(d.rec.ven.map((r) => r.id), ['later', 'notThere']);
    assert.equal(d.pevne[0].linkedRecId, 'all', 'a link to a removed item stays dangling');
    assert.deepEqual(d.ot[4].map((o) => o.id), ['o4']);
  });

  test('month maps stored as arrays lose the month too', () => {
    const d = freshEmpty(2026);
    d.ot = [[{ id: 'a' }], null, [{ id: 'b' }]];
    clearMonth(d, 0);
    assert.deepEqual(JSON.parse(JSON.stringify(d.ot)), [null, null, [{ id: 'b' }]]);
  });
});
