// The native host as the page sees it: storage that lasts, the bridge and its
// refusals, the served files, the window buttons against a real window
// manager, and the start-up failure when there is nowhere to keep data.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import {
  existsSync, mkdirSync, readFileSync, readdirSync, statSync, symlinkSync, writeFileSync,
} from 'node:fs';
import { join } from 'node:path';
import { By } from 'selenium-webdriver';
import {
  useApp, makeHome, readStorage, inPage, waitFor, screenshot, runHost, wm, SHIPPED_BINARY,
} from './harness.js';

const STORAGE_FILE = 'budget.sqlite';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Calls straight into the message channel, below the bridge object, the way
// a misbehaving script could.
const rawCall = (app, msg) => inPage(app, (m) => window.webkit.messageHandlers.host.postMessage(m), msg);
const writeText = (app, path, text) =>
  inPage(app, (p, t) => window.hostBridge.fs.writeTextFile(p, t), path, text);

describe('storage', () => {
  const app = useApp();

  test('first start creates the storage folder and a value survives a restart', async () => {
    assert.ok(existsSync(app.dataDir), `${app.dataDir} exists after the first start`);

    const value = 'Žluťoučký kůň — 1 200 Kč ✓';
    await inPage(app, async (v) => (await import('/core/state.js')).writeItem('e2e-probe', v), value);
    await app.restart();
    assert.equal(await readStorage(app, 'e2e-probe'), value);
    assert.ok(existsSync(join(app.dataDir, STORAGE_FILE)), 'the page storage file is where the data folder promises');
  });
});

describe('bridge', () => {
  const app = useApp();

  test('exposes its groups and the build values, and nothing is callable beyond them', async () => {
    const shape = await inPage(app, () => {
      const b = window.hostBridge;
      const w = b.window.getCurrentWindow();
      return {
        groups: Object.keys(b).sort(),
        win: ['minimize', 'maximize', 'unmaximize', 'isMaximized', 'close', 'onResized']
          .filter((k) => typeof w[k] === 'function'),
        frozen: Object.isFrozen(b) && Object.isFrozen(b.about),
        about: Object.entries(b.about).map(([k, v]) => [k, typeof v]).sort(),
      };
    });
    assert.deepEqual(shape.groups, ['about', 'backups', 'dialog', 'fs', 'shell', 'store', 'window']);
    // Plain texts only: nothing in there reaches the host.
    assert.deepEqual(shape.about, [['donationUrl', 'string'], ['makerName', 'string'], ['makerUrl', 'string'], ['version', 'string']]);
    assert.equal(shape.win.length, 6);
    assert.equal(shape.frozen, true);
  });

  test('refuses operations it does not grant, naming them', async () => {
    for (const op of ['fs.readTextFile', 'shell.exec', 'window.setTitle', '__proto__']) {
      await assert.rejects(rawCall(app, { op, args: { path: '/etc/hostname' } }),
        (e) => e.message.includes(op), op);
    }
  });

  test('rejects malformed messages and keeps answering afterwards', async () => {
    for (const msg of ['window.close', 42, null, [], { op: 7 }, { args: {} },
      { op: 'fs.writeTextFile', args: { path: 5, text: 'x' } },
      { op: 'fs.writeTextFile', args: 'x' },
      { op: 'store.write', args: { key: 5, text: 'x', epoch: 0 } }, { op: 'store.write', args: { key: 'k', text: 7, epoch: 0 } },
      { op: 'store.write', args: { key: 'k', text: 'x', epoch: 99 } }]) {
      await assert.rejects(rawCall(app, msg), undefined, JSON.stringify(msg));
    }
    assert.equal(await inPage(app, () => window.hostBridge.window.getCurrentWindow().isMaximized()), false);
    // The store's items are handed to the bridge script alone, which carries the run's token.
    assert.deepEqual(await inPage(app, async () => Promise.all(['/.store/items', '/.store/item?key=profiles']
      .map(async (u) => (await fetch(u, { headers: { 'X-Zorvanta-Token': 'guessed' } })).status))), [403, 403]);
  });

  test('writes UTF-8 text inside the download folder, never over a file that is there', async () => {
    const text = '\uFEFF"Název";"Částka"\r\n"Nájem";"−12 500"\r\n"Žluťoučký kůň 😀";"1,5"\r\n';
    const file = join(app.downloadDir, 'rozpočet 2026.csv');
    assert.equal(await writeText(app, file, text), file, 'answers with the path written');
    assert.deepEqual(readFileSync(file), Buffer.from(text, 'utf8'));

    // No save dialog asked the user about replacing it: the next write
    // takes a free name, as a browser's download does.
    assert.equal(await writeText(app, file, 'krátký'), join(app.downloadDir, 'rozpočet 2026 (1).csv'));
    assert.equal(await writeText(app, file, 'třetí'), join(app.downloadDir, 'rozpočet 2026 (2).csv'));
    assert.deepEqual(readFileSync(file), Buffer.from(text, 'utf8'), 'the first file is kept whole');
    assert.equal(readFileSync(join(app.downloadDir, 'rozpočet 2026 (1).csv'), 'utf8'), 'krátký');

    mkdirSync(join(app.downloadDir, 'roky', '2025'), { recursive: true });
    const deep = join(app.downloadDir, 'roky', '2025', 'rok.csv');
    await writeText(app, deep, 'ř');
    assert.equal(readFileSync(deep, 'utf8'), 'ř');
  });

  test('refuses writes outside the download folder', async () => {
    const home = app.home;
    mkdirSync(join(home, 'Downloads-other'), { recursive: true });
    mkdirSync(join(home, 'outside'), { recursive: true });
    symlinkSync(join(home, 'outside'), join(app.downloadDir, 'link-out'));
    const cases = [
      join(home, 'plan.csv'),
      join(app.downloadDir, '..', 'escape.csv'),
      join(app.downloadDir, 'roky', '..', '..', 'escape2.csv'),
      // A sibling that merely starts with the folder's name.
      join(home, 'Downloads-other', 'x.csv'),
      join(app.downloadDir, 'link-out', 'through-link.csv'),
      'Downloads/relative.csv',
      join(app.dataDir, 'planted.js'),
      '',
    ];
    for (const p of cases) {
      await assert.rejects(writeText(app, p, 'x'), undefined, `write to ${JSON.stringify(p)}`);
    }
    for (const f of ['plan.csv', 'escape.csv', 'escape2.csv', 'Downloads-other/x.csv',
      'outside/through-link.csv']) {
      assert.equal(existsSync(join(home, f)), false, `${f} was not written`);
    }
    assert.equal(existsSync(join(app.dataDir, 'planted.js')), false);
  });

  test('refuses to open addresses of other schemes', async () => {
    for (const url of ['file:///etc/passwd', 'javascript:alert(1)', 'zorvanta://localhost/',
      '/etc/passwd', 'ftp://example.org/', '']) {
      await assert.rejects(inPage(app, (u) => window.hostBridge.shell.open(u), url), undefined, url);
    }
  });

  test('answers a path that is not stored with the entry document', async () => {
    const res = await inPage(app, async () => {
      const text = async (u) => {
        const r = await fetch(u);
        return { status: r.status, body: await r.text() };
      };
      const index = await text('/');
      const missing = [];
      for (const u of ['/nope.js', 'css/nope.css', '/deep/er/image.png', '/nope.js?v=1']) {
        missing.push({ u, ...(await text(u)) });
      }
      // A classic script pointing at a missing file loads (as the entry
      // document) rather than failing with a network error.
      const scriptLoaded = await new Promise((resolve) => {
        const s = document.createElement('script');
        s.src = 'nope-script.js';
        s.onload = () => resolve('load');
        s.onerror = () => resolve('error');
        window.addEventListener('error', (e) => { e.preventDefault(); }, { once: true });
        document.head.append(s);
      });
      return { index, missing, scriptLoaded };
    });
    assert.equal(res.index.status, 200);
    assert.match(res.index.body, /^<!DOCTYPE html>/i);
    for (const m of res.missing) {
      assert.equal(m.status, 200, m.u);
      assert.equal(m.body, res.index.body, m.u);
    }
    assert.equal(res.scriptLoaded, 'load');
  });
});

describe('outside addresses', () => {
  // A stand-in browser registered as the home's default handler: it only
  // records what it was asked to open.
  let opened;
  const app = useApp(() => {
    const dirs = makeHome();
    opened = join(dirs.home, 'opened.txt');
    const browser = join(dirs.home, 'fake-browser.sh');
    writeFileSync(browser, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`, { mode: 0o755 });
    mkdirSync(join(dirs.XDG_DATA_HOME, 'applications'), { recursive: true });
    const schemes = ['http', 'https', 'mailto', 'tel', 'file', 'ftp'];
    writeFileSync(join(dirs.XDG_DATA_HOME, 'applications', 'fake-browser.desktop'),
      `[Desktop Entry]\nType=Application\nName=Fake browser\nExec=${browser} %u\n`
      + `MimeType=${schemes.map((s) => `x-scheme-handler/${s};`).join('')}text/plain;\n`);
    writeFileSync(join(dirs.XDG_CONFIG_HOME, 'mimeapps.list'), '[Default Applications]\n'
      + schemes.map((s) => `x-scheme-handler/${s}=fake-browser.desktop\n`).join('')
      + 'text/plain=fake-browser.desktop\n');
    return { home: dirs.home };
  });

  test('web and mail addresses reach the default browser, others never do', async () => {
    const refused = ['file:///etc/hostname', 'ftp://example.org/x'];
    for (const url of refused) {
      await assert.rejects(inPage(app, (u) => window.hostBridge.shell.open(u), url), undefined, url);
    }
    const wanted = ['https://example.org/dar?x=1&y=%C5%BE', 'mailto:info@example.org', 'tel:+420123456789'];
    await inPage(app, (u) => window.hostBridge.shell.open(u), wanted[0]);
    // One address a second: a second call at once is refused.
    await assert.rejects(inPage(app, (u) => window.hostBridge.shell.open(u), wanted[0]), /less than a second/);
    // The page's own helper, as the About dialog uses it.
    for (const url of wanted.slice(1)) {
      await new Promise((r) => setTimeout(r, 1100));
      await inPage(app, async (u) => (await import('/toolkit/wincontrols.js')).openExternal(u), url);
    }
    const lines = await waitFor(app, () => {
      const got = existsSync(opened) ? readFileSync(opened, 'utf8').trim().split('\n') : [];
      return got.length >= wanted.length && got;
    }, 10000);
    assert.deepEqual([...lines].sort(), [...wanted].sort());
  });
});

describe('scripted save dialog', () => {
  let target;
  const app = useApp(() => {
    const { home } = makeHome();
    target = join(home, 'exporty', 'měsíc 03.csv');
    mkdirSync(join(home, 'exporty'));
    return { home, env: { ZORVANTA_TEST_SAVE_PATH: target } };
  });

  test('the chosen path may be written even outside the download folder', async () => {
    const chosen = await inPage(app, () => window.hostBridge.dialog.save({
      defaultPath: 'mesic-03.csv', filters: [{ name: 'CSV', extensions: ['csv'] }],
    }));
    assert.equal(chosen, target);
    writeFileSync(target, 'the file the user chose to replace');
    const text = '\uFEFF"Měsíc";"Březen"\r\n';
    assert.equal(await writeText(app, chosen, text), target);
    assert.deepEqual(readFileSync(target), Buffer.from(text, 'utf8'), 'replaced: the dialog asked the user');

    await assert.rejects(writeText(app, join(app.home, 'exporty', 'jiný.csv'), 'x'),
      undefined, 'only the path the dialog returned is opened up');
    assert.equal(existsSync(join(app.home, 'exporty', 'jiný.csv')), false);
  });
});

describe('window', () => {
  const maxButton = (app) => inPage(app, () => {
    const b = document.getElementById('win-max');
    return { glyph: b.textContent, title: b.title };
  });
  const isMax = (app) => inPage(app, () => window.hostBridge.window.getCurrentWindow().isMaximized());
  const MAXED = { glyph: '\u2752', title: 'Obnovit' };
  const NORMAL = { glyph: '\u25A1', title: 'Maximalizovat' };
  const waitButton = (app, want) => waitFor(app, async () => {
    const got = await maxButton(app);
    return got.glyph === want.glyph && got.title === want.title;
  }, 5000);

  const app = useApp();

  test('shows the initial window buttons', async () => {
    const btns = await inPage(app, () => ['win-min', 'win-max', 'win-cls'].map((id) => {
      const b = document.getElementById(id);
      const r = b.getBoundingClientRect();
      return {
        glyph: b.textContent, title: b.title, width: r.width, right: r.right,
        height: r.height, header: document.getElementById('hdr').clientHeight,
      };
    }));
    assert.deepEqual(btns.map((b) => [b.glyph, b.title]),
      [['\u2212', 'Minimalizovat'], ['\u25A1', 'Maximalizovat'], ['\u2715', 'Zavřít']]);
    const vw = await inPage(app, () => document.documentElement.clientWidth);
    assert.equal(btns[2].right, vw, 'the close button ends at the right edge');
    for (const b of btns) {
      assert.equal(b.width, 46);
      assert.equal(b.height, b.header, 'as high as the header');
    }
    // The picture is meant to show the page, not a frame before the first draw.
    await waitFor(app, `document.getElementById('content').childElementCount > 0`);
    await screenshot(app, 'host-window.png');
  });

  test('win-max maximizes and restores, and the glyph follows', async () => {
    await app.driver.findElement(By.id('win-max')).click();
    await waitButton(app, MAXED);
    assert.equal(await isMax(app), true);
    await screenshot(app, 'host-window-maximized.png');

    await app.driver.findElement(By.id('win-max')).click();
    await waitButton(app, NORMAL);
    assert.equal(await isMax(app), false);
  });

  test('maximizing through the window manager changes the glyph too', async () => {
    wm(app, '-b', 'add,maximized_vert,maximized_horz');
    await waitButton(app, MAXED);
    wm(app, '-b', 'remove,maximized_vert,maximized_horz');
    await waitButton(app, NORMAL);
  });

  // Where the window is on the screen, and screen points on the header's bare
  // background and on its logo, taken from the page itself: GTK keeps a
  // shadow margin inside the X window, so the page does not start at its corner.
  const windowPos = (app) => {
    const out = spawnSync('xdotool', ['getwindowgeometry', String(parseInt(app.windowId(), 16))],
      { encoding: 'utf8' }).stdout;
    const m = /Position: (-?\d+),(-?\d+)/.exec(out);
    return { x: Number(m[1]), y: Number(m[2]) };
  };
  const headerPoints = (app) => inPage(app, () => {
    const hdr = document.getElementById('hdr');
    const y = Math.round(hdr.getBoundingClientRect().height / 2);
    let bare = null;
    for (let x = Math.round(innerWidth / 2); x > 0 && !bare; x -= 7) {
      if (document.elementFromPoint(x, y) === hdr) bare = { x: x + screenX, y: y + screenY };
    }
    const logo = document.getElementById('hdr-logo').getBoundingClientRect();
    return { bare, logo: { x: Math.round(logo.left + logo.width / 2) + screenX, y: y + screenY } };
  });
  const xd = (...a) => spawnSync('xdotool', a.map(String));
  const wiggle = async () => {
    for (let i = 1; i <= 6; i++) { xd('mousemove_relative', '--', 20, 12); await sleep(50); }
  };

  test('a press on the header background moves the window, one on the logo does not', async () => {
    wm(app, '-e', '0,200,150,1200,700');
    await sleep(300);
    const points = await headerPoints(app);
    assert.ok(points.bare, 'the header has bare background to press on');
    const drag = async (p) => {
      xd('mousemove', p.x, p.y);
      await sleep(150);
      xd('mousedown', 1);
      // The move starts when the host has the request, which takes a turn
      // of its main loop; motion before that would be lost.
      await sleep(300);
      await wiggle();
      await sleep(200);
      xd('mouseup', 1);
    };
    const start = windowPos(app);
    await drag(points.logo);
    await sleep(500);
    assert.deepEqual(windowPos(app), start, 'a press on the logo leaves the window in place');
    await drag(points.bare);
    const moved = await waitFor(app, () => {
      const p = windowPos(app);
      return (p.x !== start.x || p.y !== start.y) && p;
    }, 3000);
    assert.ok(moved.x > start.x && moved.y > start.y, `the window followed the pointer (${JSON.stringify(start)} → ${JSON.stringify(moved)})`);
  });

  test('a quick click on the header does not leave the window following the pointer', async () => {
    wm(app, '-e', '0,200,150,1200,700');
    await sleep(300);
    const { bare } = await headerPoints(app);
    assert.ok(bare, 'the header has bare background to click on');
    const start = windowPos(app);
    xd('mousemove', bare.x, bare.y);
    await sleep(150);
    // Press and release in one go: the host hears of the press only after the
    // button is up again.
    xd('click', 1);
    await sleep(300);
    await wiggle();
    await sleep(300);
    const after = windowPos(app);
    // Ends a move that did start, so the tests after this one are not affected.
    xd('click', 1);
    assert.deepEqual(after, start, 'the window stays where it was');
  });

  test('win-min minimizes the window', async () => {
    // Clicked from the page: a WebDriver click waits for its events to come
    // back and can hang for good when the window unmaps under it.
    await inPage(app, () => document.getElementById('win-min').click());
    await waitFor(app, () => {
      const out = spawnSync('xprop', ['-id', app.windowId(), '_NET_WM_STATE'], { encoding: 'utf8' }).stdout;
      return out.includes('_NET_WM_STATE_HIDDEN');
    }, 5000);
    wm(app, '-b', 'remove,hidden');
    spawnSync('wmctrl', ['-i', '-a', app.windowId()]);
  });

  test('win-cls closes the window and the program ends', async () => {
    const pid = app.hostPid();
    assert.ok(pid);
    // The window may be gone before the click is even acknowledged.
    await app.driver.findElement(By.id('win-cls')).click().catch(() => {});
    const end = Date.now() + 10000;
    while (Date.now() < end && existsSync(`/proc/${pid}`)
      && !readFileSync(`/proc/${pid}/stat`, 'utf8').includes(') Z')) await sleep(50);
    assert.ok(!existsSync(`/proc/${pid}`) || readFileSync(`/proc/${pid}/stat`, 'utf8').includes(') Z'),
      'the program ended');
  });
});

describe('browser facilities', () => {
  const pdf = join(makeHome().home, 'print.pdf');
  const app = useApp({ env: { ZORVANTA_TEST_PRINT_PDF: pdf } });

  test('a link with a download name saves into the download folder, never over a file', async () => {
    const download = (name, text) => inPage(app, (n, body) => {
      const a = document.createElement('a');
      a.href = URL.createObjectURL(new Blob([body], { type: 'text/csv' }));
      a.download = n;
      document.body.append(a);
      a.click();
      a.remove();
    }, name, text);
    const landed = (name, text) => waitFor(app, () => {
      const f = join(app.downloadDir, name);
      return existsSync(f) && readFileSync(f, 'utf8') === text;
    }, 10000);

    await download('rok 2026.csv', 'první');
    await landed('rok 2026.csv', 'první');
    await download('rok 2026.csv', 'druhý');
    await landed('rok 2026 (1).csv', 'druhý');
    assert.equal(readFileSync(join(app.downloadDir, 'rok 2026.csv'), 'utf8'), 'první',
      'the earlier file is kept');
    // A suggested name cannot lead out of the folder.
    await download('../../utek.csv', 'třetí');
    await landed('utek.csv', 'třetí');
    assert.equal(existsSync(join(app.home, 'utek.csv')), false);

    // The test build prints to a PDF file instead of showing the print dialog.
    await inPage(app, () => { window.print(); });
    const head = await waitFor(app, () => existsSync(pdf) && readFileSync(pdf).subarray(0, 5).toString(), 15000);
    assert.equal(head, '%PDF-');
  });
});

describe('start-up failure', () => {
  test('exits with status 101 after a message dialog when the data folder cannot be made', async () => {
    const { home } = makeHome();
    const blocker = join(home, 'not-a-folder');
    writeFileSync(blocker, 'a regular file where a folder should be');
    const r = await runHost({ HOME: home, XDG_DATA_HOME: join(blocker, 'share') }, [], { closeDialog: true });
    assert.equal(r.timedOut, false, 'the program did not stay up');
    assert.equal(r.status, 101, `status ${r.status}, stderr: ${r.stderr}`);
    assert.ok(r.stderr.includes(blocker), `standard error names the folder: ${r.stderr}`);
    // A menu launch has no terminal: the same reason is shown in a dialog.
    assert.equal(r.dialog, 'Zorvanta');
  });
});

describe('a clean start and close', () => {
  test('the shipped program says nothing on standard error, ends with 0 and compiles its network block once', async () => {
    const dirs = makeHome();
    const tmp = join(dirs.home, 'tmp');
    mkdirSync(tmp);
    const filters = join(dirs.XDG_CACHE_HOME, 'Zorvanta', 'content-filters');
    // Closed through the window manager once the page has had time to load
    // and settle, as a user would close it.
    const start = () => {
      let since = 0;
      return runHost({ TMPDIR: tmp }, [], {
        binary: SHIPPED_BINARY, home: dirs.home, timeout: 30000,
        closeWhen: async () => {
          since ||= Date.now();
          return Date.now() - since > 3000;
        },
      });
    };
    const first = await start();
    assert.equal(first.timedOut, false, 'the window closed normally');
    assert.equal(first.status, 0, first.stderr);
    assert.equal(first.stderr, '');
    assert.ok(existsSync(join(dirs.XDG_DATA_HOME, 'Zorvanta', 'budget.sqlite')), 'the program ran');
    const compiled = readdirSync(filters);
    assert.equal(compiled.length, 1, String(compiled));
    const made = statSync(join(filters, compiled[0])).mtimeMs;

    const second = await start();
    assert.equal(second.status, 0, second.stderr);
    assert.equal(second.stderr, '');
    assert.deepEqual(readdirSync(filters), compiled);
    assert.equal(statSync(join(filters, compiled[0])).mtimeMs, made, 'the compiled filter is loaded, not made again');
    assert.deepEqual(readdirSync(tmp).filter((n) => n.startsWith('ContentRuleList')), [],
      'nothing left in the temporary folder');
  });

  test('refuses to show the page when its network block cannot be made', async () => {
    const dirs = makeHome();
    mkdirSync(join(dirs.XDG_CACHE_HOME, 'Zorvanta'), { recursive: true });
    writeFileSync(join(dirs.XDG_CACHE_HOME, 'Zorvanta', 'content-filters'), 'a file where the folder should be');
    const r = await runHost({}, [], { binary: SHIPPED_BINARY, home: dirs.home, closeDialog: true });
    assert.equal(r.timedOut, false, 'the program did not stay up');
    assert.equal(r.status, 101, `status ${r.status}, stderr: ${r.stderr}`);
    assert.match(r.stderr, /network block could not be made/);
    assert.equal(r.dialog, 'Zorvanta', 'said in a message dialog, with no page behind it');
  });
});
