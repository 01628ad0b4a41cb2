// The budget year document and its storage.
//
// One document per profile and year, stored whole as JSON under
// bgt4_<profile>_<year>. The page holds exactly one of them in memory
// (ui.data); every change is made there and ends with commit(), which writes
// it back whole and redraws. The writers below change the document only.

import { ui, now, hooks, readItem, writeItem, removeItem, redraw, holdsText } from './state.js';
import { getProfiles, saveProfiles, getActiveProfile, setActiveProfile, isUnlocked } from './profiles-core.js';
import { docKey, legacyDocKey, ACTIVE_PROFILE_KEY, unreadableKey } from './keys.js';
import { bankRules } from './bank.js';
import { MAX_NOTE } from './lists.js';
import {
  recordChange, undoPlan, redoPlan, undoTop, redoTop, historyText, storeStepPlan, storeUndoTop,
} from './history.js';

export { docKey };

export function sk(y) {
  return docKey(getActiveProfile(), y);
}

// The year document as the program keeps it (withDefaults reads any stored
// one into this shape). The Czech field names are explained in
// docs/glossary.md.
/**
 * @typedef {object} AccountRow An account row: liquid (`tekute`) or fixed (`pevne`).
 * @property {string} id
 * @property {string} name
 * @property {string} note
 * @property {Array<number|null>} v Twelve month values. Liquid: null is no
 *   entry (the month shows the latest earlier one), 0 is a balance. Fixed:
 *   0 is no entry.
 * @property {Object<string, number>} [vday] Fixed: the day each month's value
 *   was entered.
 * @property {'asset'|'liability'} [kind] Fixed only.
 * @property {boolean} [inNetAssets] Fixed assets: counted in net assets.
 * @property {string|null} [linkedRecId] Fixed: the recurring item whose
 *   payments move the row.
 */
/**
 * @typedef {object} RecItem A recurring item of `rec.dovnitr` (income) or
 *   `rec.ven` (expense).
 * @property {string} id
 * @property {string} name
 * @property {number} amount Whole currency units.
 * @property {number} day 1 to 31.
 * @property {string} [cat] A category key, '' for none.
 * @property {number} [from] First active month (0 to 11) of a range.
 * @property {number} [to] Last active month; missing: December.
 * @property {number[]} [months] Instead of a range: the active months.
 */
/**
 * @typedef {object} OtItem A one-time item of `ot[mi]`.
 * @property {string} id
 * @property {string} name
 * @property {number} amount
 * @property {number} day
 * @property {'dovnitr'|'ven'} type Income or expense.
 * @property {string} [cat]
 * @property {string} note
 */
/**
 * @typedef {object} YearDoc One profile's year, stored whole under
 *   bgt4_<profile>_<year>.
 * @property {number} year
 * @property {AccountRow[]} pevne The fixed accounts.
 * @property {AccountRow[]} tekute The liquid accounts.
 * @property {{ dovnitr: RecItem[], ven: RecItem[] }} rec The recurring items.
 * @property {Object<string, OtItem[]>} ot One-time items by month index.
 * @property {Object<string, Object<string, string>>} recNotes recNotes[mi][id]:
 *   a recurring item's note in one month.
 * @property {Object<string, string[]>} recSkip recSkip[mi]: the recurring
 *   items skipped in that month.
 * @property {Object<string, Object<string, {name?: string, amount?: number, day?: number}>>} recOverrides
 *   recOverrides[mi][id]: a recurring item changed in one month (an amount
 *   of 0 is an override to 0).
 */

/** @returns {YearDoc} */
export function freshEmpty(y) {
  return {
    year: y,
    pevne: [],
    tekute: [],
    rec: { dovnitr: [], ven: [] },
    ot: {},
    recNotes: {},
    recSkip: {},
    recOverrides: {},
  };
}

const whole = (from, to) => ({ from, to });

// The example document the profile "template" opens for every year it has not
// stored. Fixed ids: they never come from uid().
/** @returns {YearDoc} */
export function freshTemplate(y) {
  const rec = (id, name, amount, day) => ({ id, name, amount, day, ...whole(0, 11) });
  const ot = (id, name, amount, day, type, note = '') => ({ id, name, amount, day, type, note });
  return {
    year: y,
    pevne: [
      {
        id: 'sp1', name: 'Spořák', kind: 'asset', inNetAssets: true, linkedRecId: 'rdf1',
        note: 'výnosnost 4,2 % p.a.',
        v: [120000, 121000, 122000, 123500, 125000, 127000, 129000, 131500, 134000, 137000, 140000, 143000],
      },
      {
        id: 'pen1', name: 'Penzijko', kind: 'asset', inNetAssets: false, linkedRecId: 'rvp1',
        note: 'DPS Rentea',
        v: Array.from({ length: 12 }, (_, m) => 24000 + 1000 * m),
      },
      {
        id: 'hyp1', name: 'Hypotéka ČSOB', kind: 'liability', inNetAssets: true, linkedRecId: 'rvh1',
        note: '5,09 % p.a., splatnost 2041',
        v: [2400000, 2395380, 2390720, 2386020, 2381280, 2376500, 2371680, 2366820, 2361920, 2356980, 2352000, 2346980],
      },
    ],
    tekute: [
      {
        id: 'tu1', name: 'Hlavní účet', note: 'mBank',
        v: [42300, 38200, 51700, 40100, 55200, 47800, 62100, 43500, 58900, 44200, 61000, 38500],
      },
      {
        id: 'tu2', name: 'Hotovost', note: '',
        v: [1200, 800, 1500, 600, 900, 1100, 700, 1300, 500, 800, 1000, 600],
      },
    ],
    rec: {
      dovnitr: [
        rec('rdm1', 'mzda', 38500, 10),
        rec('rdf1', 'freelance', 5000, 2),
      ],
      ven: [
        rec('rvn1', 'nájem', 14000, 1),
        rec('rvp1', 'penzijko', 1000, 11),
        rec('rvh1', 'hypotéka', 5380, 15),
        rec('rvj1', 'jídlo & domácnost', 7000, 1),
        rec('rvt1', 'telefon & internet', 900, 20),
        rec('rvs1', 'předplatné', 650, 5),
        rec('rvhe1', 'sport & zdraví', 1200, 8),
      ],
    },
    ot: {
      0: [ot('ot01', 'Zimní pneumatiky', 4800, 12, 'ven', 'servis Auto Dvořák'),
        ot('ot02', 'Roční pojistka auta', 6200, 15, 'ven')],
      1: [ot('ot11', 'Dárek k narozeninám', 1200, 8, 'ven'),
        ot('ot12', 'Bonus od šéfa', 10000, 28, 'dovnitr', 'Q4 bonus')],
      2: [ot('ot21', 'Knížky', 650, 3, 'ven'),
        ot('ot22', 'Oprava kola', 890, 18, 'ven')],
      3: [ot('ot31', 'Výlet na Velikonoce', 3200, 5, 'ven'),
        ot('ot32', 'Přijatá faktura', 8500, 20, 'dovnitr', 'web projekt')],
      4: [ot('ot41', 'Zahradní nábytek', 5400, 9, 'ven', 'Hornbach'),
        ot('ot42', 'Léky', 380, 22, 'ven')],
      5: [ot('ot51', 'Dovolená — záloha', 12000, 1, 'ven'),
        ot('ot52', 'Přespracování', 4000, 15, 'dovnitr')],
      6: [ot('ot61', 'Dovolená — zbývající výdaje', 7500, 10, 'ven'),
        ot('ot62', 'Klimatizace — servis', 1200, 25, 'ven')],
      7: [ot('ot71', 'Školní potřeby', 2800, 20, 'ven'),
        ot('ot72', 'Přijatá faktura', 6000, 5, 'dovnitr', 'web projekt')],
      8: [ot('ot81', 'Podzimní bunda', 3200, 12, 'ven'),
        ot('ot82', 'Lékař specialista', 800, 28, 'ven')],
      9: [ot('ot91', 'Vánoční dárky — záloha', 3000, 15, 'ven'),
        ot('ot92', 'Bonus Q3', 8000, 30, 'dovnitr')],
      10: [ot('ota1', 'Vánoční dárky', 4500, 20, 'ven'),
        ot('ota2', 'Zimní lyže — pronájem', 2200, 5, 'ven')],
      11: [ot('otb1', 'Silvestrovská oslava', 2800, 28, 'ven'),
        ot('otb2', 'Roční prémie', 15000, 15, 'dovnitr')],
    },
    recNotes: {},
    recSkip: {},
    recOverrides: {},
  };
}

const isObj = (x) => x !== null && typeof x === 'object' && !Array.isArray(x);
// A month-keyed map written by hand as an array still reads by month index;
// replacing it would drop its entries at the next save.
const isMap = (x) => x !== null && typeof x === 'object';

// The one rule for a whole number the program stores (an amount, a balance,
// a day, a month): a finite number, or a numeric text (from a hand edit, an
// older import or a form's select), keeps its whole part, truncated towards
// zero as the amount readers do (12.9 is 12, -12.9 is -12); anything else is
// the fallback, 0 unless told, so that "1200" + 300 can never become
// "1200300" in a balance.
export function toInt(v, fallback = 0) {
  const x = typeof v === 'string' && v.trim() !== '' ? Number(v) : v;
  return typeof x === 'number' && Number.isFinite(x) ? Math.trunc(x) + 0 : fallback;
}

const toDay = (v) => Math.min(31, Math.max(1, toInt(v) || 1));

// A stored text as the program uses it: a string. A number (a hand edit)
// reads as its digits; anything else (an object, a list, true) as empty
// text, which the views can draw and compare.
export function toText(v) {
  if (typeof v === 'string') return v;
  return typeof v === 'number' && Number.isFinite(v) ? String(v) : '';
}

// The text fields of a row or an item: `name` always, the others when the
// record has them (an absent note or category keeps its meaning).
function textRules(it, optional) {
  it.name = toText(it.name);
  for (const f of optional) if (it[f] !== undefined) it[f] = toText(it[f]);
}
const isMonthIndex = (m) => Number.isInteger(m) && m >= 0 && m <= 11;

// Only objects are entries of a list: a null or a number in a list would
// stop every drawing that walks it.
const objectsOnly = (list) => (Array.isArray(list) ? list.filter(isObj) : []);

// The schedule of a recurring item, kept to the months 0 to 11 without
// changing when it is active: a range starting after December is active in
// no month, one ending after December ends in December.
function scheduleRules(it) {
  if (Array.isArray(it.months)) {
    it.months = [...new Set(it.months.map((m) => toInt(m)).filter(isMonthIndex))].sort((a, b) => a - b);
    return;
  }
  if (it.months !== undefined) delete it.months;
  if (it.from == null) return;
  const from = toInt(it.from);
  const to = it.to == null ? null : toInt(it.to);
  if (from > 11 || (to !== null && to < 0)) {
    it.months = [];
    delete it.from;
    delete it.to;
    return;
  }
  it.from = Math.max(0, from);
  if (to !== null) it.to = Math.min(11, to);
}

function amountDayRules(it) {
  it.amount = toInt(it.amount);
  it.day = toDay(it.day);
}

// Twelve monthly values: a missing one stays missing (null), any other is a
// number.
function valueRules(row) {
  if (!Array.isArray(row.v)) row.v = Array(12).fill(null);
  row.v = Array.from({ length: 12 }, (_, m) => (row.v[m] == null ? null : toInt(row.v[m])));
}

// Fills what older or hand-edited documents may lack, and reads what they
// hold the way the program writes it (lists of objects, integer amounts and
// days, months 0 to 11, names, categories and notes as text). Fields that are present keep their meaning (an
// inNetAssets of false stays false). The document is the one of year y
// whatever its own field says, so a save never lands on another year.
/** @returns {YearDoc} */
export function withDefaults(doc, y) {
  doc.year = y;
  doc.pevne = objectsOnly(doc.pevne);
  doc.tekute = objectsOnly(doc.tekute);
  if (!isObj(doc.rec)) doc.rec = {};
  doc.rec.dovnitr = objectsOnly(doc.rec.dovnitr);
  doc.rec.ven = objectsOnly(doc.rec.ven);
  if (!isMap(doc.ot)) doc.ot = {};
  if (!isMap(doc.recNotes)) doc.recNotes = {};
  if (!isMap(doc.recSkip)) doc.recSkip = {};
  if (!isMap(doc.recOverrides)) doc.recOverrides = {};
  for (const row of doc.pevne) {
    if (row.kind === undefined) row.kind = 'asset';
    if (row.note === undefined) row.note = '';
    textRules(row, ['note']);
    if (row.linkedRecId === undefined) row.linkedRecId = null;
    if (row.inNetAssets === undefined) row.inNetAssets = true;
    if (!isObj(row.vday)) row.vday = {};
    for (const m of Object.keys(row.vday)) row.vday[m] = toDay(row.vday[m]);
    valueRules(row);
  }
  for (const row of doc.tekute) {
    if (row.note === undefined) row.note = '';
    textRules(row, ['note']);
    valueRules(row);
  }
  for (const it of [...doc.rec.dovnitr, ...doc.rec.ven]) {
    textRules(it, ['cat', 'note']);
    amountDayRules(it);
    scheduleRules(it);
  }
  for (const m of Object.keys(doc.ot)) {
    if (!Array.isArray(doc.ot[m])) {
      doc.ot[m] = [];
      continue;
    }
    doc.ot[m] = objectsOnly(doc.ot[m]);
    for (const o of doc.ot[m]) {
      textRules(o, ['cat', 'note']);
      amountDayRules(o);
    }
  }
  for (const m of Object.keys(doc.recNotes)) {
    const month = doc.recNotes[m];
    if (!isObj(month)) continue;
    for (const id of Object.keys(month)) month[id] = toText(month[id]);
  }
  for (const m of Object.keys(doc.recOverrides)) {
    const month = doc.recOverrides[m];
    if (!isObj(month)) continue;
    for (const id of Object.keys(month)) {
      const ov = month[id];
      if (!isObj(ov)) continue;
      if (ov.amount != null) ov.amount = toInt(ov.amount);
      if (ov.day != null) ov.day = toDay(ov.day);
    }
  }
  bankRules(doc);
  return doc;
}

// Never fails: a year without a readable document opens as a new one that
// lives in memory until the first save. A stored text that cannot be read
// (cut short, or no document at all) is first kept aside
// under its own key, which nothing writes over, and hooks.unreadableYear
// tells the user which year it was.
/** @returns {YearDoc} */
export function load(y) {
  const key = sk(y);
  const text = readItem(key);
  let doc = null;
  if (text != null) {
    try {
      doc = JSON.parse(text);
    } catch {
      doc = null;
    }
    if (!isObj(doc)) {
      const aside = keepAside(key, text);
      if (!aside) unkept.set(key, text);
      hooks.unreadableYear({ key, year: y, profile: getActiveProfile(), aside });
    }
  }
  if (!isObj(doc)) {
    return getActiveProfile() === 'template' ? freshTemplate(y) : freshEmpty(y);
  }
  return countAboveIds(withDefaults(doc, y));
}

// Keys whose unreadable text could not be kept aside: nothing is saved over
// them until it is.
const unkept = new Map(); // key → text

// The first free key of unreadableKey(key, n), or the one that already
// holds this text; null when storage refused the copy.
function keepAside(key, text) {
  for (let n = 1; n < 100; n++) {
    const k = unreadableKey(key, n);
    const there = readItem(k);
    if (there === text) return k;
    if (there == null) return writeItem(k, text) ? k : null;
  }
  return null;
}

// The key uses the active profile at the moment of saving. A refused write
// keeps the document in memory (the user has been told by writeItem). A
// locked profile is never written: its prompt was dismissed, so whatever is
// in memory was not put there by someone who knows the password.
//
// Every save that changes the stored text is a step of the undo history
// (history.js): the text stored before is what an undo puts back. `removed`
// says, for the notice, what the change removed. Returns whether the save
// succeeded; `lastStep` then holds the step's id (null when nothing changed).
let lastStep = null;

// `text`: the document's JSON when the caller has just made it (an import,
// which measured its size on it), so a document of many megabytes is not
// written out a second time.
export function save({ removed = null, text: made = null } = {}) {
  lastStep = null;
  if (!isUnlocked()) return false;
  const key = sk(ui.data.year);
  if (unkept.has(key)) {
    if (!keepAside(key, unkept.get(key))) return false;
    unkept.delete(key);
  }
  // What the history last left is the stored text in nearly every save; it
  // is checked, not assumed, without decoding a large stored value again.
  const known = historyText(key);
  const before = typeof known === 'string' && holdsText(key, known) ? known : readItem(key);
  const text = made ?? JSON.stringify(ui.data);
  if (!writeItem(key, text)) return false;
  lastStep = recordChange(key, before, text, removed);
  return true;
}

// Counts the changes of the shown document (commits and replacements): a
// view may keep figures it took from the document while this stays the same.
let changes = 0;

export function documentVersion() {
  return changes;
}

// The end of every change of the document: save it whole, then redraw. The
// redraw happens even when storage refused: the change stays in memory and
// the user has been told. Returns whether the save succeeded. A change that
// removed something says what in `removed` (a text in the interface's
// language), and the frame offers to take it back (hooks.changed).
export function commit({ removed = null, text = null } = {}) {
  const ok = save({ removed, text });
  changes++;
  // The same document, changed by a writer in place: the view may patch
  // what it drew instead of drawing it anew.
  redraw({ patch: true });
  const key = sk(ui.data.year);
  hooks.changed({ key, step: lastStep, removed: ok && lastStep !== null ? removed : null });
  return ok;
}

// The step an undo of the shown document would take back now (null: none).
export function undoableStep() {
  if (!ui.data || !isUnlocked()) return null;
  const key = sk(ui.data.year);
  const top = undoTop(key, readItem(key));
  const whole = storeUndoTop(stillHolds);
  return whole !== null && (top === null || whole > top) ? whole : top;
}

// Whether key holds text now (null: is absent).
const stillHolds = (key, text) => (text === null ? readItem(key) === null : holdsText(key, text));

// Undo and redo of a change of many keys (an import of everything): its
// texts are stored, every one or none, and the whole store is taken in
// again (profiles, settings, the shown year) through hooks.storeReplaced.
function storeStep(plan) {
  const done = [];
  for (const [k, v] of Object.entries(plan.writes)) {
    const prev = readItem(k);
    const ok = v === null ? removeItem(k) : writeItem(k, v);
    if (!ok) {
      for (const [pk, pv] of done.reverse()) if (pv === null) removeItem(pk); else writeItem(pk, pv);
      return null;
    }
    done.push([k, prev]);
  }
  plan.done();
  hooks.storeReplaced();
  hooks.changed({ key: null, step: null, removed: null });
  return { label: plan.label };
}

// Undo and redo of the shown document: the text the history names is stored
// like any change (so it reaches the host's store and the backups) and the year is
// loaded from it again. Returns what the step had removed ({ label }), or
// null when there was nothing to undo or storage refused.
function step(plan) {
  if (!ui.data || !isUnlocked()) return null;
  const y = ui.data.year;
  const key = sk(y);
  const p = plan(key, readItem(key));
  if (!p) return null;
  const ok = p.text === null ? removeItem(key) : writeItem(key, p.text);
  if (!ok) return null;
  p.done();
  replaceDocument(ui.data, load(y));
  redraw();
  hooks.changed({ key, step: null, removed: null });
  return { label: p.label };
}

// The newer of the shown document's step and a change of many keys is
// undone first; a redo takes them back in the opposite order.
export function undo() {
  if (!isUnlocked()) return null;
  const whole = storeStepPlan(stillHolds, false);
  if (whole) {
    const key = ui.data ? sk(ui.data.year) : null;
    const top = key ? undoTop(key, readItem(key)) : null;
    if (top === null || whole.id > top) return storeStep(whole);
  }
  return step(undoPlan);
}

export function redo() {
  if (!isUnlocked()) return null;
  const whole = storeStepPlan(stillHolds, true);
  if (whole) {
    const key = ui.data ? sk(ui.data.year) : null;
    const top = key ? redoTop(key, readItem(key)) : null;
    if (top === null || whole.id < top) return storeStep(whole);
  }
  return step(redoPlan);
}

// Replaces the contents of document d by those of next, in place: whoever
// holds d (ui.data) keeps holding the displayed document. An import and the
// clearing of a year change the whole document this way. Its parts are new
// objects, which no handler drawn before knows: `replacements()` counts the
// replacements, and a redraw after one draws everything anew.
let replaced = 0;

export function replacements() {
  return replaced;
}

export function replaceDocument(d, next) {
  replaced++;
  changes++;
  for (const k of Object.keys(d)) if (!Object.hasOwn(next, k)) delete d[k];
  Object.assign(d, next);
}

// Skips the recurring item `id` in month mi (once, however often asked).
export function skipRecThisMonth(d, mi, id) {
  if (!d.recSkip || typeof d.recSkip !== 'object') d.recSkip = {};
  if (!Array.isArray(d.recSkip[mi])) d.recSkip[mi] = [];
  if (!d.recSkip[mi].includes(id)) d.recSkip[mi].push(id);
}

// An empty note is stored as empty text, not removed.
export function setRecNote(d, mi, id, note) {
  if (!d.recNotes || typeof d.recNotes !== 'object') d.recNotes = {};
  if (!d.recNotes[mi] || typeof d.recNotes[mi] !== 'object') d.recNotes[mi] = {};
  d.recNotes[mi][id] = note == null ? '' : String(note).slice(0, MAX_NOTE);
}

// Documents from before profiles existed belong to the profile "Výchozí".
// They are copied, never moved, and never over an existing document.
export function migrateData() {
  for (let y = 2020; y <= 2035; y++) {
    const legacy = readItem(legacyDocKey(y));
    if (!legacy) continue;
    const key = docKey('Výchozí', y);
    if (readItem(key)) continue;
    if (!writeItem(key, legacy)) return; // storage refuses: one message is enough
  }
}

export function initProfiles() {
  const list = getProfiles();
  if (list.length === 0) {
    if (!saveProfiles([{ name: 'empty', pwd: '' }, { name: 'template', pwd: '' }])) return;
    if (!setActiveProfile('empty')) return;
    const y = now().getFullYear();
    // An unreadable list also reads as empty: a template year the user has
    // already changed is never replaced by the example.
    if (readItem(docKey('template', y)) == null) writeItem(docKey('template', y), JSON.stringify(freshTemplate(y)));
    return;
  }
  if (!readItem(ACTIVE_PROFILE_KEY)) {
    const first = list[0];
    if (first && typeof first.name === 'string') setActiveProfile(first.name);
  }
}

// Ids are "i" and a counter that starts at the clock's milliseconds when the
// page starts, so ids of a later run are larger than those of an earlier one
// made at the same pace. A run that makes ids faster than one a millisecond
// (an import of many rows) runs ahead of the clock, and a run started soon
// after would hand out its ids again: so every document loaded moves the
// counter past the ids it holds, those that skips, overrides, notes and
// links name too (a removed item's skips stay and must not come to count for
// a new one).
let uidCounter = now().getTime();

export function uid() {
  uidCounter += 1;
  return 'i' + uidCounter;
}

export function resetUid(ms) {
  uidCounter = ms;
}

function countAbove(id) {
  if (typeof id !== 'string' || id.charCodeAt(0) !== 105 /* i */) return;
  const n = Number(id.slice(1));
  // Beyond the exact integers a counter could not count on.
  if (Number.isSafeInteger(n) && n > uidCounter) uidCounter = n;
}

function countAboveIds(d) {
  for (const list of [d.pevne, d.tekute, d.rec.dovnitr, d.rec.ven, ...Object.values(d.ot)]) {
    for (const x of list) {
      countAbove(x.id);
      countAbove(x.linkedRecId);
    }
  }
  for (const map of [d.recSkip, d.recOverrides, d.recNotes]) {
    for (const month of Object.values(map)) {
      if (Array.isArray(month)) for (const id of month) countAbove(id);
      else if (month && typeof month === 'object') for (const id of Object.keys(month)) countAbove(id);
    }
  }
  return d;
}
