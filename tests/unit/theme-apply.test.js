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

test('the font list: the default first and without a class, every other class one applyFont can remove', () => {
  assert.equal(FONTS[0].cls, '');
  for (const f of FONTS.slice(1)) assert.match(f.cls, /^font-[a-z-]+$/, f.label);
  for (const field of ['cls', 'key', 'label']) {
    assert.equal(new Set(FONTS.map((f) => f[field])).size, FONTS.length, `two fonts share a ${field}`);
  }
});

test('every font of the list is drawn in its own family stack, and each bundled font can be chosen', async () => {
  const { readFile } = await import('node:fs/promises');
  const { fontFaces } = await import('../../scripts/fonts.mjs');
  const css = await readFile(new URL('../../src/css/base.css', import.meta.url), 'utf8');
  const norm = (stack) => stack.replace(/\s+/g, ' ').replace(/"/g, "'").trim();
  const familyOf = (selector) => {
    const esc = selector.replace(/[.]/g, '\\.');
    const m = new RegExp(`(?:^|\\n)${esc}\\s*\\{[^}]*?font-family:\\s*([^;]+);`).exec(css);
    return m && norm(m[1]);
  };
  for (const f of FONTS) {
    assert.equal(familyOf(f.cls ? `body.${f.cls}` : 'body'), norm(f.family), f.label);
  }
  const bundled = [...new Set(fontFaces().map((f) => f.family))];
  const first = (f) => norm(f.family).split(',')[0].replace(/'/g, '');
  for (const name of bundled) assert.ok(FONTS.some((f) => first(f) === name), `${name} is bundled but never offered`);
  assert.ok(bundled.includes(first(FONTS[0])), 'the default font must not depend on the system');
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
