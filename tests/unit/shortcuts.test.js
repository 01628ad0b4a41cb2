import { test } from 'node:test';
import assert from 'node:assert/strict';
import { shortcutFor, isEditing, withShortcut, gridMove } from '../../src/toolkit/shortcuts.js';

const DASH = { view: 'dash', viewMo: 3, editing: false, layerOpen: false, locked: false };
const MONTH = { ...DASH, view: 'month' };
const YEARS = { ...DASH, view: 'years' };
const key = (k, mods = '', extra = {}) => ({
  key: k,
  code: extra.code || (k.length === 1 ? `Key${k.toUpperCase()}` : k),
  ctrlKey: mods.includes('c'),
  altKey: mods.includes('a'),
  shiftKey: mods.includes('s'),
  metaKey: mods.includes('m'),
  ...extra,
});

test('keys and the action they ask for in each view', () => {
  const cases = [
    // key, modifiers, context, expected
    ['n', 'c', DASH, 'newPayment'],
    ['N', 'c', MONTH, 'newPayment'], // Caps Lock
    ['p', 'c', DASH, 'print'],
    ['e', 'c', MONTH, 'export'],
    ['f', 'c', DASH, 'search'],
    ['f', 'c', MONTH, 'search'],
    ['i', 'c', DASH, 'import'],
    ['PageUp', '', DASH, 'prevYear'],
    ['PageDown', '', DASH, 'nextYear'],
    ['PageUp', '', MONTH, 'prevMonth'],
    ['PageDown', '', MONTH, 'nextMonth'],
    ['PageUp', '', { ...MONTH, viewMo: 0 }, null], // the month view stays in its year
    ['PageDown', '', { ...MONTH, viewMo: 11 }, null],
    ['PageDown', '', { ...MONTH, viewMo: 10 }, 'nextMonth'],
    ['Home', 'a', MONTH, 'back'],
    ['Escape', '', MONTH, 'back'],
    ['Home', 'a', DASH, null], // already there
    // The years view: back as from a month; no year to walk, no year's file.
    ['Escape', '', YEARS, 'back'],
    ['Home', 'a', YEARS, 'back'],
    ['PageDown', '', YEARS, null],
    ['e', 'c', YEARS, null],
    ['n', 'c', YEARS, null],
    ['p', 'c', YEARS, 'print'],
    ['Escape', '', DASH, null],
    // Other modifiers are other commands (or the engine's).
    ['n', 'cs', DASH, null],
    ['n', 'ca', DASH, null],
    ['n', '', DASH, null],
    ['e', 'm', DASH, null],
    ['PageDown', 'c', DASH, null],
    ['PageDown', 's', DASH, null],
    ['Home', '', MONTH, null],
    ['Escape', 's', MONTH, null],
    ['x', 'c', DASH, null],
    ['z', 'c', DASH, 'undo'],
    ['z', 'c', MONTH, 'undo'],
    ['Z', 'cs', MONTH, 'redo'],
    ['y', 'c', DASH, 'redo'],
    ['y', 'cs', DASH, null],
    ['z', 'ca', DASH, null],
    ['z', '', DASH, null],
  ];
  for (const [k, mods, ctx, want] of cases) {
    assert.equal(shortcutFor(key(k, mods), ctx), want, `${mods}+${k} in ${ctx.view} ${ctx.viewMo}`);
  }
});

test('a non-Latin layout still finds the letter by its physical key', () => {
  assert.equal(shortcutFor(key('т', 'c', { code: 'KeyN' }), DASH), 'newPayment');
  assert.equal(shortcutFor(key('ě', 'c', { code: 'Digit2' }), DASH), null);
});

test('nothing fires behind a dialog, while typing or before unlocking; Escape only leaves the field', () => {
  const every = [key('n', 'c'), key('e', 'c'), key('PageDown'), key('Home', 'a'), key('z', 'c'), key('Escape')];
  for (const ctx of [{ ...MONTH, layerOpen: true }, { ...MONTH, locked: true }]) {
    for (const ev of every) assert.equal(shortcutFor(ev, ctx), null, `${ev.key} ${JSON.stringify(ctx)}`);
  }
  const typing = { ...MONTH, editing: true };
  // In a field, Ctrl+Z is the field's own undo.
  assert.deepEqual(every.map((ev) => shortcutFor(ev, typing)), [null, null, null, null, null, 'back']);
  // A control that used the key for itself (an in-place editor's Escape) keeps it.
  assert.equal(shortcutFor(key('Escape', '', { defaultPrevented: true }), MONTH), null);
  // Held down, Ctrl+N opens one dialog; Page Down may walk on.
  assert.equal(shortcutFor(key('n', 'c', { repeat: true }), DASH), null);
  assert.equal(shortcutFor(key('PageDown', '', { repeat: true }), DASH), 'nextYear');
  assert.equal(shortcutFor(key('z', 'c', { repeat: true }), DASH), 'undo');
});

test('Ctrl+Q and Ctrl+W close from anywhere, F1 opens the manual where other shortcuts work', () => {
  const anywhere = [DASH, { ...MONTH, editing: true }, { ...DASH, layerOpen: true }, { ...DASH, locked: true }];
  for (const ctx of anywhere) {
    assert.equal(shortcutFor(key('q', 'c'), ctx), 'quit', JSON.stringify(ctx));
    assert.equal(shortcutFor(key('w', 'c'), ctx), 'close', JSON.stringify(ctx));
  }
  assert.equal(shortcutFor(key('й', 'c', { code: 'KeyQ' }), DASH), 'quit');
  for (const [ev, ctx, want] of [
    [key('F1'), DASH, 'manual'],
    [key('F1'), { ...MONTH, editing: true }, 'manual'],
    [key('F1'), { ...DASH, layerOpen: true }, null],
    [key('F1'), { ...DASH, locked: true }, null],
    [key('F1', 's'), DASH, null],
    [key('q', 'cs'), DASH, null],
    [key('w', 'ca'), DASH, null],
    [key('q', 'c', { repeat: true }), DASH, null],
    [key('q', 'c', { defaultPrevented: true }), DASH, null],
  ]) assert.equal(shortcutFor(ev, ctx), want, `${ev.key} ${JSON.stringify(ctx)}`);
});

test('which focused elements take typed keys', () => {
  const cases = [
    [{ tagName: 'INPUT', type: 'text' }, true],
    [{ tagName: 'INPUT', type: 'number' }, true],
    [{ tagName: 'INPUT', type: 'search' }, true],
    [{ tagName: 'INPUT' }, true], // no type is text
    [{ tagName: 'INPUT', type: 'checkbox' }, false],
    [{ tagName: 'INPUT', type: 'button' }, false],
    [{ tagName: 'TEXTAREA' }, true],
    [{ tagName: 'SELECT' }, true],
    [{ tagName: 'DIV', isContentEditable: true }, true],
    [{ tagName: 'BUTTON', type: 'button' }, false],
    [{ tagName: 'BODY' }, false],
    [null, false],
  ];
  for (const [el, want] of cases) assert.equal(isEditing(el), want, JSON.stringify(el));
});

test('tooltips carry the shortcut', () => {
  assert.equal(withShortcut('Export CSV', 'export'), 'Export CSV (Ctrl+E)');
  assert.equal(withShortcut('Roční přehled', 'back'), 'Roční přehled (Esc, Alt+Home)');
  assert.equal(withShortcut('Plain', 'nothing'), 'Plain');
});

test('arrow keys over a grid of tiles', () => {
  // 12 tiles in rows of 4.
  const cases = [
    [0, 'ArrowRight', 1], [3, 'ArrowRight', 4], // on into the next row
    [4, 'ArrowLeft', 3], [0, 'ArrowLeft', 0], [11, 'ArrowRight', 11], // edges hold
    [1, 'ArrowDown', 5], [9, 'ArrowDown', 9], [5, 'ArrowUp', 1], [2, 'ArrowUp', 2],
    [6, 'Home', 0], [6, 'End', 11],
    [6, 'Enter', -1], [6, 'a', -1],
  ];
  for (const [from, k, want] of cases) assert.equal(gridMove(from, k, 4, 12), want, `${from} ${k}`);
  // A focus outside the tiles, no tiles, a bad column count.
  assert.equal(gridMove(-1, 'ArrowRight', 4, 12), -1);
  assert.equal(gridMove(0, 'ArrowRight', 4, 0), -1);
  assert.equal(gridMove(2, 'ArrowDown', 0, 12), 3);
  // A last row that is not full: down from above a gap stays.
  assert.equal(gridMove(7, 'ArrowDown', 5, 11), 7);
});
