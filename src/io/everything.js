// "Export everything" and "Import everything": every profile, year and
// setting of this data folder in one file, to carry to another computer. The
// file's format and the plans of an import are pure, in core/pack.js; here
// they meet the storage door, the save dialog and the file field.

import {
  now, listKeys, readItem, writeItem, removeItem,
} from '../core/state.js';
import {
  packAll, unpackAll, unpackSteps, packContents, replacePlan, replaceSummary, addMissingPlan,
} from '../core/pack.js';
import { PROFILES_KEY } from '../core/keys.js';
import { recordStoreChange } from '../core/history.js';
import { getProfiles } from '../core/profiles-core.js';
import { migrateLegacyPasswords } from '../core/profile-ops.js';
import { pick } from '../toolkit/i18n.js';
import { saveTextFileWhere, readInSlices, SLICED_FROM_CHARS } from './csv.js';

/** Every storage item, as the door hands them over. */
export function storedItems() {
  const out = {};
  for (const k of listKeys()) {
    const v = readItem(k);
    if (v !== null) Object.defineProperty(out, k, { value: v, enumerable: true, writable: true, configurable: true });
  }
  return out;
}

const two = (n) => String(n).padStart(2, '0');

export function everythingFileName(date) {
  return `zorvanta-${date.getFullYear()}${two(date.getMonth() + 1)}${two(date.getDate())}.json`;
}

/** Writes the file through the save dialog; resolves as saveTextFileWhere does, with the name. */
export async function exportEverything() {
  // A password an older version kept in the clear is hashed at start; the
  // file must never carry one.
  if (getProfiles().some((p) => p && typeof p.pwd === 'string' && p.pwd !== '')) await migrateLegacyPasswords();
  const about = globalThis.hostBridge?.about;
  const text = packAll(storedItems(), {
    created: now().toISOString(),
    program: about && about.version ? `Zorvanta ${about.version}` : 'Zorvanta',
  });
  const name = everythingFileName(now());
  const where = await saveTextFileWhere(text, name,
    { name: 'JSON', extensions: ['json'] }, 'application/json;charset=utf-8;');
  return { ...where, name };
}

// What is wrong with a damaged file, as far as a person can use it.
const DAMAGE = {
  json: ['soubor je useknutý nebo jinak porušený', 'the file is cut short or otherwise broken'],
  checksum: ['jeho obsah neodpovídá kontrolnímu součtu', 'its content does not match its checksum'],
  list: ['nemá čitelný seznam profilů', 'it holds no readable list of profiles'],
  clear: ['obsahuje nezašifrované heslo', 'it holds a password in the clear'],
  version: ['chybí v něm platná verze formátu', 'it has no valid format version'],
  items: ['jeho položky nejsou text', 'its items are not text'],
};

// The reasons a file is refused, in the interface's language only.
export function refusalText(err, fileName) {
  const name = `„${fileName}“`;
  const en = `“${fileName}”`;
  switch (err && err.code) {
    case 'newer':
      return pick(`Soubor ${name} vytvořila novější verze programu. Nejdřív program aktualizujte. Nic nebylo změněno.`,
        `The file ${en} was made by a newer version of the program. Update the program first. Nothing was changed.`);
    case 'badHash':
      return pick(`Soubor ${name} nelze načíst: heslo profilu „${err.profile}“ v něm je nečitelné a profil by nešlo odemknout. Nic nebylo změněno.`,
        `The file ${en} cannot be taken in: the password of the profile “${err.profile}” in it cannot be read, so the profile could never be unlocked. Nothing was changed.`);
    case 'damaged': {
      const why = err.why === 'year'
        ? [`rok ${err.year} profilu „${err.profile}“ v něm nelze přečíst`, `the year ${err.year} of the profile “${err.profile}” in it cannot be read`]
        : DAMAGE[err.why];
      return why
        ? pick(`Soubor ${name} je poškozený nebo neúplný (${why[0]}). Nic nebylo změněno.`,
          `The file ${en} is damaged or incomplete (${why[1]}). Nothing was changed.`)
        : pick(`Soubor ${name} je poškozený nebo neúplný. Nic nebylo změněno.`,
          `The file ${en} is damaged or incomplete. Nothing was changed.`);
    }
    default:
      return pick(`Soubor ${name} není export dat tohoto programu. Nic nebylo změněno.`,
        `The file ${en} is not a data export of this program. Nothing was changed.`);
  }
}

/**
 * Reads a picked file: { items, contents } (contents as packContents gives
 * them, against this machine), { error } with the message to show, or
 * { cancelled: true } when the user stopped the read of a large file.
 */
export async function readEverythingFile(file) {
  let text;
  try {
    text = await file.text();
  } catch {
    return { error: pick(`Soubor „${file.name}“ se nepodařilo přečíst. Nic nebylo změněno.`,
      `The file “${file.name}” could not be read. Nothing was changed.`) };
  }
  let items;
  if (text.length < SLICED_FROM_CHARS) {
    try {
      items = unpackAll(text);
    } catch (err) {
      return { error: refusalText(err, file.name) };
    }
  } else {
    // A file of many years is checked between frames, under the progress
    // line; a Cancel there leaves the panel as it was.
    const r = await readInSlices(unpackSteps(text), file.name, { label: pick('Importovat vše', 'Import everything'), abovePanels: true });
    if (r.cancelled) return { cancelled: true };
    if (r.error) return { error: refusalText(r.error, file.name) };
    items = r.value;
  }
  // Which profiles and keys are here is all the contents need of this machine.
  return { items, contents: packContents(items, { [PROFILES_KEY]: readItem(PROFILES_KEY) }, listKeys()) };
}

/** What a replace by `items` would take away here (replaceSummary). */
export function replaceSummaryHere(items) {
  return replaceSummary(items, { [PROFILES_KEY]: readItem(PROFILES_KEY) }, listKeys());
}

// A profile and years, as the lists of an import name them.
export function profileYearsText({ name, years, whole }, lang) {
  const list = years.join(', ');
  if (whole) {
    return years.length
      ? pick(`profil „${name}“ (${list})`, `profile “${name}” (${list})`, lang)
      : pick(`profil „${name}“ (bez roků)`, `profile “${name}” (no years)`, lang);
  }
  return years.length === 1
    ? pick(`rok ${list} profilu „${name}“`, `the year ${list} of “${name}”`, lang)
    : pick(`roky ${list} profilu „${name}“`, `the years ${list} of “${name}”`, lang);
}

/** The notice after an import (what the undo takes back). */
export function importNotice(mode, fileName, res, lang) {
  const parts = (list) => list.map((e) => profileYearsText(e, lang)).join('; ');
  if (mode === 'add') {
    return pick(`Ze souboru „${fileName}“ přidáno: ${parts(res.added)}.`,
      `Added from “${fileName}”: ${parts(res.added)}.`, lang);
  }
  const gone = res.summary && res.summary.removed.length
    ? pick(` Odstraněno: ${parts(res.summary.removed)}.`, ` Removed: ${parts(res.summary.removed)}.`, lang) : '';
  return pick(`Data tohoto počítače byla nahrazena souborem „${fileName}“.${gone}`,
    `This computer's data was replaced by “${fileName}”.${gone}`, lang);
}

/**
 * Before an import: the host keeps a copy of the store as it is, listed
 * with the backups as the state before an import. { ok, name } or
 * { ok: false, error }; without the host (nothing to copy) ok.
 */
export async function backupBeforeImport() {
  const b = globalThis.hostBridge?.backups;
  if (!b || typeof b.beforeImport !== 'function') return { ok: true, name: null };
  try {
    return { ok: true, name: await b.beforeImport() };
  } catch (err) {
    return { ok: false, error: String(err && err.message ? err.message : err) };
  }
}

/**
 * Opens the file chooser; calls back with the picked file (not on cancel).
 * The field goes into `parent`: the click that opens the chooser must not
 * count as a click outside the panel that asked, which would close it.
 */
export function pickEverythingFile(onFile, parent = document.body) {
  const id = 'everything-file';
  document.getElementById(id)?.remove();
  const input = document.createElement('input');
  input.type = 'file';
  input.accept = '.json,application/json';
  input.id = id;
  input.hidden = true;
  input.addEventListener('change', () => {
    const file = input.files && input.files[0];
    input.remove();
    if (file) onFile(file);
  });
  parent.append(input);
  input.click();
}

// Carries a plan out through the storage door. A write the storage refuses
// puts back what was there, so a failed import leaves this machine as it was.
function carryOut(plan, here) {
  const done = [];
  const undoAll = () => {
    for (const k of done.reverse()) {
      if (Object.hasOwn(here, k)) writeItem(k, here[k]);
      else removeItem(k);
    }
  };
  for (const [k, v] of plan.write) {
    if (!writeItem(k, v)) {
      undoAll();
      return false;
    }
    done.push(k);
  }
  for (const k of plan.remove) {
    if (!removeItem(k)) {
      undoAll();
      return false;
    }
    done.push(k);
  }
  return true;
}

/**
 * Takes the file's items in: mode 'replace' (this machine then holds exactly
 * the file) or 'add' (what is missing here: profiles, and years of the
 * profiles both have). Returns { ok, added, summary, step }: what was
 * added ({ name, years, whole }), what a replace took away
 * (replaceSummary), and the step of the undo history that takes it all
 * back, labelled with the notice (importNotice) for `fileName`.
 */
export function importEverything(items, mode, fileName = '') {
  const summary = mode === 'replace' ? replaceSummaryHere(items) : null;
  const here = storedItems();
  const plan = mode === 'replace' ? replacePlan(items, here) : addMissingPlan(items, here);
  const ok = carryOut(plan, here);
  const res = { ok, added: plan.added || [], summary, step: null, label: '' };
  if (!ok) return res;
  // One step of the undo history, as any change of the documents is; the
  // histories of the documents it wrote give way by themselves (their text
  // is no longer the stored one) and come back with its undo.
  const before = {};
  const after = {};
  for (const [k, v] of plan.write) {
    before[k] = Object.hasOwn(here, k) ? here[k] : null;
    after[k] = v;
  }
  for (const k of plan.remove) {
    before[k] = here[k];
    after[k] = null;
  }
  res.label = importNotice(mode, fileName, res);
  res.step = recordStoreChange(before, after, res.label);
  return res;
}
