// The automatic backups a person can reach: the list, and a restore while
// running that keeps the state it replaces and loads the page anew on it.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, until } from 'selenium-webdriver';
import { useApp, inPage, readStorage, waitFor } from './harness.js';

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

async function takeAlert(app, timeout = 5000) {
  try {
    await app.driver.wait(until.alertIsPresent(), timeout);
  } catch {
    return null;
  }
  const alert = await app.driver.switchTo().alert();
  const text = await alert.getText();
  await alert.accept();
  return text;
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
    await restore(app, 'localstorage-last-start.sqlite');
    const told = await takeAlert(app, 15000);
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
    await app.driver.executeScript((b) => { setTimeout(() => b.click(), 0); }, yes);
    assert.match(await takeAlert(app, 15000), /byla obnovena/);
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
    await restore(app, 'localstorage-last-start.sqlite');
    await takeAlert(app, 15000);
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
