// The one redraw that every change ends with: the header's dynamic parts for
// the current view, then the content, so everything on screen follows from
// `ui` and `ui.data`. After a commit or a sort the view may patch what it
// drew instead (see `render`); the dashboard keeps the parts whose inputs
// did not change on any redraw.

import { ui, now } from '../core/state.js';
import { replacements } from '../core/data.js';
import { getActiveProfile } from '../core/profiles-core.js';
import { SETTINGS } from '../core/settings-table.js';
import { t, pick } from '../toolkit/i18n.js';
import { goYear, showMonth, showDash, showYears } from '../toolkit/nav.js';
import { h, makePrintBtn } from '../toolkit/utils.js';
import { isUnlocked } from '../dialogs/modals-auth.js';
import { withShortcut } from '../toolkit/shortcuts.js';
import { labelFrame, reachClickables, rememberFocus } from '../toolkit/a11y.js';
import { updateHeaderOverflow } from './overflow.js';
import { renderDash } from '../views/render-dash.js';
import {
  openNewPaymentModal, openImportChoiceModal, openDeleteYearModal, openDeleteMonthModal,
} from '../dialogs/modals-misc.js';
import { exportMonthCSV, exportYearCSV, triggerFileImport } from '../io/csv.js';
import { renderMonth, patchMonth } from '../views/render-month.js';
import { syncUndoNotice } from './undo-notice.js';
import { renderYears, yearsHeader } from '../views/render-years.js';
import { warmYears } from '../views/years-figures.js';

// The years view's figures are taken in the background this long after the
// first full draw of a profile (the start, a switch), once the values waiting
// for their compact form are written.
const YEARS_WARM_AFTER_MS = 2500;
let warmedFor = null;

const byId = (id) => document.getElementById(id);

function renderNav() {
  const label = byId('yr');
  const py = byId('py');
  const ny = byId('ny');
  if (ui.view === 'years') {
    // Every year is on the page: the arrows have nowhere to go.
    label.textContent = yearsHeader();
    py.disabled = true;
    ny.disabled = true;
    py.onclick = null;
    ny.onclick = null;
    py.setAttribute('aria-label', t('a11yPrevYear'));
    ny.setAttribute('aria-label', t('a11yNextYear'));
  } else if (ui.view === 'month') {
    // The month view walks the months of the displayed year and never
    // crosses into another year.
    label.textContent = ui.MS[ui.viewMo];
    py.disabled = ui.viewMo <= 0;
    ny.disabled = ui.viewMo >= 11;
    py.onclick = () => { if (ui.viewMo > 0) showMonth(ui.viewMo - 1); };
    ny.onclick = () => { if (ui.viewMo < 11) showMonth(ui.viewMo + 1); };
    py.setAttribute('aria-label', t('a11yPrevMonth'));
    ny.setAttribute('aria-label', t('a11yNextMonth'));
  } else {
    label.textContent = String(ui.yr);
    py.disabled = false;
    ny.disabled = false;
    py.onclick = () => goYear(ui.yr - 1);
    ny.onclick = () => goYear(ui.yr + 1);
    py.setAttribute('aria-label', t('a11yPrevYear'));
    ny.setAttribute('aria-label', t('a11yNextYear'));
  }
  py.title = withShortcut(py.getAttribute('aria-label'), 'prev');
  ny.title = withShortcut(ny.getAttribute('aria-label'), 'next');
}

function renderBreadcrumb() {
  const bc = byId('breadcrumb');
  bc.textContent = '';
  if (ui.view === 'month') {
    bc.append(
      h('button', 'back-btn', {
        type: 'button',
        textContent: t('back'),
        title: withShortcut(t('back'), 'back'),
        onclick: showDash,
      }),
      h('span', 'bc-view-pill bc-view-active', { textContent: t('monthlyView') }),
    );
  } else if (ui.view === 'years') {
    bc.append(
      h('button', 'back-btn', {
        type: 'button',
        textContent: t('back'),
        title: withShortcut(t('back'), 'back'),
        onclick: showDash,
      }),
      h('span', 'bc-view-pill bc-view-active', { textContent: t('yearsView') }),
    );
  } else {
    bc.append(
      h('span', 'bc-view-pill bc-view-active', { textContent: t('annualOverview') }),
      h('button', 'bc-this-month-btn', {
        type: 'button',
        textContent: pick('tento měsíc', 'this month'),
        // Keeps the displayed year: "this month" of a past year is that
        // year's month, not a jump back to today. The clock is read at the
        // click, so a window left open past the end of a month follows it.
        onclick: () => showMonth(now().getMonth()),
      }),
      h('button', 'bc-years-btn', {
        type: 'button',
        textContent: t('yearsView'),
        title: pick('Všechny roky profilu vedle sebe', 'Every year of the profile side by side'),
        onclick: showYears,
      }),
    );
  }
}

function renderActions() {
  const acts = byId('hdr-actions');
  acts.textContent = '';
  const month = ui.view === 'month';
  if (ui.view === 'years') {
    // The years view belongs to no single year: it prints, nothing else.
    acts.append(makePrintBtn(t('expPrint'), withShortcut(t('expPrint'), 'print')));
    return;
  }
  // The dashboard's import asks first: a year file or the previous year.
  acts.append(
    makePrintBtn(t('expPrint'), withShortcut(t('expPrint'), 'print')),
    h('button', 'export-btn', {
      type: 'button',
      textContent: t('expCSV'),
      title: withShortcut(t('expCSV'), 'export'),
      onclick: () => (month ? exportMonthCSV(ui.viewMo) : exportYearCSV()),
    }),
    h('button', 'export-btn', {
      type: 'button',
      textContent: t('impCSV'),
      title: withShortcut(t('impCSV'), 'import'),
      onclick: month ? () => triggerFileImport(ui.viewMo) : openImportChoiceModal,
    }),
    h('span', 'hdr-act-sep'),
    h('button', 'export-btn danger-btn', {
      type: 'button',
      textContent: t(month ? 'deleteMonth' : 'deleteYear'),
      onclick: month ? openDeleteMonthModal : openDeleteYearModal,
    }),
  );
}

function renderCenter() {
  const hdr = byId('hdr');
  let center = byId('hdr-center');
  if (!center) {
    center = h('div', null, { id: 'hdr-center' });
    hdr.appendChild(center);
  }
  center.textContent = '';
  if (ui.view === 'years') return;
  center.appendChild(h('button', 'new-payment-btn', {
    type: 'button',
    textContent: pick('+ Nová platba', '+ New payment'),
    title: withShortcut(pick('Nová platba', 'New payment'), 'newPayment'),
    onclick: openNewPaymentModal,
  }));
}

// Everything a drawing depends on besides the document's contents. A patch
// keeps nodes whose handlers close over the objects and texts of the render
// that made them, so it is only safe while all of this is as it was and the
// document is the same object, not replaced (an undo, an import, another
// year or profile).
let drawnFor = null;
let drawnDoc = null;

function scene() {
  return JSON.stringify([ui.view, ui.viewMo, ui.yr, ui.NM, ui.ND, getActiveProfile(), replacements(),
    SETTINGS.map((s) => ui[s.field])]);
}

// { patch: true } (a commit or a sort): the view updates what changed where
// it can; the header stays as it is.
export function render(how) {
  if (!isUnlocked()) return;
  const patch = how?.patch === true;
  const refocus = rememberFocus();
  const content = byId('content');
  const current = scene();
  if (patch && current === drawnFor && ui.data === drawnDoc && patchView(content)) {
    refocus();
    syncUndoNotice();
    return;
  }
  drawnFor = current;
  drawnDoc = ui.data;
  byId('credits-btn').title = t('credits');
  labelFrame();
  renderNav();
  renderBreadcrumb();
  renderActions();
  renderCenter();
  if (ui.view === 'month') {
    content.textContent = '';
    renderMonth(content, ui.viewMo);
  } else if (ui.view === 'years') {
    content.textContent = '';
    renderYears(content);
  } else {
    // The dashboard keeps what did not change and takes away the rest.
    renderDash(content);
  }
  reachClickables(content);
  // Measured once the view is drawn too: the forced layout of the header
  // then lays out the whole new page once, which the frame would do anyway,
  // instead of the header now and the view again in the frame.
  updateHeaderOverflow();
  refocus();
  // Another year or profile: the removal notice of the last one goes.
  syncUndoNotice();
  const profile = getActiveProfile();
  if (profile !== warmedFor) {
    warmedFor = profile;
    warmYears({ delay: YEARS_WARM_AFTER_MS });
  }
}

// Whether the shown view patched itself; false: it has to be drawn anew.
function patchView(content) {
  if (ui.view === 'month') return patchMonth(content, ui.viewMo);
  // Drawn anew: its figures of unchanged years are kept (years-figures.js).
  if (ui.view === 'years') return false;
  renderDash(content);
  reachClickables(content);
  return true;
}
