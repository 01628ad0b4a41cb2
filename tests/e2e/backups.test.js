// The automatic backups a person can reach: the list, and a restore that
// keeps the state it replaces and starts the program again on the backup.
// Reads the date (today's month, day or year): scripts/test.sh runs it again on 2 January.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By } from 'selenium-webdriver';
import { useApp, inPage, readStorage, descendants, startApp, windowOf, waitFor } from './harness.js';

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

// Asks for the restore; the test build then ends, and the test starts it
// again on the same folders, as a person starting it again would.
async function restoreAndStartAgain(app, name) {
  const pid = app.hostPid();
  // Not waited for in the page: the window goes right after the answer.
  await app.driver.executeScript((n) => { window.hostBridge.backups.restore(n); }, name);
  const end = Date.now() + 60000;
  while (Date.now() < end && descendants(app.driverProc.pid).includes(pid)) await sleep(50);
  await app.restart({ ready: null }); // its message box is read from the test build's log
}

describe('restoring a backup', () => {
  const app = useApp({ seed: { activeProfile: 'empty' }, ready: READY });

  test('lists the backups newest first, restores one and keeps the state it replaced', async () => {
    await saveMarker(app, 'earlier');
    await app.restart(); // the start takes the backups, "earlier" in them
    await saveMarker(app, 'later');
    const { folder, backups } = await listBackups(app);
    assert.equal(folder, join(app.dataDir, 'backups'));
    assert.deepEqual(backups.map((b) => b.kind).sort(), ['daily', 'lastStart']);
    for (const b of backups) assert.ok(b.size > 0 && b.mtime > 0, JSON.stringify(b));
    assert.ok(backups[0].mtime >= backups[1].mtime);

    let boxes = app.messageBoxes().length;
    await restoreAndStartAgain(app, 'localstorage-last-start.sqlite');
    const told = await app.waitMessageBox(boxes);
    await waitFor(app, READY, 15000);
    assert.match(told, /localstorage-last-start\.sqlite/);
    assert.match(told, /before-restore/);
    assert.deepEqual(await markers(app), ['earlier']);
    assert.ok(!existsSync(join(app.dataDir, 'restore-request')));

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
    const pid = app.hostPid();
    boxes = app.messageBoxes().length;
    await rows[at].findElement(By.css('.bk-restore')).click();
    const yes = await app.driver.findElement(By.css('.bk-confirm .act-del'));
    assert.equal(await yes.getText(), 'Obnovit a spustit znovu');
    // Pressed from a timer: the window goes before a driver's click returns.
    await app.driver.executeScript((b) => { setTimeout(() => b.click(), 0); }, yes);
    const end = Date.now() + 60000;
    while (Date.now() < end && descendants(app.driverProc.pid).includes(pid)) await sleep(50);
    await app.restart({ ready: null });
    assert.match(await app.waitMessageBox(boxes), /byla obnovena/);
    await waitFor(app, READY, 15000);
    assert.deepEqual(await markers(app), ['earlier', 'later']);
  });

  test('refuses a name that is no backup of the folder, and a damaged copy, changing nothing', async () => {
    for (const name of ['../localstorage/zorvanta_localhost_0.localstorage', '/etc/passwd', 'notes.txt', '']) {
      await assert.rejects(inPage(app, (n) => window.hostBridge.backups.restore(n), name), /backups\.restore/);
    }
    await assert.rejects(inPage(app, () => window.hostBridge.backups.restore(42)), /must be a string/);
    // A copy with a backup's name that is no database.
    writeFileSync(join(app.dataDir, 'backups', 'localstorage-2000-01-01.sqlite'), 'not a database '.repeat(100));
    const { backups } = await listBackups(app);
    assert.ok(backups.some((b) => b.name === 'localstorage-2000-01-01.sqlite'));
    await assert.rejects(inPage(app, () => window.hostBridge.backups.restore('localstorage-2000-01-01.sqlite')),
      /cannot be restored/);
    assert.ok(!existsSync(join(app.dataDir, 'restore-request')));
    assert.ok(app.hostPid(), 'the program runs on');
  });
});

describe('the restart itself', () => {
  const app = useApp({ seed: { activeProfile: 'empty' }, ready: READY, env: { ZORVANTA_TEST_RESTART: 'exec' } });

  test('the program replaces itself and comes up again on the restored store', async () => {
    await saveMarker(app, 'kept');
    await app.restart();
    await saveMarker(app, 'dropped');
    const pid = app.hostPid();
    await app.driver.executeScript(() => { window.hostBridge.backups.restore('localstorage-last-start.sqlite'); });
    // The same process, started afresh: its window comes back.
    const end = Date.now() + 20000;
    await sleep(1500);
    while (Date.now() < end && !(existsSync(`/proc/${pid}`) && windowOf(pid))) await sleep(100);
    assert.ok(windowOf(pid), 'a window again');
    assert.ok(existsSync(`/proc/${pid}`), 'the program still runs');
    assert.ok(!existsSync(join(app.dataDir, 'restore-request')), 'the restore was carried out');
    const names = readdirSync(join(app.dataDir, 'backups'));
    assert.ok(names.some((n) => n.startsWith('localstorage-before-restore-')), names.join(' '));
    process.kill(pid, 'SIGTERM');
    const gone = Date.now() + 10000;
    while (Date.now() < gone && existsSync(`/proc/${pid}`) && !isZombie(pid)) await sleep(50);
    const later = await startApp({ home: app.home, ready: READY });
    try {
      assert.deepEqual(await markers(later), ['kept']);
    } finally {
      await later.quit();
    }
  });
});

const isZombie = (pid) => {
  try {
    return /\) Z /.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return true;
  }
};
