// The contrast of every text colour of src/css/tokens.css against every
// surface it is drawn on, as WCAG 2 measures it, in each colour set: light,
// dark (automatic, the dimmer main text), dark chosen explicitly, and the
// same three where the system asks for more contrast. Run as a script, it
// writes the measured table into docs/contrast.md; tests/unit/contrast.test.js
// holds the sheet to the goals below and the document to the sheet.
//
//   node scripts/contrast.mjs

import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..');
export const TOKENS_CSS = join(ROOT, 'src', 'css', 'tokens.css');
export const CONTRAST_DOC = join(ROOT, 'docs', 'contrast.md');

// The least contrast of small text (WCAG AA), and where the system asks for
// more (WCAG AAA). Large text would be allowed 3:1; no text token is kept for
// large text alone, so every one is held to the small-text goal.
export const GOAL = 4.5;
export const GOAL_MORE = 7;

// The plain surfaces text is drawn on: the page, the cards and panels, the
// dialogs, the fields.
const PLAIN = ['bg', 'surface', 'surface1', 'surface2', 'surface3', 'edit-bg'];

// What is drawn where: each text colour with the surfaces it stands on. A
// surface is a token, or a mix that the sheets draw: a translucent layer over
// a surface (striped rows, hover), or color-mix() as the sheets write it.
export function pairs() {
  const overlays = PLAIN.flatMap((s) => [s, `${s} + row-alt`, `${s} + state-hover`]);
  const neutral = [...overlays, 'md-pri-cont', 'acc 12% in surface3'];
  const out = [];
  for (const text of ['text', 'text2', 'text3']) out.push([text, neutral]);
  // Figures, links and the accent's text: on the plain surfaces and rows, and
  // the income and expense colours on their own tint (the kind badges of the
  // account tables, the danger buttons of the dialogs) over the cards and
  // dialogs they stand in.
  for (const text of ['pos', 'neg', 'acc', 'md-pri']) {
    const tint = text === 'pos' || text === 'neg' ? ['surface', 'surface1', 'surface2'].map((s) => `${text} 15% in ${s}`) : [];
    out.push([text, [...overlays, ...tint]]);
  }
  out.push(['md-on-pri-cont', ['md-pri-cont']]);
  // White on the filled accent (the primary buttons), and the dialog's own
  // surface cut out of the filled danger button (Delete under the pointer).
  out.push(['#ffffff', ['acc-fill']]);
  out.push(['surface2', ['neg']]);
  return out;
}

// ---- the sheet --------------------------------------------------------------

function declarations(body) {
  const out = {};
  for (const m of body.matchAll(/(--[\w-]+)\s*:\s*([^;]+);/g)) out[m[1].slice(2)] = m[2].trim();
  return out;
}

// The blocks of the sheet that set colour tokens: the root's, the explicit
// dark mode's, and those inside @media (prefers-contrast: more).
export function readTokens(css) {
  const text = css.replace(/\/\*[\s\S]*?\*\//g, '');
  const blocks = { base: {}, dark: {}, more: {}, moreDark: {} };
  const take = (into, src) => {
    for (const m of src.matchAll(/(:root(?:\.dark)?(?::not\([^)]*\))?)\s*\{([^{}]*)\}/g)) {
      const d = declarations(m[2]);
      Object.assign(m[1] === ':root.dark' ? into.dark : into.base, d);
    }
  };
  // The prefers-contrast block, taken out before the rest is read.
  let rest = text;
  const more = /@media\s*\(prefers-contrast:\s*more\)\s*\{((?:[^{}]*\{[^{}]*\})*[^{}]*)\}/.exec(text);
  if (more) {
    rest = text.replace(more[0], '');
    const inner = { base: {}, dark: {} };
    take(inner, more[1]);
    blocks.more = inner.base;
    blocks.moreDark = inner.dark;
  }
  // Other @media blocks (the system's dark preference) set only --cs.
  take(blocks, rest.replace(/@media[^{]*\{(?:[^{}]*\{[^{}]*\})*[^{}]*\}/g, ''));
  return blocks;
}

// One side of light-dark(a, b): split at its comma outside parentheses.
function side(value, scheme) {
  const m = /^light-dark\((.*)\)$/.exec(value);
  if (!m) return value;
  let depth = 0;
  for (let i = 0; i < m[1].length; i++) {
    const c = m[1][i];
    if (c === '(') depth++;
    else if (c === ')') depth--;
    else if (c === ',' && depth === 0) return (scheme === 'light' ? m[1].slice(0, i) : m[1].slice(i + 1)).trim();
  }
  throw new Error(`light-dark() without two sides: ${value}`);
}

// The six colour sets by name: each a map of token to colour value.
export function colourSets(css) {
  const b = readTokens(css);
  const set = (scheme, ...layers) => {
    const all = Object.assign({}, ...layers);
    const out = {};
    for (const [k, v] of Object.entries(all)) out[k] = side(v, scheme);
    return out;
  };
  return {
    light: set('light', b.base),
    dark: set('dark', b.base),
    'dark (explicit)': set('dark', b.base, b.dark),
    'light, more contrast': set('light', b.base, b.more),
    'dark, more contrast': set('dark', b.base, b.more),
    // :root.dark outranks the media block's :root, whatever their order.
    'dark (explicit), more contrast': set('dark', b.base, b.more, b.dark, b.moreDark),
  };
}

// ---- colours ----------------------------------------------------------------

export function parseColour(v) {
  let m = /^#([0-9a-f]{6})$/i.exec(v);
  if (m) return [0, 2, 4].map((i) => parseInt(m[1].slice(i, i + 2), 16) / 255).concat(1);
  m = /^#([0-9a-f]{3})$/i.exec(v);
  if (m) return [...m[1]].map((c) => parseInt(c + c, 16) / 255).concat(1);
  m = /^rgba?\(\s*([\d.]+)\s*,\s*([\d.]+)\s*,\s*([\d.]+)\s*(?:,\s*([\d.]+)\s*)?\)$/.exec(v);
  if (m) return [m[1], m[2], m[3]].map((x) => Number(x) / 255).concat(m[4] == null ? 1 : Number(m[4]));
  throw new Error(`not a colour this table reads: ${v}`);
}

const over = (top, below) => top.slice(0, 3).map((c, i) => c * top[3] + below[i] * (1 - top[3])).concat(1);
const mix = (a, pct, b) => a.slice(0, 3).map((c, i) => c * pct + b[i] * (1 - pct)).concat(1);

function lin(c) {
  return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}
export function luminance([r, g, b]) {
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}
export function contrast(a, b) {
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}

function resolve(set, name) {
  if (name.startsWith('#')) return parseColour(name);
  let m = /^([\w-]+) \+ ([\w-]+)$/.exec(name);
  if (m) return over(resolve(set, m[2]), resolve(set, m[1]));
  m = /^([\w-]+) (\d+)% in ([\w-]+)$/.exec(name);
  if (m) return mix(resolve(set, m[1]), Number(m[2]) / 100, resolve(set, m[3]));
  const v = set[name];
  if (v == null) throw new Error(`no token --${name}`);
  return parseColour(v);
}

/**
 * Every text colour in every set: its least contrast over the surfaces it is
 * drawn on and the surface where that is; rows of { set, text, min, on, all }.
 */
export function contrastTable(css) {
  const rows = [];
  for (const [setName, set] of Object.entries(colourSets(css))) {
    for (const [text, surfaces] of pairs()) {
      const fg = resolve(set, text);
      const all = surfaces.map((s) => ({ on: s, ratio: contrast(fg, resolve(set, s)) }));
      const worst = all.reduce((a, b) => (b.ratio < a.ratio ? b : a));
      const best = all.reduce((a, b) => (b.ratio > a.ratio ? b : a));
      rows.push({ set: setName, text, min: worst.ratio, on: worst.on, max: best.ratio, value: text.startsWith('#') ? text : set[text], all });
    }
  }
  return rows;
}

const two = (x) => (Math.floor(x * 100) / 100).toFixed(2);
const name = (t) => (t.startsWith('#') ? `white ${t}` : `--${t}`);

/** The document: the table for each set, figures rounded down. */
export function contrastDoc(css) {
  const rows = contrastTable(css);
  const lines = [
    '# Contrast of the text colours',
    '',
    'Written by `node scripts/contrast.mjs` from `src/css/tokens.css`;',
    '`tests/unit/contrast.test.js` fails when the sheet and this table differ,',
    `or when a text colour falls below ${GOAL}:1 on a surface it is drawn on`,
    `(${GOAL_MORE}:1 where the system asks for more contrast, \`prefers-contrast: more\`).`,
    'The ratio is WCAG 2\'s, figures rounded down. Each row names the text',
    'colour, its value in that set, the least and the greatest contrast over',
    'the surfaces it stands on, and the surface of the least. A surface',
    '"x + y" is the translucent y over x; "x 15% in y" is `color-mix()`.',
    '',
  ];
  for (const setName of [...new Set(rows.map((r) => r.set))]) {
    lines.push(`## ${setName}`, '', '| text | value | least | greatest | least on |', '|---|---|---:|---:|---|');
    for (const r of rows.filter((x) => x.set === setName)) {
      lines.push(`| ${name(r.text)} | \`${r.value}\` | ${two(r.min)} | ${two(r.max)} | ${r.on} |`);
    }
    lines.push('');
  }
  return lines.join('\n');
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) {
  writeFileSync(CONTRAST_DOC, contrastDoc(readFileSync(TOKENS_CSS, 'utf8')));
  console.log(`wrote ${CONTRAST_DOC}`);
}
