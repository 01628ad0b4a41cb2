// The shortcuts in the page: one key listener on the window, after the layer
// stack's (which uses Escape and Tab first), handing the actions of
// shortcuts.js to the same functions the header's buttons call.

import { ui } from '../core/state.js';
import { goYear, showMonth, showDash } from '../toolkit/nav.js';
import { isUnlocked } from '../dialogs/modals-auth.js';
import { openLayers } from '../toolkit/layers.js';
import { shortcutFor, isEditing } from '../toolkit/shortcuts.js';
import { openNewPaymentModal, openImportChoiceModal } from '../dialogs/modals-misc.js';
import { exportMonthCSV, exportYearCSV, triggerFileImport } from '../io/csv.js';
import { undoChange, redoChange } from './undo-notice.js';
import { closeWindow } from '../toolkit/wincontrols.js';
import { openAdvancedSettingsPanel } from '../settings/adv-settings.js';
import { openShownMonthSearch } from '../views/render-month.js';

// From the dashboard, Ctrl+F searches the month of the focused tile, else
// the month the view last showed (at start, this month).
function searchMonth() {
  if (ui.view !== 'month') {
    const tiles = [...document.querySelectorAll('.mo-btn')];
    const at = tiles.indexOf(document.activeElement);
    showMonth(at >= 0 ? at : ui.viewMo);
  }
  openShownMonthSearch();
}

const ACTIONS = {
  newPayment: () => openNewPaymentModal(),
  print: () => window.print(),
  export: () => (ui.view === 'month' ? exportMonthCSV(ui.viewMo) : exportYearCSV()),
  import: () => (ui.view === 'month' ? triggerFileImport(ui.viewMo) : openImportChoiceModal()),
  prevYear: () => goYear(ui.yr - 1),
  nextYear: () => goYear(ui.yr + 1),
  prevMonth: () => showMonth(ui.viewMo - 1),
  nextMonth: () => showMonth(ui.viewMo + 1),
  back: () => showDash(),
  undo: () => undoChange(),
  redo: () => redoChange(),
  search: () => searchMonth(),
  // One window: closing it ends the program, after the same close.
  quit: () => closeWindow(),
  close: () => closeWindow(),
  manual: () => openAdvancedSettingsPanel('navod'),
};

function onKeydown(e) {
  if (e.isComposing) return;
  const action = shortcutFor(e, {
    view: ui.view,
    viewMo: ui.viewMo,
    editing: isEditing(document.activeElement),
    layerOpen: openLayers().length > 0,
    locked: !isUnlocked(),
  });
  if (!action) return;
  // Also keeps the engine's own meaning of the key (scrolling by a page).
  e.preventDefault();
  ACTIONS[action]();
}

let installed = false;

/** Installs the shortcuts once; start-up calls it after the layer rules. */
export function installShortcuts() {
  if (installed) return;
  installed = true;
  window.addEventListener('keydown', onKeydown);
}
