import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { COMPACT_MARK, fromStored } from '../../src/core/stored-form.js';
import { jsonSteps } from '../../src/core/json-steps.js';
import { largeDoc } from '../../bench/large-doc.mjs';

const STORAGE_QUOTA = 5 * 1024 * 1024;

describe('the stored form of values', () => {
  test('the compact form of older versions reads as its text; anything else reads as it is', () => {
    const compact = 'zc1:q1aqTE0sUrIyMjAy0VEqSc0uLUlVsoquVspLzAUylA7POtKbWqLwYf6MBqXa2FoA';
    assert.equal(fromStored(compact), '{"year":2024,"tekute":[{"name":"Účet 😀"}]}');
    const cases = [
      ['a small record', '{"a":1}'],
      ['a profile name that starts like the mark', `${COMPACT_MARK}jméno`],
      ['a damaged compact value', `${COMPACT_MARK}not base64 at all!`],
      ['a compact value cut short', compact.slice(0, 20)],
      ['absent', null],
    ];
    for (const [what, text] of cases) assert.equal(fromStored(text), text, `${what}: read as it is`);
  });

  test('a document written out in steps is the text JSON.stringify makes', () => {
    const d = largeDoc(2026);
    // A long list in batches, and members JSON leaves out or writes as null.
    d.ot[3] = Array.from({ length: 4500 }, (_, i) => ({ id: `i${i}`, name: `„${i}“ "q"`, amount: i, skip: undefined, f() {} }));
    d.ot[4] = [1, undefined, null, , 'x'];
    d.odd = { a: undefined, when: new Date(0), list: [undefined, () => 1] };
    const steps = jsonSteps(d);
    let r;
    let n = 0;
    while (!(r = steps.next()).done) n++;
    assert.equal(r.value, JSON.stringify(d));
    assert.ok(n >= 3, `${n} steps`);
  });

});

test('the settings line tells the space used in each language and marks a filling store', async () => {
  const { storageLine } = await import('../../src/settings/adv-settings.js');
  const cases = [
    [{ used: 1234567, quota: STORAGE_QUOTA }, 'cs', 'Využité místo: 1,2 MB z 5,2 MB (24 %)', false],
    [{ used: 1234567, quota: STORAGE_QUOTA }, 'en', 'Storage used: 1.2 MB of 5.2 MB (24 %)', false],
    [{ used: 0, quota: STORAGE_QUOTA }, 'en', 'Storage used: 0 kB of 5.2 MB (0 %)', false],
    [{ used: 4321, quota: STORAGE_QUOTA }, 'cs', 'Využité místo: 5 kB z 5,2 MB (0 %)', false],
    [{ used: 99999, quota: STORAGE_QUOTA }, 'en', 'Storage used: 100 kB of 5.2 MB (2 %)', false],
    [{ used: STORAGE_QUOTA * 0.85, quota: STORAGE_QUOTA }, 'cs', 'Využité místo: 4,5 MB z 5,2 MB (85 %)', true],
  ];
  for (const [use, lang, text, filling] of cases) {
    const line = storageLine(use, lang);
    assert.equal(line.text, text);
    assert.equal(line.filling, filling, text);
  }
});

