// What the two settings panels share: option buttons that say which one is
// chosen, and the focus kept across a rebuild.
//
// Both panels draw themselves anew after every choice (the chosen button,
// the texts of a new language and the rows of the other scope all follow
// from the settings in force). Without help the rebuild takes the focused
// button away, the focus falls to the page, and the next Tab starts again
// at the header. So every control carries a name of its place (`data-ctl`),
// and the rebuild hands the focus to the control of the same name.

import { h } from '../toolkit/utils.js';

/**
 * A button of a group of which one is chosen: `aria-pressed` says which,
 * the class `active` shows it. `ctl` names its place for keepFocus.
 */
export function optionButton(cls, { ctl, active, label, name, onclick }) {
  const b = h('button', cls + (active ? ' active' : ''), { type: 'button', onclick });
  if (label !== undefined) b.textContent = label;
  if (name) {
    b.setAttribute('aria-label', name);
    b.title = name;
  }
  b.setAttribute('aria-pressed', active ? 'true' : 'false');
  if (ctl) b.dataset.ctl = ctl;
  return b;
}

/** A row of option buttons read out as one group under its label. */
export function optionGroup(cls, label) {
  const g = h('div', cls, { role: 'group' });
  if (label) g.setAttribute('aria-label', label);
  return g;
}

// A locked profile's record is not written (saveProfileSettings refuses), so
// the choices that would go into it are disabled under this note: a choice
// would show at once and be gone at the next start without a word.
export function lockedNote(text) {
  return h('div', 'ps-locked-note', { role: 'note', textContent: text });
}

// The name of the place of the focused control inside `box`, if any.
function focusedCtl(box) {
  const el = document.activeElement;
  return el && box.contains(el) ? el.closest('[data-ctl]')?.dataset.ctl || null : null;
}

/**
 * Runs `build`, which replaces what `box` holds, and gives the focus to the
 * new control in the place of `ctl` (the control just used; by default the
 * one that had the focus). A place that went (a deleted row) hands it to
 * `fallback`. Nothing moves when the focus is elsewhere than in the box or
 * on the page itself.
 */
export function rebuildKeepingFocus(box, build, { ctl, fallback } = {}) {
  const had = focusedCtl(box);
  const wanted = ctl || had;
  build();
  const now = document.activeElement;
  if (!wanted || (now && now !== document.body && !box.contains(now))) return;
  const find = (name) => (name ? box.querySelector(`[data-ctl="${CSS.escape(name)}"]`) : null);
  const target = find(wanted) || find(fallback);
  if (target && !target.disabled) target.focus();
}
