// The second click of a double click does nothing in what the first one
// opened. A user who double-clicks a recurring row (out of habit, as on a
// file) opens its dialog with the first click, and the second would land on
// the dialog's backdrop and close it at once; a double click on a month tile
// opens the month, and the second would open the note editor of whatever
// row the month put under the pointer.
//
// The rule: a click that the engine counts as the second (or third) of a
// multiple click goes through only when it lands on the same control as the
// first one did. "The same" is the control itself, or its new copy after a
// redraw: the same kind (tag and class) and the same name, so that quick
// clicks on a button that stays where it is (the next year, a font size
// step) all count.

// What a click acts on: the nearest element that is a control or clickable.
const ACTS = 'button, a, input, select, textarea, label, [role], [tabindex], tr, td';

export function clickSignature(el) {
  const at = el && el.closest ? el.closest(ACTS) || el : el;
  if (!at || !at.tagName) return null;
  const name = (at.getAttribute('aria-label') || at.textContent || '').trim().slice(0, 80);
  // An SVG element's className is no string.
  const cls = typeof at.className === 'string' ? at.className : '';
  return { el: at, kind: `${at.tagName}.${cls}`, name };
}

// A double click is two presses at one place in quick succession; the
// engine's count is taken only for clicks that are that (a driven click may
// count on at another place).
export const DOUBLE_CLICK = Object.freeze({ ms: 600, px: 8 });

/**
 * Whether a click belongs to a multiple click whose first click was on
 * another control. `first` and `now`: the signatures of the two clicks with
 * their place and time ({ x, y, t }); `count`: the engine's click count.
 */
export function isStrayClick(first, now, count) {
  if (!(count > 1) || !first || !now) return false;
  if (Math.abs(now.x - first.x) > DOUBLE_CLICK.px || Math.abs(now.y - first.y) > DOUBLE_CLICK.px) return false;
  if (now.t - first.t > DOUBLE_CLICK.ms) return false;
  if (first.el === now.el) return false;
  return first.kind !== now.kind || first.name !== now.name;
}

/**
 * Installs the rule once on the window, before any other click handler: a
 * stray click is stopped in the capture phase, so no handler of the page
 * sees it.
 */
export function installClickGuard(win = globalThis.window) {
  if (!win || win.clickGuard) return;
  win.clickGuard = true;
  let first = null;
  win.addEventListener('click', (e) => {
    const sig = clickSignature(e.target);
    const now = sig && { ...sig, x: e.clientX, y: e.clientY, t: e.timeStamp };
    if (!(e.detail > 1)) {
      first = now;
      return;
    }
    if (isStrayClick(first, now, e.detail)) {
      e.stopImmediatePropagation();
      e.preventDefault();
    }
  }, true);
}
