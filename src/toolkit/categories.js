// Category colours and labels. These stay pure (state in, value out) so the
// month table, the dialogs, the charts and the settings' colour choice agree,
// and Node can test them.

import { ui } from '../core/state.js';
import { pick } from './i18n.js';

export const CAT_COLOR_PALETTE = [
  '#4e91d6', '#9b6fd4', '#e6a03a', '#e05353',
  '#4caf50', '#f06292', '#26c6da', '#ff9800',
];

// Grey for a key whose category was deleted: it must not borrow the colour of
// whichever category now sits at some palette position.
const UNKNOWN_CAT_COLOR = '#858585';

// Keys are text in the settings, but an item's `cat` may come back as a number
// from older documents or imports; compare both as text.
function catIndex(key) {
  if (key == null || key === '') return -1;
  const cats = ui.advCategories || [];
  const k = String(key);
  return cats.findIndex((c) => c && String(c.key) === k);
}

export function catColor(key) {
  const i = catIndex(key);
  if (i < 0) return UNKNOWN_CAT_COLOR;
  const c = ui.advCategories[i];
  return c.color ? c.color : CAT_COLOR_PALETTE[i % CAT_COLOR_PALETTE.length];
}

export function catLabel(c) {
  const i = catIndex(c);
  if (i >= 0) return ui.advCategories[i].name;
  return pick('Nezařazeno', 'Uncategorized');
}
