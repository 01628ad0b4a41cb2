// Settings records: the global defaults, one record per profile, and the
// collapsed state of the dashboard's recurring lists.
//
// The two settings records hold any subset of the same sixteen keys; when a
// profile becomes active they are merged key by key (the profile's keys win)
// and copied into the UI state, which everything else reads.

import { ui, readJSON, writeItem, readRecCollapsed, DEFAULT_CATEGORIES, copyDefaultCategories } from './state.js';
import { getActiveProfile } from './profiles-core.js';
import { langCode, monthListsFor } from '../frame/constants.js';

export { DEFAULT_CATEGORIES, copyDefaultCategories };

function readRecord(key) {
  const r = readJSON(key);
  return r && typeof r === 'object' && !Array.isArray(r) ? r : {};
}

export function getGlobalSettings() {
  return readRecord('globalSettings');
}

export function saveGlobalSettings(s) {
  return writeItem('globalSettings', JSON.stringify(s));
}

export function getProfileSettings(name) {
  return readRecord('ps_' + name);
}

export function saveProfileSettings(name, s) {
  return writeItem('ps_' + name, JSON.stringify(s));
}

// The merged record as the UI state sees it. Each key has its own rule for
// when a value counts as absent: "any empty value" (||), "only false turns it
// off" (!== false), "only true turns it on" (=== true), and font, where only a
// missing key gives the default so that a profile can choose the first font
// against a global one.
export function resolveSettings(merged) {
  const m = merged || {};
  const lang = langCode(m.lang); // empty or unknown codes: Czech
  let advAssetsMode = m.advAssetsMode;
  if (!advAssetsMode) {
    // Older versions stored the mode as two flags.
    if (m.advAssetsNoFixed === true) advAssetsMode = 'noFixed';
    else if (m.advAssetsNoLia === true) advAssetsMode = 'noLia';
    else advAssetsMode = 'all';
  }
  const advCategories = Array.isArray(m.advCategories) && m.advCategories.length > 0
    ? m.advCategories.map((c) => ({ ...c, color: c && c.color !== undefined ? c.color : '' }))
    : copyDefaultCategories();
  return {
    lang,
    currentFont: m.font !== undefined ? m.font : '',
    themeMode: m.theme || 'auto',
    currency: m.currency || 'CZK',
    showRecDiff: m.showRecDiff !== false,
    advSortKey: m.advSortKey || 'day',
    advOtType: m.advOtType || 'ven',
    advShowNote: m.advShowNote !== false,
    advShowSymbols: m.advShowSymbols !== false,
    advCompact: m.advCompact === true,
    advDefaultDay: m.advDefaultDay || '1',
    advAssetsMode,
    advCatRecOnly: m.advCatRecOnly === true,
    advShowCat: m.advShowCat !== false,
    fontSize: m.fontSize || 16,
    advCategories,
    ...monthListsFor(lang),
  };
}

// Does not redraw or apply the look; its callers do.
export function loadProfileSettings() {
  const merged = { ...getGlobalSettings(), ...getProfileSettings(getActiveProfile()) };
  Object.assign(ui, resolveSettings(merged));
}

// Writes all sixteen keys, in this order, so the profile stops following the
// global record; keys outside the set (the legacy asset flags too) are dropped.
export function currentSettingsRecord() {
  return {
    lang: ui.lang,
    font: ui.currentFont,
    theme: ui.themeMode,
    currency: ui.currency,
    showRecDiff: ui.showRecDiff,
    advSortKey: ui.advSortKey,
    advOtType: ui.advOtType,
    advShowNote: ui.advShowNote,
    advShowSymbols: ui.advShowSymbols,
    advCompact: ui.advCompact,
    advDefaultDay: ui.advDefaultDay,
    advAssetsMode: ui.advAssetsMode,
    advCatRecOnly: ui.advCatRecOnly,
    advShowCat: ui.advShowCat,
    fontSize: ui.fontSize,
    advCategories: ui.advCategories,
  };
}

export function saveCurrentProfileSettings() {
  return saveProfileSettings(getActiveProfile(), currentSettingsRecord());
}

// ui.recCollapsed reads storage by itself on first use; this forces a fresh
// read (the frame may call it at start-up, it is harmless to call twice).
export function loadRecCollapsed() {
  ui.recCollapsed = readRecCollapsed();
  return ui.recCollapsed;
}

export function saveRecCollapsed() {
  return writeItem('recCollapsed', JSON.stringify(ui.recCollapsed));
}
