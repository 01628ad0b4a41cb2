// Writers that change a whole year document at once: a payment entered from
// anywhere, carrying the previous year over, clearing a month. Pure document
// edits: they read no storage, no UI state and no clock; new ids come from the
// `makeId` argument (uid of data.js in the page).

import { recActive, fixedBase } from './calc.js';
import { uid } from './data.js';
import { saveOtItem, saveRecItem } from './items.js';

const isObj = (x) => x !== null && typeof x === 'object' && !Array.isArray(x);

// A payment entered from anywhere (p: { name, amount, day, dir, cat, from,
// to }) is stored by the same writers as the item dialogs' (items.js), so a
// name of blanks becomes the generic one and amounts and days follow one
// rule whichever dialog made the item.

// One-time payment appended to month mi's list (created when missing).
export function addOneTimePayment(d, mi, p, makeId = uid) {
  return saveOtItem(d, mi, null, {
    name: p.name, amount: p.amount, day: p.day, type: p.dir, cat: p.cat,
  }, makeId());
}

// Recurring payment in range form. A start after the end is kept as entered:
// such an item is active in no month, which the user sees and can mend.
export function addRecurringPayment(d, p, makeId = uid) {
  return saveRecItem(d, p.dir === 'dovnitr' ? 'dovnitr' : 'ven', null, {
    name: p.name, amount: p.amount, day: p.day, cat: p.cat, mode: 'range', from: p.from, to: p.to,
  }, makeId());
}

const present = (x) => x !== null && x !== undefined;

// The row's last known figure: from December back, the first month that holds
// a value other than 0, for liquid rows too. A balance entered as 0 in
// December says nothing about what to carry over, so the search goes on to
// November.
export function latestValue(row) {
  return fixedBase(row, 11);
}

function newFixedRow(src, makeId) {
  return {
    id: makeId(),
    name: src.name,
    kind: src.kind || 'asset',
    v: Array(12).fill(0),
    note: src.note || '',
    linkedRecId: src.linkedRecId || null,
  };
}

function newLiquidRow(src, makeId) {
  return { id: makeId(), name: src.name, v: Array(12).fill(null), note: src.note || '' };
}

// A fixed row shows 0 for a month nobody entered, so its January counts as
// empty at 0 too; a liquid row's 0 is an entered balance and stays.
function carryList(target, source, makeRow, zeroIsEmpty, makeId) {
  for (const src of source) {
    if (!isObj(src)) continue;
    let row = target.find((r) => isObj(r) && r.name === src.name);
    if (!row) {
      row = makeRow(src, makeId);
      target.push(row);
    }
    const val = latestValue(src);
    if (val === 0) continue;
    if (!Array.isArray(row.v)) row.v = zeroIsEmpty ? Array(12).fill(0) : Array(12).fill(null);
    const jan = row.v[0];
    if (!present(jan) || (zeroIsEmpty && jan === 0)) row.v[0] = val;
  }
}

// Carries the previous year `prev` into `d`: the recurring lists are replaced
// by a copy of the previous year's (same ids, so links of rows carried over
// keep pointing at the same items), account rows are matched by exact name and
// added when missing, and the last known balance fills an empty January.
// `prev` is only read. Running it twice leaves what running it once left.
export function transferFromPrev(d, prev, makeId = uid) {
  const rec = prev && isObj(prev.rec) ? prev.rec : {};
  d.rec = {
    dovnitr: Array.isArray(rec.dovnitr) ? structuredClone(rec.dovnitr) : [],
    ven: Array.isArray(rec.ven) ? structuredClone(rec.ven) : [],
  };
  if (!Array.isArray(d.pevne)) d.pevne = [];
  if (!Array.isArray(d.tekute)) d.tekute = [];
  carryList(d.pevne, Array.isArray(prev && prev.pevne) ? prev.pevne : [], newFixedRow, true, makeId);
  carryList(d.tekute, Array.isArray(prev && prev.tekute) ? prev.tekute : [], newLiquidRow, false, makeId);
  return d;
}

const MONTH_MAPS = ['ot', 'recSkip', 'recOverrides', 'recNotes'];

// Clears month mi: its one-time items, skips, overrides, notes and the
// movements taken in from statements. With
// withRec, every recurring item scheduled in that month leaves the whole year,
// skipped there or not; rows linked to such an item keep the dangling link and
// show as unlinked.
export function clearMonth(d, mi, withRec = false) {
  for (const key of MONTH_MAPS) {
    const map = d[key];
    if (map && typeof map === 'object') delete map[mi];
  }
  // The month's movements from statements go with its plan.
  if (isObj(d.bank) && isObj(d.bank.tx)) delete d.bank.tx[mi];
  if (withRec && isObj(d.rec)) {
    for (const dir of ['dovnitr', 'ven']) {
      if (!Array.isArray(d.rec[dir])) continue;
      d.rec[dir] = d.rec[dir].filter((it) => !(isObj(it) && recActive(it, mi)));
    }
  }
  return d;
}
