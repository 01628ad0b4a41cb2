// The text colours of tokens.css against the surfaces they are drawn on,
// computed from the sheet itself: every one readable (WCAG AA, and AAA where
// the system asks for more contrast), each in one hue with the same order of
// lightness in every set, and docs/contrast.md the table of what the sheet
// holds now.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

import {
  TOKENS_CSS, CONTRAST_DOC, GOAL, GOAL_MORE, contrastTable, contrastDoc, colourSets, parseColour, luminance,
} from '../../scripts/contrast.mjs';

const css = readFileSync(TOKENS_CSS, 'utf8');

test('every text colour reaches its contrast on every surface it is drawn on, in all six colour sets', () => {
  const rows = contrastTable(css);
  assert.equal(new Set(rows.map((r) => r.set)).size, 6);
  const low = rows.filter((r) => r.min < (r.set.includes('more contrast') ? GOAL_MORE : GOAL))
    .map((r) => `${r.set}: --${r.text} ${r.value} ${r.min.toFixed(2)} on ${r.on}`);
  assert.deepEqual(low, []);
  // The media block is read: asking for more contrast changes the colours.
  const value = (set, text) => rows.find((r) => r.set === set && r.text === text).value;
  assert.notEqual(value('light, more contrast', 'neg'), value('light', 'neg'));
  assert.notEqual(value('dark (explicit), more contrast', 'text3'), value('dark (explicit)', 'text3'));
});

test('each colour keeps one hue and the texts their order of lightness in every set', () => {
  const hue = (v) => {
    const [r, g, b] = parseColour(v);
    const mx = Math.max(r, g, b), mn = Math.min(r, g, b), d = mx - mn;
    if (!d) return null;
    const h = mx === r ? ((g - b) / d + 6) % 6 : mx === g ? (b - r) / d + 2 : (r - g) / d + 4;
    return h * 60;
  };
  const sets = Object.entries(colourSets(css));
  for (const token of ['pos', 'neg', 'acc', 'md-pri']) {
    const hues = sets.map(([, s]) => hue(s[token]));
    const spread = Math.max(...hues) - Math.min(...hues);
    assert.ok(spread <= 8, `--${token} stays in its hue (${hues.map((x) => x.toFixed(0)).join(', ')})`);
  }
  for (const [name, s] of sets) {
    const l = ['text', 'text2', 'text3'].map((t) => luminance(parseColour(s[t])));
    const ordered = name.startsWith('light') ? l[0] < l[1] && l[1] < l[2] : l[0] > l[1] && l[1] > l[2];
    assert.ok(ordered, `${name}: --text, --text2 and --text3 keep their order (${l.map((x) => x.toFixed(3)).join(', ')})`);
  }
});

test('docs/contrast.md is the table of the sheet as it is (node scripts/contrast.mjs writes it)', () => {
  assert.equal(readFileSync(CONTRAST_DOC, 'utf8'), contrastDoc(css));
});
