// What the notice after a removal says (undo-notice.js), one text per kind
// of removal, in the interface's language. Names come from the document and
// are shown as text.

import { ui } from '../core/state.js';
import { pick } from './i18n.js';

const month = (mi) => ui.MO[mi] ?? '';

export const removedText = {
  item: (name) => pick(`Položka „${name}“ byla smazána.`, `The item “${name}” was deleted.`),
  itemInMonth: (name, mi) => pick(`Položka „${name}“ byla smazána v měsíci ${month(mi)}.`,
    `The item “${name}” was deleted in ${month(mi)}.`),
  itemFromMonth: (name, mi) => pick(`Položka „${name}“ byla smazána od měsíce ${month(mi)}.`,
    `The item “${name}” was deleted from ${month(mi)} on.`),
  itemInYear: (name) => pick(`Položka „${name}“ byla smazána z celého roku.`,
    `The item “${name}” was deleted from the whole year.`),
  override: (name, mi) => pick(`Úprava položky „${name}“ pro ${month(mi)} byla zrušena.`,
    `The change of “${name}” for ${month(mi)} was removed.`),
  account: (name) => pick(`Účet „${name}“ byl smazán.`, `The account “${name}” was deleted.`),
  year: (y) => pick(`Rok ${y} byl smazán.`, `The year ${y} was deleted.`),
  month: (mi, y) => pick(`Měsíc ${month(mi)} ${y} byl vymazán.`, `${month(mi)} ${y} was cleared.`),
  transfer: (prev) => pick(`Opakující se položky byly nahrazeny položkami z roku ${prev}.`,
    `The recurring items were replaced by those of ${prev}.`),
};
