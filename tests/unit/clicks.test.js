import { test } from 'node:test';
import assert from 'node:assert/strict';
import { clickSignature, isStrayClick } from '../../src/toolkit/clicks.js';

// Just enough of an element for the signature: its tag, class and name.
const el = (tagName, className, text, label) => {
  const e = { tagName, className, textContent: text, getAttribute: (a) => (a === 'aria-label' ? label ?? null : null) };
  e.closest = () => e;
  return e;
};

test('the second click of a double click counts only on the control of the first, or its copy after a redraw', () => {
  const tile = el('BUTTON', 'mo-btn', 'Bře +11 830 Kč');
  const plus = el('BUTTON', 'ps-btn ps-fs-up', '+', 'Větší písmo');
  const cases = [
    // first, second, click count, stray?
    [tile, tile, 2, false],
    [tile, el('TD', 'note-cell editable empty', '—'), 2, true],
    [el('DIV', 'rec-item', 'nájem 14 000 Kč'), el('DIV', '', ''), 2, true],
    [plus, el('BUTTON', 'ps-btn ps-fs-up', '+', 'Větší písmo'), 2, false],
    [plus, el('BUTTON', 'ps-btn ps-fs-down', '−', 'Menší písmo'), 3, true],
    [tile, el('TD', 'note-cell', '—'), 1, false],
    [null, tile, 2, false],
  ];
  const at = (e, x = 10, y = 10, t = 0) => e && { ...clickSignature(e), x, y, t };
  for (const [a, b, n, stray] of cases) {
    assert.equal(isStrayClick(at(a), at(b, 12, 9, 250), n), stray, `${a?.className} → ${b.className} ×${n}`);
  }
  // Counted on by the engine, but at another place or too late: no double click.
  const note = el('TD', 'note-cell', '—');
  assert.equal(isStrayClick(at(tile), at(note, 40, 10, 100), 2), false);
  assert.equal(isStrayClick(at(tile), at(note, 10, 10, 900), 2), false);
});
