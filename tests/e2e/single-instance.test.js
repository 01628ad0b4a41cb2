// One program per data folder: a second start shows the first program's
// window and ends with 0, with a session bus (GTK's application id) and
// without one (the lock in the data folder); a start after the first was
// killed takes the folder over. Each time: one window, one engine, and the
// first program's values kept.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync, mkdirSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import {
  useApp, startApp, makeHome, inPage, readStorage, waitFor, runHost, windowOf, descendants,
} from './harness.js';

const READY = `document.querySelector('.bil-cards') !== null`;
const NO_BUS = { DBUS_SESSION_BUS_ADDRESS: 'unix:path=/nonexistent/bus' };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The engine's processes started for a home, found by the HOME they carry.
function engines(home) {
  const out = { network: 0, web: 0 };
  for (const pid of readdirSync('/proc').filter((n) => /^\d+$/.test(n))) {
    try {
      const comm = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      const kind = comm.startsWith('WebKitNetworkPr') ? 'network' : comm.startsWith('WebKitWebProces') ? 'web' : null;
      if (!kind || readFileSync(`/proc/${pid}/stat`, 'utf8').includes(') Z')) continue;
      if (readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${home}`)) out[kind]++;
    } catch { /* ended meanwhile, or not ours */ }
  }
  return out;
}

// Top-level windows of the program on this display, by the HOME of their process.
function windowsOf(home) {
  const r = spawnSync('wmctrl', ['-l', '-p'], { encoding: 'utf8' });
  return (r.stdout || '').split('\n').filter((line) => {
    const pid = Number(line.trim().split(/\s+/)[2]);
    try {
      return pid > 0 && readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(`HOME=${home}`);
    } catch {
      return false;
    }
  }).length;
}

function windowState(id) {
  return spawnSync('xprop', ['-id', id, '_NET_WM_STATE'], { encoding: 'utf8' }).stdout || '';
}

function activeWindow() {
  const r = spawnSync('xdotool', ['getactivewindow'], { encoding: 'utf8' });
  return Number((r.stdout || '').trim());
}

// Minimizes the first program, starts a second one on its folder and checks
// the hand-over: status 0, no window or engine of its own, the first window
// back on the screen and active, the first program's value still there.
async function secondStartHandsOver(app, env) {
  await inPage(app, async () => (await import('/core/state.js')).writeItem('e2e-first', 'the first program wrote this'));
  const id = app.windowId();
  await inPage(app, () => window.hostBridge.window.getCurrentWindow().minimize());
  await waitFor(app, () => windowState(id).includes('_NET_WM_STATE_HIDDEN'), 5000);

  const second = await runHost(env, [], { home: app.home, timeout: 20000 });
  assert.equal(second.timedOut, false, 'the second start ended by itself');
  assert.equal(second.status, 0, second.stderr);
  await waitFor(app, () => !windowState(id).includes('_NET_WM_STATE_HIDDEN') && activeWindow() === Number(id), 5000)
    .catch(() => assert.fail(`the first window was not shown again: ${windowState(id)}`));
  assert.equal(windowsOf(app.home), 1, 'one window');
  assert.deepEqual(engines(app.home), { network: 1, web: 1 }, 'one engine');
  assert.equal(await readStorage(app, 'e2e-first'), 'the first program wrote this');
}

describe('a second start with a session bus', () => {
  const app = useApp({ ready: READY });

  test('shows the first window and ends with 0; another data folder is another program', async () => {
    await secondStartHandsOver(app, {});

    // Another XDG_DATA_HOME on the same bus runs as a program of its own.
    let since = 0;
    const other = await runHost({}, [], {
      timeout: 30000,
      closeWhen: async () => {
        since ||= Date.now();
        return Date.now() - since > 1000;
      },
    });
    assert.equal(other.timedOut, false, 'the other program showed its window and was closed');
    assert.equal(other.status, 0, other.stderr);
    assert.equal(windowsOf(app.home), 1, 'the first program is still there');
  });
});

describe('a second start without a session bus', () => {
  const app = useApp({ env: NO_BUS, ready: READY });

  test('shows the first window through the lock in the data folder and ends with 0', async () => {
    await secondStartHandsOver(app, NO_BUS);
  });
});

describe('starts at once without a session bus', () => {
  test('one program runs, the others end with 0', async () => {
    const { home } = makeHome();
    let most = { windows: 0, network: 0 };
    const sampling = setInterval(() => {
      const e = engines(home);
      most = { windows: Math.max(most.windows, windowsOf(home)), network: Math.max(most.network, e.network) };
    }, 50);
    // Each closes its window two seconds after it appears: only one should.
    const start = () => {
      let since = 0;
      return runHost(NO_BUS, [], {
        home, timeout: 30000,
        closeWhen: async () => {
          since ||= Date.now();
          return Date.now() - since > 2000;
        },
      });
    };
    const results = await Promise.all([start(), start(), start()]);
    clearInterval(sampling);
    for (const r of results) {
      assert.equal(r.timedOut, false);
      assert.equal(r.status, 0, r.stderr);
    }
    assert.equal(results.filter((r) => r.dialog).length, 1, 'one of them had a window');
    assert.deepEqual(most, { windows: 1, network: 1 }, 'never two windows or two engines');
  });
});

describe('a start after the first program was killed', () => {
  const app = useApp({ ready: READY });

  test('takes the folder over: one window, one engine, the first program\'s values kept', async () => {
    await inPage(app, async () => (await import('/core/state.js')).writeItem('e2e-killed', 'written just before the kill'));
    const lock = join(app.dataDir, 'instance.lock');
    const host = app.hostPid();
    assert.equal(readFileSync(lock, 'utf8').trim(), String(host), 'the lock names its holder');
    process.kill(host, 'SIGKILL');
    await app.quit().catch(() => {}); // the session died with the program
    const next = await startApp({ home: app.home, ready: READY });
    try {
      assert.equal(await readStorage(next, 'e2e-killed'), 'written just before the kill');
      assert.equal(windowsOf(next.home), 1, 'one window');
      assert.deepEqual(engines(next.home), { network: 1, web: 1 }, 'one engine');
      assert.equal(readFileSync(lock, 'utf8').trim(), String(next.hostPid()), 'the new program holds the lock');
      assert.ok(descendants(next.hostPid()).length >= 2);
      assert.ok(windowOf(next.hostPid()));
    } finally {
      await next.quit();
    }
    assert.equal(readFileSync(lock, 'utf8'), '', 'a normal end leaves the lock file empty');
  });
});

describe('a lock file that cannot be used', () => {
  test('refuses the start as an unwritable store does, with or without a bus, and names the file', async () => {
    for (const env of [NO_BUS, {}]) {
      const dirs = makeHome();
      const lock = join(dirs.XDG_DATA_HOME, 'Zorvanta', 'instance.lock');
      // A folder in its place: nothing can lock it, so nothing may run.
      mkdirSync(lock, { recursive: true });
      const r = await runHost(env, [], { home: dirs.home, closeDialog: true, timeout: 20000 });
      assert.equal(r.timedOut, false);
      assert.equal(r.status, 101, r.stderr);
      assert.equal(r.dialog, 'Zorvanta', 'a message dialog was shown');
      assert.ok(r.stderr.includes(`the lock file ${lock} cannot be used`), r.stderr);
      assert.equal(existsSync(join(dirs.XDG_DATA_HOME, 'Zorvanta', 'localstorage')) && readdirSync(join(dirs.XDG_DATA_HOME, 'Zorvanta', 'localstorage')).some((f) => f.endsWith('.localstorage')), false, 'no store was opened');
    }
  });
});
