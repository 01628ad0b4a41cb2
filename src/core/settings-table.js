// The settings keys, once. Each row gives the key as stored in the settings
// records, the field of `ui` it feeds, its default, and its kind, which says
// when a stored value counts as absent:
//   text    any empty value gives the default
//   keep    only a missing key gives the default (a stored '' stays)
//   on      only false turns it off
//   off     only true turns it on
//   number  0 or a missing value gives the default
//   lang, assetsMode, categories  rules of their own (settings-io.js)
// The initial UI state, the loader and the record writer are all derived from
// this table, and the settings panels draw their rows from it. The order is
// the order in which a profile's record is written.

// Frozen so that editing a profile's categories can never change the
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

const row = (key, field, def, kind, values) => Object.freeze({ key, field, def, kind, values });

export const SETTINGS = Object.freeze([
  row('lang', 'lang', 'cs', 'lang', ['cs', 'en']),
  row('font', 'currentFont', '', 'keep', ['', 'font-faculty', 'font-arial', 'font-mono']),
  row('theme', 'themeMode', 'auto', 'text', ['auto', 'light', 'dark']),
  row('currency', 'currency', 'CZK', 'text', ['CZK', 'EUR', 'USD']),
  row('showRecDiff', 'showRecDiff', true, 'on'),
  row('advSortKey', 'advSortKey', 'day', 'text', ['day', 'name', 'amount', 'type']),
  row('advOtType', 'advOtType', 'ven', 'text', ['dovnitr', 'ven']),
  row('advShowNote', 'advShowNote', true, 'on'),
  row('advShowSymbols', 'advShowSymbols', true, 'on'),
  row('advCompact', 'advCompact', false, 'off'),
  row('advDefaultDay', 'advDefaultDay', '1', 'text', ['1', 'current']),
  row('advAssetsMode', 'advAssetsMode', 'all', 'assetsMode', ['all', 'noFixed', 'noLia', 'noFixedNoLia']),
  row('advCatRecOnly', 'advCatRecOnly', false, 'off'),
  row('advShowCat', 'advShowCat', true, 'on'),
  row('fontSize', 'fontSize', 16, 'number'),
  row('advCategories', 'advCategories', DEFAULT_CATEGORIES, 'categories'),
]);

export function settingByKey(key) {
  return SETTINGS.find((s) => s.key === key) || null;
}

// A fresh default value of the row: the categories as a copy.
export function defaultOf(s) {
  return s.kind === 'categories' ? copyDefaultCategories() : s.def;
}

// The settings fields of `ui` at page start, before any record is read.
export function initialSettings() {
  const out = {};
  for (const s of SETTINGS) out[s.field] = defaultOf(s);
  return out;
}
