// Every storage item of this data folder in one file, to carry the budget to
// another computer ("Export everything" / "Import everything"), and the plans
// for taking such a file in. The format is written up in docs/data-file.md.
//
// Pure: the items come in and go out as a plain object of storage key →
// stored text, exactly as the storage door hands them over; nothing here
// reads storage or the DOM.

import { PROFILES_KEY, docYearOf, profileKeys } from './keys.js';
import { parseHash } from './passwords.js';

export const PACK_FORMAT = 'zorvanta-data';
export const PACK_VERSION = 1;

// A file's size is bounded by what the storage can hold anyway; far past it a
// file is no export of ours.
const MAX_CHARS = 512 * 1024 * 1024;

// FNV-1a over the UTF-16 code units, as 8 hex digits: the items of a file are
// checked as a whole, so a file changed by a faulty copy or by hand (a key
// dropped, a figure altered) is refused instead of half taken in.
export function checksum(text) {
  return toEnd(checksumSteps(text));
}

// A long read in steps: the generators below yield the share done (0–1)
// between pieces of their work, so the page can draw a frame and its
// progress line in between, and return what the plain function returns.
function toEnd(steps) {
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
  }
}

const PIECE = 1 << 20;

function* scaled(steps, from, to) {
  let r;
  while (!(r = steps.next()).done) yield from + (to - from) * r.value;
  return r.value;
}

function* checksumSteps(text) {
  let h = 0x811c9dc5;
  for (let at = 0; at < text.length; at += PIECE) {
    const end = Math.min(text.length, at + PIECE);
    for (let i = at; i < end; i++) {
      h ^= text.charCodeAt(i);
      h = Math.imul(h, 0x01000193) >>> 0;
    }
    yield end / text.length;
  }
  return h.toString(16).padStart(8, '0');
}

const sorted = (items) => Object.keys(items).sort().map((k) => [k, items[k]]);

// The canonical text of the items the checksum covers: keys in order.
function itemsText(entries) {
  return JSON.stringify(entries);
}

/**
 * The file's text for `items` (key → stored text). `created` (an ISO time)
 * and `program` (name and version) are written for the reader's sake only.
 */
export function packAll(items, { created = '', program = '' } = {}) {
  const entries = sorted(items);
  for (const [k, v] of entries) {
    if (typeof v !== 'string') throw new TypeError(`the item ${k} is not text`);
  }
  const head = { format: PACK_FORMAT, version: PACK_VERSION };
  if (created) head.created = created;
  if (program) head.program = program;
  head.checksum = checksum(itemsText(entries));
  head.items = Object.fromEntries(entries);
  return JSON.stringify(head, null, 1) + '\n';
}

// Why a file cannot be taken: code for the interface's message, and an
// English message for anyone else.
// `why` names the fault for the interface (its own words, in its language).
function refuse(code, message, why = '') {
  const err = new Error(message);
  err.code = code;
  if (why) err.why = why;
  return err;
}

const isObj = (x) => x !== null && typeof x === 'object' && !Array.isArray(x);

function parseJSON(text) {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

// The records the program cannot start without must read as it writes them;
// anything else is checked by the program when it loads it, as any stored
// value is.
function* checkItems(items) {
  const list = parseJSON(items[PROFILES_KEY] ?? '');
  if (!Array.isArray(list) || !list.every((p) => isObj(p) && typeof p.name === 'string' && p.name !== '')) {
    throw refuse('damaged', 'the file holds no readable profile list', 'list');
  }
  for (const p of list) {
    if (typeof p.pwd === 'string' && p.pwd !== '') {
      throw refuse('damaged', 'the file holds a password in the clear', 'clear');
    }
    // A hash no password can match would lock the profile for good.
    if (p.pwdHash !== undefined && p.pwdHash !== '' && !parseHash(p.pwdHash)) {
      const err = refuse('badHash', `the password of the profile ${JSON.stringify(p.name)} cannot be read`);
      err.profile = p.name;
      throw err;
    }
  }
  const all = Object.entries(items);
  let n = 0;
  for (const [k, v] of all) {
    n++;
    const owner = list.find((p) => docYearOf(p.name, k) !== null);
    if (!owner) continue;
    if (!isObj(parseJSON(v))) {
      const err = refuse('damaged', `the year ${k} is not a readable document`, 'year');
      err.profile = owner.name;
      err.year = docYearOf(owner.name, k);
      throw err;
    }
    yield n / all.length;
  }
}

/**
 * The items of a file made by packAll. Throws an Error with a readable
 * message (and `code`: notOurs, newer, damaged) for a file it cannot take;
 * then nothing should be changed.
 */
export function unpackAll(text) {
  return toEnd(unpackSteps(text));
}

/**
 * unpackAll in steps (see toEnd): the checksum and the check of every year
 * between frames, for a file of many years. It throws as unpackAll does.
 */
export function* unpackSteps(text) {
  if (typeof text !== 'string') throw refuse('notOurs', 'the file is not text');
  if (text.length > MAX_CHARS) throw refuse('notOurs', 'the file is far too large to be an export of this program');
  const body = text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
  const head = parseJSON(body);
  if (head === undefined) {
    // Ours but cut short, or not ours at all.
    const ours = body.trimStart().startsWith('{') && body.includes(`"${PACK_FORMAT}"`);
    throw ours
      ? refuse('damaged', 'the file is incomplete or damaged (it is not valid JSON)', 'json')
      : refuse('notOurs', 'the file is not an export of this program');
  }
  if (!isObj(head) || head.format !== PACK_FORMAT) {
    throw refuse('notOurs', 'the file is not an export of this program');
  }
  if (!Number.isInteger(head.version) || head.version < 1) {
    throw refuse('damaged', 'the file has no valid version', 'version');
  }
  if (head.version > PACK_VERSION) {
    const err = refuse('newer', `the file was written by a newer version of the program (format version ${head.version}; this one reads up to ${PACK_VERSION})`);
    err.version = head.version;
    throw err;
  }
  if (!isObj(head.items)) throw refuse('damaged', 'the file holds no items', 'items');
  const entries = Object.entries(head.items);
  for (const [k, v] of entries) {
    if (typeof v !== 'string' || k === '') throw refuse('damaged', `the item ${JSON.stringify(k).slice(0, 80)} is not text`, 'items');
  }
  entries.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
  const sum = typeof head.checksum === 'string' ? yield* scaled(checksumSteps(itemsText(entries)), 0, 0.5) : null;
  if (sum === null || head.checksum !== sum) {
    throw refuse('damaged', 'the file is damaged (its checksum does not match its content)', 'checksum');
  }
  // fromEntries makes own properties even of a key such as "__proto__".
  const items = Object.fromEntries(entries);
  yield* scaled(checkItems(items), 0.5, 1);
  return items;
}

// --- what a file holds, and the two ways to take it in ----------------------------

const profileList = (items) => {
  const list = parseJSON(items[PROFILES_KEY] ?? '');
  return Array.isArray(list) ? list.filter((p) => isObj(p) && typeof p.name === 'string') : [];
};

const hasPwd = (p) => !!(p.pwdHash || p.pwd);

const yearsOf = (name, keys) => keys.map((k) => docYearOf(name, k)).filter((y) => y !== null).sort((a, b) => a - b);

/**
 * The profiles of a file, for the import dialog: name, whether it has a
 * password, its years (sorted), whether a profile of that name exists here
 * (in `here`, this machine's profile list as stored: { profiles: text }),
 * and the years "Add only what is missing" would bring (`adds`: every year
 * of a profile missing here, else those of its years not here, by
 * `hereKeys`, this machine's stored keys).
 */
export function packContents(items, here, hereKeys = Object.keys(here)) {
  const keys = Object.keys(items);
  const local = new Set(profileList(here).map((p) => p.name));
  const seen = new Set();
  const out = [];
  for (const p of profileList(items)) {
    if (seen.has(p.name)) continue;
    seen.add(p.name);
    const years = yearsOf(p.name, keys);
    const exists = local.has(p.name);
    const hereYears = new Set(exists ? yearsOf(p.name, hereKeys) : []);
    out.push({ name: p.name, protected: hasPwd(p), years, exists, adds: years.filter((y) => !hereYears.has(y)) });
  }
  return out;
}

/**
 * What a replace takes away from this machine, by name: `removed`, each
 * profile that exists only here with all its years (`whole`) and each year
 * that only this machine holds of a profile the file has too; and
 * `overwritten`, the years both hold, which the file's replace. `here` is
 * this machine's profile list as stored, `hereKeys` its stored keys.
 */
export function replaceSummary(items, here, hereKeys) {
  const keys = Object.keys(items);
  const inFile = new Set(profileList(items).map((p) => p.name));
  const removed = [];
  const overwritten = [];
  const seen = new Set();
  for (const p of profileList(here)) {
    if (seen.has(p.name)) continue;
    seen.add(p.name);
    const years = yearsOf(p.name, hereKeys);
    if (!inFile.has(p.name)) {
      removed.push({ name: p.name, years, whole: true });
      continue;
    }
    const fileYears = new Set(yearsOf(p.name, keys));
    const only = years.filter((y) => !fileYears.has(y));
    const both = years.filter((y) => fileYears.has(y));
    if (only.length) removed.push({ name: p.name, years: only, whole: false });
    if (both.length) overwritten.push({ name: p.name, years: both });
  }
  return { removed, overwritten };
}

/**
 * What to write and to remove so that this machine holds exactly the file's
 * items: { write: [[key, text]], remove: [key] }.
 */
export function replacePlan(items, here) {
  return {
    write: sorted(items).filter(([k, v]) => here[k] !== v),
    remove: Object.keys(here).filter((k) => !Object.hasOwn(items, k)).sort(),
  };
}

/**
 * What the file has that this machine lacks: the profiles missing here,
 * with their records (the password hash in the list entry travels with
 * them), and the years missing here of the profiles both have; a year that
 * exists here is never written. Of this machine's profiles nothing else
 * changes; the list gets the new profiles' entries at its end. Records left
 * here by a removed profile of the same name belong to no profile: they
 * make way for the file's. { write, remove, added: [{ name, years, whole }] }.
 */
export function addMissingPlan(items, here) {
  const localList = parseJSON(here[PROFILES_KEY] ?? '');
  const list = Array.isArray(localList) ? localList.slice() : [];
  const local = new Set(profileList(here).map((p) => p.name));
  const keys = Object.keys(items);
  const hereKeys = Object.keys(here);
  const write = [];
  const remove = [];
  const added = [];
  let listChanged = false;
  const seen = new Set();
  for (const p of profileList(items)) {
    if (seen.has(p.name)) continue;
    seen.add(p.name);
    if (local.has(p.name)) {
      const years = [];
      for (const k of keys) {
        const y = docYearOf(p.name, k);
        if (y === null || Object.hasOwn(here, k)) continue;
        write.push([k, items[k]]);
        years.push(y);
      }
      if (years.length) added.push({ name: p.name, years: years.sort((a, b) => a - b), whole: false });
      continue;
    }
    local.add(p.name);
    added.push({ name: p.name, years: yearsOf(p.name, keys), whole: true });
    list.push(p);
    listChanged = true;
    const own = profileKeys(p.name, keys).sort();
    for (const k of own) if (here[k] !== items[k]) write.push([k, items[k]]);
    for (const k of profileKeys(p.name, hereKeys).sort()) if (!own.includes(k)) remove.push(k);
  }
  if (listChanged) write.push([PROFILES_KEY, JSON.stringify(list)]);
  return { write, remove, added };
}
