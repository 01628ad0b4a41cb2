// The layer stack's rules on plain records: which layer Escape closes, which
// layers a click closes, and where Tab moves the focus.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  LEVEL, stackOrder, topmost, escapeTarget, closedByClick, nextFocusIndex,
} from '../../src/toolkit/layers.js';

let seq = 0;
const layer = (name, level, more = {}) => ({ name, level, seq: ++seq, ...more });
const names = (list) => list.map((l) => l.name);

test('the stack orders by level, then by push; the page imports it without a DOM', () => {
  const dialog = layer('dialog', LEVEL.dialog);
  const picker = layer('picker', LEVEL.picker);
  const settings = layer('settings', LEVEL.panel);
  const popover = layer('popover', LEVEL.popover); // same level, pushed later
  const adv = layer('adv', LEVEL.advPanel);
  assert.deepEqual(names(stackOrder([picker, adv, popover, dialog, settings])),
    ['dialog', 'settings', 'popover', 'adv', 'picker']);
  assert.equal(topmost([]), null);
  assert.equal(topmost([adv, dialog]).name, 'adv');
  // Levels as the style sheets stack them.
  assert.ok(LEVEL.dialog < LEVEL.popover && LEVEL.popover === LEVEL.panel
    && LEVEL.panel < LEVEL.advPanel && LEVEL.advPanel < LEVEL.picker);
});

test('Escape goes to the topmost layer only, and nowhere when that one refuses it', () => {
  const dialog = layer('dialog', LEVEL.dialog);
  const picker = layer('picker', LEVEL.picker);
  const cases = [
    [[], null],
    [[dialog], 'dialog'],
    // The picker over a dialog goes first, whatever the order of pushes.
    [[picker, dialog], 'picker'],
    [[dialog, picker], 'picker'],
    // A modal layer that refuses Escape protects the ones below it.
    [[dialog, layer('locked', LEVEL.advPanel, { closeOnEscape: false })], null],
    [[layer('locked', LEVEL.dialog, { closeOnEscape: false }), picker], 'picker'],
  ];
  for (const [stack, want] of cases) {
    assert.equal(escapeTarget(stack)?.name ?? null, want, names(stack).join(' + '));
  }
});

test('an outside click closes the layers that asked for it, a click on a higher layer does not', () => {
  // The popover and the two panels as the page stacks them, the click's
  // position given per layer; exempt marks the profile button (or the click
  // that opened the layer).
  const stack = (hits = {}, exempt = false) => [
    { name: 'dialog', level: LEVEL.dialog, closeOnOutsideClick: false },
    { name: 'settings', level: LEVEL.panel, closeOnOutsideClick: true },
    { name: 'adv', level: LEVEL.advPanel, closeOnOutsideClick: true },
    { name: 'picker', level: LEVEL.picker, closeOnOutsideClick: true },
  ].map((l) => ({ ...l, hit: hits[l.name] ?? null, exempt }));

  const cases = [
    ['on the page behind everything', {}, ['settings', 'adv', 'picker']],
    ['inside the dialog box', { dialog: 'box' }, ['settings', 'adv', 'picker']],
    // A click on a layer counts as inside every layer at its level or below.
    ['inside the settings box', { settings: 'box' }, ['adv', 'picker']],
    ['inside the advanced panel', { adv: 'box' }, ['picker']],
    ['inside the picker', { picker: 'box' }, []],
    // Its own dimmed area closes a layer, and only that one.
    ["on the picker's dimmed area", { picker: 'backdrop' }, ['picker']],
    ["on the advanced panel's dimmed area", { adv: 'backdrop' }, ['adv', 'picker']],
    // The dialog has no outside-click rule: its backdrop has its own binding.
    ["on the dialog's backdrop", { dialog: 'backdrop' }, ['settings', 'adv', 'picker']],
  ];
  for (const [where, hits, want] of cases) {
    assert.deepEqual(names(closedByClick(stack(hits))), want, where);
  }
  assert.deepEqual(closedByClick(stack({}, true)), [], 'an exempt click closes nothing');

  // Two layers of one level (the popover and the settings panel) shelter
  // each other with their content; a layer that does not close on outside clicks never does.
  const same = [
    { name: 'popover', level: LEVEL.popover, closeOnOutsideClick: true, hit: null },
    { name: 'settings', level: LEVEL.panel, closeOnOutsideClick: true, hit: 'box' },
  ];
  assert.deepEqual(names(closedByClick(same)), []);
  // … but a click on the dimmed area of one of them is outside the other.
  assert.deepEqual(names(closedByClick([same[0], { ...same[1], hit: 'backdrop' }])), ['popover', 'settings']);
  assert.deepEqual(names(closedByClick([{ name: 'x', level: 1, closeOnOutsideClick: false, hit: 'backdrop' }])), []);
});

test('Tab goes round the controls of the topmost layer', () => {
  const cases = [
    // count, current, backwards → next
    [3, 0, false, 1],
    [3, 2, false, 0],   // past the last: back to the first
    [3, 0, true, 2],    // before the first: to the last
    [3, 1, true, 0],
    [3, -1, false, 0],  // focus on the box or outside: Tab enters at the start
    [3, -1, true, 2],   // … and Shift+Tab at the end
    [3, 7, false, 0],
    [1, 0, false, 0],   // a single control keeps the focus
    [1, 0, true, 0],
    [0, -1, false, -1], // nothing to focus
    [0, -1, true, -1],
  ];
  for (const [count, current, backwards, want] of cases) {
    assert.equal(nextFocusIndex(count, current, backwards), want, `${count} controls, at ${current}, ${backwards ? 'Shift+Tab' : 'Tab'}`);
  }
});
