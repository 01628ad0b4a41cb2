// The page's process killed right after a change, in the shipped program
// (a WebDriver session ends with its page): the window loads the page
// again and says so, and the change is kept. The change is typed with the
// keyboard; the kill comes as soon as the host's store holds it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, readlinkSync } from 'node:fs';
import { join } from 'node:path';
import { descendants, runHost, windowOf, makeHome, startApp, readStorage, SHIPPED_BINARY } from './harness.js';

const READY = "document.querySelectorAll('.mo-btn').length === 12";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const comm = (pid) => { try { return readFileSync(`/proc/${pid}/comm`, 'utf8').trim(); } catch { return ''; } };
const programPid = () => readdirSync('/proc').filter((p) => /^\d+$/.test(p)).map(Number).find((p) => {
  try { return readlinkSync(`/proc/${p}/exe`) === SHIPPED_BINARY; } catch { return false; }
}) ?? null;
const xdo = (...args) => (spawnSync('xdotool', args, { encoding: 'utf8' }).stdout || '').trim();
const page = (host) => descendants(host).find((p) => comm(p).startsWith('WebKitWebProces'));

test('a change made just before the page process is killed is kept', async () => {
  const dirs = makeHome();
  // The store's file and its log: a committed write is in one of them.
  const store = join(dirs.XDG_DATA_HOME, 'Zorvanta', 'budget.sqlite');
  const stored = () => ['', '-wal'].some((x) => existsSync(store + x) && readFileSync(store + x, 'latin1').includes(NAME));
  const NAME = 'zabito hned potom';
  let host = null;
  let step = 'start';
  let killed = null;
  let told = null;
  const r = await runHost({}, [], {
    binary: SHIPPED_BINARY,
    home: dirs.home,
    timeout: 60000,
    closeWhen: async () => {
      host ??= programPid();
      if (!host) return false;
      const main = String(Number(windowOf(host)));
      if (step === 'start') {
        if (!page(host)) return false;
        await sleep(1500); // the first page has settled
        xdo('windowactivate', '--sync', main);
        xdo('key', 'ctrl+n');
        await sleep(500);
        xdo('type', '--delay', '20', NAME);
        xdo('key', 'Tab');
        xdo('type', '500');
        // Save, where a full-screen window shows it.
        xdo('mousemove', '1158', '818', 'click', '1');
        step = 'typed';
        return false;
      }
      if (step === 'typed') {
        if (!stored()) return false;
        killed = page(host);
        process.kill(killed, 'SIGKILL');
        step = 'killed';
        return false;
      }
      if (step === 'killed') {
        const box = xdo('search', '--pid', String(host), '--onlyvisible', '--name', '.').split('\n')
          .filter((id) => id && id !== main).find((id) => xdo('getwindowname', id) !== '');
        if (!box) return false;
        told = true;
        xdo('windowactivate', '--sync', box);
        xdo('key', 'Return');
        step = 'told';
        return false;
      }
      await sleep(1000); // the page drawn again
      return true;
    },
  });
  assert.equal(r.timedOut, false, `ended at step ${step}`);
  assert.equal(r.status, 0, r.stderr);
  assert.ok(killed && told, 'the page was killed and the program said so');
  const app = await startApp({ home: dirs.home, ready: READY });
  try {
    const keys = Object.keys(await readStorage(app)).filter((k) => k.startsWith('bgt4_'));
    const docs = await Promise.all(keys.map((k) => readStorage(app, k)));
    assert.ok(docs.some((d) => d.includes(NAME)), `the change is kept: ${keys.join(', ')}`);
  } finally {
    await app.quit();
  }
});
