// The page side of the window: the three window buttons in the header and
// opening outside addresses. Both go through the host bridge when the page
// runs inside the program; opened as a plain page, the buttons stay inert and
// links open in a new browsing context instead.

import { maxButtonLabel } from './a11y.js';

const MAXIMIZED = { glyph: '\u2752', title: 'Obnovit' };
const NORMAL = { glyph: '\u25A1', title: 'Maximalizovat' };

function bridge() {
  return globalThis.window?.hostBridge;
}

// What the host was built with: version, maker's name and the two About
// addresses. Opened as a plain page (or under Node) everything is empty,
// which leaves the links and the donation button out.
export function buildInfo() {
  const a = bridge()?.about || {};
  const text = (v) => (typeof v === 'string' ? v : '');
  return {
    version: text(a.version),
    makerName: text(a.makerName),
    makerUrl: text(a.makerUrl),
    donationUrl: text(a.donationUrl),
  };
}

export function openExternal(url) {
  const shell = bridge()?.shell;
  if (shell && typeof shell.open === 'function') {
    // A refused address simply opens nothing; there is nothing to tell the user.
    return Promise.resolve().then(() => shell.open(url)).catch(() => {});
  }
  globalThis.window?.open(url, '_blank');
  return Promise.resolve();
}

// A tooltip the view shows stays drawn until the pointer moves, over
// whatever opened beneath it in the meantime (a popover opened from the
// keyboard under its button's tooltip): what opens asks it to go.
export function hideTooltip() {
  const win = bridge()?.window?.getCurrentWindow?.();
  if (win && typeof win.hideTooltip === 'function') {
    Promise.resolve().then(() => win.hideTooltip()).catch(() => {});
  }
}

// Closes the window as its close button does (the host answers an open save
// dialog first and keeps the program's usual close). Opened as a plain page
// there is no window to close.
export function closeWindow() {
  const group = bridge()?.window;
  if (!group || typeof group.getCurrentWindow !== 'function') return Promise.resolve();
  return Promise.resolve().then(() => group.getCurrentWindow()).then((w) => w.close()).catch(() => {});
}

// Binds the buttons once; returns false when there is no window group to
// talk to, leaving the buttons without any action.
export function bindWinControls(doc = globalThis.document) {
  const group = bridge()?.window;
  if (!doc || !group || typeof group.getCurrentWindow !== 'function') return false;

  const current = Promise.resolve().then(() => group.getCurrentWindow());
  const withWin = (fn) => () => { current.then(fn).catch(() => {}); };

  const minBtn = doc.getElementById('win-min');
  const maxBtn = doc.getElementById('win-max');
  const clsBtn = doc.getElementById('win-cls');

  minBtn?.addEventListener('click', withWin((w) => w.minimize()));
  clsBtn?.addEventListener('click', withWin((w) => w.close()));
  maxBtn?.addEventListener('click', withWin(async (w) => {
    if (await w.isMaximized()) await w.unmaximize();
    else await w.maximize();
  }));

  // Several notifications can be in flight during one maximize; only the
  // answer to the latest question may set the button.
  let asked = 0;
  const syncMax = async (w) => {
    const n = ++asked;
    const maximized = await w.isMaximized();
    if (n !== asked || !maxBtn) return;
    const look = maximized ? MAXIMIZED : NORMAL;
    maxBtn.textContent = look.glyph;
    maxBtn.title = look.title;
    // The name a screen reader says follows the language, the tooltip does not.
    if (maxBtn.dataset) maxBtn.dataset.maximized = maximized ? '1' : '0';
    maxBtn.setAttribute?.('aria-label', maxButtonLabel(maximized));
  };

  current.then((w) => {
    w.onResized(() => { syncMax(w).catch(() => {}); });
    // A reload keeps the window as it is, possibly maximized: start from the
    // real state rather than the page's initial glyph.
    return syncMax(w);
  }).catch(() => {});
  return true;
}

if (globalThis.document) bindWinControls();
