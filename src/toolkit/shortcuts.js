// Keyboard shortcuts of the whole page, as plain rules: which action a key
// press asks for in a given situation. No DOM here; keyboard.js binds the
// rules to the page and the actions to what the header's buttons do.
//
// The guards matter more than the keys: a shortcut must never steal a key
// from someone typing (Ctrl+E in a name field, Page Down in a select) or act
// behind a dialog. Escape is the one exception: it always means "one step
// back", and while a layer floats the layer stack has already used it to close
// that layer, so here it only ever leaves the month view.

// The key combinations as the tooltips and the manual write them.
export const SHORTCUT_KEYS = Object.freeze({
  newPayment: 'Ctrl+N',
  print: 'Ctrl+P',
  export: 'Ctrl+E',
  import: 'Ctrl+I',
  prev: 'Page Up',
  next: 'Page Down',
  back: 'Esc, Alt+Home',
  undo: 'Ctrl+Z',
  redo: 'Ctrl+Shift+Z, Ctrl+Y',
  search: 'Ctrl+F',
  quit: 'Ctrl+Q',
  close: 'Ctrl+W',
  manual: 'F1',
});

const CTRL_LETTERS = { n: 'newPayment', p: 'print', e: 'export', i: 'import', f: 'search' };

// The letter of a Ctrl combination. With a non-Latin layout the key reports
// that layout's letter; the physical key still says which one was meant.
function letterOf(ev) {
  const k = typeof ev.key === 'string' ? ev.key.toLowerCase() : '';
  if (/^[a-z]$/.test(k)) return k;
  const m = /^Key([A-Z])$/.exec(ev.code || '');
  return m ? m[1].toLowerCase() : '';
}

/**
 * The action a key press asks for, or null.
 *   ev:  { key, code, ctrlKey, altKey, shiftKey, metaKey, defaultPrevented, repeat }
 *   ctx: { view: 'dash' | 'month' | 'years', viewMo, editing (a text field, select or
 *          editable element has the focus), layerOpen (any dialog, picker,
 *          popover or panel is open), locked (the profile is not unlocked) }
 * Actions: newPayment, print, export, import, prevYear, nextYear, prevMonth,
 * nextMonth, back, undo, redo, quit, close, manual, search (the month
 * view's search; from the dashboard, of the month it shows).
 */
export function shortcutFor(ev, ctx) {
  if (!ev || ev.defaultPrevented) return null;
  const mods = (ev.ctrlKey ? 'c' : '') + (ev.altKey ? 'a' : '') + (ev.shiftKey ? 's' : '') + (ev.metaKey ? 'm' : '');
  // Closing works from anywhere, as the window's close button does: no field
  // takes these keys as text, and a dialog or the password prompt is no
  // reason to keep the window.
  if (mods === 'c' && !ev.repeat) {
    const l = letterOf(ev);
    if (l === 'q') return 'quit';
    if (l === 'w') return 'close';
  }
  if (ctx.locked || ctx.layerOpen) return null;
  const month = ctx.view === 'month';
  // Escape and Alt+Home leave the month view and the years view alike.
  const away = month || ctx.view === 'years';
  // F1 is no key of a field either.
  if (ev.key === 'F1') return mods === '' && !ev.repeat ? 'manual' : null;

  if (ev.key === 'Escape') return mods === '' && away ? 'back' : null;
  if (ctx.editing) return null;

  // Held down, they walk back (or forward) through the history, as in any
  // editor. In a text field they are the field's own (ctx.editing above).
  const letter = mods === 'c' || mods === 'cs' ? letterOf(ev) : '';
  if (letter === 'z') return mods === 'c' ? 'undo' : 'redo';
  if (letter === 'y' && mods === 'c') return 'redo';
  if (mods === 'c') {
    const action = CTRL_LETTERS[letter];
    // The years view belongs to no single year: of the header's actions it
    // keeps the print alone.
    if (ctx.view === 'years' && action !== 'print') return null;
    // A held-down Ctrl+N must not open the dialog over and over; a held
    // Page Down may well walk the months.
    return action && !ev.repeat ? action : null;
  }
  if (mods === 'a' && ev.key === 'Home') return away ? 'back' : null;
  if (mods === '' && (ev.key === 'PageUp' || ev.key === 'PageDown')) {
    // The years view shows every year at once: there is no year to walk.
    if (ctx.view === 'years') return null;
    const up = ev.key === 'PageUp';
    if (!month) return up ? 'prevYear' : 'nextYear';
    // The month view stays inside its year, as its arrow buttons do.
    if (up) return ctx.viewMo > 0 ? 'prevMonth' : null;
    return ctx.viewMo < 11 ? 'nextMonth' : null;
  }
  return null;
}

// Controls where keys are text: every input but the ones that hold no text.
const NON_TEXT_INPUTS = new Set(['button', 'submit', 'reset', 'checkbox', 'radio', 'range', 'color', 'file', 'image']);

/** Whether a focused element takes typed keys (tag, type, isContentEditable). */
export function isEditing(el) {
  if (!el) return false;
  const tag = String(el.tagName || '').toLowerCase();
  if (tag === 'textarea' || tag === 'select') return true;
  if (tag === 'input') return !NON_TEXT_INPUTS.has(String(el.type || 'text').toLowerCase());
  return !!el.isContentEditable;
}

/** A control's tooltip with its shortcut: "Export CSV (Ctrl+E)". */
export function withShortcut(text, action) {
  const keys = SHORTCUT_KEYS[action];
  return keys ? `${text} (${keys})` : text;
}

// Arrow keys over a grid of `count` tiles laid out in rows of `cols`: the
// index the focus moves to from `index`, or -1 for a key that does not move
// it. Left and right run on through the row ends (reading order); up and
// down stay in their column and stop at the edges; Home and End go to the
// first and last tile.
export function gridMove(index, key, cols, count) {
  if (count <= 0 || index < 0 || index >= count) return -1;
  const c = Math.max(1, cols | 0);
  let next;
  switch (key) {
    case 'ArrowLeft': next = index - 1; break;
    case 'ArrowRight': next = index + 1; break;
    case 'ArrowUp': next = index - c; break;
    case 'ArrowDown': next = index + c; break;
    case 'Home': next = 0; break;
    case 'End': next = count - 1; break;
    default: return -1;
  }
  return next >= 0 && next < count ? next : index;
}

// Tiles per row as laid out now: the tiles sharing the first one's top edge.
// Read from the page rather than the style sheet, which changes the columns
// with the window's width.
function columnsOf(tiles) {
  if (!tiles.length) return 1;
  const top = tiles[0].getBoundingClientRect().top;
  let n = 0;
  while (n < tiles.length && Math.abs(tiles[n].getBoundingClientRect().top - top) < 2) n++;
  return Math.max(1, n);
}

/** Arrow keys, Home and End move the focus between the tiles of grid. */
export function bindGridArrows(grid, selector) {
  grid.addEventListener('keydown', (e) => {
    if (e.defaultPrevented || e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
    const tiles = [...grid.querySelectorAll(selector)];
    const next = gridMove(tiles.indexOf(e.target), e.key, columnsOf(tiles), tiles.length);
    if (next < 0) return;
    e.preventDefault();
    tiles[next].focus();
  });
}
