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
  const { kind, scroller, parent, top, bottom, onDrawn } = list;
  let { count, drawRow, idOf, keyOf, placeRow } = list;
  hook();
  top.setAttribute('aria-hidden', 'true');
  bottom.setAttribute('aria-hidden', 'true');
  let a = 0;
  let b = 0;
  let rowPx = knownPx.get(kind) || 0;
  let focused = -1;
  const setSpace = (el, rows) => {
    el.hidden = rows === 0;
    el.style.height = `${Math.round(rows * (rowPx || GUESS_PX))}px`;
  };
  // What each drawn row showed when it was drawn (keyOf).
  const keys = new WeakMap();
  const make = (i) => {
    const el = tag(drawRow(i), i);
    if (keyOf) keys.set(el, keyOf(i));
    return el;
  };
  // The range in view plus the margin, from where the list stands in the
  // scroller now.
  const inView = () => {
    const px = rowPx || GUESS_PX;
    const view = scroller.getBoundingClientRect();
    // Where row 0 is: the top spacer above the parent stands for rows 0..a-1.
    const first = parent.getBoundingClientRect().top - a * px;
    const from = Math.floor((view.top - first) / px) - MARGIN_ROWS;
    let to = Math.ceil((view.bottom - first) / px) + MARGIN_ROWS;
    // A list below the screen still draws its first row, so the rows'
    // height is known and the spacers are right before it comes into view.
    if (!rowPx && to < 1) to = 1;
    return [from, to, px];
  };

  // Until the first update, the whole list is the bottom spacer.
  setSpace(top, 0);
  setSpace(bottom, count);
  const w = {
    scroller,
    shown: () => [a, b],
    // Makes [from, to) the drawn range, keeping the rows both have.
    draw(from, to) {
      from = Math.max(0, Math.min(from, count));
      to = Math.max(from, Math.min(to, count));
      if (focused >= 0) { from = Math.min(from, focused); to = Math.max(to, focused + 1); }
      if (to <= a || from >= b) {
        parent.textContent = '';
        a = from;
        b = from;
      }
      while (a < from && a < b) { parent.firstElementChild.remove(); a++; }
      while (b > to && b > a) { parent.lastElementChild.remove(); b--; }
      const added = [];
      if (a > from) {
        const frag = document.createDocumentFragment();
        for (let i = from; i < a; i++) added.push(frag.appendChild(make(i)));
        parent.prepend(frag);
        a = from;
      }
      if (b < to) {
        const frag = document.createDocumentFragment();
        for (let i = b; i < to; i++) added.push(frag.appendChild(make(i)));
        parent.append(frag);
        b = to;
      }
      if (!rowPx && a < b) {
        const h = parent.getBoundingClientRect().height / (b - a);
        if (h > 0) rowPx = h;
        knownPx.set(kind, rowPx);
      }
      setSpace(top, a);
      setSpace(bottom, count - b);
      if (added.length && onDrawn) onDrawn(added);
    },
    // The rows in view plus the margin, from where the list stands in the
    // scroller now.
    update() {
      if (!parent.isConnected) { windows.delete(w); return; }
      const [from, to, px] = inView();
      w.draw(from, to);
      // The first rows told the real height: once more with it.
      if (px !== (rowPx || GUESS_PX)) w.update();
    },
    all() {
      if (!parent.isConnected) { windows.delete(w); return; }
      w.draw(0, count);
    },
    // The list changed under the window (a change of the document, another
    // order): `next` gives its count, drawRow, idOf, keyOf and placeRow
    // anew. The range at the same scroll position is drawn again; a drawn
    // row whose key is unchanged stays (moved to its new place if it has
    // one), the others are drawn anew and the rows no longer in the list or
    // in reach go. So a change of one row redraws that row alone.
    reset(next) {
      ({ count, drawRow, idOf, keyOf, placeRow } = { ...list, ...next });
      if (!parent.isConnected) { windows.delete(w); return; }
      const kept = new Map();
      for (const el of parent.children) {
        const k = keys.get(el);
        if (k !== undefined && !kept.has(k)) kept.set(k, el);
      }
      let [from, to] = inView();
      from = Math.max(0, Math.min(from, count));
      to = Math.max(from, Math.min(to, count));
      // The focused row keeps the focus where it stays, and stays in reach.
      const active = document.activeElement;
      const focusRow = active && parent.contains(active) ? active.closest('[data-row]') : null;
      const rows = [];
      const added = [];
      focused = -1;
      for (let i = from; i < to; i++) {
        const k = keyOf ? keyOf(i) : undefined;
        let el = k !== undefined ? kept.get(k) : undefined;
        if (el) {
          kept.delete(k);
          if (el.dataset.row !== String(i)) {
            el.dataset.row = String(i);
            if (placeRow) placeRow(el, i);
          }
        } else {
          el = make(i);
          added.push(el);
        }
        if (el === focusRow) focused = i;
        rows.push(el);
      }
      placeChildren(parent, rows);
      a = from;
      b = to;
      setSpace(top, a);
      setSpace(bottom, count - b);
      if (added.length && onDrawn) onDrawn(added);
    },
    // Draws the row of item `id` (and the margin around it); false when
    // this list has no such row.
    reveal(id) {
      if (!parent.isConnected) { windows.delete(w); return false; }
      if (!idOf) return false;
      for (let i = 0; i < count; i++) {
        if (String(idOf(i)) !== String(id)) continue;
        if (i < a || i >= b) w.draw(i - MARGIN_ROWS, i + MARGIN_ROWS);
        return true;
      }
      return false;
    },
  };
  // The keyboard walks the rows: a row that gets the focus stays drawn, and
  // one near an edge brings the next rows in before the next Tab.
  parent.addEventListener('focusin', (e) => {
    const row = e.target.closest('[data-row]');
    if (!row || row.parentNode !== parent) return;
    focused = Number(row.dataset.row);
    if (focused < a + 3 || focused >= b - 3) w.draw(focused - MARGIN_ROWS, focused + MARGIN_ROWS);
  });
  parent.addEventListener('focusout', (e) => {
    if (!parent.contains(e.relatedTarget)) focused = -1;
  });
  windows.add(w);
  return w;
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
