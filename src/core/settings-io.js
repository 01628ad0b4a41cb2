// Settings records: the global defaults, one record per profile, and the
// collapsed state of the dashboard's recurring lists.
//
// The two settings records hold any subset of the keys of the settings table;
// when a profile becomes active they are merged key by key (the profile's keys
// win) and copied into the UI state, which everything else reads.

import { ui, readJSON, writeItem, readRecCollapsed } from './state.js';
import { getActiveProfile, mayWriteProfile } from './profiles-core.js';
import { GLOBAL_SETTINGS_KEY, REC_COLLAPSED_KEY, profileSettingsKey } from './keys.js';
import { SETTINGS, DEFAULT_CATEGORIES, copyDefaultCategories, defaultOf } from './settings-table.js';
import { langCode, monthListsFor, systemLang } from './lists.js';

export { DEFAULT_CATEGORIES, copyDefaultCategories, SETTINGS };

function readRecord(key) {
  const r = readJSON(key);
  return r && typeof r === 'object' && !Array.isArray(r) ? r : {};
}

export function getGlobalSettings() {
  return readRecord(GLOBAL_SETTINGS_KEY);
}

export function saveGlobalSettings(s) {
  return writeItem(GLOBAL_SETTINGS_KEY, JSON.stringify(s));
}

// A first start (no profile list yet) speaks the desktop's language: it goes
// into the global record, which every profile follows until it has a
// language of its own. A language already there stays.
export function takeSystemLanguage(tags) {
  const g = getGlobalSettings();
  if (g.lang != null) return;
  saveGlobalSettings({ ...g, lang: systemLang(tags) });
}

export function getProfileSettings(name) {
  return readRecord(profileSettingsKey(name));
}

// The record of a locked active profile stays as it is (see save in data.js).
export function saveProfileSettings(name, s) {
  if (!mayWriteProfile(name)) return false;
  return writeItem(profileSettingsKey(name), JSON.stringify(s));
}

// Older versions stored the asset display mode as two flags.
function assetsModeOf(m, s) {
  if (m.advAssetsMode) return m.advAssetsMode;
  if (m.advAssetsNoFixed === true) return 'noFixed';
  if (m.advAssetsNoLia === true) return 'noLia';
  return s.def;
}

function categoriesOf(v) {
  return Array.isArray(v) && v.length > 0
    ? v.map((c) => ({ ...c, color: c && c.color !== undefined ? c.color : '' }))
    : copyDefaultCategories();
}

// The value a row of the settings table takes from a merged record. Values
// are kept as stored (an unknown currency code shows as CZK where it is
// used); every table a value is looked up in asks Object.hasOwn, so a stored
// "__proto__" or "constructor" never finds Object.prototype's members.
function resolveOne(s, m) {
  const v = Object.hasOwn(m, s.key) ? m[s.key] : undefined;
  switch (s.kind) {
    case 'lang': return langCode(v); // empty or unknown codes: Czech
    case 'keep': return v !== undefined ? v : s.def;
    case 'on': return v !== false;
    case 'off': return v === true;
    case 'assetsMode': return assetsModeOf(m, s);
    case 'categories': return categoriesOf(v);
    default: return v || defaultOf(s); // text, number
  }
}

// The merged record as the UI state sees it: every settings field, and the
// month lists that follow the language.
export function resolveSettings(merged) {
  const m = merged || {};
  const out = {};
  for (const s of SETTINGS) out[s.field] = resolveOne(s, m);
  return { ...out, ...monthListsFor(out.lang) };
}

// Does not redraw or apply the look; its callers do.
export function loadProfileSettings() {
  const merged = { ...getGlobalSettings(), ...getProfileSettings(getActiveProfile()) };
  Object.assign(ui, resolveSettings(merged));
}

// Every key of the table, in its order, so the profile stops following the
// global record; keys outside the table (the legacy asset flags too) are
// dropped.
export function currentSettingsRecord() {
  const rec = {};
  for (const s of SETTINGS) rec[s.key] = ui[s.field];
  return rec;
}

export function saveCurrentProfileSettings() {
  return saveProfileSettings(getActiveProfile(), currentSettingsRecord());
}

// A choice of the profile settings panel (theme, font size, currency): in
// force at once and stored with the active profile's whole record. The caller
// applies the look or redraws. Returns whether the write succeeded.
export function setProfileSetting(field, value) {
  ui[field] = value;
  return saveCurrentProfileSettings();
}

export function loadRecCollapsed() {
  ui.recCollapsed = readRecCollapsed();
  return ui.recCollapsed;
}

export function saveRecCollapsed() {
  return writeItem(REC_COLLAPSED_KEY, JSON.stringify(ui.recCollapsed));
}

// Collapses or opens the dashboard's recurring list of `type` and stores the
// choice; the caller redraws.
export function setRecCollapsed(type, collapsed) {
  ui.recCollapsed = { ...ui.recCollapsed, [type]: Boolean(collapsed) };
  return saveRecCollapsed();
}

// The advanced settings panel writes one key at a time, either into the
// active profile's record or into the global defaults, then reloads, so the
// UI state always holds what is in force for the active profile: a global
// value does not show while the profile has a value of its own for that key.
// Categories are stored as a copy, so later edits of the list in `ui` never
// reach the stored record by reference. `scope` is 'profile' or 'global'.

export function saveScopedSetting(scope, key, value) {
  const v = Array.isArray(value) ? value.map((c) => ({ ...c })) : value;
  let ok;
  if (scope === 'global') {
    ok = saveGlobalSettings({ ...getGlobalSettings(), [key]: v });
  } else {
    const name = getActiveProfile();
    ok = saveProfileSettings(name, { ...getProfileSettings(name), [key]: v });
  }
  if (ok) loadProfileSettings();
  return ok;
}

// The category list of the scope: in force at once, even when storage
// refuses it (the user has been told), then stored as a copy.
export function setCategories(scope, cats) {
  ui.advCategories = cats;
  return saveScopedSetting(scope, 'advCategories', cats);
}
