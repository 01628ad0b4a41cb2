// End-to-end harness: runs the test build of the program (build/host/zorvanta-test)
// under WebKitWebDriver on a fresh, throw-away home folder and hands back a
// selenium-webdriver session on its window.
//
//   import { test } from 'node:test';
//   import assert from 'node:assert/strict';
//   import { useApp, inPage, waitFor } from './harness.js';
//
//   const app = useApp({ seed: { activeProfile: 'empty' }, ready: READY });
//
//   test('the header shows the year', async () => {
//     const yr = await app.driver.findElement({ id: 'yr' }).getText();
//     assert.equal(yr, String(new Date().getFullYear()));
//   });
//
// useApp(options) registers before/after hooks on the file or on the
// describe() it is called in: the program starts once before the first test
// there and is closed after the last. It returns the app at once; its fields
// are filled when the program has started. For a program of its own (other
// environment, other home), put the tests in a describe() with their own
// useApp. Options may be a function, called when the program starts, for
// set-up that must not run at import time (a prepared home folder).
// Further set-up of the same program goes in the option setUp(app), run in
// the same hook once the program is up: hooks of their own at the top of a
// file would not wait for the start (Node runs those side by side).
//
// Run one file:   DISPLAY=:99 node --test tests/e2e/my.test.js
// Run all of them: bash scripts/test.sh (starts Xvfb and openbox itself).
// The page inside the binary is the one in src/: a page file newer than the
// binary rebuilds it first (or the test fails saying why it could not).
//
// Options (useApp and startApp): {seed, clear, env, args, binary, home, ready,
// today}, and for useApp also setUp (above).
//   seed: { key: stringValue } written into localStorage as older versions
//   did, then the page is reloaded so its start-up moves them into the
//   program's store; clear: true empties the store first.
//   env: extra environment (GTK_THEME: 'Adwaita:dark', LANGUAGE: 'en'; without
//   a language variable the desktop's list is LANGUAGE=cs, its messages C);
//   a value of null removes the variable. home: start on the folders of an
//   earlier app or of makeHome(). ready: a page expression waited for after
//   every start and every app.seed(). today: 'YYYY-MM-DD' (or with 'THH:MM')
//   pins the page's clock from the first script of every start: a test whose
//   result depends on the date sets the one it needs.
// The app:
//     app.driver       selenium WebDriver (findElement, click, executeScript, …)
//     app.home         the temporary HOME; app.dataDir = $XDG_DATA_HOME/Zorvanta
//     app.downloadDir  $HOME/Downloads (the XDG download folder, exists)
//     app.env          the environment the program was started with
//     app.hostPid()    process id of the program; app.windowId() its X window
//     app.seed(entries, {clear})  seedStorage, then waits for `ready`
//     app.quit()       closes the window normally (storage is flushed) and waits
//                      until every process of the program has ended
//     app.restart()    quit, then start again on the same folders; same `app`
//     app.messageBoxes()  the texts of the page's message boxes so far (the
//                      test build logs each); app.waitMessageBox(since) waits
//                      for the one after the first `since` and returns it
// Helpers:
//   startApp(options)         starts a program now and returns its app; the
//                             caller quits it (useApp is the usual way),
//   seedStorage(app, entries, {clear}), readStorage(app, key?) (no key: all),
//   inPage(app, fn, ...args)  runs (async) fn in the page, returns its result
//                             or throws an Error with the page's message,
//   waitFor(app, cond, timeout?) cond = page expression (string) or Node-side
//                             async function of app; returns its truthy value,
//   screenshot(app, file)     PNG; relative names go to build/e2e-artifacts/,
//   runHost(env, args, opts)  runs the binary directly (no WebDriver) and
//                             reports {status, signal, stdout, stderr, timedOut}.
// Homes are removed and left-over processes ended when the test process exits
// (set ZORVANTA_E2E_KEEP=1 to keep the homes for a look afterwards).

import { spawn, spawnSync } from 'node:child_process';
import {
  existsSync, mkdirSync, mkdtempSync, openSync, closeSync, readFileSync,
  readdirSync, readlinkSync, rmSync, statSync, writeFileSync,
} from 'node:fs';
import { after, before } from 'node:test';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, isAbsolute, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Capabilities, WebDriver } from 'selenium-webdriver';
import { Executor, HttpClient } from 'selenium-webdriver/http/index.js';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const TEST_BINARY = join(ROOT, 'build', 'host', 'zorvanta-test');
export const SHIPPED_BINARY = join(ROOT, 'build', 'host', 'zorvanta');
// The test build with the page as shipped (one script, one sheet); the plain
// test build serves the sources, whose modules the tests import.
export const BUILT_TEST_BINARY = join(ROOT, 'build', 'host', 'zorvanta-test-built');
export const ARTIFACTS = join(ROOT, 'build', 'e2e-artifacts');
const BUILD_DIR = join(ROOT, 'build');
const PAGE_DIR = join(ROOT, 'src');
const DRIVER = '/usr/bin/WebKitWebDriver';
// The application name the test build reports to the driver; a session is only
// matched to the program when the capabilities ask for exactly this name.
const BROWSER_NAME = 'zorvanta-test';
const PAGE_ORIGIN = 'zorvanta://localhost';

const homes = new Set();
const running = new Set();

process.on('exit', () => {
  for (const app of running) killTree(app.driverProc.pid, 'SIGKILL');
  if (process.env.ZORVANTA_E2E_KEEP) return;
  for (const h of homes) rmSync(h, { recursive: true, force: true });
});
// A test run stopped from outside must not leave program windows behind.
for (const [sig, code] of [['SIGINT', 130], ['SIGTERM', 143]]) {
  process.once(sig, () => process.exit(code));
}

// --- folders and environment --------------------------------------------------

/** A fresh home with the XDG folders and a download folder GLib will report. */
export function makeHome() {
  const home = mkdtempSync(join(tmpdir(), 'zorvanta-e2e-'));
  homes.add(home);
  const dirs = {
    XDG_DATA_HOME: join(home, '.local', 'share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_CONFIG_HOME: join(home, '.config'),
  };
  for (const d of Object.values(dirs)) mkdirSync(d, { recursive: true });
  mkdirSync(join(home, 'Downloads'));
  writeFileSync(join(dirs.XDG_CONFIG_HOME, 'user-dirs.dirs'),
    'XDG_DOWNLOAD_DIR="$HOME/Downloads"\n');
  return { home, ...dirs };
}

function buildEnv(dirs, extra = {}) {
  const env = { ...process.env, HOME: dirs.home };
  for (const k of ['XDG_DATA_HOME', 'XDG_CACHE_HOME', 'XDG_CONFIG_HOME']) env[k] = dirs[k];
  // The test runner's own variables would leak into the program otherwise.
  for (const k of Object.keys(env)) if (k.startsWith('NODE_TEST')) delete env[k];
  // The desktop's language list says Czech, the tests' language, unless a
  // test says otherwise: a first start takes the interface language from it.
  // The messages of the system and of GTK stay those of the C locale (which
  // makes gettext pass over LANGUAGE), as the tests read them.
  if (!['LANGUAGE', 'LC_ALL', 'LC_MESSAGES', 'LANG'].some((k) => k in extra)) {
    env.LANGUAGE = 'cs';
    env.LC_MESSAGES = 'C';
  }
  for (const [k, v] of Object.entries(extra)) {
    if (v === null || v === undefined) delete env[k];
    else env[k] = String(v);
  }
  return env;
}

// --- processes -----------------------------------------------------------------

function procTable() {
  const table = new Map(); // pid → { ppid, state }
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      // The command name may contain spaces and parentheses: split after the last ')'.
      const rest = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      table.set(Number(name), { state: rest[0], ppid: Number(rest[1]) });
    } catch { /* ended meanwhile */ }
  }
  return table;
}

/** Every live (non-zombie) process below pid, nearest first. */
export function descendants(pid) {
  const table = procTable();
  const out = [];
  const queue = [pid];
  while (queue.length) {
    const p = queue.shift();
    for (const [child, info] of table) {
      if (info.ppid === p) {
        if (info.state !== 'Z') out.push(child);
        queue.push(child);
      }
    }
  }
  return out;
}

function alive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
}

function killTree(pid, signal) {
  for (const p of [...descendants(pid), pid]) {
    try { process.kill(p, signal); } catch { /* already gone */ }
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// How long anything the tests wait for may take before the wait gives up:
// the program starting, a session opening, a page condition coming true.
// Generous, since a test must pass on a loaded two-core machine; a passing
// wait ends as soon as its event comes, so this costs only a failing test.
export const PATIENCE = 60000;

// A program that never answers must fail the test, not hang the whole run.
function withTimeout(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, rej) => {
    timer = setTimeout(() => rej(new Error(`${what}: no answer within ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

async function waitGone(pids, timeout) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    if (!pids.some(alive)) return true;
    await sleep(50);
  }
  return !pids.some(alive);
}

function freePort() {
  return new Promise((res, rej) => {
    const srv = createServer();
    srv.unref();
    srv.on('error', rej);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => res(port));
    });
  });
}

// A rebuild while the program runs leaves the link pointing at "… (deleted)".
function exePath(pid) {
  try { return readlinkSync(`/proc/${pid}/exe`).replace(/ \(deleted\)$/, ''); } catch { return ''; }
}

// --- the build ---------------------------------------------------------------------

const checkedBinaries = new Set();

function newestPageFile(dir) {
  let newest = { file: null, mtime: 0 };
  for (const e of readdirSync(dir, { withFileTypes: true })) {
    const p = join(dir, e.name);
    const cand = e.isDirectory() ? newestPageFile(p) : { file: p, mtime: statSync(p).mtimeMs };
    if (cand.mtime > newest.mtime) newest = cand;
  }
  return newest;
}

function staleBy(binary) {
  if (!existsSync(binary)) return { file: null };
  const page = newestPageFile(PAGE_DIR);
  return page.mtime > statSync(binary).mtimeMs ? page : null;
}

/**
 * The page is compiled into the binary, so a page file changed since the
 * last build would have the tests look at an old page. Such a binary is
 * rebuilt first; when that cannot be done, the test fails and says why.
 * Binaries from elsewhere than this build folder are taken as they are.
 */
function ensureCurrentBuild(binary) {
  if (checkedBinaries.has(binary)) return;
  const target = {
    [TEST_BINARY]: 'zorvanta-test', [SHIPPED_BINARY]: 'zorvanta', [BUILT_TEST_BINARY]: 'zorvanta-test-built',
  }[binary];
  if (!target) {
    if (!existsSync(binary)) throw new Error(`${binary} is missing`);
    checkedBinaries.add(binary);
    return;
  }
  const stale = staleBy(binary);
  if (stale) {
    const why = stale.file
      ? `${stale.file.slice(ROOT.length + 1)} is newer than ${binary.slice(ROOT.length + 1)}`
      : `${binary.slice(ROOT.length + 1)} is missing`;
    if (!existsSync(join(BUILD_DIR, 'CMakeCache.txt'))) {
      throw new Error(`${why}, and there is no build folder to rebuild it in: run bash scripts/setup.sh first`);
    }
    process.stderr.write(`[e2e] ${why}: rebuilding ${target}\n`);
    // Under a lock: test files started side by side must not build at once.
    const build = ['cmake', '--build', BUILD_DIR, '--target', target];
    const flock = spawnSync('flock', ['--version'], { stdio: 'ignore' }).status === 0;
    const r = flock
      ? spawnSync('flock', [join(BUILD_DIR, '.e2e-rebuild.lock'), ...build], { encoding: 'utf8' })
      : spawnSync(build[0], build.slice(1), { encoding: 'utf8' });
    if (r.status !== 0) {
      throw new Error(`${why}, and rebuilding it failed (${build.join(' ')}):\n${`${r.stdout ?? ''}${r.stderr ?? ''}`.slice(-4000)}`);
    }
    const still = staleBy(binary);
    if (still) {
      throw new Error(`${why}, and it is still older after ${build.join(' ')}: the page in the binary would not be the one in src/`);
    }
  }
  checkedBinaries.add(binary);
}

// --- sessions --------------------------------------------------------------------

async function startDriver(app) {
  const port = await freePort();
  const logFd = openSync(join(app.home, 'driver.log'), 'a');
  const proc = spawn(DRIVER, [`--port=${port}`, '--host=127.0.0.1'], {
    env: app.env, stdio: ['ignore', logFd, logFd],
  });
  closeSync(logFd);
  const exited = new Promise((r) => proc.once('exit', (code, sig) => r({ code, sig })));
  proc.on('error', () => {});
  const url = `http://127.0.0.1:${port}`;
  const end = Date.now() + PATIENCE;
  for (;;) {
    try {
      const res = await fetch(`${url}/status`);
      if (res.ok) break;
    } catch { /* not listening yet */ }
    if (proc.exitCode !== null || Date.now() > end) {
      throw new Error(`WebKitWebDriver did not start:\n${driverLog(app)}`);
    }
    await sleep(50);
  }
  return { proc, url, exited };
}

function driverLog(app) {
  try { return readFileSync(join(app.home, 'driver.log'), 'utf8').slice(-4000); } catch { return ''; }
}

async function waitPageReady(driver, timeout = PATIENCE) {
  await driver.wait(async () => {
    try {
      return await withTimeout(driver.executeScript(
        `return location.origin === ${JSON.stringify(PAGE_ORIGIN)} && document.readyState === 'complete';`),
      5000, 'asking the page whether it is ready');
    } catch {
      return false;
    }
  }, timeout, 'the page did not finish loading');
}

// `pageReady` false leaves out the wait for the page's load: its polling
// through the driver would dismiss a message box the start shows.
async function launch(app, { pageReady = true } = {}) {
  if (!app.env.DISPLAY) {
    throw new Error('DISPLAY is not set: run the tests through bash scripts/test.sh, or start Xvfb first');
  }
  ensureCurrentBuild(app.binary);
  const { proc, url, exited } = await startDriver(app);
  app.driverProc = proc;
  app.driverExited = exited;
  running.add(app);
  const caps = new Capabilities({
    browserName: BROWSER_NAME,
    'webkitgtk:browserOptions': { binary: app.binary, args: app.args },
  });
  try {
    const driver = WebDriver.createSession(new Executor(new HttpClient(url)), caps);
    await withTimeout(driver.getSession(), 2 * PATIENCE, 'opening a WebDriver session on the program');
    app.driver = driver;
    await driver.manage().setTimeouts({ script: PATIENCE });
    if (pageReady) await waitPageReady(driver);
  } catch (err) {
    await stop(app).catch(() => {}); // the first failure is the one to report
    err.message += `\n--- WebKitWebDriver log ---\n${driverLog(app)}`;
    throw err;
  }
}

async function stop(app) {
  if (!running.has(app)) return;
  const tree = descendants(app.driverProc.pid);
  if (app.driver) {
    // Deleting the session closes the window the normal way, so WebKit's
    // network process writes pending storage before it exits.
    try {
      await withTimeout(app.driver.quit(), PATIENCE, 'closing the session');
    } catch { /* window already closed, or hung: the processes are ended below */ }
  }
  const clean = await waitGone(tree, PATIENCE);
  if (!clean) killTree(app.driverProc.pid, 'SIGKILL');
  if (app.driverProc.exitCode === null) app.driverProc.kill('SIGTERM');
  await Promise.race([app.driverExited, sleep(3000)]);
  if (app.driverProc.exitCode === null && app.driverProc.signalCode === null) {
    app.driverProc.kill('SIGKILL');
  }
  running.delete(app);
  app.driver = null;
  if (!clean) throw new Error(`the program did not end within ${PATIENCE / 1000} s of closing its window`);
}

/**
 * Starts the test build on a fresh home (or on `home` from an earlier app) and
 * waits until the page has loaded (and `ready` holds). `into` is an object to
 * fill instead of a new one (useApp hands out its app before the start).
 */
export async function startApp({
  seed, clear = false, env = {}, args = [], binary = TEST_BINARY, home, ready, into, today,
} = {}) {
  const dirs = home ? dirsOf(home) : makeHome();
  const app = into ?? {};
  const messageLog = join(dirs.home, 'message-boxes.log');
  Object.assign(app, {
    driver: null,
    home: dirs.home,
    dataDir: join(dirs.XDG_DATA_HOME, 'Zorvanta'),
    cacheDir: join(dirs.XDG_CACHE_HOME, 'Zorvanta'),
    downloadDir: join(dirs.home, 'Downloads'),
    env: buildEnv(dirs, {
      ZORVANTA_TEST_MESSAGE_LOG: messageLog,
      ...(today ? { ZORVANTA_TEST_TODAY: today } : {}),
      ...env,
    }),
    // Every message box the page raised since the start of the first
    // program on this home, oldest first (the test build logs each one).
    messageBoxes() {
      let text = '';
      try { text = readFileSync(messageLog, 'utf8'); } catch { /* none yet */ }
      return text.split('\0').slice(0, -1);
    },
    // The text of the first message box after the first `since` ones; waits
    // for it to be raised (a box raised at the start may be gone before a
    // test could see it, but its text is in the log). A box still open is
    // answered: the program logs it and shows it in one step, so by the time
    // the log holds it, the driver sees it unless a command closed it.
    async waitMessageBox(since, timeout = 60000) {
      const end = Date.now() + timeout;
      for (;;) {
        const boxes = app.messageBoxes();
        if (boxes.length > since) {
          try {
            await (await app.driver.switchTo().alert()).accept();
          } catch { /* already closed by the driver */ }
          return boxes[since];
        }
        if (Date.now() > end) throw new Error(`no message box within ${timeout} ms`);
        await sleep(50);
      }
    },
    args,
    binary,
    hostPid() {
      if (!running.has(app)) return null;
      return descendants(app.driverProc.pid).find((p) => exePath(p) === app.binary) ?? null;
    },
    windowId() { return windowOf(app.hostPid()); },
    log() { return driverLog(app); },
    quit: () => stop(app),
    // `ready: null` skips the wait: a test that expects a message box at
    // the start takes it first, since the wait's polling would dismiss it.
    async restart({ ready: readyNow = ready } = {}) {
      await stop(app);
      await launch(app, { pageReady: readyNow !== null });
      if (readyNow) await waitFor(app, readyNow, PATIENCE);
      return app;
    },
    async seed(entries, opts) {
      await seedStorage(app, entries, opts);
      if (ready) await waitFor(app, ready, PATIENCE);
    },
  });
  // `ready: null`, as for restart().
  await launch(app, { pageReady: ready !== null });
  if (seed || clear) await seedStorage(app, seed ?? {}, { clear });
  if (ready) await waitFor(app, ready, PATIENCE);
  return app;
}

/**
 * The program for the tests of this file or of the describe() it is called
 * in: started before the first of them, closed after the last. Returns the
 * app object at once; it is filled when the program has started.
 */
export function useApp(options = {}) {
  const app = { driver: null, quit: async () => {} };
  before(async () => {
    const { setUp, ...opts } = typeof options === 'function' ? await options() : options;
    await startApp({ ...opts, into: app });
    if (setUp) await setUp(app);
  });
  after(() => app.quit());
  return app;
}

function dirsOf(home) {
  return {
    home,
    XDG_DATA_HOME: join(home, '.local', 'share'),
    XDG_CACHE_HOME: join(home, '.cache'),
    XDG_CONFIG_HOME: join(home, '.config'),
  };
}

// --- the page ----------------------------------------------------------------------

/**
 * Runs fn inside the page (it may be async and gets ...args, which must be
 * JSON-like) and returns its result; a throw or rejection in the page becomes
 * an Error here carrying the page's message.
 */
export async function inPage(app, fn, ...args) {
  const script = `
    const done = arguments[arguments.length - 1];
    const args = Array.prototype.slice.call(arguments, 0, -1);
    Promise.resolve().then(() => (${fn.toString()})(...args)).then(
      (v) => done({ ok: true, value: v === undefined ? null : v }),
      (e) => done({ ok: false, error: String(e && e.message !== undefined ? e.message : e) }));`;
  const res = await app.driver.executeAsyncScript(script, ...args);
  if (!res.ok) throw new Error(res.error);
  return res.value;
}

/**
 * Writes entries into the engine's localStorage, the way older versions
 * stored them, and reloads: the page's start moves them into the program's
 * store. What the engine's quota refuses goes into the program's store
 * directly. With clear, the program's store is emptied first.
 */
export async function seedStorage(app, entries, { clear = false } = {}) {
  await app.driver.executeAsyncScript(async (entries, clear, done) => {
    try {
      if (clear) {
        const store = window.hostBridge.store;
        const { items, later } = store.items();
        await Promise.all([...Object.keys(items), ...later].map((k) => store.write(k, undefined)));
        localStorage.clear();
      }
      for (const [k, v] of Object.entries(entries)) {
        try {
          localStorage.setItem(k, v);
        } catch {
          // Past the engine's quota (which older versions were held to): the
          // value goes into the program's store directly.
          await window.hostBridge.store.write(k, v);
        }
      }
    } finally {
      done();
    }
  }, entries, clear);
  await app.driver.navigate().refresh();
  await waitPageReady(app.driver);
}

/**
 * One stored value (null when absent), or every entry when no key is given,
 * as the page's storage door reads them (the built page, whose modules
 * cannot be imported, asks the host).
 */
export async function readStorage(app, key) {
  return inPage(app, async (k) => {
    let door = null;
    try { door = await import('/core/state.js'); } catch { /* the built page */ }
    const host = window.hostBridge.store;
    const read = (x) => (door ? door.readItem(x) : host.item(x));
    if (k !== null) return read(k);
    const keys = door ? door.listKeys() : (() => { const r = host.items(); return [...Object.keys(r.items), ...r.later]; })();
    return Object.fromEntries(keys.map((x) => [x, read(x)]));
  }, key === undefined ? null : key);
}

/**
 * Polls until cond is truthy and returns its value. A string is evaluated in
 * the page as an expression; a function runs here, with app.
 */
export async function waitFor(app, cond, timeout = PATIENCE) {
  // A shorter time asked for is taken as "soon", never as a limit the
  // program must keep: a loaded machine may take longer for anything.
  timeout = Math.max(timeout, PATIENCE);
  const check = typeof cond === 'string'
    ? () => app.driver.executeScript(`return (${cond});`)
    : () => cond(app);
  return app.driver.wait(async () => {
    try { return await check(); } catch { return false; }
  }, timeout, `timed out waiting for ${typeof cond === 'string' ? cond : cond.name || 'condition'}`);
}

/** Saves a PNG of the window; returns the file's path. */
export async function screenshot(app, file) {
  const out = isAbsolute(file) ? file : join(ARTIFACTS, file);
  mkdirSync(dirname(out), { recursive: true });
  writeFileSync(out, Buffer.from(await app.driver.takeScreenshot(), 'base64'));
  return out;
}

// --- the window manager --------------------------------------------------------------

/** X window id (as wmctrl prints it) of the top-level window of a process. */
export function windowOf(pid) {
  if (!pid) return null;
  const r = spawnSync('wmctrl', ['-l', '-p'], { encoding: 'utf8' });
  for (const line of (r.stdout || '').split('\n')) {
    const [id, , wpid] = line.trim().split(/\s+/);
    if (Number(wpid) === pid) return id;
  }
  return null;
}

/** Runs wmctrl against the app's window, e.g. wm(app, '-b', 'add,maximized_vert,maximized_horz'). */
export function wm(app, ...args) {
  const id = app.windowId();
  if (!id) throw new Error('the program has no window known to the window manager');
  const r = spawnSync('wmctrl', ['-i', '-r', id, ...args], { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`wmctrl ${args.join(' ')}: ${r.stderr}`);
}

// --- running the binary directly --------------------------------------------------------

/**
 * Runs the program without WebDriver on a fresh home (or on `home`, from
 * makeHome(); env entries override it) and resolves when it ends or after
 * `timeout` ms, when its process group is ended. With closeDialog, a window
 * it shows (a failed start's message dialog) is closed through the window
 * manager, as a user would, and the result tells `dialog` (its title, or
 * null when none came). With closeWhen, an async function polled while the
 * window is there, the window is closed once it returns true.
 */
export function runHost(env = {}, args = [], {
  binary = TEST_BINARY, timeout = PATIENCE, closeDialog = false, closeWhen = null, home,
} = {}) {
  const dirs = home ? dirsOf(home) : makeHome();
  const fullEnv = buildEnv(dirs, env);
  return new Promise((res, rej) => {
    const proc = spawn(binary, args, { env: fullEnv, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    let timedOut = false;
    proc.stdout.on('data', (d) => { stdout += d; });
    proc.stderr.on('data', (d) => { stderr += d; });
    const timer = setTimeout(() => {
      timedOut = true;
      try { process.kill(-proc.pid, 'SIGKILL'); } catch { /* gone */ }
    }, timeout);
    let dialog = null;
    let asking = false;
    const closer = (closeDialog || closeWhen) && setInterval(async () => {
      const win = windowOf(proc.pid);
      if (!win || asking) return;
      if (closeWhen) {
        asking = true;
        const now = await closeWhen().catch(() => false);
        asking = false;
        if (!now) return;
      }
      if (dialog === null) {
        const name = spawnSync('xdotool', ['getwindowname', String(Number(win))], { encoding: 'utf8' });
        dialog = (name.stdout || '').trim();
      }
      spawnSync('wmctrl', ['-i', '-c', win]);
    }, 100);
    proc.on('error', (e) => { clearTimeout(timer); clearInterval(closer); rej(e); });
    proc.on('close', (status, signal) => {
      clearTimeout(timer);
      clearInterval(closer);
      res({ status, signal, stdout, stderr, timedOut, home: dirs.home, dialog });
    });
  });
}
