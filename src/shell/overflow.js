// The header's overflow button ("⋯"). In a narrow window the breadcrumb and
// the action row drop the buttons that no longer fit (they wrap onto a line
// that is cut off, layout.css); this button then appears before the window
// buttons and opens a small menu of exactly those buttons, in header order.
// A menu entry clicks the real button, so it does whatever that button does
// in the current view.
//
// Hidden buttons are also taken out of the Tab order and out of the
// accessibility tree: a control nobody can see must not take the focus.

import { t } from '../toolkit/i18n.js';
import { h } from '../toolkit/utils.js';
import { pushLayer, closeLayer, LEVEL } from '../toolkit/layers.js';
import { gridMove } from '../toolkit/shortcuts.js';

const ROWS = ['breadcrumb', 'hdr-actions'];

let menu = null; // the open menu's layer
let observer = null;
let stale = false; // the width changed while the menu was open

const byId = (id) => document.getElementById(id);

// A button is cut off when its box lies below its row's visible line (or has
// no box at all).
function isCutOff(btn, row) {
  const r = btn.getBoundingClientRect();
  if (r.width === 0 && r.height === 0) return true;
  return r.top >= row.getBoundingClientRect().bottom - 1;
}

function rowButtons() {
  return ROWS.flatMap((id) => {
    const row = byId(id);
    return row ? [...row.querySelectorAll('button')].map((b) => ({ b, row })) : [];
  });
}

function markHidden(btn, hidden) {
  if (hidden) {
    btn.tabIndex = -1;
    btn.setAttribute('aria-hidden', 'true');
    btn.dataset.overflow = '1';
  } else if (btn.dataset.overflow) {
    btn.removeAttribute('tabindex');
    btn.removeAttribute('aria-hidden');
    delete btn.dataset.overflow;
  }
}

function hiddenButtons() {
  return rowButtons().filter(({ b, row }) => isCutOff(b, row)).map(({ b }) => b);
}

function moreButton() {
  let btn = byId('hdr-more');
  if (btn) return btn;
  btn = h('button', 'icon-btn', { id: 'hdr-more', type: 'button', textContent: '⋯', hidden: true });
  btn.setAttribute('aria-haspopup', 'menu');
  btn.setAttribute('aria-expanded', 'false');
  btn.onclick = () => (menu && menu.open ? closeLayer(menu) : openMenu(btn));
  const wc = byId('win-controls');
  wc.parentNode.insertBefore(btn, wc);
  return btn;
}

// What a menu entry reads: the button's own text, or the name of an icon button.
function labelOf(btn) {
  return btn.getAttribute('aria-label') || btn.textContent.trim();
}

function openMenu(anchor) {
  const items = hiddenButtons();
  if (!items.length) return;
  const box = h('div', 'hdr-more-menu');
  box.setAttribute('role', 'menu');
  box.setAttribute('aria-label', t('a11yMore'));
  const entries = items.map((orig) => {
    const cls = orig.classList.contains('danger-btn') ? 'hdr-more-item danger' : 'hdr-more-item';
    const entry = h('button', cls, {
      type: 'button',
      textContent: labelOf(orig),
      title: orig.title || '',
      onclick: () => {
        closeLayer(menu);
        orig.click();
      },
    });
    entry.setAttribute('role', 'menuitem');
    return entry;
  });
  box.append(...entries);
  box.addEventListener('keydown', (e) => {
    const next = gridMove(entries.indexOf(e.target), e.key === 'ArrowUp' ? 'ArrowLeft'
      : e.key === 'ArrowDown' ? 'ArrowRight' : e.key, 1, entries.length);
    if (next < 0) return;
    e.preventDefault();
    entries[next].focus();
  });
  // Under the button, its right edge on the button's right edge.
  const r = anchor.getBoundingClientRect();
  box.style.top = `${Math.round(r.bottom + 4)}px`;
  box.style.right = `${Math.round(document.documentElement.clientWidth - r.right)}px`;
  document.body.append(box);
  anchor.setAttribute('aria-expanded', 'true');
  menu = pushLayer(box, {
    level: LEVEL.popover,
    closeOnOutsideClick: true,
    keepOpenOn: [anchor],
    initialFocus: entries[0],
    returnFocusTo: anchor,
    onClose: () => {
      box.remove();
      anchor.setAttribute('aria-expanded', 'false');
      if (stale) setTimeout(updateHeaderOverflow, 0);
    },
  });
}

// An open menu stays as it is (its entries still work) and the header is
// sorted out when it closes.
function onResize() {
  if (menu && menu.open) stale = true;
  else updateHeaderOverflow();
}

/**
 * Shows the overflow button when the header has cut a button off, and takes
 * the cut-off ones out of the Tab order. Called by every render and whenever
 * the header changes its width.
 */
export function updateHeaderOverflow() {
  if (!byId('hdr') || !byId('win-controls')) return;
  stale = false;
  // The buttons a menu holds belong to the drawing and the width that made
  // them; the focus goes back to the menu button.
  if (menu && menu.open) closeLayer(menu);
  const more = moreButton();
  more.setAttribute('aria-label', t('a11yMore'));
  more.title = t('a11yMore');
  // Measured with the button shown: it takes room from the rows itself.
  // Hiding it again only gives room back, so no button comes to be cut off.
  more.hidden = false;
  const all = rowButtons();
  let any = false;
  for (const { b, row } of all) {
    const cut = isCutOff(b, row);
    markHidden(b, cut);
    any = any || cut;
  }
  more.hidden = !any;
  if (!observer && typeof ResizeObserver === 'function') {
    // Not through a redraw: a change of width changes only what fits. The
    // rows are watched too, since what fits can change after the header's
    // own width has settled (the centre button moving into the row). Each
    // run leaves the sizes as it found them unless something really changed,
    // so the observer does not call itself round.
    observer = new ResizeObserver(onResize);
    for (const id of ['hdr', ...ROWS]) observer.observe(byId(id));
    // The observer's notes wait for the engine's next rendering, which an
    // unfocused window may put off; the window's own resize event does not.
    window.addEventListener('resize', () => setTimeout(onResize, 0));
  }
}
