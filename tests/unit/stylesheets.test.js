// The page's style sheets and fonts as files: what the page links, what the
// sheets refer to and what set-up has put next to them. The engine forgives
// all of these faults silently (a missing sheet, an unknown token, a missing
// font file), so nothing else would notice them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';

import { FONT_CSS, FONT_DIR, fontFaceCss, fontFaces } from '../../scripts/fonts.mjs';

const SRC = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'src');
const CSS_DIR = join(SRC, 'css');
const read = (path) => readFileSync(path, 'utf8');
const withoutComments = (css) => css.replace(/\/\*[\s\S]*?\*\//g, '');

function filesUnder(dir, ext) {
  return readdirSync(dir, { recursive: true }).filter((f) => f.endsWith(ext)).map((f) => join(dir, f));
}

// Every sheet the page can load: the linked ones and whatever they import.
function loadedSheets() {
  const html = read(join(SRC, 'index.html'));
  const linked = [...html.matchAll(/<link\b[^>]*\brel=["']?stylesheet["']?[^>]*>/g)]
    .map(([tag]) => /\bhref=["']?([^"'\s>]+)/.exec(tag)[1])
    .map((href) => join(SRC, href));
  const all = [...linked];
  for (let i = 0; i < all.length; i++) {
    if (!existsSync(all[i])) continue;
    for (const [, url] of withoutComments(read(all[i])).matchAll(/@import\s+(?:url\()?["']?([^"')\s;]+)/g)) {
      all.push(join(dirname(all[i]), url));
    }
  }
  return { linked, all };
}

test('the page links every style sheet in src/css once, and nothing else is missing', () => {
  const { linked, all } = loadedSheets();
  const rel = (p) => relative(SRC, p);
  assert.deepEqual([...linked].map(rel).sort(), filesUnder(CSS_DIR, '.css').map(rel).sort());
  assert.equal(new Set(linked).size, linked.length, 'a sheet is linked twice');
  for (const p of all) assert.ok(existsSync(p), `${rel(p)} is loaded but does not exist`);
});

test('every token a style or a script uses is defined', () => {
  const { all } = loadedSheets();
  const css = all.filter(existsSync).map((p) => withoutComments(read(p))).join('\n');
  const scripts = filesUnder(SRC, '.js').map(read).join('\n');
  const defined = new Set([
    ...[...css.matchAll(/(--[\w-]+)\s*:/g)].map((m) => m[1]),
    // Set per element by a script, e.g. a category's colour.
    ...[...scripts.matchAll(/setProperty\(\s*['"](--[\w-]+)['"]/g)].map((m) => m[1]),
  ]);
  const used = new Set([...`${css}\n${scripts}`.matchAll(/var\(\s*(--[\w-]+)/g)].map((m) => m[1]));
  assert.ok(used.size > 10);
  assert.deepEqual([...used].filter((name) => !defined.has(name)), []);
});

test('every bundled font has its files and a @font-face rule that set-up has written', () => {
  assert.ok(existsSync(FONT_CSS), 'no fonts.css: run bash scripts/setup.sh');
  assert.equal(read(FONT_CSS), fontFaceCss(), 'fonts.css is older than the font table: run node scripts/fonts.mjs');
  const { all } = loadedSheets();
  assert.ok(all.includes(FONT_CSS), 'no style sheet imports fonts.css');

  const rules = [...withoutComments(read(FONT_CSS)).matchAll(/@font-face\s*\{([^}]*)\}/g)].map(([, body]) => ({
    family: /font-family:\s*'([^']+)'/.exec(body)?.[1],
    weight: Number(/font-weight:\s*(\d+)/.exec(body)?.[1]),
    url: /src:\s*url\(([^)]+)\)/.exec(body)?.[1],
    range: /unicode-range:\s*([^;]+);/.exec(body)?.[1],
  }));
  const faces = fontFaces();
  assert.ok(faces.length > 0);
  for (const f of faces) {
    const label = `${f.family} ${f.weight} ${f.subset}`;
    const rule = rules.find((r) => r.family === f.family && r.weight === f.weight && r.url === f.file);
    assert.ok(rule, `${label}: no @font-face rule`);
    assert.ok(rule.range, `${label}: no unicode-range, so every face would be fetched for every character`);
    const file = join(FONT_DIR, f.file);
    assert.ok(existsSync(file), `${label}: ${f.file} missing`);
    assert.equal(readFileSync(file).subarray(0, 4).toString('latin1'), 'wOF2', `${label}: not a WOFF2 file`);
  }
  // And no rule points at a file that is not there.
  for (const r of rules) assert.ok(existsSync(join(FONT_DIR, r.url)), r.url);
});
