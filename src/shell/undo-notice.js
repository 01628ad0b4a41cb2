// Undo and redo from the keyboard, and the notice after a removal: a bar at
// the bottom of the window that says what was removed and offers to take it
// back, for a few seconds.
//
// The notice offers only what an undo would really do: it belongs to one
// step of the history of the shown document, and it goes as soon as that
// step is no longer the one an undo takes back (another change, another
// year or profile, the step undone).

import { hooks } from '../core/state.js';
import { undo, redo, undoableStep } from '../core/data.js';
import { h } from '../toolkit/utils.js';
import { pick } from '../toolkit/i18n.js';
import { announce } from '../toolkit/a11y.js';
import { SHORTCUT_KEYS } from '../toolkit/shortcuts.js';

// Long enough to read the line and reach the button; the time stops while
// the pointer or the focus is on the notice.
export const NOTICE_MS = 10000;

let shown = null; // { el, step, timer }

function hide() {
  if (!shown) return;
  clearTimeout(shown.timer);
  const { el } = shown;
  shown = null;
  // The focus on the vanishing button would fall to the page's body.
  const hadFocus = el.contains(document.activeElement);
  el.remove();
  if (hadFocus) document.getElementById('content')?.focus?.({ preventScroll: true });
}

function arm() {
  clearTimeout(shown.timer);
  shown.timer = setTimeout(hide, NOTICE_MS);
}

function show(text, step) {
  hide();
  const el = h('div', 'undo-notice');
  el.setAttribute('role', 'group');
  el.setAttribute('aria-label', pick('Oznámení', 'Notice'));
  const btn = h('button', 'undo-notice-btn', {
    type: 'button',
    textContent: pick('Zpět', 'Undo'),
    title: `${pick('Vrátit zpět', 'Undo')} (${SHORTCUT_KEYS.undo})`,
    onclick: () => undoChange(),
  });
  el.append(h('span', 'undo-notice-text', { textContent: text }), btn);
  shown = { el, step, timer: 0 };
  const pause = () => clearTimeout(shown?.timer);
  const resume = () => { if (shown && !el.matches(':hover') && !el.contains(document.activeElement)) arm(); };
  el.addEventListener('pointerenter', pause);
  el.addEventListener('pointerleave', resume);
  el.addEventListener('focusin', pause);
  el.addEventListener('focusout', () => setTimeout(resume, 0));
  document.body.append(el);
  arm();
  announce(`${text} ${pick('Vrátit zpět', 'Undo')}: ${SHORTCUT_KEYS.undo}.`);
}

function onChanged({ step, removed }) {
  if (removed && step !== null) show(removed, step);
  else hide();
}

/** Hides a notice whose change an undo would no longer take back. */
export function syncUndoNotice() {
  if (shown && undoableStep() !== shown.step) hide();
}

function said(result, done, nothing) {
  if (!result) {
    announce(nothing);
    return false;
  }
  announce(result.label ? `${done}: ${result.label}` : done);
  return true;
}

export function undoChange() {
  hide();
  return said(undo(), pick('Vráceno zpět', 'Undone'), pick('Není co vrátit zpět.', 'Nothing to undo.'));
}

export function redoChange() {
  hide();
  return said(redo(), pick('Znovu provedeno', 'Redone'), pick('Není co provést znovu.', 'Nothing to redo.'));
}

let installed = false;

/** Start-up: the notice follows every commit. */
export function installUndoNotice() {
  if (installed) return;
  installed = true;
  hooks.changed = onChanged;
}
