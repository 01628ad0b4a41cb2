import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  readTypedAmount, readFileAmount, fileDecimalMark, MAX_AMOUNT,
} from '../../src/core/amounts.js';
import { pN } from '../../src/toolkit/i18n.js';

const NB = '\u00A0';

test('typed amounts: what people write reads as meant in the interface language; the rest is refused with a reason', () => {
  // text, Czech reading, English reading (a number, or the reason refused)
  const cases = [
    ['', 0, 0], ['   ', 0, 0], ['0', 0, 0], ['1234', 1234, 1234], ['1 234', 1234, 1234], [`1${NB}234`, 1234, 1234],
    ['1\u202F234', 1234, 1234], ['1  234 567', 1234567, 1234567], ['1 234 Kč', 1234, 1234], ['1234kč', 1234, 1234],
    ['CZK 1 234', 1234, 1234], ['$ 12', 12, 12], ['$12', 12, 12], ['12 USD', 12, 12], ['5 €', 5, 5], ['EUR 5', 5, 5],
    // A decimal part is rounded half away from zero.
    ['1 234,50', 1235, 1235], ['1 234.50', 1235, 1235], ['12,49', 12, 12], ['12,5', 13, 13], ['12.5', 13, 13],
    ['12,', 12, 'format'], [',50', 1, 1], ['0,49', 0, 0], ['-12,5', -13, -13], ['-0,5', -1, -1],
    ['1 234,-', 1234, 'format'], ['1 234,- Kč', 1234, 'format'],
    ['-7', -7, -7], ['−7', -7, -7], ['+7', 7, 7], ['-0', 0, 0], ['-$ 12', -12, -12], ['$ -1 234', -1234, -1234],
    ['− 1 234 Kč', -1234, -1234],
    // One mark before three digits: grouping in one language, a decimal in the other.
    ['1.234', 1234, 1], ['1,234', 1, 1234], ['12.500 Kč', 12500, 13], ['-999,999', -1000, -999999],
    ['1.234.567', 1234567, 'format'], ['1,234,567', 'format', 1234567],
    ['1.234,50', 1235, 'unclear'], ['1,234.50', 'unclear', 1235], ['1.234,5', 1235, 'unclear'],
    ['1 234,567', 1235, 'format'], ['1234.5678', 1235, 1235], ['1.2345', 1, 1],
    [String(MAX_AMOUNT), MAX_AMOUNT, MAX_AMOUNT], ['-999 999 999 999', -MAX_AMOUNT, -MAX_AMOUNT],
    ['999 999 999 999,5', 'range', 'range'],
    ['abc', 'format', 'format'], ['12a5', 'format', 'format'], ['1e9', 'format', 'format'], ['1,2,3', 'format', 'format'],
    ['12 34', 'format', 'format'], ['1.234 567', 'format', 'format'], ['-', 'format', 'format'], ['--5', 'format', 'format'],
    [',', 'format', 'format'], ['Kč', 'format', 'format'], ['0x10', 'format', 'format'], ['5-', 'format', 'format'],
    ['12 Kč Kč', 'format', 'format'],
    ['1 000 000 000 000', 'range', 'range'], ['99999999999999999999', 'range', 'range'], ['-1000000000000', 'range', 'range'],
  ];
  for (const [text, cs, en] of cases) {
    for (const [lang, want] of [['cs', cs], ['en', en]]) {
      const r = readTypedAmount(text, { lang });
      const label = `${JSON.stringify(text)} in ${lang}`;
      if (typeof want === 'number') {
        assert.equal(r.ok, true, label);
        assert.equal(r.value, want, label);
        assert.equal(typeof r.rounded, 'boolean', label);
      } else {
        assert.deepEqual(r, { ok: false, why: want }, label);
      }
    }
  }
  assert.deepEqual(readTypedAmount('-5', { negative: false }), { ok: false, why: 'sign' });
  assert.deepEqual(readTypedAmount('5', { negative: false }), { ok: true, value: 5, rounded: false });
  assert.deepEqual(readTypedAmount('1 234,50'), { ok: true, value: 1235, rounded: true });
  assert.deepEqual(readTypedAmount('1.234'), { ok: true, value: 1234, rounded: false }, 'grouping is no rounding');
  assert.deepEqual(readTypedAmount('1,000', { lang: 'cs' }), { ok: true, value: 1, rounded: true }, 'a decimal part is told even when zero');
});

test('file amounts: grouping read as meant, the decimal part rounded, ambiguity reported', () => {
  const cases = [
    // text, the file's decimal mark, value or reason, ambiguous
    ['1234', null, 1234, false], ['-5', null, -5, false], ['', null, 0, false],
    [`1${NB}234`, null, 1234, false], ['1 234,00 Kč', null, 1234, false], ['$ 1,234.50', null, 1235, false],
    ['1.234.567,89', null, 1234568, false], ['1.234.567,49', null, 1234567, false], ['1,234,567', null, 1234567, false], ['1.234.567', null, 1234567, false],
    ['12,50', null, 13, false], ['12.49', null, 12, false], ['1234.567', null, 1235, false], ['0,125', null, 0, false],
    ['1 234,-', null, 1234, false], ['-1.234,5', null, -1235, false],
    ['1.234', null, 1234, true], ['1,234', null, 1234, true],
    ['1.234', ',', 1234, false], ['1.234', '.', 1, false], ['1,234', ',', 1, false], ['1,234', '.', 1234, false],
    ['abc', null, 'format', false], ['12a5', null, 'format', false], ['1,2,3', null, 'format', false],
    ['1.23.456', null, 'format', false], ['1,234,56.7', null, 'format', false], ['5 ks', null, 'format', false],
    ['1e9', null, 'format', false], ['12.', null, 'format', false],
    ['1 000 000 000 000', null, 'range', false],
  ];
  for (const [text, mark, want, ambiguous] of cases) {
    const r = readFileAmount(text, mark);
    const label = `${JSON.stringify(text)} with ${mark}`;
    if (typeof want === 'number') {
      assert.equal(r.ok, true, label);
      assert.equal(r.value, want, label);
      assert.equal(r.ambiguous, ambiguous, label);
    } else {
      assert.deepEqual(r, { ok: false, why: want }, label);
    }
  }
});

test('a file\'s decimal mark is the one its amounts agree on', () => {
  assert.equal(fileDecimalMark(['1.234', '12,50', '7']), ',');
  assert.equal(fileDecimalMark(['1,234.00', '1.234']), '.');
  assert.equal(fileDecimalMark(['1.234.567', '1,234']), ',');
  assert.equal(fileDecimalMark(['1.234', '1234', '']), null, 'nothing tells');
  assert.equal(fileDecimalMark(['12,5', '12.5']), null, 'they disagree');
});
