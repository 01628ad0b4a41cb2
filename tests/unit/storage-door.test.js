import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import {
  hooks, setStorage, writeItem, removeItem, readItem, resetJournalState, valueFingerprint,
  storageRoom,
} from '../../src/core/state.js';
import { STORAGE_QUOTA as STORAGE_QUOTA_BYTES } from '../../src/core/stored-form.js';
import { storeNoticeText } from '../../src/shell/store-notice.js';
import { memStorage } from './memstore.js';

const tick = () => new Promise((r) => setTimeout(r, 0));

describe('the storage door and the host journal', () => {
  let sent;
  let answer; // what the host's journal answers next: 'ok' or an Error
  let told;
  let recovered;
  const oldError = hooks.storageError;
  const oldRecovered = hooks.storageRecovered;

  beforeEach(() => {
    sent = [];
    answer = 'ok';
    told = [];
    recovered = 0;
    setStorage(memStorage());
    resetJournalState();
    hooks.storageError = (e) => told.push(e);
    hooks.storageRecovered = () => { recovered += 1; };
    globalThis.hostBridge = {
      store: {
        journal: (key, text, prev) => {
          sent.push(prev === undefined ? [key, text] : [key, text, prev]);
          return answer === 'ok' ? Promise.resolve(null) : Promise.reject(answer);
        },
      },
    };
  });
  afterEach(() => {
    delete globalThis.hostBridge;
    hooks.storageError = oldError;
    hooks.storageRecovered = oldRecovered;
    setStorage(null);
  });

  test('every write and removal goes to storage and to the journal, the first of a key with what it replaced', async () => {
    assert.equal(writeItem('k', 'v'), true);
    assert.equal(readItem('k'), 'v');
    assert.equal(removeItem('k'), true);
    assert.equal(readItem('k'), null);
    const s = memStorage();
    s.setItem('seen', 'what the page was shown');
    setStorage(s);
    assert.equal(writeItem('seen', 'new'), true);
    assert.deepEqual(sent, [['k', 'v', 'absent'], ['k', undefined],
      ['seen', 'new', valueFingerprint('what the page was shown')]]);
    await tick();
    assert.deepEqual(told, []);
  });

  test('the fingerprint is 64-bit FNV-1a of the UTF-8 bytes, as the host makes it', () => {
    const fnv = (text) => {
      let h = 0xcbf29ce484222325n;
      for (const b of new TextEncoder().encode(text)) h = ((h ^ BigInt(b)) * 0x100000001b3n) & 0xffffffffffffffffn;
      return h.toString(16).padStart(16, '0');
    };
    for (const text of ['', 'a', 'Výchozí 2026', '{"a":[1,2]}\n', '💶 € ř', 'x'.repeat(5000)]) {
      assert.equal(valueFingerprint(text), fnv(text), JSON.stringify(text.slice(0, 20)));
    }
    assert.equal(valueFingerprint(''), 'cbf29ce484222325');
    assert.equal(valueFingerprint(null), 'absent');
  });

  test('while the journal refuses, each answer is told; the first write kept says so', async () => {
    answer = new Error('store.journal: the disk is full');
    assert.equal(writeItem('doc', 'a'), true, 'not known yet');
    await tick();
    assert.equal(told.length, 1);
    assert.match(told[0].message, /disk is full/);

    assert.equal(writeItem('doc', 'b'), false, 'not known to be kept');
    assert.equal(told.length, 1, 'nothing said before the answer');
    await tick();
    assert.equal(told.length, 2, 'its refusal is told');
    assert.equal(readItem('doc'), 'b', 'the page still reads what it wrote');

    answer = 'ok';
    assert.equal(writeItem('doc', 'c'), false, 'still broken when sent');
    await tick();
    assert.equal(told.length, 2, 'a write that was kept is no failure');
    assert.equal(recovered, 1, 'and the user learns that it was kept');
    assert.equal(writeItem('doc', 'd'), true);
    await tick();
    assert.equal(recovered, 1);
    assert.deepEqual(sent.map(([, t]) => t), ['a', 'b', 'c', 'd'], 'each write still sends its value');
  });

  test('a refused storage write is not journaled', () => {
    setStorage({ ...memStorage(), setItem() { throw new Error('QuotaExceededError'); } });
    assert.equal(writeItem('doc', 'x'), false);
    assert.equal(told.length, 1);
    assert.deepEqual(sent, []);
  });

  test('a journal that throws at once fails the write at once', () => {
    globalThis.hostBridge.store.journal = () => { throw new Error('gone'); };
    assert.equal(writeItem('doc', 'x'), false);
    assert.equal(told.length, 1);
  });

  test('a removal the journal refuses is not reported done, at once or after a refusal', async () => {
    const journal = globalThis.hostBridge.store.journal;
    writeItem('a', '1');
    writeItem('b', '2');
    globalThis.hostBridge.store.journal = () => { throw new Error('gone'); };
    assert.equal(removeItem('a'), false, 'a journal that throws');
    assert.equal(told.length, 1);

    globalThis.hostBridge.store.journal = journal;
    answer = new Error('store.journal: the disk is full');
    assert.equal(removeItem('b'), false, 'still refused from the throw');
    await tick();
    assert.equal(told.length, 2);
    assert.equal(removeItem('b'), false, 'the journal refused the last one');
    assert.equal(readItem('b'), null, 'the page still reads what it removed');
    answer = 'ok';
    assert.equal(removeItem('b'), false, 'not known to be kept when sent');
    await tick();
    assert.equal(removeItem('b'), true, 'kept again');
  });

  test('without the host (the page opened elsewhere) writes need no journal', () => {
    delete globalThis.hostBridge;
    assert.equal(writeItem('doc', 'x'), true);
    assert.deepEqual(told, []);
  });
});

test('the notice of a damaged store names the backup and where the damaged file lies', () => {
  const path = '/home/u/.local/share/Zorvanta/backups/zorvanta_localhost_0.localstorage.damaged-20261221-101500';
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

describe('the storage quota', () => {
  afterEach(() => setStorage(null));

  test('a write is measured in its stored form with everything else stored', () => {
    const s = memStorage();
    s.setItem('other', 'x'.repeat(1000));
    s.setItem('doc', 'old value, replaced');
    setStorage(s);
    resetJournalState(); // counts the store afresh
    const room = storageRoom('doc', 'ř'.repeat(500));
    assert.equal(room.bytes, 'other'.length + 1000 + 'doc'.length + 2 * 500);
    assert.equal(room.fits, true);
    const limit = STORAGE_QUOTA_BYTES - ('other'.length + 1000) - 'doc'.length;
    assert.equal(storageRoom('doc', 'z'.repeat(limit)).fits, true);
    assert.equal(storageRoom('doc', 'z'.repeat(limit + 1)).fits, false);
  });

  test('an import past the quota is refused as a whole with one message, nothing changed', async () => {
    const { ui } = await import('../../src/core/state.js');
    const { freshTemplate } = await import('../../src/core/data.js');
    const csv = await import('../../src/io/csv.js');
    const s = memStorage();
    s.setItem('activeProfile', 'template');
    s.setItem('other', 'x'.repeat(STORAGE_QUOTA_BYTES - 300));
    setStorage(s);
    resetJournalState();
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
    assert.equal(s.getItem('bgt4_template_2026'), null, 'nothing stored');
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
      const s = memStorage({ activeProfile: 'template', other: 'x'.repeat(STORAGE_QUOTA_BYTES - 120000) }, { quota: STORAGE_QUOTA_BYTES });
      setStorage(s);
      resetJournalState();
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
      assert.equal(s.getItem('bgt4_template_2026'), null, `${what}: nothing stored`);
    }
  });

  test('an import past what fits plain is stored compact and reads back whole', async () => {
    const { ui, readJSON } = await import('../../src/core/state.js');
    const { freshTemplate } = await import('../../src/core/data.js');
    const csv = await import('../../src/io/csv.js');
    const stored = await import('../../src/core/stored-form.js');
    const text = await monthFile(20000);
    assert.ok(text.length < csv.SLICED_FROM_CHARS, 'read at once');
    const s = memStorage({ activeProfile: 'template', other: 'x'.repeat(STORAGE_QUOTA_BYTES - 1500000) }, { quota: STORAGE_QUOTA_BYTES });
    setStorage(s);
    resetJournalState();
    ui.lang = 'en';
    ui.data = freshTemplate(2026);
    const had = ui.data.ot[0].length;
    const msgs = [];
    const old = globalThis.alert;
    globalThis.alert = (m) => msgs.push(m);
    try {
      csv.importMonthCSV(0, text, 'm.csv');
    } finally {
      if (old === undefined) delete globalThis.alert; else globalThis.alert = old;
    }
    assert.deepEqual(msgs, ['Imported 20000 items.']);
    const raw = s.getItem('bgt4_template_2026');
    assert.ok(raw.startsWith(stored.COMPACT_MARK), 'too large plain: kept compact');
    const back = readJSON('bgt4_template_2026');
    assert.equal(back.ot[0].length, had + 20000);
    assert.deepEqual(back, JSON.parse(JSON.stringify(ui.data)));
  });
});
