import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  matchStatement, statementPlan, takeStatement, rowStates, actualSums, unplannedTx, setTxMatch, txToOneTime,
} from '../../src/core/bank.js';
import { withDefaults, freshEmpty } from '../../src/core/data.js';
import { readStatement } from '../../src/io/statement-read.js';
import * as F from './statement-fixtures.js';

const rec = (id, name, amount, day, extra = {}) => ({ id, name, amount, day, from: 0, to: 11, cat: '', ...extra });
const ot = (id, name, amount, day, type, note = '') => ({ id, name, amount, day, type, note, cat: '' });
const tx = (date, amount, counterparty = '', message = '', vs = '') => ({ id: '', date, amount, cents: Math.round(amount * 100), counterparty, message, vs });

function doc({ income = [], out = [], ots = [], skip = [], notes = {} } = {}) {
  const d = freshEmpty(2025);
  d.rec.dovnitr = income;
  d.rec.ven = out;
  d.ot[2] = ots;
  d.recSkip[2] = skip;
  d.recNotes[2] = notes;
  return d;
}

const ids = (res) => res.map((r) => (r.match ? `${r.match.kind}:${r.match.id}` : null));

test('the rules of matching, with their ties', () => {
  const cases = [
    ['within 10 % of the plan, same direction',
      { out: [rec('r', 'nájem', 14000, 1)] }, [tx('2025-03-02', -14500)], ['rec:r']],
    ['more than 10 % off and no name: unplanned',
      { out: [rec('r', 'nájem', 14000, 1)] }, [tx('2025-03-02', -15500)], [null]],
    ['the other direction never pays',
      { income: [rec('r', 'mzda', 14000, 1)] }, [tx('2025-03-02', -14000)], [null]],
    ['the name in the texts, however far the amount',
      { out: [rec('r', 'Telefon', 900, 20)] }, [tx('2025-03-20', -1912.4, 'O2', 'Faktura TELEFON březen')], ['rec:r']],
    ['a part of a word is no name',
      { out: [rec('r', 'tel', 900, 20)] }, [tx('2025-03-20', -1912.4, 'Hotel', '')], [null]],
    ['the variable symbol of the note in the movement',
      { out: [rec('r', 'pojistka', 300, 5)], notes: { r: 'VS 8801' } }, [tx('2025-03-15', -5380, 'Pojišťovna', '', '8801')], ['rec:r']],
    ['a one-time item with its symbol in the text',
      { ots: [ot('o', 'faktura', 100, 3, 'ven', 'VS:4711')] }, [tx('2025-03-03', -999, '', 'platba VS 4711')], ['ot:o']],
    ['skipped this month: no candidate',
      { out: [rec('r', 'nájem', 14000, 1)], skip: ['r'] }, [tx('2025-03-02', -14000)], [null]],
    ['not active this month: no candidate',
      { out: [rec('r', 'nájem', 14000, 1, { from: 5, to: 11 })] }, [tx('2025-03-02', -14000)], [null]],
    ['nearest amount wins between items',
      { out: [rec('a', 'x1', 1000, 5), rec('b', 'x2', 1050, 5)] }, [tx('2025-03-05', -1040)], ['rec:b']],
    ['equal amounts: nearest day wins',
      { out: [rec('a', 'x1', 1000, 1), rec('b', 'x2', 1000, 20)] }, [tx('2025-03-18', -1000)], ['rec:b']],
    ['equal amount and day: the item first in the month wins',
      { out: [rec('a', 'x1', 1000, 10), rec('b', 'x2', 1000, 10)] }, [tx('2025-03-10', -1000)], ['rec:a']],
    ['paid at most once: the nearer movement takes it, the other stays unplanned',
      { out: [rec('a', 'x1', 1000, 10)] }, [tx('2025-03-01', -1000), tx('2025-03-11', -1000)], [null, 'rec:a']],
    ['two movements, two equal items: one each, by day',
      { out: [rec('a', 'x1', 1000, 1), rec('b', 'x2', 1000, 25)] }, [tx('2025-03-26', -1000), tx('2025-03-02', -1000)], ['rec:b', 'rec:a']],
    ['equal movements for one item: the first in the statement',
      { out: [rec('a', 'x1', 1000, 10)] }, [tx('2025-03-10', -1000), tx('2025-03-10', -1000)], ['rec:a', null]],
    ['an override of the month is the plan',
      { out: [rec('a', 'x1', 1000, 10)] }, [tx('2025-03-10', -2000)], ['rec:a'], (d) => { d.recOverrides[2] = { a: { amount: 2000 } }; }],
  ];
  for (const [label, plan, txs, want, adjust] of cases) {
    const d = doc(plan);
    if (adjust) adjust(d);
    const before = JSON.stringify(d);
    assert.deepEqual(ids(matchStatement(d, 2, txs)), want, label);
    assert.equal(JSON.stringify(d), before, `${label}: changes nothing`);
  }
});

test('an item paid by a movement taken in before is no candidate again', () => {
  const d = doc({ out: [rec('a', 'x1', 1000, 10)] });
  d.bank = { tx: { 2: [{ key: 'k', id: '', date: '2025-03-10', cents: -100000, counterparty: '', message: '', vs: '', match: { kind: 'rec', id: 'a' } }] }, files: [] };
  assert.deepEqual(ids(matchStatement(d, 2, [tx('2025-03-12', -1000)])), [null]);
});

// The fixture's March against a plan: salary, rent, mortgage, phone.
function planned() {
  return doc({
    income: [rec('mzda', 'mzda', 38500, 10)],
    out: [rec('najem', 'nájem', 14000, 1), rec('hyp', 'hypotéka', 5380, 15), rec('tel', 'telefon', 900, 20), rec('sport', 'sport', 2000, 8)],
  });
}

test('a statement taken in: states of the rows, actual figures, unplanned ones; read twice, nothing counts twice', () => {
  const d = planned();
  const s = readStatement(F.gpcBytes(), 'march.gpc');
  const plan = statementPlan(d, s, 'CZK');
  assert.equal(plan.fresh, 6);
  assert.equal(plan.closingMonth, 2);
  d.tekute.push({ id: 'acc', name: 'Účet', note: '', v: Array(12).fill(null) });
  assert.equal(takeStatement(d, s, plan, { balance: 'acc' }), 6);
  assert.equal(d.tekute[0].v[2], Math.round(F.CLOSING / 100));
  const st = rowStates(d, 2, '2025-03-25');
  assert.deepEqual(st.get('rec:najem'), { state: 'paid', date: '2025-03-02', cents: -1400000, diff: 0 });
  assert.equal(st.get('rec:tel').diff, 1240);
  assert.equal(st.get('rec:sport').state, 'late');
  assert.equal(rowStates(d, 2, '2025-03-05').get('rec:sport').state, 'due');
  assert.deepEqual(actualSums(d, 2), { income: 3875000, expenses: 2152696, saldo: 1722304 });
  assert.deepEqual(unplannedTx(d, 2).map((t) => t.cents), [25000, -123456]);

  // The same file again: all held already.
  const p2 = statementPlan(d, s, 'CZK');
  assert.equal(p2.fresh, 0);
  assert.equal(p2.duplicates, 6);
});

test('overlapping statements of one account count each movement once, by the bank\'s id', () => {
  const d = planned();
  const s = readStatement(F.utf8(F.camtText()), 'march.xml');
  takeStatement(d, s, statementPlan(d, s, 'CZK'));
  // An overlapping CSV with one new movement adds that one only.
  const more = [...F.MOVES.slice(4), { date: '2025-03-31', cents: -5000, party: 'Pekárna', msg: 'Rohlíky', vs: '', id: 'A7' }];
  const s3 = readStatement(F.csvCzBytes(more), 'more.csv');
  const p3 = statementPlan(d, s3, 'CZK');
  assert.equal(p3.fresh, 1);
  takeStatement(d, s3, p3);
  assert.equal(d.bank.tx[2].length, 7);

  // The document as stored and read again keeps all of it.
  const back = withDefaults(JSON.parse(JSON.stringify(d)), 2025);
  assert.deepEqual(back.bank, d.bank);
});

test('equal movements without ids on one day are each kept; a statement read again adds none', () => {
  const d = planned();
  const coffee = { id: '', date: '2025-03-03', amount: -50, cents: -5000, counterparty: 'Kavárna', message: '', vs: '' };
  const s = { format: 'csv', currency: 'CZK', opening: null, closing: null, from: '2025-03-03', to: '2025-03-03', transactions: [coffee, { ...coffee }] };
  const p = statementPlan(d, s, 'CZK');
  assert.equal(p.fresh, 2);
  takeStatement(d, s, p);
  assert.equal(statementPlan(d, s, 'CZK').fresh, 0);
});

test('another currency is shown but not matched or taken; other years are left out', () => {
  const d = planned();
  const s = readStatement(F.gpcBytes(), 'march.gpc');
  const p = statementPlan(d, { ...s, currency: 'EUR' }, 'CZK');
  assert.equal(p.currencyOk, false);
  assert.ok(p.rows.every((r) => r.match === null));
  assert.equal(takeStatement(d, s, p), 0);
  assert.equal(d.bank, undefined);
  const p2 = statementPlan(freshEmpty(2024), s, 'CZK');
  assert.equal(p2.otherYear, 6);
  assert.equal(p2.closingMonth, null);
});

test('pairings changed by hand; an unplanned movement made a one-time item', () => {
  const d = planned();
  const s = readStatement(F.gpcBytes(), 'march.gpc');
  takeStatement(d, s, statementPlan(d, s, 'CZK'));
  const [rent, , , phone] = d.bank.tx[2];
  // Phone's item handed to the rent: the phone movement loses it.
  setTxMatch(d, 2, rent.key, { kind: 'rec', id: 'tel' });
  assert.equal(phone.match, null);
  assert.deepEqual(rent.match, { kind: 'rec', id: 'tel' });
  const cafe = d.bank.tx[2][5];
  const o = txToOneTime(d, 2, cafe.key, 'food', 'new1');
  assert.deepEqual(o, { id: 'new1', name: 'Žluťoučký kůň café', amount: 1235, day: 31, type: 'ven', cat: 'food', note: 'Platba kartou' });
  assert.deepEqual(cafe.match, { kind: 'ot', id: 'new1' });
  assert.equal(rowStates(d, 2, '2025-04-01').get('ot:new1').state, 'paid');
  // A damaged field is dropped when the document is read.
  const bad = withDefaults({ bank: { tx: { 2: [null, { key: 'x', date: 'x', cents: 1 }, { key: 'y', date: '2025-03-01', cents: 5, match: 'no' }], 14: [] }, files: 'x' } }, 2025);
  assert.deepEqual(bad.bank, { tx: { 2: [{ key: 'y', id: '', date: '2025-03-01', cents: 5, counterparty: '', message: '', vs: '', match: null }] }, files: [] });
});

test('the year file carries the movements and their pairings; read back into the year, none counts twice', async () => {
  const { yearCSV, readYearCSV } = await import('../../src/io/csv.js');
  const d = planned();
  const s = readStatement(F.gpcBytes(), 'march.gpc');
  takeStatement(d, s, statementPlan(d, s, 'CZK'));
  let n = 0;
  const ctx = { lang: 'cs', cats: [], NM: 2, when: { current: false, NM: 11, ND: 31 }, newId: () => `n${++n}` };
  const text = yearCSV(d, ctx);
  assert.match(text, /"Pohyby z výpisů"/);
  assert.match(text, /"2025-03-31";"-1234.56";"Žluťoučký kůň café"/);
  // Into an empty year: items are made anew, the movements pay them by name.
  const fresh = readYearCSV(withDefaults(freshEmpty(2025), 2025), text, ctx).doc;
  assert.deepEqual(fresh.bank.tx[2].map((t) => [t.date, t.cents, t.key]), d.bank.tx[2].map((t) => [t.date, t.cents, t.key]));
  const rentItem = fresh.rec.ven.find((it) => it.name === 'nájem');
  assert.deepEqual(fresh.bank.tx[2][1].match, { kind: 'rec', id: rentItem.id });
  // Into the year it came from: nothing new.
  assert.equal(readYearCSV(d, text, ctx).doc.bank.tx[2].length, 6);
});
