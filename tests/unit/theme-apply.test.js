import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';

import { ui } from '../../src/core/state.js';
import {
  FONTS, applyTheme, applyFont, applyCompact, applyFontSize, isDark, logoSrc,
} from '../../src/settings/theme-apply.js';

// Just enough of the DOM for these functions: class lists, a style object,
// an optional logo element and the system's colour-scheme query.
function classList(initial = []) {
  const set = new Set(initial);
  return {
    add: (...c) => c.forEach((x) => set.add(x)),
    remove: (...c) => c.forEach((x) => set.delete(x)),
    contains: (c) => set.has(c),
    toggle(c, force) {
      const on = force === undefined ? !set.has(c) : force;
      if (on) set.add(c); else set.delete(c);
      return on;
    },
    [Symbol.iterator]: () => set.values(),
    get length() { return set.size; },
  };
}

function fakePage({ systemDark = false, logo = true, rootClasses = [], bodyClasses = [] } = {}) {
  const logoEl = logo ? { src: '' } : null;
  globalThis.document = {
    documentElement: { classList: classList(rootClasses) },
    body: { classList: classList(bodyClasses), style: {} },
    getElementById: (id) => (id === 'hdr-logo' ? logoEl : null),
  };
  globalThis.matchMedia = (q) => ({ matches: q === '(prefers-color-scheme: dark)' && systemDark });
  return { logo: logoEl, root: document.documentElement, body: document.body };
}

const saved = {};
beforeEach(() => {
  for (const k of ['themeMode', 'currentFont', 'advCompact', 'fontSize']) saved[k] = ui[k];
});
afterEach(() => {
  Object.assign(ui, saved);
  delete globalThis.document;
  delete globalThis.matchMedia;
});

test('the font list keeps its order, classes and keys', () => {
  assert.deepEqual(FONTS.map((f) => [f.cls, f.label, f.key]), [
    ['', 'Space Grotesk', 'space'],
    ['font-faculty', 'Faculty Glyphic', 'faculty'],
    ['font-arial', 'Arial', 'arial'],
    ['font-mono', 'JetBrains Mono', 'mono'],
  ]);
});

test('theme mode sets the root class and the matching logo', () => {
  const cases = [
    // mode, system dark, root classes after, dark logo
    ['auto', false, [], false],
    ['auto', true, [], true],
    ['light', true, ['light'], false],
    ['dark', false, ['dark'], true],
  ];
  for (const [mode, systemDark, classes, dark] of cases) {
    const page = fakePage({ systemDark, rootClasses: ['dark', 'light', 'keep'] });
    ui.themeMode = mode;
    const before = Date.now();
    applyTheme();
    const label = `${mode} on a ${systemDark ? 'dark' : 'light'} system`;
    assert.deepEqual([...page.root.classList].sort(), ['keep', ...classes].sort(), label);
    assert.equal(isDark(), dark, label);
    const m = /^assets\/(zorvanta(?:-w)?\.png)\?t=(\d+)$/.exec(page.logo.src);
    assert.ok(m, `${label}: ${page.logo.src}`);
    assert.equal(m[1], dark ? 'zorvanta-w.png' : 'zorvanta.png', label);
    assert.ok(Number(m[2]) >= before && Number(m[2]) <= Date.now(), label);
    assert.equal(logoSrc(), `assets/${m[1]}`);
  }
});

test('an explicit mode ignores the system scheme', () => {
  for (const mode of ['light', 'dark']) {
    ui.themeMode = mode;
    fakePage({ systemDark: false });
    const onLight = isDark();
    fakePage({ systemDark: true });
    assert.equal(isDark(), onLight, mode);
  }
});

test('applyTheme works without a header logo and without matchMedia', () => {
  fakePage({ logo: false });
  delete globalThis.matchMedia;
  ui.themeMode = 'auto';
  assert.doesNotThrow(() => applyTheme());
  assert.equal(isDark(), false);
});

test('applyFont leaves exactly one known font class, or none for the default', () => {
  const cases = [
    ['font-arial', ['font-mono'], ['font-arial']],
    ['font-mono', ['font-faculty', 'font-arial'], ['font-mono']],
    ['', ['font-mono'], []],
    ['font-comic', ['font-mono'], []],
    [undefined, ['font-faculty'], []],
  ];
  for (const [font, before, after] of cases) {
    const page = fakePage({ bodyClasses: ['compact', ...before] });
    ui.currentFont = font;
    applyFont();
    assert.deepEqual([...page.body.classList].sort(), ['compact', ...after].sort(), String(font));
  }
});

test('applyCompact follows advCompact and only a true value turns it on', () => {
  const page = fakePage({ bodyClasses: ['font-mono'] });
  for (const [value, on] of [[true, true], [false, false], ['true', false], [true, true], [undefined, false]]) {
    ui.advCompact = value;
    applyCompact();
    assert.equal(page.body.classList.contains('compact'), on, String(value));
  }
  assert.ok(page.body.classList.contains('font-mono'));
});

test('applyFontSize sets the body size in pixels, falling back to 16', () => {
  const page = fakePage();
  for (const [size, css] of [[22, '22px'], [12, '12px'], [0, '16px'], [undefined, '16px'], ['abc', '16px']]) {
    ui.fontSize = size;
    applyFontSize();
    assert.equal(page.body.style.fontSize, css, String(size));
  }
});

// The style sheet holds the dark set twice (explicit mode, and automatic mode
// under a dark system); they drift apart easily when one is edited.
test('both dark token sets match the light set key for key and differ only in --text', async () => {
  const { readFile } = await import('node:fs/promises');
  const css = await readFile(new URL('../../src/css/tokens.css', import.meta.url), 'utf8');
  const block = (selector) => {
    const at = css.indexOf(`${selector} {`);
    assert.ok(at >= 0, selector);
    const body = css.slice(at, css.indexOf('}', at));
    return Object.fromEntries([...body.matchAll(/(--[\w-]+):\s*([^;]+);/g)].map((m) => [m[1], m[2].trim()]));
  };
  const light = block(':root.light');
  const dark = block(':root.dark');
  const autoDark = block(':root:not(.light):not(.dark)');
  assert.deepEqual(Object.keys(dark).sort(), Object.keys(light).sort());
  assert.equal(dark['--text'], '#e6e6e6');
  assert.equal(autoDark['--text'], '#b9b9b9');
  assert.equal(light['--text'], '#101010');
  assert.deepEqual({ ...autoDark, '--text': dark['--text'] }, dark);
});
