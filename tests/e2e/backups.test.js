// The automatic backups a person can reach: the list, and a restore while
// running that keeps the state it replaces and loads the page anew on it.
// Reads the date (today's month, day or year): scripts/test.sh runs it again on 2 January.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By } from 'selenium-webdriver';
import { useApp, inPage, readStorage, waitFor, screenshot } from './harness.js';

const READY = "document.querySelectorAll('.mo-btn').length === 12";
const YEAR = new Date().getFullYear();
const DOC_KEY = `bgt4_empty_${YEAR}`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function saveMarker(app, name) {
  return inPage(app, async (n) => {
    const { ui } = await import('/core/state.js');
    const { commit } = await import('/core/data.js');
    ui.data.tekute.push({ id: n, name: n, v: Array(12).fill(null), note: '' });
    return commit();
  }, name);
}

async function markers(app) {
  const doc = await readStorage(app, DOC_KEY);
  return doc == null ? [] : JSON.parse(doc).tekute.map((r) => r.name);
}

const listBackups = (app) => inPage(app, () => window.hostBridge.backups.list());

// Asks for the restore: the host swaps its store and loads the page anew,
// which tells of the restore in a message box.
async function restore(app, name) {
  await app.driver.executeScript((n) => { window.hostBridge.backups.restore(n); }, name);
}

describe('restoring a backup', () => {
  const app = useApp({ seed: { activeProfile: 'empty' }, ready: READY });

  test('lists the backups newest first, restores one while running and keeps the state it replaced', async () => {
    await saveMarker(app, 'earlier');
    await app.restart(); // the close and the start take the backups, "earlier" in them
    await saveMarker(app, 'later');
    const { folder, backups } = await listBackups(app);
    assert.equal(folder, join(app.dataDir, 'backups'));
    assert.deepEqual(backups.map((b) => b.kind).sort(), ['daily', 'lastClose', 'lastStart']);
    for (const b of backups) assert.ok(b.size > 0 && b.mtime > 0, JSON.stringify(b));
    assert.ok(backups[0].mtime >= backups[1].mtime);

    const pid = app.hostPid();
    let boxes = app.messageBoxes().length;
    await restore(app, 'localstorage-last-start.sqlite');
    const told = await app.waitMessageBox(boxes);
    await waitFor(app, READY, 15000);
    assert.equal(app.hostPid(), pid, 'the same program, not started again');
    assert.match(told, /localstorage-last-start\.sqlite/);
    assert.match(told, /before-restore/);
    assert.deepEqual(await markers(app), ['earlier']);

    // The state replaced is a backup of its own, and restoring it brings
    // the later change back.
    const again = await listBackups(app);
    const before = again.backups.find((b) => b.kind === 'beforeRestore');
    assert.ok(before, JSON.stringify(again));
    // This time from the window: the Backups tab, the row's Restore, the yes.
    await inPage(app, async () => (await import('/settings/adv-settings.js')).openAdvancedSettingsPanel('zalohy'));
    await waitFor(app, "!!document.querySelector('.bk-row')");
    const rows = await app.driver.findElements(By.css('.bk-row'));
    assert.equal(rows.length, again.backups.length);
    const at = again.backups.indexOf(before);
    assert.match(await rows[at].getText(), /Stav před obnovením/);
    await rows[at].findElement(By.css('.bk-restore')).click();
    const yes = await app.driver.findElement(By.css('.bk-confirm .act-del'));
    assert.equal(await yes.getText(), 'Obnovit a načíst znovu');
    // Pressed from a timer: the page goes before a driver's click returns.
    boxes = app.messageBoxes().length;
    await app.driver.executeScript((b) => { setTimeout(() => b.click(), 0); }, yes);
    assert.match(await app.waitMessageBox(boxes), /byla obnovena/);
    await waitFor(app, READY, 15000);
    assert.deepEqual(await markers(app), ['earlier', 'later']);
    // And it lasts: the next start opens the restored store.
    await app.restart();
    assert.deepEqual(await markers(app), ['earlier', 'later']);
  });

  test('a restore while the page is still saving: nothing the page sent after it lands on the restored store', async () => {
    await app.seed({}, {});
    await saveMarker(app, 'kept');
    await app.restart();
    // A page busy saving: a change every few milliseconds, each sent to the
    // host, and the restore asked for in the middle of them.
    await inPage(app, async () => {
      const { ui } = await import('/core/state.js');
      const { commit } = await import('/core/data.js');
      let n = 0;
      window.__busy = setInterval(() => {
        ui.data.tekute.push({ id: `busy${n}`, name: `busy${n}`, v: Array(12).fill(null), note: '' });
        n += 1;
        commit();
      }, 5);
    });
    await sleep(300);
    const boxes = app.messageBoxes().length;
    await restore(app, 'localstorage-last-start.sqlite');
    await app.waitMessageBox(boxes);
    await waitFor(app, READY, 15000);
    await sleep(500);
    assert.deepEqual((await markers(app)).filter((m) => m.startsWith('busy')), []);
    await app.restart();
    assert.deepEqual((await markers(app)).filter((m) => m.startsWith('busy')), [], 'nor on disk');
    assert.ok((await markers(app)).includes('kept'));
  });

  test('refuses a name that is no backup of the folder, and a damaged copy, changing nothing', async () => {
    for (const name of ['../budget.sqlite', '/etc/passwd', 'notes.txt', '']) {
      await assert.rejects(inPage(app, (n) => window.hostBridge.backups.restore(n), name), /backups\.restore/);
    }
    await assert.rejects(inPage(app, () => window.hostBridge.backups.restore(42)), /must be a string/);
    // A copy with a backup's name that is no database.
    writeFileSync(join(app.dataDir, 'backups', 'localstorage-2000-01-01.sqlite'), 'not a database '.repeat(100));
    const { backups } = await listBackups(app);
    assert.ok(backups.some((b) => b.name === 'localstorage-2000-01-01.sqlite'));
    const before = await markers(app);
    await assert.rejects(inPage(app, () => window.hostBridge.backups.restore('localstorage-2000-01-01.sqlite')),
      /cannot be restored/);
    assert.ok(app.hostPid(), 'the program runs on');
    assert.deepEqual(await markers(app), before);
    assert.equal(await saveMarker(app, 'after a refused restore'), true);
  });
});

describe('a program killed before the restore was told', () => {
  const app = useApp({ seed: { activeProfile: 'empty' }, ready: READY });

  test('tells it at the next start, and only until it was shown', async () => {
    await saveMarker(app, 'earlier');
    await app.restart();
    await saveMarker(app, 'later');
    // The message box is up and not yet answered: the program is killed.
    let boxes = app.messageBoxes().length;
    await restore(app, 'localstorage-last-start.sqlite');
    await waitFor(app, () => app.messageBoxes().length > boxes);
    assert.ok(existsSync(join(app.dataDir, 'restore-notice')));
    process.kill(app.hostPid(), 'SIGKILL');
    await app.quit().catch(() => {});
    boxes = app.messageBoxes().length;
    await app.restart({ ready: null });
    const told = await app.waitMessageBox(boxes);
    assert.match(told, /localstorage-last-start\.sqlite[^]*byla obnovena/);
    await waitFor(app, READY);
    assert.deepEqual(await markers(app), ['earlier']);
    await waitFor(app, () => !existsSync(join(app.dataDir, 'restore-notice')));
    // Told once: the next start has no notice to tell, so it raises no box.
    await app.restart();
    const notice = await app.driver.executeScript('return window.__zorvantaStoreNotice || null;');
    assert.ok(!notice || notice.kind !== 'userRestored', JSON.stringify(notice));
  });
});

describe('a stored year that cannot be read', () => {
  const app = useApp({ seed: { activeProfile: 'empty' }, ready: READY });

  test('is kept aside, named, and put back alone from the newest backup that reads', async () => {
    await saveMarker(app, 'in the backup');
    await app.restart(); // the start's backups hold the readable year
    await saveMarker(app, 'after the backup');
    const other = `bgt4_empty_${YEAR - 1}`;
    // The year cut short in the program's store, as a crash or a faulty
    // copy leaves it.
    const cut = await inPage(app, async (k, o) => {
      const store = window.hostBridge.store;
      const t = store.item(k);
      await store.write(k, t.slice(0, 40));
      await store.write(o, '{"year":1}');
      return t.slice(0, 40);
    }, DOC_KEY, other);
    await app.restart({ ready: null });
    await waitFor(app, "!!document.querySelector('#modal-box .choice-btn')", 15000);
    const shown = await inPage(app, () => document.getElementById('modal-box').textContent);
    await screenshot(app, 'unreadable-year-cs.png');
    assert.match(shown, new RegExp(`Rok ${YEAR} profilu „empty“ nelze přečíst[^]*uschován \\(unreadable:${DOC_KEY}\\)`));
    assert.match(shown, new RegExp(`Vrátit rok ${YEAR} ze zálohy z`));
    assert.equal(await readStorage(app, `unreadable:${DOC_KEY}`), cut, 'the damaged text is kept aside');
    await app.driver.findElement(By.css('#modal-box .choice-btn')).click();
    await waitFor(app, async () => {
      try { return JSON.parse(await readStorage(app, DOC_KEY)).tekute.some((r) => r.name === 'in the backup'); } catch { return false; }
    }, 10000);
    assert.deepEqual(await markers(app), ['in the backup']);
    assert.equal(await readStorage(app, other), '{"year":1}', 'nothing else changed');
    assert.equal(await readStorage(app, `unreadable:${DOC_KEY}`), cut);
  });
});
