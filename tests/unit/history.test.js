import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { ui, hooks, setStorage, setToday, readItem } from '../../src/core/state.js';
import { load, commit, save, undo, redo, undoableStep, sk } from '../../src/core/data.js';
import { setActiveProfile, setUnlocked } from '../../src/core/profiles-core.js';
import {
  diffStep, applyStep, recordChange, undoPlan, canUndo, canRedo, forgetHistory, HISTORY_STEPS,
} from '../../src/core/history.js';
import { memStorage } from './memstore.js';

describe('the steps between two texts', () => {
  test('a step rebuilds the other text exactly, absent texts included', () => {
    const texts = [null, '', 'a', 'abc', 'abXc', 'xabc', 'abcx', '{"a":[1,2,3]}', '{"a":[1,3]}',
      '\ud83d\ude00ok', '\ud83d\ude01ok', 'aaaa', 'aa', 'lone \ud800 half'];
    for (const from of texts) {
      for (const to of texts) {
        assert.equal(applyStep(from, diffStep(from, to)), to, `${from} → ${to}`);
      }
    }
  });

  test('edits anywhere in texts of many blocks, near the block edges too', () => {
    let seed = 7;
    const rnd = (n) => { seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n; };
    const base = Array.from({ length: 20000 }, () => 'abcé😀'[rnd(5)]).join('');
    for (const at of [0, 1, 4095, 4096, 4097, 8191, 12000, 19999, 20000]) {
      for (const [del, ins] of [[0, 'X'], [3, ''], [1, 'YZ'], [5000, 'big']]) {
        const to = base.slice(0, at) + ins + base.slice(Math.min(base.length, at + del));
        assert.equal(applyStep(base, diffStep(base, to)), to, `${at} ${del} ${ins}`);
        assert.equal(applyStep(to, diffStep(to, base)), base, `back ${at} ${del} ${ins}`);
      }
    }
  });

  test('a small edit of a large text keeps only what changed', () => {
    const big = 'x'.repeat(100000);
    const edited = big.slice(0, 50000) + 'EDIT' + big.slice(50000);
    const step = diffStep(edited, big);
    assert.equal(step.mid, '');
    assert.equal(diffStep(big, edited).mid.length, 4);
  });
});

describe('the history of one key', () => {
  beforeEach(() => forgetHistory());

  test('keeps the last steps and drops the oldest', () => {
    let text = null;
    for (let i = 0; i < HISTORY_STEPS + 20; i++) {
      const next = `v${i}`;
      recordChange('k', text, next);
      text = next;
    }
    let n = 0;
    for (let plan; (plan = undoPlan('k', text)); n++) {
      plan.done();
      text = plan.text;
    }
    assert.equal(n, HISTORY_STEPS);
    assert.equal(text, 'v19');
  });

  test('a key written by someone else since voids its history', () => {
    recordChange('k', 'a', 'b');
    assert.ok(canUndo('k', 'b'));
    assert.ok(!canUndo('k', 'c'));
    // Void for good, even when the text comes back.
    assert.ok(!canUndo('k', 'b'));
  });
});

describe('undo and redo of the shown document', () => {
  let s;
  let changes;
  beforeEach(() => {
    s = memStorage();
    setStorage(s);
    setToday(new Date(2026, 2, 20));
    forgetHistory();
    setUnlocked(true);
    setActiveProfile('empty');
    ui.data = load(2026);
    changes = [];
    hooks.changed = (c) => changes.push(c);
    hooks.render = () => {};
  });

  const name = () => ui.data.tekute.map((r) => r.name).join(',');
  const addRow = (n) => { ui.data.tekute.push({ id: n, name: n, v: Array(12).fill(null), note: '' }); commit(); };

  test('steps back to the stored texts and forward again; a year never stored becomes absent again', () => {
    addRow('a');
    addRow('b');
    const after = readItem(sk(2026));
    ui.data.tekute = [];
    commit({ removed: 'both rows' });
    assert.equal(changes.at(-1).removed, 'both rows');
    assert.equal(undo().label, 'both rows');
    assert.equal(readItem(sk(2026)), after);
    assert.equal(name(), 'a,b');
    undo();
    assert.equal(name(), 'a');
    undo();
    assert.equal(readItem(sk(2026)), null);
    assert.equal(undo(), null, 'nothing before the first change');
    redo();
    redo();
    assert.equal(name(), 'a,b');
    redo();
    assert.equal(name(), '');
    assert.equal(redo(), null);
  });

  test('a new change after an undo drops what could be redone', () => {
    addRow('a');
    addRow('b');
    undo();
    addRow('c');
    assert.equal(redo(), null);
    assert.equal(name(), 'a,c');
  });

  test('each year and profile has its own history, found again after a switch', () => {
    addRow('a');
    ui.data = load(2027);
    assert.equal(undoableStep(), null);
    addRow('z');
    setActiveProfile('other');
    ui.data = load(2026);
    assert.equal(undoableStep(), null);
    setActiveProfile('empty');
    ui.data = load(2026);
    assert.notEqual(undoableStep(), null);
    undo();
    assert.equal(name(), '');
    ui.data = load(2027);
    assert.equal(name(), 'z');
  });

  test('a saved change without a commit (a drag, the new payment) is a step too', () => {
    ui.data.tekute.push({ id: 'd', name: 'd', v: [], note: '' });
    save();
    undo();
    assert.equal(name(), '');
  });

  test('nothing is undone in a locked profile, and a refused write moves nothing', () => {
    addRow('a');
    setUnlocked(false);
    assert.equal(undoableStep(), null);
    assert.equal(undo(), null);
    setUnlocked(true);
    const setItem = s.setItem;
    const removeItem = s.removeItem;
    s.removeItem = () => { throw new Error('quota'); };
    s.setItem = () => { throw new Error('quota'); };
    const tell = hooks.storageError;
    hooks.storageError = () => {};
    try {
      assert.equal(undo(), null);
    } finally {
      s.setItem = setItem;
      s.removeItem = removeItem;
      hooks.storageError = tell;
    }
    assert.equal(name(), 'a');
    assert.ok(undo());
    assert.equal(name(), '');
  });

  test('an import that rewrote the year since leaves nothing to undo', () => {
    addRow('a');
    s.setItem(sk(2026), JSON.stringify({ year: 2026, tekute: [] }));
    ui.data = load(2026);
    assert.equal(undoableStep(), null);
    assert.ok(!canRedo(sk(2026), readItem(sk(2026))));
  });
});

describe('whether a key still holds a text', () => {
  test('a write past the door is noticed', async () => {
    const { writeItem, holdsText, resetStoreState } = await import('../../src/core/state.js');
    const s = memStorage();
    setStorage(s);
    resetStoreState();
    const big = JSON.stringify({ year: 2026, rows: Array.from({ length: 2000 }, (_, i) => ({ id: i, name: `řádek ${i}` })) });
    assert.ok(writeItem('k', big));
    assert.ok(holdsText('k', big));
    assert.ok(!holdsText('k', big + ' '));
    s.setItem('k', '{"other":1}');
    assert.ok(!holdsText('k', big));
    assert.ok(holdsText('k', '{"other":1}'));
    assert.ok(!holdsText('absent', 'x'));
  });
});
