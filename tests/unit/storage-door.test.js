import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  hooks, setStorage, writeItem, removeItem, readItem, listKeys, resetStoreState, storageRoom, storageUse,
} from '../../src/core/state.js';
import { storeNoticeText } from '../../src/shell/store-notice.js';
import { memStorage } from './memstore.js';

const tick = () => new Promise((r) => setTimeout(r, 0));

// The host's side of the door: the copy it hands over, the values it hands
// later, and what it answers to each write ('ok' or an Error).
function fakeHost({ items = {}, later = {}, free = 1e9 } = {}) {
  const host = { sent: [], asked: [], answer: 'ok', stored: { ...items, ...later } };
  const used = Object.entries(host.stored).reduce((n, [k, v]) => n + k.length + v.length, 0);
  globalThis.hostBridge = {
    store: {
      items: () => ({ epoch: 0, free, used, items: { ...items }, later: Object.keys(later), notice: null }),
      item: (k) => { host.asked.push(k); return host.stored[k] ?? null; },
      write: (key, text) => {
        host.sent.push([key, text]);
        if (host.answer !== 'ok') return Promise.reject(host.answer);
        if (text === undefined) delete host.stored[key]; else host.stored[key] = text;
        return Promise.resolve(null);
      },
    },
  };
  setStorage(null);
  resetStoreState();
  return host;
}

describe('the storage door and the host', () => {
  let told;
  let recovered;
  const oldError = hooks.storageError;
  const oldRecovered = hooks.storageRecovered;
  beforeEach(() => {
    told = [];
    recovered = 0;
    hooks.storageError = (e) => told.push(e);
    hooks.storageRecovered = () => { recovered += 1; };
  });
  afterEach(() => {
    delete globalThis.hostBridge;
    delete globalThis.localStorage;
    hooks.storageError = oldError;
    hooks.storageRecovered = oldRecovered;
    resetStoreState();
  });

  test('reads come from the copy handed over, a value left for later when first read; writes go to the copy and the host', async () => {
    const host = fakeHost({ items: { profiles: '[]', doc: 'v0' }, later: { 'bgt4_other_2001': '{"year":2001}' } });
    assert.equal(readItem('doc'), 'v0');
    assert.deepEqual(listKeys().sort(), ['bgt4_other_2001', 'doc', 'profiles']);
    assert.deepEqual(host.asked, [], 'nothing fetched until read');
    assert.equal(readItem('bgt4_other_2001'), '{"year":2001}');
    assert.equal(readItem('bgt4_other_2001'), '{"year":2001}');
    assert.deepEqual(host.asked, ['bgt4_other_2001'], 'fetched once');
    assert.equal(writeItem('doc', 'v1 ř😀'), true);
    assert.equal(readItem('doc'), 'v1 ř😀', 'read back at once');
    assert.equal(removeItem('profiles'), true);
    assert.equal(readItem('profiles'), null);
    assert.deepEqual(host.sent, [['doc', 'v1 ř😀'], ['profiles', undefined]]);
    await tick();
    assert.deepEqual(told, []);
    assert.deepEqual(host.stored, { doc: 'v1 ř😀', 'bgt4_other_2001': '{"year":2001}' });
  });

  test('while the host refuses, each answer is told; the first write kept says so', async () => {
    const host = fakeHost();
    host.answer = new Error('store.write: the disk holding /d is full: 1.0 MiB free');
    assert.equal(writeItem('doc', 'a'), true, 'not known yet');
    await tick();
    assert.equal(told.length, 1);
    assert.match(told[0].message, /is full/);

    assert.equal(writeItem('doc', 'b'), false, 'not known to be kept');
    assert.equal(told.length, 1, 'nothing said before the answer');
    await tick();
    assert.equal(told.length, 2, 'its refusal is told');
    assert.equal(readItem('doc'), 'b', 'the page still reads what it wrote');

    host.answer = 'ok';
    assert.equal(writeItem('doc', 'c'), false, 'still broken when sent');
    await tick();
    assert.equal(told.length, 2, 'a write that was kept is no failure');
    assert.equal(recovered, 1, 'and the user learns that it was kept');
    assert.equal(writeItem('doc', 'd'), true);
    await tick();
    assert.equal(recovered, 1);
    assert.deepEqual(host.sent.map(([, t]) => t), ['a', 'b', 'c', 'd'], 'each write still sends its value');
  });

  test('a host that throws fails the write at once; one refused after a restore is not told', async () => {
    const host = fakeHost();
    globalThis.hostBridge.store.write = () => { throw new Error('gone'); };
    assert.equal(writeItem('doc', 'x'), false);
    assert.equal(told.length, 1);
    fakeHost();
    told = [];
    globalThis.hostBridge.store.write = () => Promise.reject(new Error('store.write: the store was restored since this page loaded'));
    assert.equal(writeItem('doc', 'x'), true);
    await tick();
    assert.deepEqual(told, [], 'the page is loaded anew on the restored store');
    assert.deepEqual(host.sent, []);
  });

  test('a store out of reach reads as empty and refuses every write, never falling back to the engine\'s storage', () => {
    globalThis.localStorage = memStorage();
    fakeHost();
    globalThis.hostBridge.store.items = () => { throw new Error('the store did not answer (503)'); };
    assert.equal(readItem('profiles'), null);
    assert.equal(writeItem('doc', 'x'), false);
    assert.equal(told.length, 1);
    assert.equal(globalThis.localStorage.length, 0);
  });

  test('records in the engine\'s own storage move in, the compact form of older versions read as its text, and leave it once kept', async () => {
    const plain = '{"year":2024,"tekute":[{"name":"Účet 😀"}]}';
    const compact = 'zc1:q1aqTE0sUrIyMjAy0VEqSc0uLUlVsoquVspLzAUylA7POtKbWqLwYf6MBqXa2FoA';
    globalThis.localStorage = memStorage({ activeProfile: 'Jiří', 'bgt4_Jiří_2024': compact, damaged: 'zc1:%%' });
    const host = fakeHost({ items: { activeProfile: 'empty', profiles: '[]' } });
    assert.equal(readItem('bgt4_Jiří_2024'), plain);
    assert.equal(readItem('activeProfile'), 'Jiří', 'what the engine holds is newer');
    assert.equal(readItem('damaged'), 'zc1:%%', 'a damaged value moves as it is');
    await tick();
    assert.deepEqual(host.stored, { activeProfile: 'Jiří', profiles: '[]', 'bgt4_Jiří_2024': plain, damaged: 'zc1:%%' });
    assert.equal(globalThis.localStorage.length, 0, 'the engine\'s storage holds nothing of it');
  });

  test('a removal the host refuses is not reported done, at once or after a refusal', async () => {
    const host = fakeHost({ items: { a: '1', b: '2' } });
    const write = globalThis.hostBridge.store.write;
    globalThis.hostBridge.store.write = () => { throw new Error('gone'); };
    assert.equal(removeItem('a'), false, 'a bridge that throws');
    assert.equal(told.length, 1);

    globalThis.hostBridge.store.write = write;
    host.answer = new Error('store.write: the disk holding /d is full: 0 B free');
    assert.equal(removeItem('b'), false, 'still refused from the throw');
    await tick();
    assert.equal(told.length, 2);
    assert.equal(removeItem('b'), false, 'the host refused the last one');
    assert.equal(readItem('b'), null, 'the page still reads what it removed');
    await tick();
    host.answer = 'ok';
    assert.equal(removeItem('b'), false, 'not known to be kept when sent');
    await tick();
    assert.equal(removeItem('b'), true, 'kept again');
    assert.equal('b' in host.stored, false);
  });

  test('without the host (the page opened elsewhere) writes need nothing', () => {
    setStorage(memStorage());
    assert.equal(writeItem('doc', 'x'), true);
    assert.deepEqual(told, []);
  });

  test('the room is the disk\'s: a write is measured against what is free there', () => {
    fakeHost({ items: { other: 'x'.repeat(1000), doc: 'old value, replaced' }, free: 5000 });
    const { used, quota } = storageUse();
    assert.equal(used, 'other'.length + 1000 + 'doc'.length + 'old value, replaced'.length);
    assert.equal(quota, used + 5000);
    const room = storageRoom('doc', 'ř'.repeat(500));
    assert.equal(room.bytes, 'other'.length + 1000 + 'doc'.length + 2 * 500, 'UTF-8 bytes');
    assert.equal(room.fits, true);
    assert.equal(storageRoom('doc', 'z'.repeat(5000 + 'old value, replaced'.length)).fits, true);
    assert.equal(storageRoom('doc', 'z'.repeat(5001 + 'old value, replaced'.length)).fits, false);
  });
});

test('a write that takes the budget past 80 % and 95 % of its room warns once each', () => {
  const warned = [];
  const old = hooks.storageWarning;
  hooks.storageWarning = (u) => warned.push(Math.round((100 * u.used) / u.quota));
  try {
    fakeHost({ items: { k: '' }, free: 1000 });
    assert.equal(storageUse().quota, 1001);
    writeItem('a', 'x'.repeat(700));
    assert.deepEqual(warned, []);
    writeItem('b', 'x'.repeat(150));
    writeItem('c', 'x'.repeat(5));
    assert.deepEqual(warned, [85]);
    writeItem('d', 'x'.repeat(120));
    assert.deepEqual(warned, [85, 98]);
  } finally {
    hooks.storageWarning = old;
    delete globalThis.hostBridge;
    resetStoreState();
  }
});

test('the notice of a damaged store names the backup and where the damaged file lies', () => {
  const path = '/home/u/.local/share/Zorvanta/backups/budget.sqlite.damaged-20261221-101500';
  for (const lang of ['cs', 'en']) {
    const restored = storeNoticeText({ kind: 'restored', damaged: path, backup: 'localstorage-last-start.sqlite' }, lang);
    assert.ok(restored.includes(path) && restored.includes('localstorage-last-start.sqlite'), restored);
    const lost = storeNoticeText({ kind: 'lost', damaged: path, backup: '' }, lang);
    assert.ok(lost.includes(path), lost);
    const why = 'cannot write to /home/u/.local/share/Zorvanta/backups: Permission denied';
    const backups = storeNoticeText({ kind: '', damaged: '', backups: why }, lang);
    assert.ok(backups.includes(why), backups);
    const both = storeNoticeText({ kind: 'restored', damaged: path, backup: 'b', backups: why }, lang);
    assert.ok(both.includes(path) && both.includes(why), both);
  }
  assert.match(storeNoticeText({ kind: 'lost', damaged: 'x' }, 'en'), /no usable backup/);
  assert.match(storeNoticeText({ kind: 'restored', damaged: 'x', backup: 'b', taken: '2026-12-20 09:15' }, 'cs'),
    /obnoveno ze zálohy b \(2026-12-20 09:15\)/);
  for (const none of [undefined, null, 'text', {}, { kind: 'other' }]) {
    assert.equal(storeNoticeText(none, 'en'), null);
  }
});

describe('an import the disk cannot hold', () => {
  afterEach(() => { delete globalThis.hostBridge; resetStoreState(); });

  test('is refused as a whole with one message, nothing changed', async () => {
    const { ui } = await import('../../src/core/state.js');
    const { freshTemplate } = await import('../../src/core/data.js');
    const csv = await import('../../src/io/csv.js');
    const host = fakeHost({ items: { activeProfile: 'template' }, free: 300 });
    ui.lang = 'en';
    ui.data = freshTemplate(2026);
    const text = csv.monthCSV(ui.data, 0, csv.pageContext());
    ui.data = freshTemplate(2026);
    ui.data.ot[0] = [];
    const before = JSON.stringify(ui.data);
    const msgs = [];
    const old = globalThis.alert;
    globalThis.alert = (m) => msgs.push(m);
    try {
      csv.importMonthCSV(0, text);
    } finally {
      if (old === undefined) delete globalThis.alert; else globalThis.alert = old;
    }
    assert.equal(msgs.length, 1, msgs.join(' | '));
    assert.match(msgs[0], /too large for the storage.*Nothing was changed/);
    assert.equal(JSON.stringify(ui.data), before);
    assert.deepEqual(host.sent, [], 'nothing stored');
  });

  // A month file of `rows` items, as the program writes it.
  const monthFile = async (rows) => {
    const { freshEmpty } = await import('../../src/core/data.js');
    const csv = await import('../../src/io/csv.js');
    const d = freshEmpty(2026);
    d.ot[0] = Array.from({ length: rows }, (_, i) => ({
      id: `i${i}`, name: `Nákup ${i}`, amount: 1 + (i % 5000), day: 1 + (i % 28), type: 'ven', note: i % 7 ? '' : `pozn. ${i}`,
    }));
    return csv.monthCSV(d, 0, { ...csv.pageContext(), lang: 'cs' });
  };

  test('a file far too large is refused before it is read, for a month and for a year alike', async () => {
    const { ui } = await import('../../src/core/state.js');
    const { freshTemplate } = await import('../../src/core/data.js');
    const csv = await import('../../src/io/csv.js');
    const month = await monthFile(100000);
    assert.ok(month.length > csv.SLICED_FROM_CHARS);
    // The same rows as the one-time items of a year file.
    const year = ['"Položka";"Led"', '', '"Jednorázové položky"', '"Název";"Den";"Částka";"Typ";"Poznámka";"Kategorie";"Měsíc"']
      .concat(month.split('\n').slice(1).map((l) => l.replace(/;"no"$/, ';"Leden"'))).join('\n');
    for (const [what, run] of [['month', () => csv.importMonthCSV(0, month, 'm.csv')], ['year', () => csv.importYearCSV(year, 'y.csv')]]) {
      // Room for a tenth of what the file would take.
      const host = fakeHost({ items: { activeProfile: 'template' }, free: 600000 });
      ui.lang = 'en';
      ui.data = freshTemplate(2026);
      const before = JSON.stringify(ui.data);
      const msgs = [];
      const old = globalThis.alert;
      globalThis.alert = (m) => msgs.push(m);
      try {
        // Read in slices, it would need the page's frames (none here): the
        // answer comes from the part read first.
        assert.equal(await run(), null, what);
      } finally {
        if (old === undefined) delete globalThis.alert; else globalThis.alert = old;
      }
      assert.equal(msgs.length, 1, `${what}: ${msgs.join(' | ')}`);
      assert.match(msgs[0], /too large for the storage: it needs \d+\.\d MB more.*Nothing was changed/, what);
      assert.equal(JSON.stringify(ui.data), before, what);
      assert.deepEqual(host.sent, [], `${what}: nothing stored`);
    }
  });
});
