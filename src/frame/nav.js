// Changes of the displayed year, month and view. Each one sets the UI state
// and redraws; a change of year also loads that year's document, the only one
// held in memory.

import { ui, redraw } from '../core/state.js';
import { load } from '../core/data.js';

export function goYear(y) {
  ui.yr = y;
  ui.data = load(y);
  redraw();
}

// The month view of month mi of the displayed year. freshSort starts it in
// the default sort of the settings, as a month opened from the dashboard's
// tiles does.
export function showMonth(mi, { freshSort = false } = {}) {
  if (freshSort) {
    ui.sortKey = ui.advSortKey;
    ui.sortDir = 1;
  }
  ui.viewMo = mi;
  ui.view = 'month';
  redraw();
}

export function showDash() {
  ui.view = 'dash';
  redraw();
}
