// The month view's rows, figures, sort and search as plain records, pure
// functions of the document and the month (tested under Node). Drawing is in
// render-month.js.

import { recActive, skippedIn, recOvGet, getRecNote } from '../core/calc.js';

const present = (ov, f) => ov != null && ov[f] != null;

// One row per money movement of month mi, in the order that is also the tie
// order of every sort: recurring incomes, recurring expenses (both in stored
// order, active and not skipped), then the month's one-time items.
export function monthRows(d, mi) {
  const rows = [];
  const skipped = skippedIn(d, mi);
  for (const recType of ['dovnitr', 'ven']) {
    const list = (d.rec && d.rec[recType]) || [];
    for (const it of list) {
      if (!it || !recActive(it, mi) || skipped.has(it.id)) continue;
      const ov = recOvGet(d, mi, it.id);
      const name = present(ov, 'name') ? ov.name : it.name;
      const day = present(ov, 'day') ? ov.day : it.day;
      const amount = present(ov, 'amount') ? ov.amount : it.amount;
      // An override saved without changes is applied but not flagged.
      const hasOv = !!ov && (name !== it.name || day !== it.day || amount !== it.amount);
      rows.push({
        name, day, amount, type: recType, isRec: true, id: it.id,
        recObj: it, recType, hasOv, cat: it.cat || '',
      });
    }
  }
  const ots = (d.ot && d.ot[mi]) || [];
  for (const o of Array.isArray(ots) ? ots : []) {
    if (!o) continue;
    rows.push({
      name: o.name, day: o.day, amount: o.amount,
      type: o.type === 'dovnitr' ? 'dovnitr' : 'ven',
      isRec: false, id: o.id, item: o, hasOv: false, cat: o.cat || '',
    });
  }
  return rows;
}

const num = (v) => Number(v) || 0;

// Equal to moSaldo of the month: the same rows, summed.
export function monthSums(rows) {
  let income = 0;
  let expenses = 0;
  for (const r of rows) {
    if (r.type === 'dovnitr') income += num(r.amount);
    else expenses += num(r.amount);
  }
  return { income, expenses, saldo: income - expenses };
}

// Czech collation whatever the interface language: "ch" is a letter of its
// own that follows "h". Made at the first sort by name, not while the page
// starts: loading the collation rules takes a few milliseconds.
let collator = null;
const collate = (a, b) => (collator ??= new Intl.Collator('cs')).compare(a, b);

const text = (v) => (v == null ? '' : String(v));

const COMPARE = {
  name: (a, b) => collate(text(a.name), text(b.name)),
  day: (a, b) => num(a.day) - num(b.day),
  amount: (a, b) => num(a.amount) - num(b.amount),
  // "dovnitr" < "ven": incomes first when ascending.
  type: (a, b) => (a.type === b.type ? 0 : a.type < b.type ? -1 : 1),
};

// The numeric columns, for the sort by packed keys.
const NUMBER = { day: (r) => num(r.day), amount: (r) => num(r.amount) };

// A month can hold thousands of rows, and a comparison function called for
// every pair the sort looks at costs most of the sort. A numeric column is
// sorted natively instead: each row's key (shifted to start at 0) and its
// place packed into one number, k × n + i, in a Float64Array, which sorts
// without a comparison function and keeps ties in the build order by i.
// Only where every packed number is exact: whole keys whose span times n
// stays below 2^53; otherwise null (the comparison sort does it).
function sortPacked(rows, keyOf, sign) {
  const n = rows.length;
  const keys = new Float64Array(n);
  let min = Infinity;
  let max = -Infinity;
  for (let i = 0; i < n; i++) {
    const k = sign * keyOf(rows[i]);
    if (!Number.isInteger(k)) return null;
    keys[i] = k;
    if (k < min) min = k;
    if (k > max) max = k;
  }
  if ((max - min + 1) * n > Number.MAX_SAFE_INTEGER) return null;
  for (let i = 0; i < n; i++) keys[i] = (keys[i] - min) * n + i;
  keys.sort();
  const out = new Array(n);
  for (let j = 0; j < n; j++) out[j] = rows[keys[j] % n];
  return out;
}

// Stable in both directions: descending flips the comparison, not the list,
// so rows that compare equal keep the build order.
export function sortRows(rows, key, dir) {
  if (!Object.hasOwn(COMPARE, key)) return rows.slice();
  const sign = dir === -1 ? -1 : 1;
  const packed = Object.hasOwn(NUMBER, key) && rows.length > 1 ? sortPacked(rows, NUMBER[key], sign) : null;
  if (packed) return packed;
  const cmp = COMPARE[key];
  return rows.slice().sort((a, b) => sign * cmp(a, b));
}

// A click on a sortable head: the same key flips the direction, another key
// starts ascending.
export function nextSort(curKey, curDir, key) {
  return curKey === key ? { sortKey: key, sortDir: curDir === 1 ? -1 : 1 } : { sortKey: key, sortDir: 1 };
}

// Lower case, blanks around removed; accents are not folded.
export function searchRows(rows, query) {
  const q = text(query).toLowerCase().trim();
  if (q === '') return rows.slice();
  return rows.filter((r) => text(r.name).toLowerCase().includes(q));
}

// The note a row shows: this month's note of a recurring item, the note of a
// one-time item.
export function rowNote(d, mi, row) {
  if (row.isRec) return text(getRecNote(d, mi, row.id));
  return text(row.item && row.item.note);
}

// Colours of a category button from the category's colour c (#rrggbb): a
// faint fill, a half-strength border and the colour itself for the text.
export function catBtnColors(c) {
  if (!/^#[0-9a-f]{6}$/i.test(text(c))) return { bg: '', border: c, color: c };
  return { bg: `${c}26`, border: `${c}88`, color: c };
}
