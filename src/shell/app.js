// Start-up. The order matters: storage is migrated and the profiles exist
// before settings are read, the look is applied before anything is drawn,
// and nothing of the profile's data is drawn before it is unlocked.

import { ui, hooks } from '../core/state.js';
import { migrateData, initProfiles } from '../core/data.js';
import { loadRecCollapsed, takeSystemLanguage } from '../core/settings-io.js';
import { getProfiles } from '../core/profiles-core.js';
import { applyTheme } from '../settings/theme-apply.js';
import { applyProfile } from '../settings/apply-profile.js';
import { checkStartupAuth } from '../dialogs/modals-auth.js';
import { migrateLegacyPasswords } from '../core/profile-ops.js';
import { openProfileModal } from '../dialogs/modals-profiles.js';
import { render } from './render.js';
import { installLayerRules, openLayers, closeLayer } from '../toolkit/layers.js';
import { installClickGuard } from '../toolkit/clicks.js';
import { openCredits } from '../dialogs/modals-about.js';
import { showStoreNotice } from './store-notice.js';
import { installShortcuts } from './keyboard.js';
import { announceMessageBoxes, watchIconButtons } from '../toolkit/a11y.js';
import { pick } from '../toolkit/i18n.js';
import { installUndoNotice } from './undo-notice.js';
import { installUnreadableYear } from './unreadable-year.js';
import { getActiveProfile, isUnlocked, findProfile } from '../core/profiles-core.js';

// In automatic mode the tokens follow the system scheme by themselves;
// applyTheme is needed again for the logo. An explicit mode ignores the system.
export function systemSchemeChanged() {
  if (ui.themeMode === 'auto') applyTheme();
}

// The store changed as a whole (an import of everything, or its undo): it
// is taken in as at start-up. The active profile stays open when it is the
// same profile with the same password; any other asks for its password.
// `keepLayers`: a panel that asked stays open (an addition changes no
// setting and no profile in force).
function storeReplaced({ keepLayers = false } = {}) {
  const was = getActiveProfile();
  const hash = findProfile(was)?.pwdHash ?? '';
  const open = isUnlocked();
  if (!keepLayers) for (const layer of openLayers().slice().reverse()) closeLayer(layer, { restoreFocus: false });
  initProfiles();
  loadRecCollapsed();
  applyProfile();
  if (open && getActiveProfile() === was && (findProfile(was)?.pwdHash ?? '') === hash) render();
  else checkStartupAuth(render);
}

function start() {
  hooks.render = render;
  hooks.storeReplaced = storeReplaced;

  // No context menu anywhere: the page is the whole program, not a site.
  document.addEventListener('contextmenu', (e) => e.preventDefault());
  // Before every other click handler: the second click of a double click
  // does not act in what the first one opened.
  installClickGuard();

  // The header's profile button and the footer's About button.
  document.getElementById('profile-btn').addEventListener('click', openProfileModal);
  document.getElementById('credits-btn').addEventListener('click', openCredits);

  // The outside-click rule belongs to the layer stack: each panel and the
  // profile popover say, when they are pushed, that an outside click closes
  // them and that the profile button does not count as outside.
  installLayerRules();
  // After the layer rules: a dialog's Escape closes the dialog and stops there.
  installShortcuts();
  installUndoNotice();
  installUnreadableYear();
  announceMessageBoxes();
  watchIconButtons();

  // Storage is brought up to date before anything reads it: documents of
  // the time before profiles are copied to a profile, the profile list and
  // the active profile exist, then the active profile's settings, look and
  // document of the shown year are loaded.
  migrateData();
  const firstStart = getProfiles().length === 0;
  initProfiles();
  if (firstStart) takeSystemLanguage(navigator.languages?.length ? navigator.languages : [navigator.language]);
  // A password an older version stored in the clear is hashed now, not only
  // when it is next typed. It runs in the background; password tests wait
  // for it.
  migrateLegacyPasswords();
  // The collapsed recurring lists are one record for the whole page, read
  // once here rather than with each profile's settings.
  loadRecCollapsed();
  applyProfile();

  // The automatic theme follows the system's light or dark preference.
  window.matchMedia('(prefers-color-scheme: dark)').addEventListener('change', systemSchemeChanged);

  // The first draw waits for the body font's three weights (both of its
  // subsets). Without this the faces arrive one by one during the first
  // layouts and each one lays the page out again before anything is painted.
  // They come from inside the program; the cap only guards against a face
  // that never answers. A protected profile is drawn only once unlocked.
  const fam = getComputedStyle(document.body).fontFamily;
  const faces = Promise.all([400, 600, 700].map((w) => document.fonts.load(`${w} 16px ${fam}`, 'aář')));
  const cap = new Promise((resolve) => { setTimeout(resolve, 1000); });
  Promise.race([faces, cap]).catch(() => {}).then(() => {
    checkStartupAuth(render);
    // A store the host found damaged at start and what it did about it.
    showStoreNotice();
  });

  // The window buttons are bound by toolkit/wincontrols.js, which the page
  // loads after this module.

  tellIfRecovered();
}

// The host loads the page again, with this mark, when the page's process
// ended; the user learns why the window went blank for a moment. Nothing is
// lost that was saved.
function tellIfRecovered() {
  if (!new URLSearchParams(location.search).has('recovered')) return;
  history.replaceState(null, '', location.pathname);
  const msg = pick(
    'Stránka programu se nečekaně zastavila a byla znovu spuštěna. Vše uložené zůstává; změnu z posledního okamžiku bude možná potřeba zadat znovu.',
    'The program\'s page stopped unexpectedly and was started again. Everything saved is kept; a change made in the last moment may need to be entered again.',
  );
  // After the dashboard has been painted: a message box stops the page.
  requestAnimationFrame(() => setTimeout(() => globalThis.alert?.(msg), 300));
}

start();
