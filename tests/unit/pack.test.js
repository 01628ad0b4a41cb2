import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { setStorage, setToday, listKeys, readItem } from '../../src/core/state.js';
import { initProfiles, migrateData } from '../../src/core/data.js';
import {
  packAll, unpackAll, packContents, replacePlan, replaceSummary, addMissingPlan, PACK_VERSION,
} from '../../src/core/pack.js';
import { memStorage } from './memstore.js';

const itemsOf = () => Object.fromEntries(listKeys().map((k) => [k, readItem(k)]));

function freshStore() {
  setStorage(memStorage());
  setToday(new Date(2026, 2, 20));
  migrateData();
  initProfiles();
}

const doc = (y, extra = {}) => JSON.stringify({ year: y, pevne: [], tekute: [], ...extra });

// A store with what a person may type: quotes, newlines, emoji, a lone half
// of a surrogate pair, markup, a name that is also a key prefix.
function richItems() {
  return {
    profiles: JSON.stringify([{ name: 'empty', pwd: '' }, { name: 'Jana "J" <b>', pwd: '', pwdHash: 'pbkdf2-sha256$1$c2FsdA==$BwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwc=' }, { name: 'a_2026', pwd: '' }]),
    activeProfile: 'Jana "J" <b>',
    globalSettings: JSON.stringify({ lang: 'en' }),
    'bgt4_Jana "J" <b>_2026': doc(2026, { note: 'řádek\nřádek 2 \u2028 😀 \ud800 </script>' }),
    'bgt4_a_2026_2027': doc(2027),
    'ps_Jana "J" <b>': '{"theme":"dark"}',
    bgt4_2024: doc(2024),
  };
}

describe('pack and unpack', () => {
  test('a fresh store comes back byte for byte', () => {
    freshStore();
    const items = itemsOf();
    assert.ok(Object.keys(items).length >= 3);
    const text = packAll(items, { created: '2026-03-20T10:00:00Z', program: 'Zorvanta 0.1.0' });
    assert.deepEqual(unpackAll(text), items);
    const head = JSON.parse(text);
    assert.equal(head.format, 'zorvanta-data');
    assert.equal(head.version, PACK_VERSION);
  });

  test('every text comes back exactly, with or without a byte-order mark', () => {
    const items = richItems();
    const text = packAll(items);
    for (const t of [text, '\uFEFF' + text]) {
      const back = unpackAll(t);
      assert.deepEqual(back, items);
      for (const k of Object.keys(items)) assert.equal(back[k], items[k]);
    }
  });

  const good = packAll(richItems());
  const edit = (fn) => {
    const head = JSON.parse(good);
    fn(head);
    return JSON.stringify(head);
  };
  const cases = [
    ['empty file', '', 'notOurs'],
    ['plain text', 'hello', 'notOurs'],
    ['a CSV file', '"Název";"Částka"\n"a";"1"', 'notOurs'],
    ['another JSON', '{"name":"x"}', 'notOurs'],
    ['an array', '[1,2]', 'notOurs'],
    ['cut in half', good.slice(0, good.length >> 1), 'damaged'],
    ['cut by one character', good.slice(0, -3), 'damaged'],
    ['newer version', edit((h) => { h.version = PACK_VERSION + 1; }), 'newer'],
    ['version as text', edit((h) => { h.version = '1'; }), 'damaged'],
    ['a figure changed', edit((h) => { h.items.bgt4_2024 = h.items.bgt4_2024.replace('2024', '2025'); }), 'damaged'],
    ['an item dropped', edit((h) => { delete h.items.globalSettings; }), 'damaged'],
    ['no checksum', edit((h) => { delete h.checksum; }), 'damaged'],
    ['items missing', edit((h) => { delete h.items; }), 'damaged'],
    ['an item not text', edit((h) => { h.items.x = 5; }), 'damaged'],
  ];
  test('a file it cannot take is refused with a reason', () => {
    for (const [what, text, code] of cases) {
      assert.throws(() => unpackAll(text), (e) => e instanceof Error && e.code === code && e.message.length > 10, what);
    }
  });

  // Files a hostile hand made with a matching checksum.
  const signed = (items) => packAll(items);
  test('a file with a valid checksum but unusable records is refused', () => {
    const base = richItems();
    const hostile = [
      ['no profile list', { ...base, profiles: undefined }],
      ['a list that is no list', { ...base, profiles: '{"name":"x"}' }],
      ['a profile without a name', { ...base, profiles: '[{"pwd":""}]' }],
      ['a password in the clear', { ...base, profiles: '[{"name":"x","pwd":"secret"}]' }],
      ['a year that is no document', { ...base, 'bgt4_Jana "J" <b>_2026': 'not json' }],
    ];
    for (const [what, items] of hostile) {
      const clean = Object.fromEntries(Object.entries(items).filter(([, v]) => v !== undefined));
      assert.throws(() => unpackAll(signed(clean)), (e) => e.code === 'damaged', what);
    }
  });

  test('a profile whose password hash cannot be read refuses the whole file, naming it', () => {
    for (const pwdHash of ['pbkdf2-sha256$1$c2FsdA==$aGFzaA==', 'sha1$x', 42]) {
      const items = richItems();
      items.profiles = JSON.stringify([{ name: 'empty', pwd: '' }, { name: 'Eva', pwd: '', pwdHash }]);
      assert.throws(() => unpackAll(packAll(items)), (err) => err.code === 'badHash' && err.profile === 'Eva');
    }
  });

  test('a key such as __proto__ stays an item and changes no object', () => {
    const items = { ...richItems() };
    Object.defineProperty(items, '__proto__', { value: '{}', enumerable: true });
    const back = unpackAll(packAll(items));
    assert.equal(Object.getOwnPropertyDescriptor(back, '__proto__').value, '{}');
    assert.equal(Object.getPrototypeOf(back), Object.prototype);
    assert.equal(({}).polluted, undefined);
  });
});

describe('taking a file in', () => {
  const file = richItems();
  const here = {
    profiles: JSON.stringify([{ name: 'empty', pwd: '' }, { name: 'mine', pwd: '' }]),
    activeProfile: 'mine',
    bgt4_mine_2026: doc(2026),
    bgt4_empty_2026: doc(2026, { here: true }),
    // Left by a removed profile that the file brings back.
    bgt4_a_2026_2020: doc(2020),
  };

  test('the contents list each profile once with its years and whether it is here', () => {
    assert.deepEqual(packContents(file, here), [
      { name: 'empty', protected: false, years: [], exists: true, adds: [] },
      { name: 'Jana "J" <b>', protected: true, years: [2026], exists: false, adds: [2026] },
      { name: 'a_2026', protected: false, years: [2027], exists: false, adds: [2027] },
    ]);
  });

  test('replacing leaves exactly the file', () => {
    const plan = replacePlan(file, here);
    const after = { ...here };
    for (const k of plan.remove) delete after[k];
    for (const [k, v] of plan.write) after[k] = v;
    assert.deepEqual(after, file);
  });

  test('adding keeps every record of this machine and brings the missing profiles whole', () => {
    const plan = addMissingPlan(file, here);
    assert.deepEqual(plan.added, [
      { name: 'Jana "J" <b>', years: [2026], whole: true }, { name: 'a_2026', years: [2027], whole: true }]);
    const after = { ...here };
    for (const k of plan.remove) delete after[k];
    for (const [k, v] of plan.write) after[k] = v;
    for (const k of ['activeProfile', 'bgt4_mine_2026', 'bgt4_empty_2026']) assert.equal(after[k], here[k]);
    assert.equal(after['bgt4_Jana "J" <b>_2026'], file['bgt4_Jana "J" <b>_2026']);
    assert.equal(after['ps_Jana "J" <b>'], file['ps_Jana "J" <b>']);
    assert.equal(after.bgt4_a_2026_2020, undefined);
    assert.equal(after.bgt4_2024, undefined, 'a record of no profile stays behind');
    const list = JSON.parse(after.profiles);
    assert.deepEqual(list.map((p) => p.name), ['empty', 'mine', 'Jana "J" <b>', 'a_2026']);
    assert.equal(list[2].pwdHash, 'pbkdf2-sha256$1$c2FsdA==$BwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwcHBwc=');
    assert.deepEqual(addMissingPlan(after, after).write, [], 'a second time adds nothing');
  });

  // Another computer with its own profile "mine" and a year of "empty" the
  // file lacks; the file has a year of "empty" this machine lacks.
  const other = {
    ...file,
    bgt4_empty_2025: doc(2025, { from: 'file' }),
    bgt4_empty_2026: doc(2026, { from: 'file' }),
  };
  const mineHere = {
    ...here,
    bgt4_mine_2025: doc(2025),
    bgt4_empty_2024: doc(2024),
  };

  test('before a replace, every profile and year that exists only here is named, and what is overwritten', () => {
    const s = replaceSummary(other, { profiles: mineHere.profiles }, Object.keys(mineHere));
    assert.deepEqual(s.removed, [
      { name: 'empty', years: [2024], whole: false },
      { name: 'mine', years: [2025, 2026], whole: true },
    ]);
    assert.deepEqual(s.overwritten, [{ name: 'empty', years: [2026] }]);
    assert.deepEqual(replaceSummary(other, { profiles: other.profiles }, Object.keys(other)).removed, []);
  });

  test('adding brings the missing years of a profile both have and never writes over a year here', () => {
    const plan = addMissingPlan(other, mineHere);
    assert.deepEqual(plan.added[0], { name: 'empty', years: [2025], whole: false });
    const written = new Map(plan.write);
    assert.equal(written.get('bgt4_empty_2025'), other.bgt4_empty_2025);
    assert.equal(written.has('bgt4_empty_2026'), false);
    const contents = packContents(other, { profiles: mineHere.profiles }, Object.keys(mineHere));
    assert.deepEqual(contents.find((p) => p.name === 'empty').adds, [2025], 'the list says what will be added');
  });
});
