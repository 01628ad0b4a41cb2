// Long lists draw the rows the screen shows and a margin around them; two
// spacers stand in for the rest, so the scroll bar, a scroll to the end and
// the page's height are what they would be with every row. A scroll, a
// resize or the keyboard moving towards an edge draws the rows that come
// into reach and drops the ones far out of it, so the cost of a frame grows
// with what is seen, not with the list. Print draws every row before it
// starts; sums, sorting and search work on the records, never on the rows.

import { h, placeChildren } from './utils.js';

// A table's spacer: one empty row across its `columns`, placed in the head
// and in the foot, so the body holds only rows.
export function spacerRow(columns) {
  const tr = h('tr', 'row-spacer');
  tr.append(h('td', null, { colSpan: columns }));
  return tr;
}

// Rows drawn beyond each edge of the screen.
const MARGIN_ROWS = 30;
// Until a row has been measured.
const GUESS_PX = 36;

const windows = new Set();
// The row height each kind of list last measured: a redraw starts with it,
// so the page has its real height before the first measurement and the
// scroll position it keeps is not cut short.
const knownPx = new Map();
let hooked = false;

function drawAllForPrint() {
  for (const w of windows) w.all();
}

function onScroll(e) {
  for (const w of windows) if (w.scroller === e.target || e.target === document) w.update();
}

function hook() {
  if (hooked) return;
  hooked = true;
  window.addEventListener('beforeprint', drawAllForPrint);
  window.matchMedia('print').addEventListener('change', (e) => { if (e.matches) drawAllForPrint(); });
  document.addEventListener('scroll', onScroll, { capture: true, passive: true });
  window.addEventListener('resize', () => { for (const w of windows) w.update(); });
}

/**
 * Draws rows 0..count-1 of a list into `parent` as a window over them.
 *   scroller: the element that scrolls (the page's #content)
 *   parent: holds the drawn rows and nothing else
 *   top, bottom: the spacers, placed by the caller right before and right
 *     after `parent` (a table's spacers sit in its head and foot, so its
 *     body holds only rows)
 *   kind: names the kind of list, whose row height is remembered
 *   drawRow(i): makes row i (an element; it is not added by the caller)
 *   onDrawn(rows): called with the rows just added (to bind them)
 *   idOf(i): the id of row i's item, for revealRow
 *   keyOf(i): what row i shows, as a value that is equal exactly when a
 *     drawn row can stay (for reset)
 *   placeRow(el, i): called when a kept row takes place i (its striping)
 * Returns { update, all, reset, shown } (shown: the drawn range, for tests).
 */
export function windowRows(list) {
  hook();
  list.top.setAttribute('aria-hidden', 'true');
  list.bottom.setAttribute('aria-hidden', 'true');
  // The window's state: the list's callbacks (reset gives new ones), the
  // drawn range [a, b), the measured row height, the row holding the focus
  // (-1: none) and what each drawn row showed when it was drawn (keyOf).
  const st = {
    ...list, a: 0, b: 0, rowPx: knownPx.get(list.kind) || 0, focused: -1, keys: new WeakMap(),
  };
  // Until the first update, the whole list is the bottom spacer.
  setSpace(st, st.top, 0);
  setSpace(st, st.bottom, st.count);
  const w = {
    scroller: st.scroller,
    shown: () => [st.a, st.b],
    // The rows in view plus the margin, from where the list stands in the
    // scroller now.
    update() {
      if (!st.parent.isConnected) { windows.delete(w); return; }
      const [from, to, px] = rangeInView(st);
      drawRange(st, from, to);
      // The first rows told the real height: once more with it.
      if (px !== (st.rowPx || GUESS_PX)) w.update();
    },
    all() {
      if (!st.parent.isConnected) { windows.delete(w); return; }
      drawRange(st, 0, st.count);
    },
    // The list changed under the window (a change of the document, another
    // order): `next` gives its count, drawRow, idOf, keyOf and placeRow
    // anew. The range at the same scroll position is drawn again; a drawn
    // row whose key is unchanged stays (moved to its new place if it has
    // one), the others are drawn anew and the rows no longer in the list or
    // in reach go. So a change of one row redraws that row alone.
    reset(next) {
      const { count, drawRow, idOf, keyOf, placeRow } = { ...list, ...next };
      Object.assign(st, { count, drawRow, idOf, keyOf, placeRow });
      if (!st.parent.isConnected) { windows.delete(w); return; }
      redrawInPlace(st);
    },
    // Draws the row of item `id` (and the margin around it); false when
    // this list has no such row.
    reveal(id) {
      if (!st.parent.isConnected) { windows.delete(w); return false; }
      return revealIn(st, id);
    },
  };
  followFocus(st);
  windows.add(w);
  return w;
}

function setSpace(st, el, rows) {
  el.hidden = rows === 0;
  el.style.height = `${Math.round(rows * (st.rowPx || GUESS_PX))}px`;
}

function makeRow(st, i) {
  const el = tag(st.drawRow(i), i);
  if (st.keyOf) st.keys.set(el, st.keyOf(i));
  return el;
}

// The range in view plus the margin, from where the list stands in the
// scroller now, and the row height it was reckoned with.
function rangeInView(st) {
  const px = st.rowPx || GUESS_PX;
  const view = st.scroller.getBoundingClientRect();
  // Where row 0 is: the top spacer above the parent stands for rows 0..a-1.
  const first = st.parent.getBoundingClientRect().top - st.a * px;
  const from = Math.floor((view.top - first) / px) - MARGIN_ROWS;
  let to = Math.ceil((view.bottom - first) / px) + MARGIN_ROWS;
  // A list below the screen still draws its first row, so the rows'
  // height is known and the spacers are right before it comes into view.
  if (!st.rowPx && to < 1) to = 1;
  return [from, to, px];
}

// Makes [from, to) the drawn range (widened to the focused row), keeping
// the rows both ranges have: the rows beyond it go, the missing ones are
// drawn at either end.
function drawRange(st, from, to) {
  const { parent } = st;
  from = Math.max(0, Math.min(from, st.count));
  to = Math.max(from, Math.min(to, st.count));
  if (st.focused >= 0) { from = Math.min(from, st.focused); to = Math.max(to, st.focused + 1); }
  if (to <= st.a || from >= st.b) {
    parent.textContent = '';
    st.a = from;
    st.b = from;
  }
  while (st.a < from && st.a < st.b) { parent.firstElementChild.remove(); st.a++; }
  while (st.b > to && st.b > st.a) { parent.lastElementChild.remove(); st.b--; }
  const added = [];
  if (st.a > from) {
    parent.prepend(rowsFragment(st, from, st.a, added));
    st.a = from;
  }
  if (st.b < to) {
    parent.append(rowsFragment(st, st.b, to, added));
    st.b = to;
  }
  if (!st.rowPx && st.a < st.b) measure(st);
  setSpace(st, st.top, st.a);
  setSpace(st, st.bottom, st.count - st.b);
  if (added.length && st.onDrawn) st.onDrawn(added);
}

// Rows [from, to) drawn into a fragment, each also noted in `added`.
function rowsFragment(st, from, to, added) {
  const frag = document.createDocumentFragment();
  for (let i = from; i < to; i++) added.push(frag.appendChild(makeRow(st, i)));
  return frag;
}

// The drawn rows tell the height of a row, remembered for the kind.
function measure(st) {
  const px = st.parent.getBoundingClientRect().height / (st.b - st.a);
  if (px > 0) st.rowPx = px;
  knownPx.set(st.kind, st.rowPx);
}

// The drawn rows by their keys (the first of each key).
function drawnByKey(st) {
  const kept = new Map();
  for (const el of st.parent.children) {
    const k = st.keys.get(el);
    if (k !== undefined && !kept.has(k)) kept.set(k, el);
  }
  return kept;
}

// reset's drawing: the range in reach at the same scroll position, from the
// drawn rows whose key is unchanged and rows drawn anew for the others.
function redrawInPlace(st) {
  const kept = drawnByKey(st);
  let [from, to] = rangeInView(st);
  from = Math.max(0, Math.min(from, st.count));
  to = Math.max(from, Math.min(to, st.count));
  // The focused row keeps the focus where it stays, and stays in reach.
  const active = document.activeElement;
  const focusRow = active && st.parent.contains(active) ? active.closest('[data-row]') : null;
  const rows = [];
  const added = [];
  st.focused = -1;
  for (let i = from; i < to; i++) {
    const k = st.keyOf ? st.keyOf(i) : undefined;
    let el = k !== undefined ? kept.get(k) : undefined;
    if (el) {
      kept.delete(k);
      placeKept(st, el, i);
    } else {
      el = makeRow(st, i);
      added.push(el);
    }
    if (el === focusRow) st.focused = i;
    rows.push(el);
  }
  placeChildren(st.parent, rows);
  st.a = from;
  st.b = to;
  setSpace(st, st.top, st.a);
  setSpace(st, st.bottom, st.count - st.b);
  if (added.length && st.onDrawn) st.onDrawn(added);
}

// A kept row that stands at another place now says so (and is restriped).
function placeKept(st, el, i) {
  if (el.dataset.row === String(i)) return;
  el.dataset.row = String(i);
  if (st.placeRow) st.placeRow(el, i);
}

function revealIn(st, id) {
  if (!st.idOf) return false;
  for (let i = 0; i < st.count; i++) {
    if (String(st.idOf(i)) !== String(id)) continue;
    if (i < st.a || i >= st.b) drawRange(st, i - MARGIN_ROWS, i + MARGIN_ROWS);
    return true;
  }
  return false;
}

// The keyboard walks the rows: a row that gets the focus stays drawn, and
// one near an edge brings the next rows in before the next Tab.
function followFocus(st) {
  st.parent.addEventListener('focusin', (e) => {
    const row = e.target.closest('[data-row]');
    if (!row || row.parentNode !== st.parent) return;
    st.focused = Number(row.dataset.row);
    if (st.focused < st.a + 3 || st.focused >= st.b - 3) drawRange(st, st.focused - MARGIN_ROWS, st.focused + MARGIN_ROWS);
  });
  st.parent.addEventListener('focusout', (e) => {
    if (!st.parent.contains(e.relatedTarget)) st.focused = -1;
  });
}

// Draws the row of the item `id` in whichever list holds it, so it can be
// focused and scrolled to; whether one did.
export function revealRow(id) {
  for (const w of windows) if (w.reveal(id)) return true;
  return false;
}

function tag(el, i) {
  el.dataset.row = String(i);
  return el;
}
