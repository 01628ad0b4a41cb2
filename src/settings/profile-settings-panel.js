// The profile settings panel: the four settings changed most often
// (language, font size, theme, currency) and the way on to the advanced
// settings. It drops down under the profile button; every change applies at
// once and writes the active profile's whole settings record, so from then on
// the global defaults no longer reach this profile.

import { ui, redraw } from '../core/state.js';
import { saveCurrentProfileSettings } from '../core/settings-io.js';
import { settingByKey } from '../core/settings-table.js';
import { h } from '../toolkit/utils.js';
import { t, setLang } from '../toolkit/i18n.js';
import { CURRENCIES } from '../core/lists.js';
import { pushLayer, closeLayer, LEVEL } from '../toolkit/layers.js';
import { applyTheme, applyFontSize } from './theme-apply.js';
import { openAdvancedSettingsPanel, closeAdvancedSettingsPanel } from './adv-settings.js';

// --- pure part -------------------------------------------------------------------

export const FONT_SIZE_MIN = 12;
export const FONT_SIZE_MAX = 22;

// One pixel per step, never outside the range; a size outside it (an older
// record) is first brought into it. null when the step changes nothing.
export function steppedFontSize(size, step) {
  const cur = Math.min(FONT_SIZE_MAX, Math.max(FONT_SIZE_MIN, Math.round(Number(size) || 16)));
  const next = Math.min(FONT_SIZE_MAX, Math.max(FONT_SIZE_MIN, cur + step));
  return next === Number(size) ? null : next;
}

export const THEME_BUTTONS = Object.freeze([
  { value: 'auto', label: 'Auto' },
  { value: 'light', label: '☀' },
  { value: 'dark', label: '☾' },
]);

// --- drawing part ----------------------------------------------------------------

let panel = null; // { layer, box }

export function closeProfileSettingsPanel() {
  if (panel) closeLayer(panel.layer);
  panel = null;
}

function section(label, ...children) {
  const s = h('div', 'ps-section');
  s.append(h('div', 'ps-label', { textContent: label }), ...children);
  return s;
}

function saveAndRebuild() {
  saveCurrentProfileSettings();
  rebuild();
}

function langSwitch() {
  const sw = h('div', 'lang-sw');
  for (const code of settingByKey('lang').values) {
    sw.append(h('button', 'lang-btn' + (ui.lang === code ? ' active' : ''), {
      type: 'button',
      textContent: code.toUpperCase(),
      // setLang saves the profile's record and redraws the page.
      onclick: () => { setLang(code); rebuild(); },
    }));
  }
  return sw;
}

function fontSizeRow() {
  const row = h('div', 'ps-row ps-fs-row');
  const step = (by) => () => {
    const next = steppedFontSize(ui.fontSize, by);
    if (next === null) return;
    ui.fontSize = next;
    applyFontSize();
    saveAndRebuild();
  };
  row.append(
    h('button', 'ps-btn ps-fs-down', { type: 'button', textContent: '−', title: t('a11yFontSmaller'), onclick: step(-1) }),
    h('span', 'ps-fs-val', { textContent: `${ui.fontSize}px` }),
    h('button', 'ps-btn ps-fs-up', { type: 'button', textContent: '+', title: t('a11yFontLarger'), onclick: step(1) }),
  );
  return row;
}

function themeRow() {
  const row = h('div', 'ps-row ps-theme-row');
  for (const b of THEME_BUTTONS) {
    row.append(h('button', 'ps-btn' + (ui.themeMode === b.value ? ' active' : ''), {
      type: 'button',
      textContent: b.label,
      // The page's colours follow the tokens by themselves: no redraw.
      onclick: () => { ui.themeMode = b.value; saveCurrentProfileSettings(); applyTheme(); rebuild(); },
    }));
    row.lastChild.dataset.theme = b.value;
  }
  return row;
}

function currencyGrid() {
  const grid = h('div', 'ps-cur-grid');
  for (const c of CURRENCIES) {
    const btn = h('button', 'ps-btn' + (ui.currency === c.code ? ' active' : ''), {
      type: 'button',
      // Amounts keep their values; only the symbol changes.
      onclick: () => { ui.currency = c.code; saveCurrentProfileSettings(); redraw(); rebuild(); },
    });
    btn.dataset.currency = c.code;
    btn.append(h('strong', null, { textContent: c.code }), document.createTextNode(' '),
      h('span', 'ps-btn-label', { textContent: c.symbol }));
    grid.append(btn);
  }
  return grid;
}

function langAndSize() {
  const row = h('div', 'ps-lang-fs-row');
  row.append(langSwitch(), fontSizeRow());
  return row;
}

function rebuild() {
  if (!panel) return;
  const { box } = panel;
  box.replaceChildren(
    h('div', 'prof-title', { textContent: t('profSettings') }),
    section(ui.lang === 'en' ? 'Language / Font size' : 'Jazyk / Velikost písma', langAndSize()),
    section(ui.lang === 'en' ? 'Theme' : 'Vzhled', themeRow()),
    section(t('currencyLabel'), currencyGrid()),
  );
  const adv = h('div', 'ps-section');
  adv.append(h('button', 'ps-adv-btn', {
    type: 'button',
    textContent: `${t('advSettings')} ›`,
    // On top, and owned by this panel: closing this one takes it along.
    onclick: () => openAdvancedSettingsPanel('zobrazeni', { owner: panel.layer }),
  }));
  box.append(adv);
}

// The box lines up with the profile button wherever the header has put it
// now (the window may have been resized since the last opening).
function placeUnderProfileButton() {
  const btn = document.getElementById('profile-btn');
  const left = btn ? Math.round(btn.getBoundingClientRect().left) : 12;
  document.documentElement.style.setProperty('--prof-box-left', `${left}px`);
}

/**
 * Opens the panel. An open one, the profile popover and an advanced settings
 * panel go first (the popover closes itself before it calls this).
 */
export function openProfileSettingsPanel() {
  closeProfileSettingsPanel();
  closeAdvancedSettingsPanel();
  placeUnderProfileButton();
  const overlay = h('div', 'prof-settings-overlay');
  const box = h('div', 'prof-settings-box');
  overlay.append(box);
  panel = { box, layer: null };
  rebuild();
  document.body.append(overlay);
  const mine = panel;
  panel.layer = pushLayer(overlay, {
    level: LEVEL.panel,
    box,
    // The overlay is transparent: a click anywhere outside the box lands on
    // it and closes the panel (with an advanced panel opened from it).
    closeOnOutsideClick: true,
    onClose: () => {
      overlay.remove();
      if (panel === mine) panel = null;
    },
  });
}
