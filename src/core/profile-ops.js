// Creating, renaming and removing profiles, and the password test against
// the stored list. No DOM: the dialogs call these and show the outcome.
//
// A profile's records are stored under keys holding its name (keys.js), so a
// rename moves them and a removal of a protected profile takes them along.

import { listKeys, readItem, writeItem, removeItem } from './state.js';
import {
  getProfiles, saveProfiles, getActiveProfile, setActiveProfile, findProfile, hasPassword,
} from './profiles-core.js';
import { docKey, docYearOf, profileKeys, profileSettingsKey } from './keys.js';
import { ITERATIONS, testPassword, withPassword } from './passwords.js';

// Tests lower the cost; the program never changes it.
export const hashing = { iterations: ITERATIONS };

const indexOfName = (list, name) => list.findIndex((p) => p && p.name === name);

// --- plain passwords of older versions --------------------------------------

let migration = Promise.resolve();

// Hashes every plain password in the list. The hashing takes a while and the
// user may change the list meanwhile, so the list is read again afterwards
// and an entry is replaced only when it still holds the text that was hashed.
async function hashPlainPasswords() {
  const plain = getProfiles().filter((p) => p && typeof p.pwd === 'string' && p.pwd !== '');
  if (plain.length === 0) return;
  const done = [];
  for (const p of plain) {
    // An entry with both fields is tested by its hash; the plain copy only
    // has to go.
    const next = typeof p.pwdHash === 'string' && p.pwdHash !== ''
      ? { ...p, pwd: '' }
      : await withPassword(p, p.pwd, hashing.iterations);
    done.push([p, next]);
  }
  const list = getProfiles();
  let changed = false;
  for (const [was, next] of done) {
    const i = list.findIndex((p) => p && p.name === was.name && p.pwd === was.pwd);
    if (i < 0) continue;
    list[i] = next;
    changed = true;
  }
  if (changed) saveProfiles(list);
}

// Started once at page start; every password test waits for it, so a test
// never races the rewrite of the list.
export function migrateLegacyPasswords() {
  migration = hashPlainPasswords().catch(() => {});
  return migration;
}

// --- the password test -------------------------------------------------------

// The test of the typed text against the first profile of that name. A plain
// password that passes is stored hashed from then on.
export async function profilePasswordTest(name, typed) {
  await migration;
  const p = findProfile(name);
  if (!p) return false;
  const { ok, entry } = await testPassword(p, typed, hashing.iterations);
  if (ok && entry) {
    const list = getProfiles();
    const i = indexOfName(list, name);
    if (i >= 0) {
      list[i] = entry;
      saveProfiles(list);
    }
  }
  return ok;
}

// --- create --------------------------------------------------------------------

// The name a new profile gets from the typed text, or why there is none.
export function checkNewName(raw, list) {
  const name = String(raw == null ? '' : raw).trim();
  if (name === '') return { error: 'empty' };
  if (findProfile(name, list)) return { error: 'taken' };
  return { name };
}

// Appends the profile (with its password hashed when one is given) and, when
// asked, copies another profile's settings record as stored. Documents are
// never copied. The list is read again after the hashing, which takes time.
export async function createProfile(raw, password, cloneFrom) {
  const first = checkNewName(raw, getProfiles());
  if (first.error) return first;
  const base = { name: first.name, pwd: '' };
  const entry = password ? await withPassword(base, password, hashing.iterations) : base;
  const list = getProfiles();
  const again = checkNewName(first.name, list);
  if (again.error) return again;
  list.push(entry);
  if (!saveProfiles(list)) return { error: 'storage' };
  if (cloneFrom) {
    const rec = readItem(profileSettingsKey(cloneFrom));
    let parsed = null;
    try { parsed = rec == null ? null : JSON.parse(rec); } catch { parsed = null; }
    const copy = parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {};
    writeItem(profileSettingsKey(entry.name), JSON.stringify(copy));
  }
  return { name: entry.name };
}

// --- rename --------------------------------------------------------------------

// The moves a rename makes: every document and the settings record of `from`
// to the same key under `to`. `keys` is the list of all stored keys.
export function renamePlan(from, to, keys) {
  if (from === to) return [];
  return profileKeys(from, keys).map((k) => {
    const y = docYearOf(from, k);
    return [k, y === null ? profileSettingsKey(to) : docKey(to, y)];
  });
}

// The name a profile is renamed to, or why not. An empty field keeps the old
// name; the name is trimmed as at creation. A name another profile has is
// refused (the two would share records, and the second could read the first
// without its password), and so is a name under which records of a removed
// profile are still stored: moving onto them would overwrite them.
export function checkRename(oldName, raw, list, keys) {
  const trimmed = String(raw == null ? '' : raw).trim();
  const name = trimmed === '' ? oldName : trimmed;
  if (name === oldName) return { name };
  if (findProfile(name, list)) return { error: 'taken' };
  if (profileKeys(name, keys).length > 0) return { error: 'records' };
  return { name };
}

// Writes the new keys first and removes the old ones only after the list and
// the active-profile marker hold the new name, so a refusal of storage at any
// step leaves the profile whole under one of its names.
function moveRecords(plan) {
  const written = [];
  for (const [from, to] of plan) {
    const v = readItem(from);
    if (v == null) continue;
    if (!writeItem(to, v)) {
      for (const k of written) removeItem(k);
      return null;
    }
    written.push(to);
  }
  return written;
}

// Renames and, with a non-empty `newPassword`, sets a new password (a
// password can be changed, never removed). The caller has run the password
// test of a protected profile.
export async function editProfile(oldName, raw, newPassword) {
  const list0 = getProfiles();
  if (indexOfName(list0, oldName) < 0) return { error: 'gone' };
  const keys = listKeys();
  const check = checkRename(oldName, raw, list0, keys);
  if (check.error) return check;
  const name = check.name;

  let entry = { ...list0[indexOfName(list0, oldName)], name };
  if (newPassword) entry = await withPassword(entry, newPassword, hashing.iterations);

  // Read again after the hashing.
  const list = getProfiles();
  const i = indexOfName(list, oldName);
  if (i < 0) return { error: 'gone' };
  if (name !== oldName) {
    const again = checkRename(oldName, name, list, listKeys());
    if (again.error) return again;
  }
  const wasActive = getActiveProfile() === oldName;
  const plan = renamePlan(oldName, name, listKeys());
  const written = moveRecords(plan);
  if (!written) return { error: 'storage' };
  const before = list.slice();
  list[i] = { ...list[i], ...entry, name };
  if (!saveProfiles(list)) {
    for (const k of written) removeItem(k);
    return { error: 'storage' };
  }
  if (wasActive && name !== oldName && !setActiveProfile(name)) {
    saveProfiles(before);
    for (const k of written) removeItem(k);
    return { error: 'storage' };
  }
  for (const [from] of plan) removeItem(from);
  return { name };
}

// --- remove --------------------------------------------------------------------

// Takes the first entry of that name out of the list. The records of an
// unprotected profile stay, for a later profile of the same name; those of a
// protected one go with it, or a new profile without a password would read
// them. They stay while another entry of the same name still uses them.
export function removeProfile(name) {
  const list = getProfiles();
  const i = indexOfName(list, name);
  if (i < 0) return false;
  const [gone] = list.splice(i, 1);
  if (!saveProfiles(list)) return false;
  if (hasPassword(gone) && !findProfile(name, list)) {
    for (const k of profileKeys(name, listKeys())) removeItem(k);
  }
  return true;
}
