// Names for screen readers of the frame's icon-only buttons, in the interface
// language. Their tooltips stay as they are (some are fixed Czech texts); the
// accessible name is what a screen reader says, so it follows the language
// and is set again by every render, after a change of language too.

import { t } from './i18n.js';
import { revealRow } from './row-window.js';

const FIXED = [
  ['profile-btn', 'a11yProfile'],
  ['win-min', 'a11yMinimize'],
  ['win-cls', 'a11yClose'],
  ['credits-btn', 'credits'],
];

/** The maximize button's name for the window's state. */
export function maxButtonLabel(maximized) {
  return t(maximized ? 'a11yRestore' : 'a11yMaximize');
}

export function labelFrame(doc = document) {
  for (const [id, key] of FIXED) doc.getElementById(id)?.setAttribute('aria-label', t(key));
  const max = doc.getElementById('win-max');
  max?.setAttribute('aria-label', maxButtonLabel(max.dataset.maximized === '1'));
  doc.getElementById('win-controls')?.setAttribute('role', 'group');
}

// Elements that act on a click but are no controls of their own (table cells
// that open an editor, list rows that open their dialog) get a place in the
// Tab order and answer Enter and Space like a button. Done for the whole
// drawing after each render rather than in every view, so no clickable thing
// is left out of reach of the keyboard.
const NATIVE = new Set(['BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'A', 'LABEL', 'OPTION', 'SUMMARY']);

export function reachClickables(root) {
  for (const el of root.querySelectorAll('*')) {
    if (typeof el.onclick !== 'function' || NATIVE.has(el.tagName) || el.hasAttribute('tabindex')) continue;
    // A drag handle's click handler only keeps the click from its row; the
    // handle answers keys of its own (drag.js).
    if (el.classList.contains('drag-handle')) continue;
    el.tabIndex = 0;
    if (!el.hasAttribute('role')) el.setAttribute('role', 'button');
    el.dataset.keyClick = '1';
  }
  if (root.dataset.keyClicks) return;
  root.dataset.keyClicks = '1';
  root.addEventListener('keydown', (e) => {
    const el = e.target;
    if (e.defaultPrevented || !el.dataset || !el.dataset.keyClick) return;
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    if (e.key !== 'Enter' && e.key !== ' ') return;
    e.preventDefault();
    el.click();
  });
}

// Every redraw replaces the controls, and with them the one that had the
// focus; without help the focus falls back to the page and the next Tab
// starts again at the header. So the render remembers which control had it
// (by its kind and its name, and where it stood among its kind) and, when the
// focus was lost, gives it to the control that takes its place: the same
// button of the redrawn list, or, when that one went (a deleted row), the one
// now standing where it stood.
function kindOf(el) {
  return `${el.tagName}.${el.className}`;
}

function nameOf(el) {
  return el.getAttribute('aria-label') || el.textContent.trim();
}

export function rememberFocus(doc = document) {
  const el = doc.activeElement;
  if (!el || el === doc.body || el.id) return () => {};
  const kind = kindOf(el);
  const name = nameOf(el);
  const sameKind = [...doc.querySelectorAll(el.tagName)].filter((x) => kindOf(x) === kind);
  const at = sameKind.indexOf(el);
  const nth = sameKind.filter((x) => nameOf(x) === name).indexOf(el);
  return () => {
    const now = doc.activeElement;
    if (now && now !== doc.body) return;
    const kinds = [...doc.querySelectorAll(el.tagName)].filter((x) => kindOf(x) === kind && x.tabIndex >= 0);
    const named = kinds.filter((x) => nameOf(x) === name);
    const target = named[Math.min(nth, named.length - 1)] || kinds[Math.min(at, kinds.length - 1)];
    target?.focus({ preventScroll: false });
  };
}

/**
 * Says text to a screen reader without showing anything: a polite live
 * region the page keeps for it.
 */
export function announce(text, doc = globalThis.document) {
  if (!doc || !doc.body) return;
  let live = doc.getElementById('live');
  if (!live) {
    live = doc.createElement('div');
    live.id = 'live';
    live.className = 'sr-only';
    live.setAttribute('role', 'status');
    live.setAttribute('aria-live', 'polite');
    doc.body.append(live);
  }
  // The same words twice in a row are a change too (a second import).
  live.textContent = live.textContent === text ? `${text}\u00a0` : text;
}

// The engine draws the message boxes of alert() itself, inside the view,
// where the accessibility tree does not reach: a screen reader would hear
// nothing of an import's count or of a refused save. Start-up wraps alert
// once so that every message box is also said through the live region.
export function announceMessageBoxes(win = globalThis.window) {
  if (!win || typeof win.alert !== 'function' || win.alert.announces) return;
  const show = win.alert.bind(win);
  const alert = (msg) => {
    announce(String(msg ?? ''), win.document);
    return show(msg);
  };
  alert.announces = true;
  win.alert = alert;
}

// A button that shows only a sign (×, ✕, −, ✎) is read out as that sign.
// Where the button has a tooltip, the tooltip is its name. Watching the page
// covers every panel and dialog, whoever draws it.
const NO_WORDS = /^[^\p{L}\p{N}]*$/u;

export function nameIconButtons(root) {
  const list = root.matches?.('button') ? [root] : [...(root.querySelectorAll?.('button') || [])];
  for (const b of list) {
    if (b.hasAttribute('aria-label') || !b.title) continue;
    if (NO_WORDS.test(b.textContent.trim())) b.setAttribute('aria-label', b.title);
  }
}

export function watchIconButtons(doc = globalThis.document) {
  if (!doc || typeof MutationObserver !== 'function') return;
  nameIconButtons(doc.body);
  new MutationObserver((records) => {
    for (const r of records) for (const n of r.addedNodes) if (n.nodeType === 1) nameIconButtons(n);
  }).observe(doc.body, { childList: true, subtree: true });
}

// After a payment is entered, the focus goes to its row, where the user goes
// on (to edit it, or past it): the month table row's edit button, or the
// recurring list's row itself (`part` names another control of a month row:
// its category, after one was chosen). A long list draws the rows near the screen
// only, so the row is drawn first; one that is still not there (the view is
// being drawn anew) is waited for a moment, as long as the focus stays where
// it was.
export function focusItemRow(id, doc = globalThis.document, part = '.act-edit') {
  const content = doc?.getElementById('content');
  if (!content || id == null) return;
  const find = () => {
    const row = content.querySelector(`[data-id="${CSS.escape(String(id))}"]`);
    return row && (row.matches('tr') ? row.querySelector(part) : row.querySelector('.ri-open') || row);
  };
  // A long list draws only the rows near the screen: the new row is drawn
  // first wherever it stands.
  if (!find()) revealRow(id);
  const now = find();
  if (now) { now.focus(); return; }
  const was = doc.activeElement;
  const watch = new MutationObserver(() => {
    const el = find();
    if (!el && doc.activeElement === was) return;
    watch.disconnect();
    if (el && (doc.activeElement === was || doc.activeElement === doc.body)) el.focus();
  });
  watch.observe(content, { childList: true, subtree: true });
  setTimeout(() => watch.disconnect(), 5000);
}
