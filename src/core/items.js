// Writers of the recurring and one-time items. Each takes the document and
// the values a dialog read from its controls (or an import from its file)
// and changes the document only; the caller ends with commit(). Amounts
// arrive already read as numbers (a dialog's amount field reads typed text
// with readTypedAmount, an import its fields with readFileAmount, both of
// amounts.js); toInt keeps their whole part. Days and months may still be
// text.

import { skipRecThisMonth, toInt } from './data.js';
import { MAX_NAME, MAX_NOTE } from './lists.js';

// The same word in both languages: it is data, not interface text.
export const DEFAULT_ITEM_NAME = 'položka';

// The one rule for a name entered in a dialog: a name of blanks only is as
// good as no name (it would show as an empty row), so the fallback is stored
// instead: the generic name for a new item or account, the old name for an
// edit. Every dialog that writes a name goes through this.
export function nameOr(entered, fallback) {
  const s = entered == null ? '' : String(entered);
  return s.trim() === '' ? fallback : s.slice(0, MAX_NAME);
}

// A note as kept: text, at most MAX_NOTE characters.
export function keptNote(note) {
  return note == null ? '' : String(note).slice(0, MAX_NOTE);
}


function recList(d, type) {
  if (!d.rec || typeof d.rec !== 'object') d.rec = { dovnitr: [], ven: [] };
  if (!Array.isArray(d.rec[type])) d.rec[type] = [];
  return d.rec[type];
}

function otListOf(d, mi) {
  if (!d.ot || typeof d.ot !== 'object') d.ot = {};
  if (!Array.isArray(d.ot[mi])) d.ot[mi] = [];
  return d.ot[mi];
}

// vals: { name, amount, day, cat, mode: 'range' | 'custom', from, to, months }.
// Range bounds are kept as entered: a reversed range is the user's to fix.
export function recFromForm(vals, id) {
  const it = {
    id,
    name: nameOr(vals.name, DEFAULT_ITEM_NAME),
    amount: toInt(vals.amount),
    day: toInt(vals.day, 1),
    cat: vals.cat == null ? '' : String(vals.cat),
  };
  if (vals.mode === 'custom') {
    const ms = [...new Set((vals.months || []).map((m) => toInt(m, -1)))]
      .filter((m) => m >= 0 && m <= 11);
    it.months = ms.sort((a, b) => a - b);
  } else {
    it.from = toInt(vals.from, 0);
    it.to = toInt(vals.to, 11);
  }
  return it;
}

// A new item goes to the end of its list. An edited one keeps its place, its
// id and every stored field the dialog does not know (a note from an import);
// the schedule of the other mode goes. Returns the stored item, or null when
// the edited item is no longer in its list (then nothing changes).
export function saveRecItem(d, type, editing, vals, newId) {
  const list = recList(d, type);
  if (!editing) {
    const fresh = recFromForm(vals, newId);
    list.push(fresh);
    return fresh;
  }
  const at = list.findIndex((it) => it && it.id === editing.id);
  if (at < 0) return null;
  return updateRecItem(list[at], vals);
}

// The stored item `item` takes the values `vals` (as saveRecItem has them),
// for a caller that holds the very object of its list (an import, which
// finds items by name). Changed in place, like the other writers' rows: a
// view that keeps what it drew from this item compares what it shows, and
// an item saved unchanged leaves it nothing to draw.
export function updateRecItem(item, vals) {
  const fresh = recFromForm(vals, item.id);
  Object.assign(item, fresh);
  if (Array.isArray(fresh.months)) {
    delete item.from;
    delete item.to;
  } else {
    delete item.months;
  }
  return item;
}

// All three fields are stored even when they equal the item's own: the month
// view tells a real change from a saved-unchanged form by comparing them.
// A month's record of another shape (a list, from a hand edit) is replaced:
// an entry set on a list would be lost at the next save.
export function setRecOverride(d, mi, item, vals) {
  if (!d.recOverrides || typeof d.recOverrides !== 'object') d.recOverrides = {};
  const month = d.recOverrides[mi];
  if (!month || typeof month !== 'object' || Array.isArray(month)) d.recOverrides[mi] = {};
  d.recOverrides[mi][item.id] = {
    name: nameOr(vals.name, item.name),
    amount: toInt(vals.amount),
    day: toInt(vals.day, item.day),
  };
}

// The month's record stays, possibly empty.
export function deleteRecOverride(d, mi, id) {
  const month = d.recOverrides && d.recOverrides[mi];
  if (month && typeof month === 'object' && Object.hasOwn(month, id)) delete month[id];
}

// Skips the item from month `from` through December; the item stays in its list.
export function skipRecFrom(d, from, id) {
  for (let m = Math.max(0, from); m <= 11; m++) skipRecThisMonth(d, m, id);
}

// The fixed accounts whose payments the item moves, in list order.
export function linkedFixedRows(d, id) {
  return (d.pevne || []).filter((r) => r && r.linkedRecId != null && r.linkedRecId === id);
}

// Removes the item from its list and unlinks the fixed rows that named it.
// Its skips, overrides and notes stay: with the item gone they count nowhere.
export function deleteRecEverywhere(d, type, id) {
  for (const r of linkedFixedRows(d, id)) r.linkedRecId = null;
  const list = recList(d, type);
  const at = list.findIndex((it) => it && it.id === id);
  if (at >= 0) list.splice(at, 1);
}

export function setItemCat(item, key) {
  item.cat = key == null ? '' : String(key);
}

// A one-time item's own note; a recurring item's notes are per month
// (setRecNote of data.js).
export function setOtNote(item, note) {
  item.note = keptNote(note);
}

// vals: { name, amount, day, type, cat }. The note is not the dialog's to
// change: an edited item keeps it, a new one starts empty.
export function saveOtItem(d, mi, editing, vals, newId) {
  const list = otListOf(d, mi);
  const fresh = {
    id: editing ? editing.id : newId,
    name: nameOr(vals.name, DEFAULT_ITEM_NAME),
    amount: toInt(vals.amount),
    day: toInt(vals.day, 1),
    type: vals.type === 'dovnitr' ? 'dovnitr' : 'ven',
    cat: vals.cat == null ? '' : String(vals.cat),
    note: editing ? (editing.note ?? '') : '',
  };
  if (!editing) {
    list.push(fresh);
    return fresh;
  }
  const at = list.findIndex((o) => o && o.id === editing.id);
  if (at < 0) return null;
  list[at] = { ...list[at], ...fresh };
  return list[at];
}

// Removes only the item of that id; the others keep their order.
export function deleteOt(d, mi, id) {
  const list = otListOf(d, mi);
  const at = list.findIndex((o) => o && o.id === id);
  if (at >= 0) list.splice(at, 1);
}

// What a one-time item carries into the recurring dialog when it is turned
// into a recurring item: the dialog's current values, the item's own name and
// amount where the fields were cleared, running from its month to December.
export function otToRecPrefill(item, vals, mi) {
  const amount = toInt(vals.amount);
  return {
    name: nameOr(vals.name, item.name),
    amount: amount === 0 ? item.amount : amount,
    day: toInt(vals.day, item.day),
    cat: vals.cat == null ? '' : String(vals.cat),
    from: mi,
    to: 11,
  };
}
