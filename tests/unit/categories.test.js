import { test } from 'node:test';
import assert from 'node:assert/strict';

import { ui } from '../../src/core/state.js';
import { CAT_COLOR_PALETTE, catColor, catLabel } from '../../src/toolkit/categories.js';

const cat = (key, name, color = '') => ({ key, name, target: 0, goodBelow: false, color });

const P = CAT_COLOR_PALETTE;
const UNKNOWN = () => catColor('no such key');

test('the palette is a list of distinct colours, none of them the grey of an unknown key', () => {
  ui.advCategories = [];
  assert.ok(P.length >= 2);
  for (const c of P) assert.match(c, /^#[0-9a-f]{6}$/i, c);
  assert.equal(new Set(P.map((c) => c.toLowerCase())).size, P.length, 'two palette slots share a colour');
  assert.ok(!P.some((c) => c.toLowerCase() === UNKNOWN().toLowerCase()), UNKNOWN());
});

test('catColor: every category gets a colour by its position, and categories at different palette slots differ', () => {
  // More than two rounds of the palette, none with its own colour.
  const n = 2 * P.length + 1;
  ui.advCategories = Array.from({ length: n }, (_, i) => cat(String(10 * (i + 1)), `C${i}`));
  const colours = ui.advCategories.map((c) => catColor(c.key));
  for (let i = 0; i < n; i++) {
    assert.equal(colours[i], P[i % P.length], `position ${i}`);
    for (let j = 0; j < i; j++) {
      if (i % P.length !== j % P.length) assert.notEqual(colours[i], colours[j], `positions ${j} and ${i}`);
    }
  }
});

test('catColor: own colour, numeric keys, and grey for keys of no category', () => {
  ui.advCategories = [cat('10', 'A'), cat('20', 'B', '#123456'), cat('30', 'C'), cat('40', 'D', '')];
  const cases = [
    ['10', P[0]],
    ['20', '#123456'],          // own colour wins over the palette slot
    ['30', P[2]],               // position, not key
    ['40', P[3]],               // an empty own colour counts as none
    [10, P[0]],                 // numeric key from an old document
    ['999', UNKNOWN()],         // category deleted
    ['', UNKNOWN()],
    [undefined, UNKNOWN()],
    [null, UNKNOWN()],
  ];
  for (const [key, want] of cases) assert.equal(catColor(key), want, `key ${String(key)}`);
});

test('catColor follows the current order of the list, not the key', () => {
  ui.advCategories = [cat('30', 'C'), cat('10', 'A')];
  assert.equal(catColor('30'), P[0]);
  assert.equal(catColor('10'), P[1]);
});

test('catLabel: category name, else "Uncategorized" in the current language', () => {
  ui.advCategories = [cat('10', 'Bydlení'), cat('20', '<b>x</b> & "y"')];
  for (const [lang, none] of [['cs', 'Nezařazeno'], ['en', 'Uncategorized']]) {
    ui.lang = lang;
    assert.equal(catLabel('10'), 'Bydlení');
    assert.equal(catLabel('20'), '<b>x</b> & "y"');
    assert.equal(catLabel('77'), none);
    assert.equal(catLabel(''), none);
    assert.equal(catLabel(undefined), none);
  }
});

test('an empty or missing category list leaves every key unknown', () => {
  ui.lang = 'en';
  for (const list of [[], undefined]) {
    ui.advCategories = list;
    assert.equal(catColor('10'), UNKNOWN());
    assert.equal(catLabel('10'), 'Uncategorized');
  }
});
