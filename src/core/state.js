// Page-wide UI state and the one door to storage.
//
// Nothing here touches the DOM or reads storage at import time, so every logic
// module can be imported and tested under Node with an in-memory storage.

import { MO_CS, MS_CS } from './lists.js';
import { initialSettings } from './settings-table.js';
import { REC_COLLAPSED_KEY } from './keys.js';

// "Today" is read through this function so tests can pin it (setToday); the
// check for the current year must see the same pinned clock.
let clock = () => new Date();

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

// Replaceable callbacks. The shell's start-up sets render (nothing else
// imports the shell's render, so the views and dialogs never import the
// shell back);
// storageError tells the user that a change stayed in memory only.
export const hooks = {
  render() {},
  storageError(err) {
    const msg = ui.lang === 'en'
      ? 'The change could not be saved: storage is full or unavailable.'
      : 'Změnu se nepodařilo uložit: úložiště je plné nebo nedostupné.';
    globalThis.alert?.(msg);
  },
  // After every commit: { key, step, removed }, where removed says what the
  // change removed (the frame then offers to take it back).
  changed() {},
};

// Redraws the whole header and content from ui and ui.data. Changes that do
// not touch the document (sorting, a collapsed list) end with this; changes
// of the document end with commit() of data.js, which saves first.
export function redraw() {
  hooks.render();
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
// that arrives after the write was reported as saved is told then; until a
// journal write succeeds again, every further write is reported as failed
// at once (the change stays in memory, and each write still sends its whole
// value to the journal, so the next one that gets through carries it).
let journalBroken = false;

function journal(key, text) {
  const send = globalThis.hostBridge?.store?.journal;
  if (typeof send !== 'function') return true; // the page outside the program
  const reportedOk = !journalBroken;
  let answer;
  try {
    answer = send(key, text);
  } catch (err) {
    journalBroken = true;
    return false;
  }
  Promise.resolve(answer).then(
    () => { journalBroken = false; },
    (err) => {
      const first = !journalBroken;
      journalBroken = true;
      if (reportedOk && first) tellStorageError(err);
    });
  return reportedOk;
}

// A refused write (quota, storage switched off, a journal that cannot keep
// it) must not break the action that caused it: the in-memory value stays,
// the user is told, and the caller learns it through the result.
export function writeItem(key, text) {
  try {
    const s = store();
    if (!s) throw new Error('storage unavailable');
    s.setItem(key, text);
  } catch (err) {
    tellStorageError(err);
    return false;
  }
  if (journal(key, text)) return true;
  tellStorageError(new Error('the journal cannot keep the change'));
  return false;
}

// Like writeItem, journal included: a refusal is told to the user and
// reported as false.
export function removeItem(key) {
  try {
    const s = store();
    if (!s) throw new Error('storage unavailable');
    s.removeItem(key);
  } catch (err) {
    tellStorageError(err);
    return false;
  }
  if (journal(key, undefined)) return true;
  tellStorageError(new Error('the journal cannot keep the change'));
  return false;
}

// Test seam: forget an earlier journal failure.
export function resetJournalState() {
  journalBroken = false;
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

