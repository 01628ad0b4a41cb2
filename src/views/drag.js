// Reordering a stored list by dragging a row by its handle: the liquid and
// fixed account tables and the dashboard's recurring lists. Standard HTML
// drag and drop; the row is draggable only while the mouse button is down on
// its handle, so text in the row stays selectable and clicks on the row keep
// their meaning.

import { commit } from '../core/data.js';
import { moveEntry } from '../core/accounts.js';
import { t } from '../toolkit/i18n.js';

// One dragged index per call, so a drop can only come from a row of the same
// list: a row of another list, a file or text dragged in from outside leaves
// it unset and the drop changes nothing.
// Returns add(row, i) for a row drawn later at position i of the list (a long
// list draws its rest after the first frame): it joins the same drag.
function setupDrag(rows, arr) {
  let dragged = null;
  const bind = (row, i) => {
    const handle = row.querySelector('.drag-handle');
    if (!handle) return;
    row.draggable = false;
    keyboardMoves(handle, arr, i);
    handle.addEventListener('mousedown', () => { row.draggable = true; });
    handle.addEventListener('mouseup', () => { row.draggable = false; });
    row.addEventListener('dragstart', (e) => {
      // Only the row itself starts a drag; an image or link inside it would
      // otherwise start its own with this row's index.
      if (e.target !== row) return;
      dragged = i;
      row.style.opacity = '0.5';
      if (e.dataTransfer) {
        e.dataTransfer.effectAllowed = 'move';
        e.dataTransfer.setData('text/plain', '');
      }
    });
    // The press on the handle may have started a text selection, which the
    // drag would leave highlighted across the redrawn rows.
    const unselect = () => globalThis.getSelection?.()?.removeAllRanges();
    row.addEventListener('dragend', () => {
      row.style.opacity = '';
      row.draggable = false;
      dragged = null;
      unselect();
    });
    // Both cancelled: the engine takes the drop effect from the last of
    // them, and a pointer whose last move entered a new row would otherwise
    // be refused its drop.
    const accept = (e) => {
      e.preventDefault();
      if (e.dataTransfer) e.dataTransfer.dropEffect = 'move';
      row.classList.add('drag-over');
    };
    row.addEventListener('dragenter', accept);
    row.addEventListener('dragover', accept);
    row.addEventListener('dragleave', () => row.classList.remove('drag-over'));
    row.addEventListener('drop', (e) => {
      e.preventDefault();
      row.classList.remove('drag-over');
      const from = dragged;
      dragged = null;
      if (from !== null && moveEntry(arr, from, i)) commit();
      unselect();
    });
  };
  rows.forEach(bind);
  return { add: bind };
}

// Without a mouse the handle is a button: Arrow Up and Arrow Down move its
// row by one place. The redraw replaces the rows, so the focus is handed to
// the handle of the row now standing where the moved row went. A long list
// draws only the rows near the screen, and the redraw may start its drawn
// rows elsewhere: the row is found by its place in the list (data-row) in
// the list that stands where this one stood among the lists
// (data-drag-list), not by counting handles.
function keyboardMoves(handle, arr, i) {
  handle.tabIndex = 0;
  handle.setAttribute('role', 'button');
  handle.setAttribute('aria-label', t('a11yDragHandle'));
  handle.title = `${t('a11yDragHandle')} (↑ ↓)`;
  handle.addEventListener('keydown', (e) => {
    if (e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
    const step = e.key === 'ArrowUp' ? -1 : e.key === 'ArrowDown' ? 1 : 0;
    if (!step) return;
    e.preventDefault();
    const lists = () => [...document.querySelectorAll('[data-drag-list]')];
    const at = lists().indexOf(handle.closest('[data-row]')?.parentNode);
    const handles = [...document.querySelectorAll('.drag-handle')];
    const nth = handles.indexOf(handle);
    if (!moveEntry(arr, i, i + step)) return;
    commit();
    const box = at >= 0 ? lists()[at] : null;
    const next = box ? box.querySelector(`:scope > [data-row="${i + step}"] .drag-handle`)
      : document.querySelectorAll('.drag-handle')[nth + step];
    next?.focus();
  });
}

// A move of a row is a change of the document like any other: it ends in
// commit(), which saves and redraws.
export function setupRowDrag(rows, arr) {
  return setupDrag(rows, arr);
}

export function setupRecDrag(items, arr) {
  return setupDrag(items, arr);
}
