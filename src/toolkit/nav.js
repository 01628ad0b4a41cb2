// Changes of the displayed year, month and view. Each one sets the UI state
// and redraws; a change of year also loads that year's document, the only one
// held in memory.

import { ui, redraw } from '../core/state.js';
import { load, commit } from '../core/data.js';

// Another view or month starts at its top. A redraw after an edit keeps the
// place (the content element stays), but a month opened from a tile far down
// the dashboard would otherwise open scrolled past its cards.
function toTop() {
  globalThis.document?.getElementById('content')?.scrollTo(0, 0);
}

export function goYear(y) {
  ui.yr = y;
  ui.data = load(y);
  redraw();
}

// The month view of month mi of the displayed year. freshSort starts it in
// the default sort of the settings, as a month opened from the dashboard's
// tiles does. changed: the document was changed just before (a payment
// entered elsewhere that the user follows to its month), so the move ends in
// commit() and the page is saved and drawn once.
export function showMonth(mi, { freshSort = false, changed = false } = {}) {
  if (freshSort) {
    ui.sortKey = ui.advSortKey;
    ui.sortDir = 1;
  }
  const moved = ui.view !== 'month' || ui.viewMo !== mi;
  ui.viewMo = mi;
  ui.view = 'month';
  if (changed) commit();
  else redraw();
  if (moved) toTop();
}

// The month table's order: sortKey (a column) and sortDir (1 ascending,
// -1 descending), as nextSort of views/month-rows.js gives them.
export function sortMonth({ sortKey, sortDir }) {
  ui.sortKey = sortKey;
  ui.sortDir = sortDir;
  redraw({ patch: true });
}

export function showDash() {
  const from = ui.view === 'month' ? ui.viewMo : null;
  const moved = ui.view !== 'dash';
  ui.view = 'dash';
  redraw();
  if (moved) toTop();
  // The redraw took the focused control away (the back button, a row of the
  // month): a keyboard user goes on from the tile of the month just left,
  // without the page scrolling away from its top.
  const doc = globalThis.document;
  if (from != null && doc && (!doc.activeElement || doc.activeElement === doc.body)) {
    doc.querySelectorAll('.mo-btn')[from]?.focus({ preventScroll: true });
  }
}

// The years view: every stored year of the profile side by side. The
// displayed year stays, so going back shows the overview that was left.
export function showYears() {
  const moved = ui.view !== 'years';
  ui.view = 'years';
  redraw();
  if (moved) toTop();
}

// A year's row in the years view: that year's annual overview.
export function openYear(y) {
  ui.view = 'dash';
  goYear(y);
  toTop();
}
