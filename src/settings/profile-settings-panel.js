// The profile settings panel: the four settings changed most often
// (language, font size, theme, currency) and the way on to the advanced
// settings. It drops down under the profile button; every change applies at
// once and writes the active profile's whole settings record, so from then on
// the global defaults no longer reach this profile.

import { ui, redraw } from '../core/state.js';
import { setProfileSetting } from '../core/settings-io.js';
import { isUnlocked } from '../core/profiles-core.js';
import { settingByKey } from '../core/settings-table.js';
import { h } from '../toolkit/utils.js';
import { t, pick, setLang } from '../toolkit/i18n.js';
import { CURRENCIES } from '../core/lists.js';
import { pushLayer, closeLayer, LEVEL } from '../toolkit/layers.js';
import { applyTheme, applyFontSize } from './theme-apply.js';
import { openAdvancedSettingsPanel, closeAdvancedSettingsPanel } from './adv-settings.js';
import { optionButton, optionGroup, rebuildKeepingFocus, lockedNote } from './panel-controls.js';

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

// The signs of the theme buttons say nothing to a screen reader: each has a
// name in words as well, which its tooltip shows too.
export const THEME_BUTTONS = Object.freeze([
  { value: 'auto', label: 'Auto', name: { cs: 'Auto (podle systému)', en: 'Auto (follow the system)' } },
  { value: 'light', label: '☀', name: { cs: 'Světlý vzhled', en: 'Light theme' } },
  { value: 'dark', label: '☾', name: { cs: 'Tmavý vzhled', en: 'Dark theme' } },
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

// Every choice writes the profile's record and draws the panel anew, the
// focus staying on the control that was used (`ctl`).
// A choice stored and in force (`apply` shows it), then the panel is built
// again around it.
function chosen(field, value, ctl, apply) {
  setProfileSetting(field, value);
  apply();
  rebuild(ctl);
}

function langSwitch() {
  const sw = optionGroup('lang-sw', pick('Jazyk', 'Language'));
  for (const code of settingByKey('lang').values) {
    sw.append(optionButton('lang-btn', {
      ctl: `lang:${code}`,
      active: ui.lang === code,
      label: code.toUpperCase(),
      // setLang saves the profile's record and redraws the page.
      onclick: () => { setLang(code); rebuild(`lang:${code}`); },
    }));
  }
  return sw;
}

function fontSizeRow() {
  const row = h('div', 'ps-row ps-fs-row');
  const step = (by, ctl) => () => {
    const next = steppedFontSize(ui.fontSize, by);
    if (next === null) return;
    chosen('fontSize', next, ctl, applyFontSize);
  };
  const btn = (cls, sign, tip, by) => {
    const b = h('button', `ps-btn ${cls}`, { type: 'button', textContent: sign, title: tip, onclick: step(by, cls) });
    b.dataset.ctl = cls;
    return b;
  };
  row.append(
    btn('ps-fs-down', '−', t('a11yFontSmaller'), -1),
    h('span', 'ps-fs-val', { textContent: `${ui.fontSize}px` }),
    btn('ps-fs-up', '+', t('a11yFontLarger'), 1),
  );
  return row;
}

function themeRow(label) {
  const row = optionGroup('ps-row ps-theme-row', label);
  for (const b of THEME_BUTTONS) {
    const btn = optionButton('ps-btn', {
      ctl: `theme:${b.value}`,
      active: ui.themeMode === b.value,
      label: b.label,
      name: pick(b.name.cs, b.name.en),
      // The page's colours follow the tokens by themselves: no redraw.
      onclick: () => chosen('themeMode', b.value, `theme:${b.value}`, applyTheme),
    });
    btn.dataset.theme = b.value;
    row.append(btn);
  }
  return row;
}

function currencyGrid(label) {
  const grid = optionGroup('ps-cur-grid', label);
  for (const c of CURRENCIES) {
    const btn = optionButton('ps-btn', {
      ctl: `currency:${c.code}`,
      active: ui.currency === c.code,
      // Amounts keep their values; only the symbol changes.
      onclick: () => chosen('currency', c.code, `currency:${c.code}`, redraw),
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

function rebuild(ctl) {
  if (!panel) return;
  const { box } = panel;
  rebuildKeepingFocus(box, () => {
    const themeLabel = pick('Vzhled', 'Theme');
    box.replaceChildren(
      h('div', 'prof-title', { textContent: t('profSettings') }),
      section(pick('Jazyk / Velikost písma', 'Language / Font size'), langAndSize()),
      section(themeLabel, themeRow(themeLabel)),
      section(t('currencyLabel'), currencyGrid(t('currencyLabel'))),
    );
    const adv = h('div', 'ps-section');
    const advBtn = h('button', 'ps-adv-btn', {
      type: 'button',
      textContent: `${t('advSettings')} ›`,
      // On top, and owned by this panel: closing this one takes it along.
      onclick: () => openAdvancedSettingsPanel('zobrazeni', { owner: panel.layer }),
    });
    advBtn.dataset.ctl = 'advanced';
    adv.append(advBtn);
    box.append(adv);
    // Locked, the advanced settings are held with the rest: the note says so,
    // and every button of the panel, the way on to them too, is disabled and
    // described by it. (The manual stays at hand in the About dialog.)
    if (!isUnlocked()) {
      const note = lockedNote(pick(
        'Profil je zamčený (heslo nebylo zadáno): jeho nastavení ani pokročilé nastavení se nedají měnit.',
        'The profile is locked (its password was not entered): neither its settings nor the advanced settings can be changed.'));
      note.id = 'ps-locked-note';
      box.querySelector('.prof-title').after(note);
      for (const b of box.querySelectorAll('.ps-section button')) {
        b.disabled = true;
        b.setAttribute('aria-describedby', note.id);
      }
    }
  }, { ctl });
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
