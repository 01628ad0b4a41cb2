import { test } from 'node:test';
import assert from 'node:assert/strict';

import { ui } from '../../src/core/state.js';
import { CAT_COLOR_PALETTE, catColor, catLabel } from '../../src/views/render-analytics.js';

const cat = (key, name, color = '') => ({ key, name, target: 0, goodBelow: false, color });

test('palette holds the eight colours in order', () => {
  assert.deepEqual(CAT_COLOR_PALETTE, [
    '#4e91d6', '#9b6fd4', '#e6a03a', '#e05353',
    '#4caf50', '#f06292', '#26c6da', '#ff9800',
  ]);
});

test('catColor: own colour, palette by position (wrapping at 8), grey for unknown keys', () => {
  ui.advCategories = [
    cat('10', 'A'), cat('20', 'B', '#123456'), cat('30', 'C'), cat('40', 'D'),
    cat('50', 'E'), cat('60', 'F'), cat('70', 'G'), cat('80', 'H'),
    cat('90', 'I'), cat('100', 'J', ''),
  ];
  const cases = [
    ['10', '#4e91d6'],
    ['20', '#123456'],          // own colour wins over the palette slot
    ['30', '#e6a03a'],          // position, not key: slot 2
    ['80', '#ff9800'],
    ['90', '#4e91d6'],          // position 8 wraps to the first colour
    ['100', '#9b6fd4'],
    ['999', '#858585'],         // category deleted
    ['', '#858585'],
    [undefined, '#858585'],
    [null, '#858585'],
    [10, '#4e91d6'],            // numeric key from an old document
  ];
  for (const [key, want] of cases) assert.equal(catColor(key), want, `key ${String(key)}`);
});

test('catColor follows the current order of the list, not the key', () => {
  ui.advCategories = [cat('30', 'C'), cat('10', 'A')];
  assert.equal(catColor('30'), '#4e91d6');
  assert.equal(catColor('10'), '#9b6fd4');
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
    assert.equal(catColor('10'), '#858585');
    assert.equal(catLabel('10'), 'Uncategorized');
  }
});
