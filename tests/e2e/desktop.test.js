// GNOME's conventions in the real window: the Auto theme follows the
// desktop's color-scheme while the program runs, the window comes back at
// the size and state it was closed in, and Ctrl+Q ends the program.
import { test, describe, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { once } from 'node:events';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { useApp, makeHome, inPage, waitFor, wm, screenshot } from './harness.js';

const READY = `document.querySelector('.mo-btn') !== null`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const prefersDark = `matchMedia('(prefers-color-scheme: dark)').matches`;
const ended = (pid) => !existsSync(`/proc/${pid}`) || readFileSync(`/proc/${pid}/stat`, 'utf8').includes(') Z');

describe('the desktop prefers dark', () => {
  // GLib's key file stands in for the desktop's settings: the program and
  // gsettings below read and write the same file of this home, whatever
  // settings service the machine has.
  const app = useApp(() => {
    const dirs = makeHome();
    const dir = join(dirs.XDG_CONFIG_HOME, 'glib-2.0', 'settings');
    mkdirSync(dir, { recursive: true });
    writeFileSync(join(dir, 'keyfile'), "[org/gnome/desktop/interface]\ncolor-scheme='prefer-dark'\n");
    return { home: dirs.home, env: { GSETTINGS_BACKEND: 'keyfile' }, seed: { activeProfile: 'empty' }, ready: READY };
  });
  const setScheme = (value) => {
    const r = spawnSync('gsettings', ['set', 'org.gnome.desktop.interface', 'color-scheme', value],
      { env: app.env, encoding: 'utf8' });
    assert.equal(r.status, 0, r.stderr);
  };

  test('Auto is dark at the start and follows the desktop when it changes', async () => {
    assert.equal(await waitFor(app, prefersDark, 10000), true);
    const dark = await inPage(app, () => getComputedStyle(document.body).backgroundColor);
    assert.equal(dark, 'rgb(13, 13, 13)');
    await screenshot(app, 'desktop-dark.png');
    setScheme('default');
    await waitFor(app, `!${prefersDark}`, 10000);
    setScheme('prefer-dark');
    await waitFor(app, prefersDark, 10000);
  });
});

describe('a settings portal runs', () => {
  // A bus of its own with a stand-in portal on it, and GSettings kept in
  // memory (saying "default"): whatever is dark comes from the portal.
  let bus = null;
  let portal = null;
  const app = useApp(async () => {
    // Its runtime folder is its own too: the accessibility bus it starts for
    // this display would otherwise take the socket of the run's own bus
    // and remove it when it ends, and later programs could not connect.
    const runtime = mkdtempSync(join(tmpdir(), 'zv-bus-'));
    const r = spawnSync('dbus-daemon', ['--session', '--fork', '--print-address=1', '--print-pid=1'],
      { encoding: 'utf8', env: { ...process.env, XDG_RUNTIME_DIR: runtime } });
    const [address, pid] = r.stdout.trim().split('\n');
    bus = Number(pid);
    const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: address };
    portal = spawn('/usr/bin/python3', [join(dirname(fileURLToPath(import.meta.url)), 'tools', 'fake-portal.py'), '1'],
      { env, stdio: ['pipe', 'pipe', 'inherit'] });
    const [line] = await Promise.race([once(portal.stdout, 'data'), once(portal, 'exit')]);
    assert.match(String(line), /ready/, 'the stand-in portal owns its name');
    return { env: { DBUS_SESSION_BUS_ADDRESS: address, GSETTINGS_BACKEND: 'memory' }, seed: { activeProfile: 'empty' }, ready: READY };
  });
  after(() => {
    portal?.kill();
    if (bus) try { process.kill(bus); } catch { /* already gone */ }
  });

  test('Auto is dark at the start and follows the portal when it changes', async () => {
    assert.equal(await waitFor(app, prefersDark, 10000), true);
    portal.stdin.write('0\n');
    await waitFor(app, `!${prefersDark}`, 10000);
    portal.stdin.write('1\n');
    await waitFor(app, prefersDark, 10000);
  });
});

describe('the window between starts', () => {
  const app = useApp({ seed: { activeProfile: 'empty' }, ready: READY });
  const inner = () => inPage(app, () => ({ w: innerWidth, h: innerHeight }));
  const maximized = () => inPage(app, () => window.hostBridge.window.getCurrentWindow().isMaximized());

  test('comes back at its size, and maximized with the size it had before', async () => {
    const first = await inner();
    wm(app, '-e', `0,-1,-1,${first.w - 300},${first.h - 200}`);
    const resized = await waitFor(app, async () => {
      const now = await inner();
      return now.w !== first.w && now.h !== first.h ? now : null;
    }, 10000);
    assert.ok(existsSync(app.dataDir));
    await app.restart();
    assert.deepEqual(await inner(), resized, 'the size it was closed at');
    assert.equal(await maximized(), false);

    wm(app, '-b', 'add,maximized_vert,maximized_horz');
    await waitFor(app, maximized, 10000);
    await app.restart();
    assert.equal(await waitFor(app, maximized, 10000), true, 'maximized again');
    wm(app, '-b', 'remove,maximized_vert,maximized_horz');
    await waitFor(app, async () => !(await maximized()), 10000);
    await waitFor(app, async () => {
      const now = await inner();
      return now.w === resized.w && now.h === resized.h;
    }, 10000);
    const kept = readFileSync(join(app.dataDir, 'window-state'), 'utf8');
    assert.match(kept, /^width=\d+\nheight=\d+\nmaximized=true\n$/);
  });

  test('F1 opens the manual, which lists the keys; Ctrl+Q over it closes the window and the program ends', async () => {
    const pid = app.hostPid();
    // Real key presses (XTEST) into the focused window: GTK ignores keys
    // sent to a window as events.
    spawnSync('xdotool', ['windowactivate', '--sync', String(parseInt(app.windowId(), 16))]);
    await inPage(app, () => document.getElementById('yr').focus?.());
    spawnSync('xdotool', ['key', 'F1']);
    await waitFor(app, `document.querySelector('.adv-tab.active')?.textContent === 'Návod'`, 10000);
    const manual = await inPage(app, () => document.querySelector('.adv-manual-wrap').textContent);
    for (const k of ['Ctrl+Q', 'Ctrl+W', 'F1']) assert.ok(manual.includes(k), `the manual names ${k}`);
    spawnSync('xdotool', ['key', 'ctrl+q']);
    const end = Date.now() + 10000;
    while (Date.now() < end && !ended(pid)) await sleep(50);
    assert.ok(ended(pid), 'the program ended');
  });
});
