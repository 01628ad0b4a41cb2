// Everything that floats over the page — dialogs, the category picker, the
// profile popover, the settings panels — is a layer on one stack kept here.
// The stack decides three things for all of them at once:
//
// - Escape closes the topmost layer only (a picker over a dialog goes first,
//   the dialog with the next Escape).
// - A click closes the layers that asked for it (closeOnOutsideClick) when it
//   lands outside them; a click on the content of a layer at the same or a
//   higher level counts as inside, so a panel opened from another panel keeps
//   the one below it open, and a click on a layer's own dimmed area closes
//   that layer and none below it.
// - Focus: a new layer takes the focus, Tab and Shift+Tab go round inside the
//   topmost layer (trapFocus), and closing gives the focus back to the control
//   that opened the layer.
// - Tooltips: none is drawn over a new layer (see pushLayer).
//
// The rules are pure functions of plain records (tested under Node); the DOM
// wiring below them installs itself on the first push, or at start-up
// through installLayerRules.
//
// Two conventions for code that builds layers:
// - A control that gives Escape a meaning of its own (an in-place editor)
//   calls preventDefault on the key event; the stack then leaves it alone.
//   Nothing may stop the propagation of Escape or Tab.
// - A layer opened while a click is being handled is not closed by that same
//   click, so a button may open a panel at once, without deferring it.

import { hideTooltip } from './wincontrols.js';

// Stacking levels, as the style sheets set them (z-index).
export const LEVEL = Object.freeze({
  dialog: 100,
  popover: 200,
  panel: 200,
  advPanel: 210,
  picker: 500,
});

// --- rules ----------------------------------------------------------------------

// Bottom to top: by level, and among equal levels the later push is higher.
export function stackOrder(layers) {
  return [...layers].sort((a, b) => (a.level - b.level) || (a.seq - b.seq));
}

export function topmost(layers) {
  const order = stackOrder(layers);
  return order.length ? order[order.length - 1] : null;
}

// The layer Escape closes: the topmost one, unless it refuses Escape; then
// nothing closes (a layer below must not close behind a modal one).
export function escapeTarget(layers) {
  const top = topmost(layers);
  return top && top.closeOnEscape !== false ? top : null;
}

// Which layers one click closes. Each record carries, besides level and
// closeOnOutsideClick, where the click landed with respect to it: hit is
// 'box' (on its content), 'backdrop' (on its own overlay around the content)
// or null (elsewhere); exempt is set when the click is on one of the controls
// the layer keeps open for (the button that toggles it) or when this very
// click opened it.
export function closedByClick(layers) {
  return layers.filter((l) => {
    if (!l.closeOnOutsideClick || l.exempt || l.hit === 'box') return false;
    if (l.hit === 'backdrop') return true;
    // On another layer's content at this level or above, or on the dimmed
    // area of one above: that click belongs to the other layer.
    return !layers.some((o) => o !== l
      && ((o.hit === 'box' && o.level >= l.level) || (o.hit === 'backdrop' && o.level > l.level)));
  });
}

// Where Tab (or Shift+Tab with backwards) moves the focus among `count`
// focusable controls of a layer, when the focus is now on the control at
// `current` (-1: on none of them, e.g. on the layer's box). Goes round at
// both ends; -1 when there is nothing to focus.
export function nextFocusIndex(count, current, backwards) {
  if (count <= 0) return -1;
  if (current < 0 || current >= count) return backwards ? count - 1 : 0;
  return (current + (backwards ? count - 1 : 1)) % count;
}

// --- the stack in the page -------------------------------------------------------------

const stack = [];
let seq = 0;
let installed = false;
// The click being dispatched right now (from the capture phase on the window
// until the next turn of the event loop).
let currentClick = null;

const FOCUSABLE = [
  'a[href]', 'area[href]', 'button', 'input', 'select', 'textarea', 'iframe',
  '[tabindex]', '[contenteditable]:not([contenteditable="false"])',
].join(', ');

function canTakeFocus(el) {
  if (!el || !el.isConnected || el.disabled || el.tabIndex < 0) return false;
  if (el.type === 'hidden' || el.closest('[inert]')) return false;
  // No boxes: inside something hidden (display none), or not drawn at all.
  if (el.getClientRects().length === 0) return false;
  return getComputedStyle(el).visibility !== 'hidden';
}

/** The controls of root that Tab may land on, in document order. */
export function focusablesIn(root) {
  return [...root.querySelectorAll(FOCUSABLE)].filter(canTakeFocus);
}

function focus(el) {
  el.focus({ preventScroll: true });
}

// A box the layer can always give the focus to, even with nothing in it.
function focusBox(layer) {
  if (!layer.box.hasAttribute('tabindex')) layer.box.setAttribute('tabindex', '-1');
  focus(layer.box);
}

// The control a click landed on (the button around the icon that was hit).
function controlOf(node) {
  const el = node instanceof Element ? node : node && node.parentElement;
  const ctl = el && el.closest(FOCUSABLE);
  return ctl && canTakeFocus(ctl) ? ctl : null;
}

// Where the focus goes back to when a layer closes: the control clicked to
// open it, else whatever had the focus. A control inside a layer that has
// just closed (an action button that closed its dialog and then opened the
// next) has no boxes any more and does not count; the focus it gave back does.
function openerNow() {
  const clicked = currentClick && controlOf(currentClick.target);
  if (clicked) return clicked;
  const active = document.activeElement;
  return active && active !== document.body ? active : null;
}

// A layer whose element someone removed from the page is dropped without its
// callbacks: it can neither be seen nor closed any more.
function prune() {
  for (let i = stack.length - 1; i >= 0; i--) {
    if (!stack[i].element.isConnected) {
      stack[i].open = false;
      stack.splice(i, 1);
    }
  }
}

function matchesAny(node, selectors) {
  return node instanceof Element && selectors.some((s) => (typeof s === 'string' ? node.matches(s) : node === s));
}

function onClick(e) {
  prune();
  if (!stack.length) return;
  const path = e.composedPath();
  const records = stack.map((l) => ({
    layer: l,
    level: l.level,
    closeOnOutsideClick: l.closeOnOutsideClick,
    hit: path.includes(l.box) ? 'box' : path.includes(l.element) ? 'backdrop' : null,
    exempt: l.openedBy === e || path.some((n) => matchesAny(n, l.keepOpenOn)),
  }));
  // Top first, so each layer hands the focus to the one still open below it.
  for (const r of stackOrder(closedByClick(records)).reverse()) closeLayer(r.layer, { reason: 'outside' });
}

// The web view reports Shift+Tab (ISO_Left_Tab to GTK) with the key
// "Unidentified"; only the physical key says it is Tab.
function isTab(e) {
  return e.key === 'Tab' || (e.key === 'Unidentified' && e.code === 'Tab');
}

function onKeydown(e) {
  if (e.defaultPrevented || e.isComposing) return;
  prune();
  if (e.key === 'Escape') {
    const layer = escapeTarget(stack);
    if (!layer) return;
    e.preventDefault();
    closeLayer(layer, { reason: 'escape' });
  } else if (isTab(e) && !e.altKey && !e.ctrlKey && !e.metaKey) {
    const top = topmost(stack);
    if (!top || !top.trapFocus) return;
    e.preventDefault();
    const list = focusablesIn(top.box);
    const next = nextFocusIndex(list.length, list.indexOf(document.activeElement), e.shiftKey);
    if (next >= 0) focus(list[next]);
    else focusBox(top);
  }
}

/**
 * Installs the page-wide rules (keys and clicks) once. Start-up calls it at
 * the point where the outside-click rule belongs; pushLayer calls it too.
 */
export function installLayerRules() {
  if (installed || typeof window === 'undefined') return;
  installed = true;
  window.addEventListener('click', (e) => {
    currentClick = e;
    setTimeout(() => { if (currentClick === e) currentClick = null; }, 0);
  }, true);
  // Bubble phase: a panel whose box stops a click's propagation handles its
  // own clicks, and the rule never sees them.
  document.addEventListener('click', onClick);
  window.addEventListener('keydown', onKeydown);
}

/**
 * Puts a layer on the stack. `element` is what floats (already in the page);
 * options:
 *   level               stacking level (LEVEL.*), for the order of the stack
 *   box                 its content, when element is an overlay around it
 *                       (default: element itself); focus stays in here
 *   closeOnOutsideClick a click outside closes it (default false)
 *   keepOpenOn          selectors or elements whose clicks never close it
 *   closeOnEscape       default true
 *   trapFocus           Tab stays inside while it is topmost (default true)
 *   initialFocus        element (or function giving one) to focus now;
 *                       default the box itself; null leaves the focus alone
 *   returnFocusTo       where the focus goes on close (default: the control
 *                       that was clicked or focused when it opened)
 *   owner               a layer this one belongs to: it closes with it
 *   onClose(reason)     hides or removes the element; reason is 'close',
 *                       'escape', 'outside', 'owner' or what closeLayer got
 * Returns the layer record, to hand to closeLayer.
 */
export function pushLayer(element, opts = {}) {
  installLayerRules();
  prune();
  const layer = {
    element,
    box: opts.box || element,
    level: opts.level ?? LEVEL.dialog,
    seq: ++seq,
    closeOnOutsideClick: !!opts.closeOnOutsideClick,
    closeOnEscape: opts.closeOnEscape !== false,
    keepOpenOn: opts.keepOpenOn || [],
    trapFocus: opts.trapFocus !== false,
    returnFocusTo: opts.returnFocusTo !== undefined ? opts.returnFocusTo : openerNow(),
    owner: opts.owner || null,
    onClose: opts.onClose || null,
    openedBy: currentClick,
    open: true,
  };
  stack.push(layer);
  // No tooltip over the layer: the one drawn now goes, and the control that
  // opened the layer shows none while it is open.
  hideTooltip();
  const opener = openerNow();
  if (opener && opener.title) {
    layer.untitled = { el: opener, title: opener.title };
    opener.removeAttribute('title');
  }
  if (opts.initialFocus !== null) {
    const want = typeof opts.initialFocus === 'function' ? opts.initialFocus() : opts.initialFocus;
    if (want && canTakeFocus(want)) focus(want);
    else focusBox(layer);
  }
  return layer;
}

/**
 * Closes a layer (nothing when it is closed already): first the layers it
 * owns, then itself; its onClose runs, and the focus goes back where it came
 * from when it was inside the layer (or lost) — never stolen from elsewhere.
 */
export function closeLayer(layer, { reason = 'close', restoreFocus = true } = {}) {
  if (!layer || !layer.open) return;
  for (const l of stackOrder(stack).reverse()) {
    if (l.owner === layer) closeLayer(l, { reason: 'owner', restoreFocus: false });
  }
  const i = stack.indexOf(layer);
  if (i >= 0) stack.splice(i, 1);
  layer.open = false;
  if (layer.untitled && !layer.untitled.el.title) layer.untitled.el.title = layer.untitled.title;
  const active = document.activeElement;
  const hadFocus = !!active && layer.element.contains(active);
  if (layer.onClose) layer.onClose(reason);
  if (!restoreFocus) return;
  const now = document.activeElement;
  if (!hadFocus && now && now !== document.body) return;
  if (canTakeFocus(layer.returnFocusTo)) {
    focus(layer.returnFocusTo);
    return;
  }
  // The opener went away (a redraw replaced it): stay inside whatever is
  // still floating rather than drop the focus behind it.
  // With nothing floating any more, the focus must at least not stay on a
  // hidden control, where keys would go unseen.
  prune();
  const below = topmost(stack);
  if (below) focusBox(below);
  else if (layer.element.contains(document.activeElement)) document.activeElement.blur();
}

/** The open layers, bottom to top. */
export function openLayers() {
  prune();
  return stackOrder(stack);
}

export function topLayer() {
  prune();
  return topmost(stack);
}

/** The topmost open layer holding node, or null. */
export function layerOf(node) {
  prune();
  const order = stackOrder(stack);
  for (let i = order.length - 1; i >= 0; i--) {
    if (order[i].element.contains(node)) return order[i];
  }
  return null;
}
