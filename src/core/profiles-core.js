// The profile list and the active profile.
//
// The active profile is read from storage at every use, never cached, so a
// document key always carries the name stored at that moment.

import { readItem, readJSON, writeItem } from './state.js';
import { PROFILES_KEY, ACTIVE_PROFILE_KEY } from './keys.js';

// The parsed list; anything that is not a stored array reads as empty, which
// the next start treats as a first run.
export function getProfiles() {
  const list = readJSON(PROFILES_KEY);
  return Array.isArray(list) ? list : [];
}

export function saveProfiles(list) {
  return writeItem(PROFILES_KEY, JSON.stringify(list));
}

// Plain text, not JSON. The name is not checked against the list: whatever is
// stored builds the keys.
export function getActiveProfile() {
  const name = readItem(ACTIVE_PROFILE_KEY);
  return name ? name : 'empty';
}

export function setActiveProfile(name) {
  return writeItem(ACTIVE_PROFILE_KEY, String(name));
}

// Every lookup by name takes the first entry of that name.
export function findProfile(name, list = getProfiles()) {
  return list.find((p) => p && p.name === name) || null;
}

export function hasPassword(p) {
  return !!(p && (p.pwdHash || p.pwd));
}

// Whether the active profile may be shown and written. A protected profile is
// locked at start-up until its password is entered; a switch always lands on
// an unlocked profile. Never stored: every run asks again.
let unlocked = true;

export function isUnlocked() {
  return unlocked;
}

export function setUnlocked(on) {
  unlocked = !!on;
}

// A write to one of the active profile's records is allowed only while it is
// unlocked; the records of other profiles (a clone target) are not affected.
export function mayWriteProfile(name) {
  return unlocked || name !== getActiveProfile();
}
