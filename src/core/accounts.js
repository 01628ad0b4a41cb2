// Writers of the account tables: the liquid rows (`tekute`) and the fixed
// rows (`pevne`), their month values, names, notes, kind, inclusion in net
// assets, link to a recurring item and order. Each changes the document only;
// the caller ends with commit(). The lists are stored arrays the views hold
// on to, so rows are added, removed and moved in place, never by replacing
// the list.

import { nameOr, keptNote } from './items.js';

// A new row at the end of the liquid (`tekute`) or fixed (`pevne`) list.
export function addAccountRow(d, list, row) {
  if (!Array.isArray(d[list])) d[list] = [];
  d[list].push(row);
  return row;
}

// Removes the entries with this id from an account list in place.
export function removeRowById(list, id) {
  for (let i = list.length - 1; i >= 0; i--) {
    if (list[i] && list[i].id === id) list.splice(i, 1);
  }
}

// Moves the entry at `from` so that it ends up exactly at `to`; the entries in
// between shift by one towards its old place. Returns whether anything moved.
// The recurring lists are reordered the same way.
export function moveEntry(arr, from, to) {
  const n = arr.length;
  if (!Number.isInteger(from) || !Number.isInteger(to)) return false;
  if (from === to || from < 0 || to < 0 || from >= n || to >= n) return false;
  const [x] = arr.splice(from, 1);
  arr.splice(to, 0, x);
  return true;
}

// A month value entered in the account tables. A fixed row also remembers the
// day it was entered, which decides whether a linked payment of that month is
// already in the value.
export function setAccValue(row, mo, value, day) {
  if (!Array.isArray(row.v)) row.v = [];
  while (row.v.length < 12) row.v.push(null);
  row.v[mo] = value;
  if (day != null) {
    if (!row.vday || typeof row.vday !== 'object') row.vday = {};
    row.vday[mo] = day;
  }
}

// A name of blanks would read as no name at all: the row keeps its old one.
// Returns whether the name changed.
export function renameAccount(row, name) {
  const s = nameOr(name, row.name);
  if (s === row.name) return false;
  row.name = s;
  return true;
}

// An empty note is stored as empty text.
export function setAccountNote(row, note) {
  row.note = keptNote(note);
}

// inNetAssets stays as it is, so an asset that was a liability for a while
// comes back with its former inclusion.
export function setFixedKind(row, kind) {
  row.kind = kind === 'liability' ? 'liability' : 'asset';
}

// Stored even when unchanged: the choice is the user's word on the row.
export function setInNetAssets(row, on) {
  row.inNetAssets = Boolean(on);
}

// The recurring item whose payments move the fixed row, or null for none.
export function linkFixedRow(row, recId) {
  row.linkedRecId = recId == null ? null : recId;
}
