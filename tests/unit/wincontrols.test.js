// Window buttons and outside links against a stand-in bridge and document:
// the cases a real window cannot show (no bridge at all, answers arriving
// out of order).
import { test, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { bindWinControls, openExternal } from '../../src/toolkit/wincontrols.js';

const tick = () => new Promise((r) => setTimeout(r, 0));

function fakeDoc() {
  const els = {};
  for (const [id, glyph, title] of [['win-min', '\u2212', 'Minimalizovat'],
    ['win-max', '\u25A1', 'Maximalizovat'], ['win-cls', '\u2715', 'Zavřít']]) {
    const listeners = [];
    els[id] = {
      textContent: glyph,
      title,
      listeners,
      addEventListener(type, fn) { if (type === 'click') listeners.push(fn); },
      click() { for (const fn of listeners) fn({}); },
    };
  }
  return { els, getElementById: (id) => els[id] ?? null };
}

// A window whose isMaximized answers can be held back and released in any order.
function fakeWindow() {
  const calls = [];
  const pending = [];
  let maximized = false;
  let resized = null;
  const w = {
    calls,
    pending,
    hold: false,
    set maximized(v) { maximized = v; },
    resize() { resized?.(); },
    minimize: async () => { calls.push('minimize'); },
    maximize: async () => { calls.push('maximize'); maximized = true; },
    unmaximize: async () => { calls.push('unmaximize'); maximized = false; },
    close: async () => { calls.push('close'); },
    isMaximized() {
      const value = maximized;
      if (!w.hold) return Promise.resolve(value);
      return new Promise((r) => pending.push(() => r(value)));
    },
    onResized: async (fn) => { resized = fn; return () => {}; },
  };
  return w;
}

afterEach(() => { delete globalThis.window; });

test('without a window group the buttons get no action', () => {
  for (const win of [undefined, {}, { hostBridge: {} }, { hostBridge: { window: {} } }]) {
    if (win) globalThis.window = win; else delete globalThis.window;
    const doc = fakeDoc();
    assert.equal(bindWinControls(doc), false);
    for (const el of Object.values(doc.els)) assert.equal(el.listeners.length, 0);
  }
});

test('buttons minimize, toggle maximize and close', async () => {
  const w = fakeWindow();
  globalThis.window = { hostBridge: { window: { getCurrentWindow: () => w } } };
  const doc = fakeDoc();
  assert.equal(bindWinControls(doc), true);
  await tick();

  doc.els['win-min'].click();
  doc.els['win-max'].click();
  await tick();
  doc.els['win-max'].click();
  await tick();
  doc.els['win-cls'].click();
  await tick();
  assert.deepEqual(w.calls, ['minimize', 'maximize', 'unmaximize', 'close']);
});

test('the maximize glyph follows resize notifications, latest answer wins', async () => {
  const w = fakeWindow();
  globalThis.window = { hostBridge: { window: { getCurrentWindow: () => w } } };
  const doc = fakeDoc();
  const max = doc.els['win-max'];
  bindWinControls(doc);
  await tick();
  assert.deepEqual([max.textContent, max.title], ['\u25A1', 'Maximalizovat']);

  w.maximized = true;
  w.resize();
  await tick();
  assert.deepEqual([max.textContent, max.title], ['\u2752', 'Obnovit']);

  // Two notifications; the older answer ("maximized") arrives last and must
  // not undo the newer one ("restored").
  w.hold = true;
  w.resize();
  w.maximized = false;
  w.resize();
  w.pending[1]();
  await tick();
  w.pending[0]();
  await tick();
  assert.deepEqual([max.textContent, max.title], ['\u25A1', 'Maximalizovat']);
});

test('the glyph starts from the real state of an already maximized window', async () => {
  const w = fakeWindow();
  w.maximized = true;
  globalThis.window = { hostBridge: { window: { getCurrentWindow: () => w } } };
  const doc = fakeDoc();
  bindWinControls(doc);
  await tick();
  assert.equal(doc.els['win-max'].textContent, '\u2752');
});

test('openExternal goes through the shell, or a new browsing context without it', async () => {
  const opened = [];
  globalThis.window = {
    hostBridge: { shell: { open: async (u) => { opened.push(['shell', u]); } } },
    open: (u, target) => opened.push(['window', u, target]),
  };
  await openExternal('https://example.org/');
  // A refusal from the host must not surface as an unhandled rejection.
  globalThis.window.hostBridge.shell.open = () => Promise.reject(new Error('refused'));
  await openExternal('file:///etc/passwd');

  globalThis.window = { open: (u, target) => opened.push(['window', u, target]) };
  await openExternal('https://example.org/b');
  assert.deepEqual(opened, [['shell', 'https://example.org/'], ['window', 'https://example.org/b', '_blank']]);
});
