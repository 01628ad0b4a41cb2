// Page-wide UI state and the one door to storage.
//
// Nothing here touches the DOM or reads storage at import time, so every logic
// module can be imported and tested under Node with an in-memory storage.

import { MO_CS, MS_CS } from './lists.js';
import { initialSettings } from './settings-table.js';
import { REC_COLLAPSED_KEY } from './keys.js';
import {
  COMPACT_MARK, STORAGE_QUOTA, fromStored, mayCompact, storedBytes, toStored, toStoredSteps,
} from './stored-form.js';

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
  // The store is getting full: told once a run for each step of WARN_AT.
  storageWarning({ used, quota }) {
    const pct = Math.round((100 * used) / quota);
    const msg = pick(
      `Úložiště je zaplněno z ${pct} %. Než dojde místo, smažte nebo vyexportujte roky či profily, které už nepotřebujete.`,
      `Storage is ${pct} % full. Remove years or profiles you no longer need, or export them, before it runs out.`,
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

// Reaching localStorage can itself throw where storage is disabled.
export function store() {
  if (storage) return storage;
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

// Reads never fail: an unreachable store reads as an absent key. The value
// comes back as it was written, whatever form it is kept in (stored-form.js).
export function readItem(key) {
  try {
    const s = store();
    return s ? fromStored(s.getItem(key)) : null;
  } catch {
    return null;
  }
}

// The text last written under each key, with the stored form it was given,
// so that holdsText can tell whether a key still holds a text without
// inflating a compact value again (the undo history asks at every save).
const lastWritten = new Map(); // key → { raw, text }

/** Whether `key` holds exactly `text` now (false when absent). */
export function holdsText(key, text) {
  try {
    const s = store();
    const raw = s ? s.getItem(key) : null;
    if (raw == null || typeof text !== 'string') return false;
    const last = lastWritten.get(key);
    if (last && last.raw === raw) return last.text === text;
    return fromStored(raw) === text;
  } catch {
    return false;
  }
}

// Space used in the store against the engine's quota, in the engine's unit.
// Counted in full once, then kept up to date by every write and removal.
let used = null;

function countUsed(s) {
  let total = 0;
  for (let i = 0; i < s.length; i++) {
    const k = s.key(i);
    if (k != null) total += storedBytes(k, s.getItem(k));
  }
  return total;
}

export function storageUse() {
  try {
    const s = store();
    if (!s) return { used: 0, quota: STORAGE_QUOTA };
    if (used == null) used = countUsed(s);
    return { used, quota: STORAGE_QUOTA };
  } catch {
    return { used: 0, quota: STORAGE_QUOTA };
  }
}

// Warn when a write takes the store past one of these shares of the quota,
// once a run each: early enough to clear space while every save still works.
export const WARN_AT = [0.8, 0.95];
let warnedUpTo = 0;

function countChange(key, before, after) {
  if (used == null) return;
  const cost = (raw) => (raw == null ? 0 : storedBytes(key, raw));
  used += cost(after) - cost(before);
}

function afterStoredChange(key, before, after) {
  countChange(key, before, after);
  // A large value still plain is counted at its plain size for a moment;
  // the warning waits until it has its compact form.
  if (waitingCompact.size === 0) warnIfFilling();
}

function warnIfFilling() {
  if (used == null) return;
  const share = used / STORAGE_QUOTA;
  const step = WARN_AT.filter((w) => share >= w).length;
  if (step > warnedUpTo) {
    warnedUpTo = step;
    try { hooks.storageWarning({ used, quota: STORAGE_QUOTA }); } catch { /* a warning must not break a save */ }
  } else if (step < warnedUpTo) {
    warnedUpTo = step; // space came back: warn again should it fill up anew
  }
}

function tellStorageError(err) {
  try { hooks.storageError(err); } catch { /* a failing notifier must not break drawing either */ }
}

// The host's journal. The web view commits a write to disk about half a
// second late, in a helper process that a logout ends together with the
// host; the host keeps every write on disk at once and puts back at the next
// start what the store missed. It also sees a store that accepts writes but
// cannot keep them (read-only, full disk), which the web view does not report.
//
// The door stays synchronous: the value goes into storage now, so the page
// reads it back at once, and the journal's answer comes later. A failure
// that arrives after the write was reported as saved is told then. Until a
// journal write succeeds again, every further write returns false (it is
// not known to be kept) and its answer is told when it comes: a refusal as
// a failure, the first write kept as the end of the trouble (the change
// stays in memory, and each write sends its whole value to the journal, so
// the one that gets through carries everything).
let journalBroken = false;

// The fingerprint of a stored value as the host's journal makes it: 64-bit
// FNV-1a over the text's UTF-8 bytes, in hex; an absent value has its own.
// In 16-bit parts, as the page's numbers hold 53 bits.
export function valueFingerprint(text) {
  if (text == null) return 'absent';
  let h0 = 0x2325, h1 = 0x8422, h2 = 0x9ce4, h3 = 0xcbf2;
  const add = (b) => {
    h0 ^= b;
    // × 0x100000001b3 = × 0x1b3 plus a shift by 40 bits.
    const t0 = h0 * 0x1b3;
    let t1 = h1 * 0x1b3;
    let t2 = h2 * 0x1b3 + (h0 << 8);
    const t3 = h3 * 0x1b3 + (h1 << 8);
    t1 += t0 >>> 16;
    t2 += t1 >>> 16;
    h0 = t0 & 0xffff;
    h1 = t1 & 0xffff;
    h3 = (t3 + (t2 >>> 16)) & 0xffff;
    h2 = t2 & 0xffff;
  };
  for (let i = 0; i < text.length; i++) {
    let c = text.charCodeAt(i);
    if (c >= 0xd800 && c <= 0xdbff && i + 1 < text.length) {
      const d = text.charCodeAt(i + 1);
      if (d >= 0xdc00 && d <= 0xdfff) {
        c = 0x10000 + ((c - 0xd800) << 10) + (d - 0xdc00);
        i++;
      }
    }
    if (c >= 0xd800 && c <= 0xdfff) c = 0xfffd;
    if (c < 0x80) add(c);
    else if (c < 0x800) { add(0xc0 | (c >> 6)); add(0x80 | (c & 63)); } else if (c < 0x10000) {
      add(0xe0 | (c >> 12)); add(0x80 | ((c >> 6) & 63)); add(0x80 | (c & 63));
    } else {
      add(0xf0 | (c >> 18)); add(0x80 | ((c >> 12) & 63)); add(0x80 | ((c >> 6) & 63)); add(0x80 | (c & 63));
    }
  }
  return [h3, h2, h1, h0].map((x) => x.toString(16).padStart(4, '0')).join('');
}

// Keys this page has already told the journal what it replaced. The first
// write of a key says what the page saw there: a page shown another store
// than the one on disk (one the engine could not open reads as empty) must
// never have its values put back over the real ones.
const chained = new Set();

function journal(key, text, prev) {
  const send = globalThis.hostBridge?.store?.journal;
  if (typeof send !== 'function') return true; // the page outside the program
  const reportedOk = !journalBroken;
  let answer;
  try {
    answer = chained.has(key) ? send(key, text) : send(key, text, prev);
    chained.add(key);
  } catch (err) {
    journalBroken = true;
    tellStorageError(err);
    return false;
  }
  Promise.resolve(answer).then(
    () => {
      const recovered = journalBroken && !reportedOk;
      journalBroken = false;
      if (recovered) {
        try { hooks.storageRecovered(); } catch { /* as for storageError */ }
      }
    },
    (err) => {
      const first = !journalBroken;
      journalBroken = true;
      if (!reportedOk || first) tellStorageError(err);
    });
  return reportedOk;
}

// A refused write (quota, storage switched off, a journal that cannot keep
// it) must not break the action that caused it: the in-memory value stays,
// the user is told, and the caller learns it through the result.
//
// A large document is stored plain first and takes its compact form a moment
// later (compactSoon): deflating a large year costs a few frames, which a
// save must not wait for. Only when the store is full is it done at once.
export function writeItem(key, text) {
  let raw = text;
  let prev;
  countWrite(key);
  try {
    const s = store();
    if (!s) throw new Error('storage unavailable');
    if (!chained.has(key)) prev = valueFingerprint(s.getItem(key));
    let before = used == null ? null : s.getItem(key);
    const ready = takeMeasured(key, text);
    try {
      if (ready != null) raw = ready;
      s.setItem(key, raw);
    } catch (err) {
      // Full: the values still waiting for their compact form get it now,
      // and this one too.
      if (waitingCompact.size === 0 && !mayCompact(text)) throw err;
      if (compactWaiting() > 0 && used != null) before = s.getItem(key);
      raw = toStored(text);
      s.setItem(key, raw);
    }
    afterStoredChange(key, before, raw);
    lastWritten.set(key, { raw, text });
    if (raw === text && mayCompact(text)) compactSoon(key);
  } catch (err) {
    tellStorageError(err);
    return false;
  }
  // The journal keeps the stored form: what it puts back at the next start
  // goes into the store as it is.
  return journal(key, raw, prev);
}

// Large values waiting for their compact form, rewritten together once the
// writes have paused. Each is read again then, so a later write always wins.
const COMPACT_AFTER_MS = 1500;
const waitingCompact = new Set();
let compactTimer = null;

function compactSoon(key) {
  waitingCompact.add(key);
  if (compactTimer != null) clearTimeout(compactTimer);
  compactTimer = setTimeout(compactWaiting, COMPACT_AFTER_MS);
}

// The rewrite changes only the form, so nothing is told when it is refused:
// the plain value stays, as good as before, and is tried again at the next
// start.
export function compactWaiting() {
  if (compactTimer != null) clearTimeout(compactTimer);
  compactTimer = null;
  const keys = [...waitingCompact];
  waitingCompact.clear();
  let s;
  try {
    s = store();
    if (!s) return 0;
  } catch {
    return 0;
  }
  let n = 0;
  for (const key of keys) {
    try {
      const raw = s.getItem(key);
      const packed = toStored(raw);
      if (packed === raw) continue;
      s.setItem(key, packed);
      countChange(key, raw, packed);
      const last = lastWritten.get(key);
      if (last && last.raw === raw) last.raw = packed;
      journal(key, packed, chained.has(key) ? undefined : valueFingerprint(raw));
      n++;
    } catch { /* stays plain; see above */ }
  }
  warnIfFilling();
  return n;
}

// Like writeItem, journal included: a refusal is told to the user and
// reported as false.
export function removeItem(key) {
  let prev;
  countWrite(key);
  try {
    const s = store();
    if (!s) throw new Error('storage unavailable');
    const before = used == null ? null : s.getItem(key);
    if (!chained.has(key)) prev = valueFingerprint(s.getItem(key));
    s.removeItem(key);
    lastWritten.delete(key);
    takeMeasured(key, null);
    afterStoredChange(key, before, null);
  } catch (err) {
    tellStorageError(err);
    return false;
  }
  return journal(key, undefined, prev);
}

// Test seam: forget an earlier journal failure and the counted space.
export function resetJournalState() {
  journalBroken = false;
  chained.clear();
  used = null;
  warnedUpTo = 0;
  waitingCompact.clear();
  if (compactTimer != null) clearTimeout(compactTimer);
  compactTimer = null;
  measured.clear();
}

// Values written before the compact form existed are rewritten in it once,
// soon after start-up: with the other large values, once the first view is
// painted, rather than deflating megabytes before it. A save refused for
// space before then takes them compact first (writeItem). The host has
// copied the whole store into backups/ before the page loaded, so the values
// as they were stay at hand. Answers how many wait for their compact form.
export function compactStore() {
  // One pass over the store finds the plain large values and counts the
  // space, so the first write that fills the store past a mark warns; the
  // rewrites below keep the count.
  let total = 0;
  for (const key of listKeys()) {
    let raw;
    try { raw = store().getItem(key); } catch { continue; }
    total += storedBytes(key, raw);
    if (mayCompact(raw)) waitingCompact.add(key);
  }
  if (used == null) used = total;
  if (waitingCompact.size && compactTimer == null) compactTimer = setTimeout(compactWaiting, COMPACT_AFTER_MS);
  return waitingCompact.size;
}

// The space the store uses besides `key`'s own value, and that value.
function usedBesides(key) {
  const { used: now, quota } = storageUse();
  let before = null;
  try { before = store()?.getItem(key) ?? null; } catch { /* read as absent */ }
  return { base: now - (before == null ? 0 : storedBytes(key, before)), before, quota };
}

// Compact forms made ahead of their write, by key: the room check's when it
// found a text to fit, and those an import made in steps (prepareStored).
// The caller writes exactly that text next, and deflating megabytes a second
// time would cost as much again. The next write of the key uses its form or
// drops it.
const measured = new Map(); // key → { text, raw }

function takeMeasured(key, text) {
  const m = measured.get(key);
  if (!m) return null;
  measured.delete(key);
  return m.text === text ? m.raw : null;
}

// Makes the compact form of `text` for a write of `key` to come, in steps
// (a generator yielding the share done, 0–1): a whole data folder taken in
// at once would otherwise deflate year after year in the task of its writes.
export function* prepareStored(key, text) {
  if (!mayCompact(text)) return;
  const raw = yield* toStoredSteps(text);
  if (raw !== text) measured.set(key, { text, raw });
}

// Drops the forms made ahead that no write took (an import that wrote only
// some of what it prepared).
export function forgetPrepared() {
  measured.clear();
}

// A very large text is first judged by how well a slice of it deflates:
// far out of reach even at twice that ratio, it is refused without
// deflating megabytes for a figure. Returns the estimate when it refuses.
const SAMPLE = 1 << 18;
function farTooLarge(base, key, text, quota) {
  if (text.length <= 4 * SAMPLE) return null;
  const estimate = base + storedBytes(key, toStored(text.slice(0, SAMPLE))) * (text.length / SAMPLE);
  return base + (estimate - base) / 2 > quota ? Math.round(estimate) : null;
}

// Whether writing `text` under `key` stays within the quota, counted in the
// form the door would store it; a write that does not fit is refused as a
// whole, so a caller can refuse a large change before making it. A text
// that fits plain needs no deflate.
export function storageRoom(key, text) {
  return runToEnd(storageRoomSteps(key, text));
}

// storageRoom in steps (a generator yielding the share done, 0–1), for a
// text whose deflate takes more than a frame: the page draws between the
// steps and may stop there.
export function* storageRoomSteps(key, text) {
  const { base, quota } = usedBesides(key);
  const plain = base + storedBytes(key, text);
  if (plain <= quota || !mayCompact(text)) return { fits: plain <= quota, bytes: plain, quota };
  const far = farTooLarge(base, key, text, quota);
  if (far != null) return { fits: false, bytes: far, quota };
  const raw = yield* toStoredSteps(text);
  const bytes = base + storedBytes(key, raw);
  if (bytes <= quota) measured.set(key, { text, raw });
  return { fits: bytes <= quota, bytes, quota };
}

function runToEnd(steps) {
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
  }
}

// About what the store would hold with `key`'s value as it is now and, on
// top of it, `times` × the compact size of `sample`: how a file is judged
// before it is read, from a part of it read on its own. { now, bytes,
// quota }: the space used now (the value in its compact form) and with the
// addition.
export function storageRoomGuess(key, sample, times) {
  const { base, before, quota } = usedBesides(key);
  let own = 0;
  if (before != null) own = storedBytes(key, before.startsWith(COMPACT_MARK) ? before : toStored(before));
  const now = base + own;
  return { now, bytes: now + storedBytes('', toStored(sample)) * times, quota };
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

// Every stored key, in no particular order. Renaming and deleting a profile
// need them all: a profile's records are found by their keys (keys.js).
export function listKeys() {
  try {
    const s = store();
    if (!s) return [];
    const out = [];
    for (let i = 0; i < s.length; i++) {
      const k = s.key(i);
      if (k != null) out.push(k);
    }
    return out;
  } catch {
    return [];
  }
}

