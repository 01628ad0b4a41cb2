import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  readTypedAmount, readFileAmount, fileDecimalMark, MAX_AMOUNT,
} from '../../src/core/amounts.js';
import { pN } from '../../src/toolkit/i18n.js';

const NB = '\u00A0';

test('typed amounts: what people write reads as meant; the rest is refused with a reason', () => {
  const cases = [
    ['', 0], ['   ', 0], ['0', 0], ['1234', 1234], ['1 234', 1234], [`1${NB}234`, 1234], ['1\u202F234', 1234],
    ['1  234 567', 1234567], ['1 234 Kč', 1234], ['1234kč', 1234], ['CZK 1 234', 1234], ['$ 12', 12], ['$12', 12],
    ['12 USD', 12], ['5 €', 5], ['EUR 5', 5],
    ['12 500,50', 12500], ['12.5', 12], ['12,9', 12], ['12,', 12], [',50', 0], ['1 234,-', 1234], ['1 234,- Kč', 1234],
    ['-7', -7], ['−7', -7], ['+7', 7], ['-12,9', -12], ['-0', 0], ['-$ 12', -12], ['$ -1 234', -1234], ['− 1 234 Kč', -1234],
    // One mark before exactly three digits: a thousand in English, a decimal in Czech.
    ['1.234', 'unclear'], ['1,234', 'unclear'], ['12.500 Kč', 'unclear'], ['-999,999', 'unclear'],
    ['0,500', 0], ['1 234,567', 1234], ['1234.567', 1234], ['1,23', 1], ['1.2345', 1],
    [String(MAX_AMOUNT), MAX_AMOUNT], ['-999 999 999 999', -MAX_AMOUNT],
    ['abc', 'format'], ['12a5', 'format'], ['1e9', 'format'], ['1,2,3', 'format'], ['1.234,5', 'format'],
    ['1,234.00', 'format'], ['12 34', 'format'], ['-', 'format'], ['--5', 'format'], [',', 'format'], ['Kč', 'format'],
    ['0x10', 'format'], ['5-', 'format'], ['12 Kč Kč', 'format'],
    ['1 000 000 000 000', 'range'], ['99999999999999999999', 'range'], ['-1000000000000', 'range'],
  ];
  for (const [text, want] of cases) {
    const r = readTypedAmount(text);
    if (typeof want === 'number') assert.deepEqual(r, { ok: true, value: want }, JSON.stringify(text));
    else assert.deepEqual(r, { ok: false, why: want }, JSON.stringify(text));
  }
  assert.deepEqual(readTypedAmount('-5', { negative: false }), { ok: false, why: 'sign' });
  assert.deepEqual(readTypedAmount('5', { negative: false }), { ok: true, value: 5 });
});

test('typed amounts agree with pN wherever pN reads the text right', () => {
  for (const text of ['0', '7', '-7', '1 234', `1${NB}234 Kč`, '12,9', '12.50', '-12,9', '999999999999']) {
    assert.equal(readTypedAmount(text).value, pN(text), text);
  }
});

test('file amounts: grouping read as meant, the decimal part dropped, ambiguity reported', () => {
  const cases = [
    // text, the file's decimal mark, value or reason, ambiguous
    ['1234', null, 1234, false], ['-5', null, -5, false], ['', null, 0, false],
    [`1${NB}234`, null, 1234, false], ['1 234,00 Kč', null, 1234, false], ['$ 1,234.50', null, 1234, false],
    ['1.234.567,89', null, 1234567, false], ['1,234,567', null, 1234567, false], ['1.234.567', null, 1234567, false],
    ['12,50', null, 12, false], ['12.5', null, 12, false], ['1234.567', null, 1234, false], ['0,125', null, 0, false],
    ['1 234,-', null, 1234, false], ['-1.234,5', null, -1234, false],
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
