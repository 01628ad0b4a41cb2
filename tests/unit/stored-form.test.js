import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  COMPACT_FROM, COMPACT_MARK, STORAGE_QUOTA, fromStored, storedBytes, toStored, toStoredSteps,
} from '../../src/core/stored-form.js';
import {
  hooks, setStorage, writeItem, readItem, readJSON, removeItem, resetJournalState, storageUse, compactStore,
  compactWaiting,
} from '../../src/core/state.js';
import { jsonSteps } from '../../src/core/json-steps.js';
import { largeDoc } from '../../bench/large-doc.mjs';
import { memStorage } from './memstore.js';

const large = JSON.stringify(largeDoc(2026));

describe('the stored form of values', () => {
  test('a large document is kept compact, as ASCII, and reads back exactly', () => {
    const raw = toStored(large);
    assert.ok(raw.startsWith(COMPACT_MARK));
    assert.match(raw, /^[\x20-\x7e]*$/);
    assert.equal(fromStored(raw), large);
    // A Czech document is counted two bytes a character as plain text.
    assert.ok(storedBytes('k', raw) * 6 < storedBytes('k', large), `${storedBytes('k', raw)} vs ${storedBytes('k', large)}`);
  });

  test('what stays plain, and what reads as it is', () => {
    const cases = [
      ['a small record', '{"a":1}'],
      ['a long text that is no JSON', 'x'.repeat(COMPACT_FROM * 2)],
      ['a profile name that starts like the mark', `${COMPACT_MARK}jméno`],
      ['a damaged compact value', `${COMPACT_MARK}not base64 at all!`],
      ['a compact value cut short', toStored(large).slice(0, 500)],
      ['absent', null],
    ];
    for (const [what, text] of cases) {
      if (what !== 'a damaged compact value' && what !== 'a compact value cut short') {
        assert.equal(toStored(text), text, `${what}: written as it is`);
      }
      assert.equal(fromStored(text), text, `${what}: read as it is`);
    }
    // Text that does not compress is not made longer.
    let noise = '[';
    for (let i = 0; noise.length < COMPACT_FROM * 2; i++) noise += `"${Math.random().toString(36)}",`;
    assert.ok(toStored(noise).length <= noise.length);
  });

  test('the compact form made in steps reads back exactly, also where a piece ends inside a character', () => {
    const run = (steps) => {
      const shares = [];
      for (;;) {
        const r = steps.next();
        if (r.done) return { raw: r.value, shares };
        shares.push(r.value);
      }
    };
    // Characters beyond the basic plane (two halves each) at every offset.
    const emoji = JSON.stringify(Array.from({ length: 30000 }, (_, i) => `${'x'.repeat(i % 3)}😀 Nákup ${i}`));
    for (const text of [large, emoji]) {
      const { raw, shares } = run(toStoredSteps(text));
      assert.ok(raw.startsWith(COMPACT_MARK));
      assert.equal(fromStored(raw), text);
      assert.ok(shares.length > 1 && shares.at(-1) === 1, `${shares.length} steps`);
      assert.ok(Math.abs(storedBytes('', raw) - storedBytes('', toStored(text))) < storedBytes('', raw) / 50);
    }
    // What toStored keeps plain, the steps keep plain too, without a step.
    assert.deepEqual(run(toStoredSteps('{"a":1}')), { raw: '{"a":1}', shares: [] });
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

  test('the engine counts one byte a Latin-1 character and two for anything else', () => {
    assert.equal(storedBytes('ab', 'cd'), 4);
    assert.equal(storedBytes('ab', 'čd'), 6);
    assert.equal(storedBytes('k', null), 1);
  });
});

describe('the storage door keeps values compact and counts the space', () => {
  let mem;
  let warned;
  const oldWarning = hooks.storageWarning;
  beforeEach(() => {
    mem = memStorage();
    setStorage(mem);
    resetJournalState();
    warned = [];
    hooks.storageWarning = (u) => warned.push(u);
  });
  afterEach(() => {
    hooks.storageWarning = oldWarning;
    setStorage(null);
  });

  test('a large write is stored plain at once and compact once writes pause; reads give the text back; the count follows', () => {
    assert.equal(writeItem('bgt4_a_2026', large), true);
    assert.equal(mem.getItem('bgt4_a_2026'), large);
    assert.equal(compactWaiting(), 1);
    assert.ok(mem.getItem('bgt4_a_2026').startsWith(COMPACT_MARK));
    assert.equal(readItem('bgt4_a_2026'), large);
    assert.deepEqual(readJSON('bgt4_a_2026'), JSON.parse(large));
    const after = storageUse();
    assert.equal(after.quota, STORAGE_QUOTA);
    assert.equal(after.used, storedBytes('bgt4_a_2026', mem.getItem('bgt4_a_2026')));
    writeItem('x', 'č');
    removeItem('bgt4_a_2026');
    assert.equal(storageUse().used, storedBytes('x', 'č'));
  });

  test('twenty large years fit where seven did not, also when none had the time to be compacted', () => {
    setStorage(mem = memStorage({}, { quota: STORAGE_QUOTA }));
    const told = [];
    const oldError = hooks.storageError;
    hooks.storageError = (e) => told.push(e);
    try {
      for (let y = 2000; y < 2020; y++) assert.equal(writeItem(`bgt4_big_${y}`, large), true, `year ${y}`);
    } finally {
      hooks.storageError = oldError;
    }
    assert.deepEqual(told, []);
    compactWaiting();
    const { used, quota } = storageUse();
    assert.ok(used < quota / 2, `${used} of ${quota}`);
    assert.ok(storedBytes('k', large) * 7 > quota, 'the plain form of seven years would not fit');
  });

  test('plain records of older versions are rewritten compact after start-up, reading the same', () => {
    mem.setItem('bgt4_old_2025', large);
    mem.setItem('profiles', '[{"name":"old","pwd":""}]');
    assert.equal(compactStore(), 1);
    assert.equal(mem.getItem('bgt4_old_2025'), large, 'not before the first view');
    assert.equal(readItem('bgt4_old_2025'), large);
    assert.equal(compactWaiting(), 1);
    assert.ok(mem.getItem('bgt4_old_2025').startsWith(COMPACT_MARK));
    assert.equal(mem.getItem('profiles'), '[{"name":"old","pwd":""}]');
    assert.equal(readItem('bgt4_old_2025'), large);
    assert.equal(compactStore(), 0, 'once only');
  });

  test('a save refused for space before the start-up rewrite takes the older plain records compact first', () => {
    setStorage(mem = memStorage({}, { quota: STORAGE_QUOTA }));
    // Older plain years fill the store so far that one more plain year does not fit beside them.
    const old = [2020, 2021, 2022, 2023, 2024, 2025];
    for (const y of old) mem.setItem(`bgt4_old_${y}`, JSON.stringify(largeDoc(y)));
    assert.ok(storedBytes('k', large) * (old.length + 1) > STORAGE_QUOTA);
    assert.equal(compactStore(), old.length);
    assert.equal(writeItem('bgt4_old_2026', large), true);
    for (const y of old) {
      assert.ok(mem.getItem(`bgt4_old_${y}`).startsWith(COMPACT_MARK), `${y}`);
      assert.equal(readItem(`bgt4_old_${y}`), JSON.stringify(largeDoc(y)));
    }
    assert.equal(readItem('bgt4_old_2026'), large);
  });

  test('a write that takes the store past a mark warns once, and again past the next', () => {
    const filler = 'a'.repeat(100000);
    compactStore();
    let i = 0;
    while (storageUse().used < STORAGE_QUOTA * 0.9) writeItem(`f${i++}`, filler);
    assert.equal(warned.length, 1);
    writeItem(`f${i++}`, filler);
    assert.equal(warned.length, 1, 'not on every save');
    while (storageUse().used < STORAGE_QUOTA * 0.96) writeItem(`f${i++}`, filler);
    assert.equal(warned.length, 2);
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

describe('the room check before a large change', () => {
  beforeEach(() => { setStorage(memStorage({}, { quota: STORAGE_QUOTA })); resetJournalState(); });
  afterEach(() => setStorage(null));

  test('counts a large document in its compact form, and refuses what cannot fit in any form', async () => {
    const { storageRoom } = await import('../../src/core/state.js');
    // Eight large years in one text: far past the quota plain, well within it compact.
    const years = (n) => `[${Array(n).fill(large).join(',')}]`;
    const many = years(8);
    assert.ok(storedBytes('k', many) > STORAGE_QUOTA);
    const room = storageRoom('k', many);
    assert.equal(room.fits, true);
    assert.ok(room.bytes < STORAGE_QUOTA / 2, String(room.bytes));
    // Hundreds of years: refused, with a figure past the quota.
    const huge = years(120);
    const none = storageRoom('k', huge);
    assert.equal(none.fits, false);
    assert.ok(none.bytes > STORAGE_QUOTA);
    // A small record that fits plain.
    assert.deepEqual(storageRoom('k', '{"a":1}'), { fits: true, bytes: storedBytes('k', '{"a":1}'), quota: STORAGE_QUOTA });
  });
});
