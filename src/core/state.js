// Page-wide UI state and the one door to storage.
//
// Nothing here touches the DOM or reads storage at import time, so every logic
// module can be imported and tested under Node with an in-memory storage.

import { MO_CS, MS_CS } from './lists.js';
import { initialSettings } from './settings-table.js';
import { REC_COLLAPSED_KEY } from './keys.js';
import { fromStored } from './stored-form.js';

// "Today" is read through this function so tests can pin it (setToday); the
// check for the current year must see the same pinned clock.
let clock = startClock(globalThis.__zorvantaTestToday);

// The test build may set the day the page starts on (before any script of
// the page runs); the clock then runs on from that moment. Anything but a
// date the Date parser reads leaves the real clock.
function startClock(pinned) {
  const at = typeof pinned === 'string' ? new Date(pinned).getTime() : NaN;
  if (Number.isNaN(at)) return () => new Date();
  const offset = at - Date.now();
  return () => new Date(Date.now() + offset);
}

export function now() {
  return clock();
}

const started = clock();

// NM and ND are today's month and day, taken once at page start; yr is the
// displayed year. The settings fields come from the settings table.
export const ui = {
  NM: started.getMonth(),
  ND: started.getDate(),
  yr: started.getFullYear(),
  data: null,
  view: 'dash',
  viewMo: started.getMonth(),
  sortKey: 'day',
  sortDir: 1,
  MO: MO_CS,
  MS: MS_CS,
  ...initialSettings(),
  // Read from storage at start-up (loadRecCollapsed); shared by all profiles.
  recCollapsed: { dovnitr: false, ven: false },
};

// The collapsed state of the dashboard's recurring lists; a missing or
// unreadable record, or a missing member, reads as expanded.
export function readRecCollapsed() {
  const p = readJSON(REC_COLLAPSED_KEY);
  const r = p && typeof p === 'object' ? p : {};
  return { dovnitr: r.dovnitr === true, ven: r.ven === true };
}

// Tests pin "today"; the displayed year follows, as it does at page start.
export function setToday(date) {
  const fixed = new Date(date.getTime());
  clock = () => new Date(fixed.getTime());
  ui.NM = fixed.getMonth();
  ui.ND = fixed.getDate();
  ui.yr = fixed.getFullYear();
}

// Compared against the clock at the moment of the call, not against the
// clock at page start.
export function isCurrentYear() {
  return ui.yr === clock().getFullYear();
}

// What the calculations need to know of the date: whether the displayed year
// is the current one, and today's month and day as taken at page start.
export function today() {
  return { current: isCurrentYear(), NM: ui.NM, ND: ui.ND };
}

// The one way a text is chosen by language, besides the keys of t
// (toolkit/i18n.js, which hands this on): a text that belongs to one place,
// written there as its Czech and English pair. Anything but English reads
// the Czech one. lang: for the pure halves that are handed the language.
export function pick(cs, en, lang = ui.lang) {
  // eslint-disable-next-line no-restricted-syntax -- the rule itself
  return lang === 'en' ? en : cs;
}

// Replaceable callbacks. The shell's start-up sets render (nothing else
// imports the shell's render, so the views and dialogs never import the
// shell back);
// storageError tells the user that a change stayed in memory only.
export const hooks = {
  render() {},
  // After the store changed under the page as a whole (an import of
  // everything, or its undo): the profiles, settings and shown year are
  // taken in again and everything is drawn anew (set at start-up).
  storeReplaced() {},
  // A stored year could not be read: { key, year, profile, aside } (aside:
  // the key its text was kept under, or null when storage refused).
  unreadableYear() {},
  storageError(err) {
    const msg = pick(
      'Změnu se nepodařilo uložit: úložiště je plné nebo nedostupné.',
      'The change could not be saved: storage is full or unavailable.',
    );
    globalThis.alert?.(msg);
  },
  // After every commit: { key, step, removed }, where removed says what the
  // change removed (the frame then offers to take it back).
  changed() {},
  // The disk is getting full: told once a run for each step of WARN_AT.
  storageWarning({ used, quota }) {
    const pct = Math.round((100 * used) / quota);
    const msg = pick(
      `Místo pro rozpočet je zaplněno z ${pct} %: na disku dochází volné místo. Uvolněte místo na disku, nebo smažte či vyexportujte roky a profily, které už nepotřebujete.`,
      `The room for the budget is ${pct} % full: the disk is running out of free space. Free some disk space, or remove or export years and profiles you no longer need.`,
    );
    globalThis.alert?.(msg);
  },
  // The first write that is kept after writes were refused: it carries the
  // whole document, so everything in memory is stored again.
  storageRecovered() {
    const msg = pick(
      'Ukládání opět funguje: všechny změny jsou nyní uložené.',
      'Saving works again: all changes are now stored.',
    );
    globalThis.alert?.(msg);
  },
};

// Redraws the whole header and content from ui and ui.data. Changes that do
// not touch the document (sorting, a collapsed list) end with this; changes
// of the document end with commit() of data.js, which saves first.
// { patch: true }: only the document's contents or the sort changed, so a
// view may update what it drew in place (render() decides whether it can).
export function redraw(how) {
  hooks.render(how);
}

let storage = null;

// The store the door reads and writes: in the program, the host's items
// (hostItems below); a store set by a test; outside the program, the
// browser's localStorage.
export function store() {
  if (storage) return storage;
  if (hostItems === undefined) hostItems = openHostItems();
  if (hostItems) return hostItems;
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

export function setStorage(s) {
  storage = s;
  storeSwaps++;
}

// How often each key was written or removed through this door in this run
// (and how often the store itself was swapped): a reader that keeps figures
// drawn from a stored value learns from this whether the value may have
// changed, without reading and inflating it again. Every write counts, a
// refused one too, so a kept figure is never taken for current by mistake.
const writeSerials = new Map();
let storeSwaps = 0;

export function writeSerial(key) {
  return `${storeSwaps}:${writeSerials.get(key) || 0}`;
}

function countWrite(key) {
  writeSerials.set(key, (writeSerials.get(key) || 0) + 1);
}

// The program keeps the items in a store of its own (the host's SQLite
// database in the data folder). The page reads them from a copy it is
// handed at its first read, so reads stay synchronous; a very large store
// hands over what the start needs and the other values when first read
// (`later`). Writes go into the copy at once and to the host, whose answer
// comes once the write is committed and synced.
let hostItems;
let freeBytes = Infinity; // free on the host's disk when the copy was handed over

function openHostItems() {
  const bridge = globalThis.hostBridge?.store;
  if (typeof bridge?.items !== 'function') return null;
  let start;
  try {
    start = bridge.items();
  } catch (err) {
    // The host's store out of reach: nothing to read, every write refused
    // (never the engine's storage in its place).
    const refuse = () => { throw new Error(`storage unavailable: ${err && err.message}`); };
    return { getItem: () => null, setItem: refuse, removeItem: refuse, keys: () => [] };
  }
  const copy = new Map(Object.entries(start.items || {}));
  const later = new Set(start.later || []);
  if (Number.isFinite(start.free)) freeBytes = start.free;
  if (Number.isFinite(start.used)) used = start.used;
  if (start.notice && !('__zorvantaStoreNotice' in globalThis)) {
    Object.defineProperty(globalThis, '__zorvantaStoreNotice', { value: Object.freeze({ ...start.notice }) });
  }
  const items = {
    getItem(k) {
      if (later.has(k)) {
        const v = bridge.item(k); // throws when out of reach: asked again at the next read
        later.delete(k);
        if (v != null) copy.set(k, v);
      }
      return copy.has(k) ? copy.get(k) : null;
    },
    setItem(k, v) { later.delete(k); copy.set(k, String(v)); },
    removeItem(k) { later.delete(k); copy.delete(k); },
    keys() { return [...copy.keys(), ...later]; },
  };
  hostItems = items;
  adoptEngineItems(items);
  return items;
}

// Records written into the engine's own storage (by an older version this
// run, or a test that seeds the page that way) move into the store, then
// leave the engine's storage once the host has them. The host moves what the
// engine's storage held at start itself, before the page loads.
function adoptEngineItems(items) {
  let ls;
  try {
    ls = globalThis.localStorage;
    if (!ls || ls.length === 0) return;
  } catch {
    return;
  }
  const found = [];
  for (let i = 0; i < ls.length; i++) {
    const k = ls.key(i);
    if (k != null) found.push([k, ls.getItem(k)]);
  }
  for (const [k, raw] of found) {
    const text = fromStored(raw);
    const before = items.getItem(k);
    items.setItem(k, text);
    countChange(k, before, text);
    let answer;
    try { answer = send(k, text); } catch { continue; }
    answer.then(() => {
      try { if (ls.getItem(k) === raw) ls.removeItem(k); } catch { /* stays; moved again next time */ }
    }, () => {});
  }
}

// Reads never fail: an unreachable store reads as an absent key.
export function readItem(key) {
  try {
    const s = store();
    return s ? s.getItem(key) : null;
  } catch {
    return null;
  }
}

/** Whether `key` holds exactly `text` now (false when absent). */
export function holdsText(key, text) {
  return typeof text === 'string' && readItem(key) === text;
}

// What the budget takes (UTF-8 bytes of keys and values, as the host keeps
// them), counted in full once, then kept up to date by every write and
// removal; and the room it has: that plus the disk's free space when the
// page was handed its copy, less what each write took since.
let used = null;
const utf8 = (s) => (s == null ? 0 : new TextEncoder().encode(s).length);

function countUsed(s) {
  let total = 0;
  for (const k of keysOf(s)) total += utf8(k) + utf8(s.getItem(k));
  return total;
}

function room() {
  return used + (Number.isFinite(freeBytes) ? freeBytes : STORAGE_ROOM_OUTSIDE);
}
// Outside the program (tests, a plain browser) the page does not know the disk.
const STORAGE_ROOM_OUTSIDE = 1 << 30;

export function storageUse() {
  try {
    const s = store();
    if (!s) return { used: 0, quota: STORAGE_ROOM_OUTSIDE };
    if (used == null) used = countUsed(s);
    return { used, quota: room() };
  } catch {
    return { used: 0, quota: STORAGE_ROOM_OUTSIDE };
  }
}

// Warn when a write takes the budget past one of these shares of its room
// (the disk filling), once a run each.
export const WARN_AT = [0.8, 0.95];
let warnedUpTo = 0;

function countChange(key, before, after) {
  if (used == null) return;
  const grew = (after == null ? 0 : utf8(key) + utf8(after)) - (before == null ? 0 : utf8(key) + utf8(before));
  used += grew;
  if (Number.isFinite(freeBytes)) freeBytes -= grew;
  const share = used / room();
  const step = WARN_AT.filter((w) => share >= w).length;
  if (step > warnedUpTo) {
    warnedUpTo = step;
    try { hooks.storageWarning({ used, quota: room() }); } catch { /* a warning must not break a save */ }
  } else if (step < warnedUpTo) {
    warnedUpTo = step; // space came back: warn again should it fill up anew
  }
}

function tellStorageError(err) {
  try { hooks.storageError(err); } catch { /* a failing notifier must not break drawing either */ }
}

// The door stays synchronous: the value goes into the copy now, so the page
// reads it back at once, and the host's answer comes later. A failure that
// arrives after the write was reported as saved is told then. Until a write
// is kept again, every further write returns false (it is not known to be
// kept) and its answer is told when it comes: a refusal as a failure, the
// first write kept as the end of the trouble (the change stays in memory,
// and each save sends its whole document, so the one that gets through
// carries everything).
let saveBroken = false;

// Hands a write to the host: a promise of its answer. Outside the program
// there is no host and nothing to wait for.
function send(key, text) {
  if (!hostItems || storage) return Promise.resolve();
  return Promise.resolve(globalThis.hostBridge.store.write(key, text));
}

// A store restored while this page was still saving: the page is loaded anew
// on it, and writes built on the state before are refused without a word.
const isRestored = (err) => /store was restored/.test(String(err && err.message));

function kept(key, text) {
  if (!hostItems || storage) return true; // the page outside the program
  const reportedOk = !saveBroken;
  let answer;
  try {
    answer = send(key, text);
  } catch (err) {
    saveBroken = true;
    tellStorageError(err);
    return false;
  }
  answer.then(
    () => {
      const recovered = saveBroken && !reportedOk;
      saveBroken = false;
      if (recovered) {
        try { hooks.storageRecovered(); } catch { /* as for storageError */ }
      }
    },
    (err) => {
      if (isRestored(err)) return;
      const first = !saveBroken;
      saveBroken = true;
      if (!reportedOk || first) tellStorageError(err);
    });
  return reportedOk;
}

// A refused write (the store unreachable, a disk that cannot keep it) must
// not break the action that caused it: the in-memory value stays, the user
// is told, and the caller learns it through the result.
export function writeItem(key, text) {
  countWrite(key);
  try {
    const s = store();
    if (!s) throw new Error('storage unavailable');
    const before = used == null ? null : s.getItem(key);
    s.setItem(key, text);
    countChange(key, before, text);
  } catch (err) {
    tellStorageError(err);
    return false;
  }
  return kept(key, text);
}

// Like writeItem: a refusal is told to the user and reported as false.
export function removeItem(key) {
  countWrite(key);
  try {
    const s = store();
    if (!s) throw new Error('storage unavailable');
    const before = used == null ? null : s.getItem(key);
    s.removeItem(key);
    countChange(key, before, null);
  } catch (err) {
    tellStorageError(err);
    return false;
  }
  return kept(key, undefined);
}

// Test seam: forget an earlier refused save, the counted space and the copy
// the host handed over (the next read asks for it again).
export function resetStoreState() {
  saveBroken = false;
  hostItems = undefined;
  freeBytes = Infinity;
  used = null;
  warnedUpTo = 0;
}

// Whether writing `text` under `key` leaves the budget within its room (the
// disk's free space), so a caller can refuse a large change before making
// it. { fits, bytes, quota }.
export function storageRoom(key, text) {
  const { used: now, quota } = storageUse();
  const bytes = now - utf8(key) - utf8(readItem(key)) + utf8(key) + utf8(text);
  return { fits: bytes <= quota, bytes, quota };
}

// storageRoom as a generator, for callers that run their checks in steps.
export function* storageRoomSteps(key, text) {
  return storageRoom(key, text);
}

// About what the budget would take with `key`'s value as it is now and, on
// top of it, `times` × `sample`: how a file is judged before it is read,
// from a part of it read on its own. { now, bytes, quota }.
export function storageRoomGuess(key, sample, times) {
  const { used: now, quota } = storageUse();
  return { now, bytes: now + utf8(sample) * times, quota };
}

// Parsed JSON under key, or null when absent or unreadable.
export function readJSON(key) {
  const text = readItem(key);
  if (text == null) return null;
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

function keysOf(s) {
  if (typeof s.keys === 'function') return s.keys();
  const out = [];
  for (let i = 0; i < s.length; i++) {
    const k = s.key(i);
    if (k != null) out.push(k);
  }
  return out;
}

// Every stored key, in no particular order. Renaming and deleting a profile
// need them all: a profile's records are found by their keys (keys.js).
export function listKeys() {
  try {
    const s = store();
    return s ? keysOf(s) : [];
  } catch {
    return [];
  }
}
