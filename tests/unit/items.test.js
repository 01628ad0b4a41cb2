import { test } from 'node:test';
import assert from 'node:assert/strict';

import { freshTemplate, freshEmpty } from '../../src/core/data.js';
import {
  saveRecItem, setRecOverride, deleteRecOverride, skipRecFrom, linkedFixedRows,
  deleteRecEverywhere, saveOtItem, deleteOt, otToRecPrefill,
} from '../../src/core/items.js';

const range = (extra = {}) => ({ name: 'x', amount: 100, day: '5', cat: '', mode: 'range', from: '0', to: '11', ...extra });

test('new recurring item: defaults and schedule as entered', () => {
  const cases = [
    [range({ name: '' }), { name: 'položka', amount: 100, day: 5, cat: '', from: 0, to: 11 }],
    [range({ name: '   ' }), { name: 'položka', amount: 100, day: 5, cat: '', from: 0, to: 11 }],
    [range({ amount: 0 }), { name: 'x', amount: 0, day: 5, cat: '', from: 0, to: 11 }],
    [range({ amount: -250 }), { name: 'x', amount: -250, day: 5, cat: '', from: 0, to: 11 }],
    // a reversed range is kept: it is active in no month
    [range({ from: '9', to: '2' }), { name: 'x', amount: 100, day: 5, cat: '', from: 9, to: 2 }],
    [range({ mode: 'custom', months: [7, 2, 2] }), { name: 'x', amount: 100, day: 5, cat: '', months: [2, 7] }],
    [range({ mode: 'custom', months: [] }), { name: 'x', amount: 100, day: 5, cat: '', months: [] }],
  ];
  for (const [vals, want] of cases) {
    const d = freshEmpty(2026);
    const it = saveRecItem(d, 'ven', null, vals, 'i1');
    assert.deepEqual(it, { id: 'i1', ...want }, JSON.stringify(vals));
    assert.deepEqual(d.rec.ven, [it]);
    assert.deepEqual(d.rec.dovnitr, []);
  }
});

test('editing a recurring item keeps its place, id and unknown fields; the other mode goes', () => {
  const d = freshEmpty(2026);
  d.rec.ven.push(
    { id: 'a', name: 'a', amount: 1, day: 1, from: 2, to: 5, note: 'from import' },
    { id: 'b', name: 'b', amount: 2, day: 2, months: [1, 3] },
  );
  saveRecItem(d, 'ven', d.rec.ven[0], range({ mode: 'custom', months: [4] }), 'unused');
  assert.deepEqual(d.rec.ven[0], { id: 'a', name: 'x', amount: 100, day: 5, cat: '', months: [4], note: 'from import' });
  saveRecItem(d, 'ven', d.rec.ven[1], range(), 'unused');
  assert.deepEqual(d.rec.ven[1], { id: 'b', name: 'x', amount: 100, day: 5, cat: '', from: 0, to: 11 });
  // an item no longer in its list changes nothing
  const before = JSON.stringify(d);
  assert.equal(saveRecItem(d, 'ven', { id: 'gone' }, range(), 'unused'), null);
  assert.equal(JSON.stringify(d), before);
});

test('month override: stored whole, the name falls back to the item, delete keeps the month record', () => {
  const d = freshTemplate(2026);
  const item = d.rec.ven[0];
  setRecOverride(d, 3, item, { name: '', amount: item.amount, day: String(item.day) });
  assert.deepEqual(d.recOverrides[3], { rvn1: { name: 'nájem', amount: 14000, day: 1 } });
  deleteRecOverride(d, 3, 'rvn1');
  assert.deepEqual(d.recOverrides[3], {});
});

test('skip from a month to December, once per month', () => {
  const d = freshEmpty(2026);
  d.recSkip[11] = ['x'];
  skipRecFrom(d, 10, 'x');
  skipRecFrom(d, 10, 'x');
  assert.deepEqual(d.recSkip, { 10: ['x'], 11: ['x'] });
});

test('deleting everywhere unlinks exactly the fixed rows linked to the item', () => {
  const d = freshTemplate(2026);
  d.pevne[1].linkedRecId = 'rvh1'; // now two rows name the mortgage payment
  assert.deepEqual(linkedFixedRows(d, 'rvh1').map((r) => r.id), ['pen1', 'hyp1']);
  d.recSkip[4] = ['rvh1'];
  deleteRecEverywhere(d, 'ven', 'rvh1');
  assert.deepEqual(d.pevne.map((r) => r.linkedRecId), ['rdf1', null, null]);
  assert.equal(d.rec.ven.some((it) => it.id === 'rvh1'), false);
  assert.equal(d.rec.ven.length, 6);
  assert.deepEqual(d.recSkip[4], ['rvh1']); // left behind, counts nowhere
});

test('one-time items: new, edit keeps the note, delete by id only', () => {
  const d = freshTemplate(2026);
  const vals = { name: '', amount: 12, day: '7', type: 'dovnitr', cat: '' };
  const it = saveOtItem(d, 5, null, vals, 'n1');
  assert.deepEqual(it, { id: 'n1', name: 'položka', amount: 12, day: 7, type: 'dovnitr', cat: '', note: '' });
  const fresh = saveOtItem(freshEmpty(2026), 0, null, vals, 'n2');
  assert.equal(fresh.id, 'n2'); // the month's list is created

  const first = d.ot[0][0];
  saveOtItem(d, 0, first, { name: 'Pneu', amount: 5000, day: '12', type: 'ven', cat: '30' }, 'unused');
  assert.deepEqual(d.ot[0][0], { id: 'ot01', name: 'Pneu', amount: 5000, day: 12, type: 'ven', cat: '30', note: 'servis Auto Dvořák' });

  deleteOt(d, 5, 'ot51');
  assert.deepEqual(d.ot[5].map((o) => o.id), ['ot52', 'n1']);
  deleteOt(d, 7, 'nothing');
  assert.equal(d.ot[7].length, 2);
});

test('conversion prefill falls back to the item where fields were cleared', () => {
  const item = { id: 'o', name: 'Bonus', amount: 900, day: 3, type: 'dovnitr', note: 'n' };
  assert.deepEqual(otToRecPrefill(item, { name: '', amount: 0, day: '9', cat: '' }, 4),
    { name: 'Bonus', amount: 900, day: 9, cat: '', from: 4, to: 11 });
  assert.deepEqual(otToRecPrefill(item, { name: 'B2', amount: 50, day: '9', cat: '20' }, 0),
    { name: 'B2', amount: 50, day: 9, cat: '20', from: 0, to: 11 });
});
