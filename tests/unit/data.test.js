import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { ui, hooks, setStorage, setToday } from '../../src/core/state.js';
import {
  freshEmpty, freshTemplate, sk, load, save, migrateData, initProfiles, uid, resetUid,
} from '../../src/core/data.js';
import { getProfiles, getActiveProfile, setActiveProfile, saveProfiles } from '../../src/core/profiles-core.js';
import { saveGlobalSettings, saveRecCollapsed } from '../../src/core/settings-io.js';
import { memStorage } from './memstore.js';

let s;
beforeEach(() => {
  s = memStorage();
  setStorage(s);
  setToday(new Date(2026, 2, 20));
});

const keys = () => Array.from({ length: s.length }, (_, i) => s.key(i)).sort();

describe('load', () => {
  test('an unreadable or missing document opens new, example only in "template"; an unreadable text is kept aside, once, and told', () => {
    const told = [];
    hooks.unreadableYear = (info) => told.push(info);
    const stored = [undefined, 'not json {', 'null', '42', '"text"', '[1,2]'];
    for (const profile of ['empty', 'template', 'Jana Nováková']) {
      for (const value of stored) {
        s.clear();
        setActiveProfile(profile);
        if (value !== undefined) s.setItem(`bgt4_${profile}_2024`, value);
        const before = keys();
        const doc = load(2024);
        const want = profile === 'template' ? freshTemplate(2024) : freshEmpty(2024);
        assert.deepEqual(doc, want, `${profile}: ${value}`);
        const key = `bgt4_${profile}_2024`;
        const aside = `unreadable:${key}`;
        if (value === undefined) {
          assert.deepEqual(keys(), before);
          continue;
        }
        assert.deepEqual(keys(), [...before, aside].sort(), `${profile}: ${value}`);
        assert.equal(s.getItem(aside), value);
        assert.deepEqual(told.at(-1), { key, year: 2024, profile, aside });
        load(2024);
        assert.deepEqual(keys(), [...before, aside].sort(), 'kept once');
        // A save of the year goes to the year; the kept text stays.
        ui.data = load(2024);
        save();
        assert.equal(s.getItem(aside), value);
        // Another damaged text of the same year is kept beside the first.
        s.setItem(key, 'cut {');
        load(2024);
        assert.equal(s.getItem(`${aside}:2`), 'cut {');
      }
    }
    hooks.unreadableYear = () => {};
  });

  test('defaults of fixed and liquid rows; stored values kept', () => {
    s.setItem('bgt4_empty_2026', JSON.stringify({
      year: 2026,
      pevne: [
        { id: 'a', name: 'A', v: Array(12).fill(0) },
        { id: 'b', name: 'B', kind: 'liability', inNetAssets: false, note: 'n', linkedRecId: 'x', vday: { 2: 5 }, v: Array(12).fill(0) },
      ],
      tekute: [{ id: 't', name: 'T', v: Array(12).fill(null) }],
      rec: { dovnitr: [], ven: [] },
      ot: {},
    }));
    const d = load(2026);
    assert.deepEqual(
      { ...d.pevne[0], v: undefined },
      { id: 'a', name: 'A', kind: 'asset', note: '', linkedRecId: null, inNetAssets: true, vday: {}, v: undefined },
    );
    assert.deepEqual(
      { ...d.pevne[1], v: undefined },
      { id: 'b', name: 'B', kind: 'liability', inNetAssets: false, note: 'n', linkedRecId: 'x', vday: { 2: 5 }, v: undefined },
    );
    assert.equal(d.tekute[0].note, '');
    assert.deepEqual([d.recNotes, d.recSkip, d.recOverrides], [{}, {}, {}]);
  });

  test('a document lacking its lists or maps gets the empty ones', () => {
    for (const stored of [{ year: 2026 }, { year: 2026, rec: { ven: [{ id: 'v' }] }, recSkip: null }, {}]) {
      s.setItem('bgt4_empty_2026', JSON.stringify(stored));
      const d = load(2026);
      assert.equal(d.year, 2026);
      assert.deepEqual(d.pevne, []);
      assert.deepEqual(d.tekute, []);
      assert.deepEqual(d.rec.dovnitr, []);
      assert.ok(Array.isArray(d.rec.ven));
      assert.deepEqual([d.ot, d.recNotes, d.recSkip, d.recOverrides], [{}, {}, {}, {}]);
    }
  });
});

test('month-keyed maps stored as arrays keep their entries', () => {
  s.setItem('bgt4_empty_2026', JSON.stringify({
    year: 2026, pevne: [], tekute: [], rec: { dovnitr: [], ven: [] },
    ot: [[], [{ id: 'o', name: 'x', amount: 5, day: 1, type: 'ven' }]],
    recSkip: [[], [], ['r1']], recNotes: [{ r1: 'n' }], recOverrides: [],
  }));
  const d = load(2026);
  assert.equal(d.ot[1][0].id, 'o');
  assert.deepEqual(d.recSkip[2], ['r1']);
  assert.equal(d.recNotes[0].r1, 'n');
  assert.deepEqual(d.recOverrides, []);
});

describe('save', () => {
  test('writes the whole document under the key of the profile active at that moment', () => {
    setActiveProfile('Účet s mezerou_1');
    ui.data = freshEmpty(2025);
    ui.data.tekute.push({ id: 't', name: 'T', note: '', v: [1, null, 0, null, null, null, null, null, null, null, null, null] });
    ui.data.ot[11] = [{ id: 'o', name: 'x', amount: 1, day: 1, type: 'ven' }];
    assert.equal(sk(2025), 'bgt4_Účet s mezerou_1_2025');
    save();
    const stored = JSON.parse(s.getItem('bgt4_Účet s mezerou_1_2025'));
    assert.deepEqual(stored, ui.data);
    assert.deepEqual(stored.tekute[0].v.slice(0, 3), [1, null, 0]);
    assert.deepEqual(Object.keys(stored.ot), ['11']);
  });

  test('storage refusing a write keeps the document, does not throw, and tells the user once per write', () => {
    const seen = [];
    const old = hooks.storageError;
    hooks.storageError = (e) => seen.push(e);
    try {
      const full = memStorage();
      full.setItem = () => { throw Object.assign(new Error('quota'), { name: 'QuotaExceededError' }); };
      setStorage(full);
      ui.data = freshEmpty(2026);
      ui.data.tekute.push({ id: 't', name: 'T', note: '', v: Array(12).fill(null) });
      assert.equal(save(), false);
      assert.equal(ui.data.tekute.length, 1);
      assert.equal(seen.length, 1);
      assert.equal(seen[0].name, 'QuotaExceededError');
      // The other writers behave the same.
      saveProfiles([]); setActiveProfile('x'); saveGlobalSettings({}); saveRecCollapsed();
      assert.equal(seen.length, 5);
      // Start-up on a full store: one message per step, no exception.
      assert.doesNotThrow(() => { migrateData(); initProfiles(); });
      assert.equal(seen.length, 6);
      setStorage(undefined);
      globalThis.localStorage = undefined;
      assert.equal(save(), false);
      assert.equal(seen.length, 7);
      assert.doesNotThrow(() => load(2026));
    } finally {
      hooks.storageError = old;
      delete globalThis.localStorage;
    }
  });

  test('the default notifier speaks the current language', () => {
    const old = globalThis.alert;
    const msgs = [];
    globalThis.alert = (m) => msgs.push(m);
    try {
      const full = memStorage();
      full.setItem = () => { throw new Error('full'); };
      setStorage(full);
      ui.data = freshEmpty(2026);
      ui.lang = 'cs';
      save();
      ui.lang = 'en';
      save();
      assert.deepEqual(msgs, [
        'Změnu se nepodařilo uložit: úložiště je plné nebo nedostupné.',
        'The change could not be saved: storage is full or unavailable.',
      ]);
    } finally {
      ui.lang = 'cs';
      if (old === undefined) delete globalThis.alert; else globalThis.alert = old;
    }
  });
});

test('migrateData copies 2020–2035 legacy documents to "Výchozí", never overwriting, never removing', () => {
  for (const y of [2019, 2020, 2024, 2025, 2035, 2036]) s.setItem(`bgt4_${y}`, `{"year":${y}}`);
  s.setItem('bgt4_2026', '');
  s.setItem('bgt4_Výchozí_2025', '{"mine":1}');
  s.setItem('bgt4_Výchozí_2030', '');
  s.setItem('bgt4_2030', '{"year":2030}');
  migrateData();
  assert.equal(s.getItem('bgt4_Výchozí_2020'), '{"year":2020}');
  assert.equal(s.getItem('bgt4_Výchozí_2024'), '{"year":2024}');
  assert.equal(s.getItem('bgt4_Výchozí_2035'), '{"year":2035}');
  assert.equal(s.getItem('bgt4_Výchozí_2030'), '{"year":2030}'); // empty counts as absent
  assert.equal(s.getItem('bgt4_Výchozí_2025'), '{"mine":1}');
  assert.equal(s.getItem('bgt4_Výchozí_2019'), null);
  assert.equal(s.getItem('bgt4_Výchozí_2036'), null);
  assert.equal(s.getItem('bgt4_Výchozí_2026'), null);
  assert.equal(s.getItem('bgt4_2024'), '{"year":2024}');
});

describe('initProfiles', () => {
  test('first run: two profiles, "empty" active, the example document of this year in "template"', () => {
    initProfiles();
    assert.deepEqual(getProfiles(), [{ name: 'empty', pwd: '' }, { name: 'template', pwd: '' }]);
    assert.equal(s.getItem('activeProfile'), 'empty');
    assert.deepEqual(JSON.parse(s.getItem('bgt4_template_2026')), freshTemplate(2026));
    assert.deepEqual(keys(), ['activeProfile', 'bgt4_template_2026', 'profiles']);
  });

  test('an unreadable list counts as a first run', () => {
    s.setItem('profiles', 'garbage');
    initProfiles();
    assert.equal(getProfiles().length, 2);
  });

  test('second run creates nothing; a missing active profile becomes the first of the list', () => {
    saveProfiles([{ name: 'Petr', pwd: '' }, { name: 'empty', pwd: '' }]);
    initProfiles();
    assert.equal(s.getItem('activeProfile'), 'Petr');
    assert.deepEqual(keys(), ['activeProfile', 'profiles']);
    setActiveProfile('empty');
    initProfiles();
    assert.equal(getActiveProfile(), 'empty');
  });
});

test('uid starts at the clock of module load plus one and counts up', () => {
  // No id was made yet in this process: the counter still holds the load time.
  const first = Number(uid().slice(1));
  assert.ok(first <= Date.now() + 1 && first > Date.now() - 60000, String(first));
  assert.equal(uid(), `i${first + 1}`);
  resetUid(1700000000000);
  assert.equal(uid(), 'i1700000000001');
  assert.equal(uid(), 'i1700000000002');
});

test('a run started at once after a large import hands out none of its ids again', async () => {
  const { importYearCSV, yearCSV } = await import('../../src/io/csv.js');
  const { saveOtItem, saveRecItem } = await import('../../src/core/items.js');
  const T = new Date(2026, 2, 20, 12).getTime();
  // The first run starts at T and imports a file of many rows: its ids run
  // far ahead of the clock.
  resetUid(T);
  ui.data = load(2026);
  const file = freshEmpty(2026);
  file.rec.ven.push({ id: 'x', name: 'rent', amount: 900, day: 1, from: 0, to: 11 });
  file.ot[3] = Array.from({ length: 1500 }, (_, i) => ({ id: `x${i}`, name: `row ${i}`, amount: i + 1, day: 1, type: 'ven', note: '' }));
  const ctx = { lang: 'en', cats: [], NM: 2, when: { current: true, NM: 2, ND: 20 }, newId: () => 'unused' };
  const res = importYearCSV(yearCSV(file, ctx), 'big.csv');
  assert.equal(res.count, 1501);
  const imported = new Set(JSON.parse(s.getItem('bgt4_empty_2026')).ot[3].map((o) => o.id));
  assert.equal(imported.size, 1500);

  // The next run starts a second later: a module of its own, its counter
  // taken from the clock then.
  setToday(new Date(T + 1000));
  const run2 = await import(new URL('../../src/core/data.js?second-run', import.meta.url).href);
  ui.data = run2.load(2026);
  const made = [];
  for (let i = 0; i < 20; i++) made.push(saveOtItem(ui.data, 3, null, { name: `new ${i}`, amount: 5, day: 2, type: 'ven' }, run2.uid()).id);
  made.push(saveRecItem(ui.data, 'dovnitr', null, { name: 'pay', amount: 5, day: 2, mode: 'range', from: 0, to: 11 }, run2.uid()).id);
  const all = [...ui.data.rec.dovnitr, ...ui.data.rec.ven, ...ui.data.ot[3]].map((x) => x.id);
  assert.equal(new Set(all).size, all.length, 'every id of the document is its own');
  assert.ok(made.every((id) => !imported.has(id)), 'no new item takes an imported id');

  // Skips, overrides, notes and links of a removed item name ids too; one
  // past the exact integers moves nothing.
  s.setItem('bgt4_empty_2027', JSON.stringify({ ...freshEmpty(2027),
    recSkip: { 0: ['i9000000000001'] }, recOverrides: { 1: { i9000000000002: { amount: 1 } } },
    recNotes: { 2: { i9000000000003: 'a' } }, pevne: [{ id: 'p', name: 'p', v: [], linkedRecId: 'i9000000000004' }],
    tekute: [{ id: 'i99999999999999999999', name: 't', v: [] }] }));
  run2.load(2027);
  assert.equal(run2.uid(), 'i9000000000005');
});

test('the example document', () => {
  const d = freshTemplate(2031);
  assert.equal(d.year, 2031);
  assert.deepEqual(d.pevne.map((r) => [r.id, r.kind, r.inNetAssets, r.linkedRecId, 'vday' in r]), [
    ['sp1', 'asset', true, 'rdf1', false],
    ['pen1', 'asset', false, 'rvp1', false],
    ['hyp1', 'liability', true, 'rvh1', false],
  ]);
  assert.deepEqual(d.pevne[1].v, [24000, 25000, 26000, 27000, 28000, 29000, 30000, 31000, 32000, 33000, 34000, 35000]);
  assert.deepEqual(d.tekute.map((r) => [r.id, r.note]), [['tu1', 'mBank'], ['tu2', '']]);
  assert.ok([...d.rec.dovnitr, ...d.rec.ven].every((r) => r.from === 0 && r.to === 11 && !('cat' in r) && !('note' in r)));
  assert.deepEqual(Object.keys(d.ot), ['0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '10', '11']);
  assert.ok(Object.values(d.ot).every((l) => l.length === 2 && l.every((o) => typeof o.note === 'string' && !('cat' in o))));
  // Ids are unique across the document.
  const ids = [...d.pevne, ...d.tekute, ...d.rec.dovnitr, ...d.rec.ven, ...Object.values(d.ot).flat()].map((x) => x.id);
  assert.equal(new Set(ids).size, ids.length);
  // Each call builds a new document.
  d.pevne[0].v[0] = 1;
  assert.equal(freshTemplate(2031).pevne[0].v[0], 120000);
});

describe('hostile stored documents', () => {
  const stored = (doc) => { s.setItem('bgt4_empty_2026', JSON.stringify(doc)); return load(2026); };
  const base = () => ({ year: 2026, pevne: [], tekute: [], rec: { dovnitr: [], ven: [] }, ot: {} });

  test('every figure of the dashboard stays a finite number', async () => {
    const { calcBil, moSaldo } = await import('../../src/core/calc.js');
    const { today } = await import('../../src/core/state.js');
    const cases = [
      ['null entries in every list', { ...base(), pevne: [null, 3], tekute: [null], rec: { dovnitr: [null, 'x'], ven: [7] }, ot: { 0: [null, { id: 'o', amount: 5, day: 2, type: 'ven' }] } }],
      ['amounts as text', { ...base(), rec: { dovnitr: [{ id: 'a', name: 'a', amount: '1200', day: '5', from: '0' }], ven: [{ id: 'b', name: 'b', amount: 'lots', day: 3, from: 0 }] }, tekute: [{ id: 't', name: 't', v: ['100', 'x', null] }] }],
      ['amounts that are not numbers', { ...base(), rec: { dovnitr: [{ id: 'a', amount: 1e400, day: 1, from: 0 }], ven: [{ id: 'b', amount: { x: 1 }, day: Infinity, from: 0 }] } }],
      ['months outside the year', { ...base(), rec: { dovnitr: [{ id: 'a', amount: 10, day: 1, from: 13 }, { id: 'b', amount: 10, day: 1, from: -3, to: 40 }, { id: 'c', amount: 10, day: 1, months: [0, 13, -1, '2', 'x'] }], ven: [] } }],
      ['lists of the wrong kind', { year: 2026, pevne: {}, tekute: 'x', rec: [], ot: 5, recSkip: 'no', recOverrides: { 0: { a: { amount: '7', day: 'x' } } } }],
    ];
    for (const [what, doc] of cases) {
      ui.data = stored(doc);
      const b = calcBil(ui.data, today());
      for (const [k, v] of Object.entries(b)) assert.ok(Number.isFinite(v) && Number.isInteger(v), `${what}: ${k} = ${v}`);
      for (let m = 0; m < 12; m++) assert.ok(Number.isFinite(moSaldo(ui.data, m)), `${what}: month ${m}`);
      for (const list of [ui.data.pevne, ui.data.tekute, ui.data.rec.dovnitr, ui.data.rec.ven]) {
        assert.ok(list.every((x) => x && typeof x === 'object'), `${what}: only objects in lists`);
      }
    }
  });

  test('text amounts read as their numbers; a schedule keeps its months within the year', () => {
    const d = stored({ ...base(), rec: { dovnitr: [
      { id: 'a', amount: '1200', day: '5', from: 0 },
      { id: 'late', amount: 1, day: 1, from: 13 },
      { id: 'wide', amount: 1, day: 45, from: -3, to: 40 },
      { id: 'set', amount: 1, day: 0, months: [0, 13, -1, '2', 2] },
    ], ven: [] } });
    const [a, late, wide, set] = d.rec.dovnitr;
    assert.deepEqual([a.amount, a.day], [1200, 5]);
    assert.deepEqual(late.months, [], 'a range that starts after December is active in no month');
    assert.deepEqual([wide.from, wide.to, wide.day], [0, 11, 31]);
    assert.deepEqual([set.months, set.day], [[0, 2], 1]);
  });

  test('a stored fraction keeps its whole part, truncated towards zero, wherever a whole number is read', () => {
    const d = stored({ ...base(),
      rec: { dovnitr: [{ id: 'a', amount: 12.9, day: 5.7, from: 1.9, to: 10.99 }], ven: [{ id: 'b', amount: '-12.9', day: '28.9', months: [2.5, 3.99] }] },
      ot: { 0: [{ id: 'o', amount: 999.99, day: 1.5, type: 'ven' }] },
      tekute: [{ id: 't', name: 't', v: [1200.6, -0.5, '-7.8', null] }],
      pevne: [{ id: 'p', name: 'p', v: [100.9], vday: { 0: 30.9 } }],
      recOverrides: { 0: { a: { amount: -0.9, day: 2.9 } } } });
    const [a] = d.rec.dovnitr;
    const [b] = d.rec.ven;
    assert.deepEqual([a.amount, a.day, a.from, a.to], [12, 5, 1, 10]);
    assert.deepEqual([b.amount, b.day, b.months], [-12, 28, [2, 3]]);
    assert.deepEqual([d.ot[0][0].amount, d.ot[0][0].day], [999, 1]);
    assert.deepEqual(d.tekute[0].v.slice(0, 4), [1200, 0, -7, null]);
    assert.ok(Object.is(d.tekute[0].v[1], 0), 'no negative zero');
    assert.deepEqual([d.pevne[0].v[0], d.pevne[0].vday[0]], [100, 30]);
    assert.deepEqual(d.recOverrides[0].a, { amount: 0, day: 2 });
  });

  test('names, categories and notes that are not texts read as texts, and the month draws from them', async () => {
    const { monthRows, sortRows, searchRows } = await import('../../src/views/month-rows.js');
    // An object JSON gives that has no text form at all ("No default value").
    const odd = JSON.parse('{"toString":1,"valueOf":2}');
    const d = stored({ ...base(),
      pevne: [{ id: 'p', name: odd, note: [1], v: [] }],
      tekute: [{ id: 't', name: 42, note: odd, v: [] }],
      rec: { dovnitr: [{ id: 'r', name: odd, cat: odd, note: true, amount: 1, day: 2, from: 0 }], ven: [] },
      ot: { 0: [{ id: 'o', name: odd, cat: ['x'], note: odd, amount: 3, day: 1, type: 'ven' }] },
      recNotes: { 0: { r: odd, ok: 'kept' } } });
    assert.deepEqual([d.pevne[0].name, d.pevne[0].note, d.tekute[0].name, d.tekute[0].note], ['', '', '42', '']);
    const [r] = d.rec.dovnitr;
    const [o] = d.ot[0];
    assert.deepEqual([r.name, r.cat, r.note, o.name, o.cat, o.note], ['', '', '', '', '', '']);
    assert.deepEqual(d.recNotes[0], { r: '', ok: 'kept' });
    const none = stored({ ...base(), rec: { dovnitr: [{ id: 'n', amount: 1, day: 1, from: 0 }], ven: [] } });
    assert.equal('cat' in none.rec.dovnitr[0], false, 'an absent category stays absent');
    ui.data = d;
    const rows = monthRows(d, 0);
    for (const key of ['name', 'cat', 'day']) sortRows(rows, key, 1);
    searchRows(rows, 'x');
  });

  test('a document stored under one year but naming another is saved under its own key', () => {
    s.setItem('bgt4_empty_2025', JSON.stringify({ ...base(), year: 2025, tekute: [{ id: 'keep', name: 'x', v: [] }] }));
    ui.data = stored({ ...base(), year: 2025 });
    assert.equal(ui.data.year, 2026);
    save();
    assert.equal(JSON.parse(s.getItem('bgt4_empty_2025')).tekute[0].id, 'keep', 'the other year is untouched');
    assert.equal(JSON.parse(s.getItem('bgt4_empty_2026')).year, 2026);
  });

  test('an unreadable profile list never writes the example over a changed template year', () => {
    const mine = JSON.stringify({ ...base(), tekute: [{ id: 'mine', name: 'můj', v: [] }] });
    s.setItem('profiles', '{broken');
    s.setItem('bgt4_template_2026', mine);
    initProfiles();
    assert.equal(s.getItem('bgt4_template_2026'), mine);
    assert.deepEqual(getProfiles().map((p) => p.name), ['empty', 'template']);
  });
});
