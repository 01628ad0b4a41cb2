import { test, describe, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { hooks, setStorage, writeItem, removeItem, readItem, resetJournalState } from '../../src/core/state.js';
import { storeNoticeText } from '../../src/shell/store-notice.js';
import { memStorage } from './memstore.js';

const tick = () => new Promise((r) => setTimeout(r, 0));

describe('the storage door and the host journal', () => {
  let sent;
  let answer; // what the host's journal answers next: 'ok' or an Error
  let told;
  const oldError = hooks.storageError;

  beforeEach(() => {
    sent = [];
    answer = 'ok';
    told = [];
    setStorage(memStorage());
    resetJournalState();
    hooks.storageError = (e) => told.push(e);
    globalThis.hostBridge = {
      store: {
        journal: (key, text) => {
          sent.push([key, text]);
          return answer === 'ok' ? Promise.resolve(null) : Promise.reject(answer);
        },
      },
    };
  });
  afterEach(() => {
    delete globalThis.hostBridge;
    hooks.storageError = oldError;
    setStorage(null);
  });

  test('every write and removal goes to storage and to the journal', async () => {
    assert.equal(writeItem('k', 'v'), true);
    assert.equal(readItem('k'), 'v');
    assert.equal(removeItem('k'), true);
    assert.equal(readItem('k'), null);
    assert.deepEqual(sent, [['k', 'v'], ['k', undefined]]);
    await tick();
    assert.deepEqual(told, []);
  });

  test('a refused journal write is told once; later writes fail at once until one gets through', async () => {
    answer = new Error('store.journal: the disk is full');
    assert.equal(writeItem('doc', 'a'), true, 'not known yet');
    await tick();
    assert.equal(told.length, 1);
    assert.match(told[0].message, /disk is full/);

    assert.equal(writeItem('doc', 'b'), false);
    assert.equal(told.length, 2, 'told at once, like a refused storage write');
    await tick();
    assert.equal(told.length, 2, 'and not a second time when its answer comes');
    assert.equal(readItem('doc'), 'b', 'the page still reads what it wrote');

    answer = 'ok';
    assert.equal(writeItem('doc', 'c'), false, 'still broken when sent');
    await tick();
    assert.equal(writeItem('doc', 'd'), true);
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
    const readonly = storeNoticeText({ kind: 'readonly', damaged: path }, lang);
    assert.ok(readonly.includes(path), readonly);
  }
  assert.match(storeNoticeText({ kind: 'lost', damaged: 'x' }, 'en'), /no usable backup/);
  assert.match(storeNoticeText({ kind: 'restored', damaged: 'x', backup: 'b', taken: '2026-12-20 09:15' }, 'cs'),
    /obnoveno ze zálohy b \(2026-12-20 09:15\)/);
  for (const none of [undefined, null, 'text', {}, { kind: 'other' }]) {
    assert.equal(storeNoticeText(none, 'en'), null);
  }
});
