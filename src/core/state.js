// Page-wide UI state and the one door to storage.
//
// Nothing here touches the DOM or reads storage at import time, so every logic
// module can be imported and tested under Node with an in-memory storage.

import { MO_CS, MS_CS } from '../frame/constants.js';

// "Today" is read through this function so tests can pin it (setToday); the
// check for the current year must see the same pinned clock.
let clock = () => new Date();

export function now() {
  return clock();
}

// Defined here, where the initial UI state needs them; settings-io.js exports
// them. Frozen so that editing a profile's categories can never change the
// defaults: every user of them takes a copy.
export const DEFAULT_CATEGORIES = Object.freeze([
  { key: '10', name: 'Krátkodobá rezerva', target: 10, goodBelow: false, color: '' },
  { key: '20', name: 'Dlouhodobé zajištění', target: 20, goodBelow: false, color: '' },
  { key: '30', name: 'Náklady na bydlení', target: 30, goodBelow: true, color: '' },
  { key: '40', name: 'Spotřeba', target: 40, goodBelow: true, color: '' },
].map((c) => Object.freeze(c)));

export function copyDefaultCategories() {
  return DEFAULT_CATEGORIES.map((c) => ({ ...c }));
}

const started = clock();

export const ui = {
  NOW: started,
  NM: started.getMonth(),
  ND: started.getDate(),
  yr: started.getFullYear(),
  data: null,
  view: 'dash',
  viewMo: started.getMonth(),
  sortKey: 'day',
  sortDir: 1,
  lang: 'cs',
  MO: MO_CS,
  MS: MS_CS,
  themeMode: 'auto',
  currentFont: '',
  currency: 'CZK',
  showRecDiff: true,
  advSortKey: 'day',
  advOtType: 'ven',
  advShowNote: true,
  advShowSymbols: true,
  advShowCat: true,
  advCompact: false,
  advCatRecOnly: false,
  advDefaultDay: '1',
  advAssetsMode: 'all',
  advCategories: copyDefaultCategories(),
  fontSize: 16,
  recCollapsed: undefined, // replaced by the lazy accessor below
};

// The collapsed state of the dashboard's recurring lists survives restarts and
// is shared by all profiles. It is read from storage on first use (the first
// draw), so the page never has to remember to load it; settings-io's
// loadRecCollapsed() forces a fresh read.
export function readRecCollapsed() {
  let parsed = null;
  const text = readItem('recCollapsed');
  if (text != null) {
    try { parsed = JSON.parse(text); } catch { parsed = null; }
  }
  const p = parsed && typeof parsed === 'object' ? parsed : {};
  return { dovnitr: p.dovnitr === true, ven: p.ven === true };
}

let recCollapsedValue = null;
Object.defineProperty(ui, 'recCollapsed', {
  enumerable: true,
  configurable: true,
  get() {
    if (recCollapsedValue === null) recCollapsedValue = readRecCollapsed();
    return recCollapsedValue;
  },
  set(v) {
    recCollapsedValue = v;
  },
});

// Tests pin "today"; the displayed year follows, as it does at page start.
export function setToday(date) {
  const fixed = new Date(date.getTime());
  clock = () => new Date(fixed.getTime());
  ui.NOW = new Date(fixed.getTime());
  ui.NM = fixed.getMonth();
  ui.ND = fixed.getDate();
  ui.yr = fixed.getFullYear();
}

// Compared against the clock at the moment of the call, not against NOW.
export function isCurrentYear() {
  return ui.yr === clock().getFullYear();
}

// Replaceable callbacks. The frame sets render; storageError tells the user
// that a change stayed in memory only.
export const hooks = {
  render() {},
  storageError(err) {
    const msg = ui.lang === 'en'
      ? 'The change could not be saved: storage is full or unavailable.'
      : 'Změnu se nepodařilo uložit: úložiště je plné nebo nedostupné.';
    globalThis.alert?.(msg);
  },
};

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
  recCollapsedValue = null;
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

// A refused write (quota, storage switched off) must not break the action that
// caused it: the in-memory value stays, the user is told, and the caller learns
// it through the result.
export function writeItem(key, text) {
  try {
    const s = store();
    if (!s) throw new Error('storage unavailable');
    s.setItem(key, text);
    return true;
  } catch (err) {
    try { hooks.storageError(err); } catch { /* a failing notifier must not break drawing either */ }
    return false;
  }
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
