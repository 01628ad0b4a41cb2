// "Export everything" and "Import everything": every profile, year and
// setting of this data folder in one file, to carry to another computer. The
// file's format and the plans of an import are pure, in core/pack.js; here
// they meet the storage door, the save dialog and the file field.

import {
  now, listKeys, readItem, writeItem, removeItem,
} from '../core/state.js';
import {
  packAll, unpackAll, unpackSteps, packContents, replacePlan, addMissingPlan,
} from '../core/pack.js';
import { PROFILES_KEY } from '../core/keys.js';
import { forgetHistory } from '../core/history.js';
import { getProfiles } from '../core/profiles-core.js';
import { migrateLegacyPasswords } from '../core/profile-ops.js';
import { pick } from '../toolkit/i18n.js';
import { saveTextFile, readInSlices, SLICED_FROM_CHARS } from './csv.js';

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

/** Writes the file through the save dialog; resolves as saveTextFile does. */
export async function exportEverything() {
  // A password an older version kept in the clear is hashed at start; the
  // file must never carry one.
  if (getProfiles().some((p) => p && typeof p.pwd === 'string' && p.pwd !== '')) await migrateLegacyPasswords();
  const about = globalThis.hostBridge?.about;
  const text = packAll(storedItems(), {
    created: now().toISOString(),
    program: about && about.version ? `Zorvanta ${about.version}` : 'Zorvanta',
  });
  return saveTextFile(text, everythingFileName(now()),
    { name: 'JSON', extensions: ['json'] }, 'application/json;charset=utf-8;');
}

// The reasons a file is refused, in the interface's language.
export function refusalText(err, fileName) {
  const name = `„${fileName}“`;
  const en = `“${fileName}”`;
  switch (err && err.code) {
    case 'newer':
      return pick(`Soubor ${name} vytvořila novější verze programu. Nejdřív program aktualizujte. Nic nebylo změněno.`,
        `The file ${en} was made by a newer version of the program. Update the program first. Nothing was changed.`);
    case 'damaged':
      return pick(`Soubor ${name} je poškozený nebo neúplný (${err.message}). Nic nebylo změněno.`,
        `The file ${en} is damaged or incomplete (${err.message}). Nothing was changed.`);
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
  // Which profiles are here is all the contents need of this machine.
  return { items, contents: packContents(items, { [PROFILES_KEY]: readItem(PROFILES_KEY) }) };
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
 * the file) or 'add' (only the profiles missing here). Resolves with
 * { ok, added } — the names of the profiles added.
 */
export function importEverything(items, mode) {
  const here = storedItems();
  const plan = mode === 'replace' ? replacePlan(items, here) : addMissingPlan(items, here);
  const ok = carryOut(plan, here);
  // The undo history stood on texts the import may have replaced.
  if (ok) forgetHistory();
  return { ok, added: plan.added || [] };
}
