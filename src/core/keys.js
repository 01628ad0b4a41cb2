// Every storage key the page uses is built here, so that renaming or deleting
// a profile can find all of its records, and no key is ever spelled twice.

export const PROFILES_KEY = 'profiles';
export const ACTIVE_PROFILE_KEY = 'activeProfile';
export const GLOBAL_SETTINGS_KEY = 'globalSettings';
export const REC_COLLAPSED_KEY = 'recCollapsed';
// The columns chosen for bank CSV files whose columns could not be told, by
// the file's header (shared by all profiles: a bank's format is not a
// profile's).
export const BANK_CSV_COLUMNS_KEY = 'bankCsvColumns';

const DOC_PREFIX = 'bgt4_';

// Keys are only ever built, never split: a profile name may hold any
// characters, underscores included.
export function docKey(profile, y) {
  return DOC_PREFIX + profile + '_' + y;
}

// Documents from before profiles existed.
export function legacyDocKey(y) {
  return DOC_PREFIX + y;
}

export function profileSettingsKey(name) {
  return 'ps_' + name;
}

// The year of `key` when it is a document key of `profile`, else null. The
// part after the profile's prefix must be all digits: then "bgt4_a_2026_2027"
// belongs to the profile "a_2026" and never to "a".
export function docYearOf(profile, key) {
  const prefix = DOC_PREFIX + profile + '_';
  if (typeof key !== 'string' || !key.startsWith(prefix)) return null;
  const rest = key.slice(prefix.length);
  return /^[0-9]+$/.test(rest) ? Number(rest) : null;
}

// Every stored key that belongs to the profile: its documents of every year
// and its settings record. `keys` is the list of all stored keys.
export function profileKeys(profile, keys) {
  const own = profileSettingsKey(profile);
  return keys.filter((k) => k === own || docYearOf(profile, k) !== null);
}

// Where the text of a stored year that cannot be read is kept aside, so that
// the year can be used again without it being lost: the year's key with a
// mark, and a number past the first.
export const UNREADABLE_PREFIX = 'unreadable:';
export function unreadableKey(key, n = 1) {
  return UNREADABLE_PREFIX + key + (n > 1 ? `:${n}` : '');
}
