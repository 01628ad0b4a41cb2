// What the notice after a removal says (undo-notice.js), one text per kind
// of removal, in the interface's language. Names come from the document and
// are shown as text.

import { MO_EN, MO_GEN_CS, MO_LOC_CS, MO_LOWER_CS } from '../core/lists.js';
import { pick } from './i18n.js';

// A month's name in the form its Czech sentence asks for; English has one.
const en = (mi) => MO_EN[mi] ?? '';
const cs = (list, mi) => list[mi] ?? '';

export const removedText = {
  item: (name) => pick(`Položka „${name}“ byla smazána.`, `The item “${name}” was deleted.`),
  itemInMonth: (name, mi) => pick(`Položka „${name}“ byla smazána v ${cs(MO_LOC_CS, mi)}.`,
    `The item “${name}” was deleted in ${en(mi)}.`),
  itemFromMonth: (name, mi) => pick(`Položka „${name}“ byla smazána od ${cs(MO_GEN_CS, mi)}.`,
    `The item “${name}” was deleted from ${en(mi)} on.`),
  itemInYear: (name) => pick(`Položka „${name}“ byla smazána z celého roku.`,
    `The item “${name}” was deleted from the whole year.`),
  override: (name, mi) => pick(`Úprava položky „${name}“ pro ${cs(MO_LOWER_CS, mi)} byla zrušena.`,
    `The change of “${name}” for ${en(mi)} was removed.`),
  account: (name) => pick(`Účet „${name}“ byl smazán.`, `The account “${name}” was deleted.`),
  year: (y) => pick(`Rok ${y} byl smazán.`, `The year ${y} was deleted.`),
  month: (mi, y) => pick(`Měsíc ${cs(MO_LOWER_CS, mi)} ${y} byl vymazán.`, `${en(mi)} ${y} was cleared.`),
  transfer: (prev) => pick(`Opakující se položky byly nahrazeny položkami z roku ${prev}.`,
    `The recurring items were replaced by those of ${prev}.`),
};
