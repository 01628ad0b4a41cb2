// Start-up. The order matters: storage is migrated and the profiles exist
// before settings are read, the look is applied before anything is drawn,
// and nothing of the profile's data is drawn before it is unlocked.

import { ui, hooks } from '../core/state.js';
import { migrateData, initProfiles, load } from '../core/data.js';
import { loadProfileSettings, loadRecCollapsed } from '../core/settings-io.js';
import { applyTheme, applyFont, applyCompact, applyFontSize } from '../settings/theme-apply.js';
import { checkStartupAuth } from './auth.js';
import { render } from './render.js';

// Both the overlay and its box count as "inside": a panel handles clicks on
// its own dimmed area itself.
const ADV_PANEL = '#adv-settings-overlay, .adv-settings-overlay, .adv-settings-box';
const PROFILE_PANELS = [
  '#prof-settings-overlay', '.prof-settings-overlay', '.prof-settings-box',
  '#prof-overlay', '.prof-overlay', '.prof-box',
].join(', ');

function removeAll(selector) {
  document.querySelectorAll(selector).forEach((el) => el.remove());
}

// A click anywhere closes the settings panels and the profile popover unless
// it lands on the profile button (which opens the popover itself) or inside
// one of them. Panels opened from a dialog button open on the next turn of
// the event loop, so the click that asked for them cannot close them here.
function outsideClick(e) {
  const target = e.target instanceof Element ? e.target : null;
  if (target && target.closest('#profile-btn')) return;
  const inAdv = !!(target && target.closest(ADV_PANEL));
  if (!inAdv) removeAll(ADV_PANEL);
  if (!inAdv && !(target && target.closest(PROFILE_PANELS))) removeAll(PROFILE_PANELS);
}

// In automatic mode the tokens follow the system scheme by themselves;
// applyTheme is needed again for the logo. An explicit mode ignores the system.
export function systemSchemeChanged() {
  if (ui.themeMode === 'auto') applyTheme();
}

function start() {
  hooks.render = render;

  // 1. No context menu anywhere: the page is the whole program, not a site.
  document.addEventListener('contextmenu', (e) => e.preventDefault());

  // 2. The profile popover (openProfileModal) and the About dialog
  //    (openCredits) are bound to #profile-btn and #credits-btn here once
  //    they exist.

  // 3.
  document.addEventListener('click', outsideClick);

  // 4.–7.
  migrateData();
  initProfiles();
  loadProfileSettings();
  // The collapsed recurring lists are one record for the whole page, read
  // once here rather than with each profile's settings.
  loadRecCollapsed();
  applyTheme();
  applyFont();
  applyCompact();
  applyFontSize();
  ui.data = load(ui.yr);

  // 8.
  window.matchMedia('(prefers-color-scheme: dark)').addEventListener('change', systemSchemeChanged);

  // 9.
  checkStartupAuth(render);

  // 10. The window buttons are bound by wincontrols.js, which the page loads
  //     after this module.
}

start();
