// A stored year that cannot be read (its text cut short or otherwise
// damaged): data.js keeps the text aside and opens the year empty;
// here the user is told which year it is and offered the newest backup that
// holds a readable copy of it, which puts that year alone back.

import { ui, hooks, writeItem, redraw } from '../core/state.js';
import { fromStored } from '../core/stored-form.js';
import { withDefaults, replaceDocument, commit } from '../core/data.js';
import { getActiveProfile } from '../core/profiles-core.js';
import { pick } from '../toolkit/i18n.js';
import { backupRows } from '../settings/adv-settings.js';
import { openChoiceModal } from '../dialogs/modals-choice.js';
import { h } from '../toolkit/utils.js';

// Whether a stored value reads as a year's document.
export function readableYear(raw) {
  if (typeof raw !== 'string') return false;
  try {
    const doc = JSON.parse(fromStored(raw));
    return doc !== null && typeof doc === 'object' && !Array.isArray(doc);
  } catch {
    return false;
  }
}

/**
 * The newest backup whose copy of `key` reads: { name, mtime, text } or null.
 * `backups` is the host's bridge (list, read).
 */
export async function newestReadable(backups, key) {
  const list = await backups.list();
  for (const b of list.backups || []) {
    const raw = await backups.read(b.name, key).catch(() => null);
    if (readableYear(raw)) return { ...b, text: fromStored(raw) };
  }
  return null;
}

export function unreadableText({ year, profile, aside }, found, lang) {
  const kept = aside
    ? pick(` Jeho poškozený text je uschován (${aside}) a nic se přes něj nepřepíše.`,
      ` Its damaged text is kept aside (${aside}) and nothing is written over it.`, lang)
    : pick(' Jeho poškozený text se nepodařilo uschovat, proto se rok neukládá, dokud se to nepodaří.',
      ' Its damaged text could not be kept aside, so the year is not saved until it can be.', lang);
  const head = pick(`Rok ${year} profilu „${profile}“ nelze přečíst: uložený záznam je poškozený, proto se zobrazuje prázdný.${kept}`,
    `The year ${year} of the profile “${profile}” cannot be read: its stored record is damaged, so it is shown empty.${kept}`, lang);
  if (found) return head;
  return head + pick(' Žádná záloha neobsahuje jeho čitelnou kopii.', ' No backup holds a readable copy of it.', lang);
}

const told = new Set();

// The year goes back as it is in the backup: an undo step like any change
// when it is the year shown.
function putBack(info, found) {
  if (getActiveProfile() === info.profile && ui.data && ui.data.year === info.year) {
    replaceDocument(ui.data, withDefaults(JSON.parse(found.text), info.year));
    commit();
    return;
  }
  if (writeItem(info.key, found.text)) redraw();
}

async function tell(info) {
  const id = `${info.key}\n${info.aside}`;
  if (told.has(id)) return;
  told.add(id);
  const backups = globalThis.hostBridge?.backups;
  const found = backups && typeof backups.read === 'function' ? await newestReadable(backups, info.key).catch(() => null) : null;
  const text = unreadableText(info, found, ui.lang);
  if (!found) {
    globalThis.alert?.(text);
    return;
  }
  const [row] = backupRows([found], ui.lang);
  openChoiceModal(pick('Rok nelze přečíst', 'A year cannot be read'), '', [{
    text: pick(`Vrátit rok ${info.year} ze zálohy z ${row.when}`, `Put the year ${info.year} back from the backup of ${row.when}`),
    sub: pick('Jen tento rok; nic jiného se nezmění.', 'This year alone; nothing else changes.'),
    action: () => putBack(info, found),
  }], (body) => body.append(h('p', 'modal-lead', { textContent: text })));
}

/** Start-up: told once the page has drawn, as the storage notice is. */
export function installUnreadableYear() {
  hooks.unreadableYear = (info) => {
    requestAnimationFrame(() => setTimeout(() => { tell(info); }, 80));
  };
}
