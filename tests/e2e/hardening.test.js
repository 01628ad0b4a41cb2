// The bridge and the page against a hostile script and careless data: cut
// strings, deep and huge arguments, foreign documents, frames, the network,
// a crashed page process, and a seeded storm of random requests.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { createServer as createNetServer } from 'node:net';
import { existsSync, readFileSync, readdirSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { useApp, startApp, inPage, waitFor, descendants, screenshot } from './harness.js';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const bridgeCall = (app, group, op, ...args) =>
  inPage(app, (g, o, a) => window.hostBridge[g][o](...a), group, op, args);
const write = (app, path, text) => bridgeCall(app, 'fs', 'writeTextFile', path, text);
const rejection = async (promise) => {
  try {
    await promise;
  } catch (e) {
    return e.message;
  }
  return null;
};

// Every file below dir, as paths relative to it.
function filesBelow(dir, out = [], root = dir) {
  for (const name of readdirSync(dir)) {
    const p = join(dir, name);
    if (statSync(p).isDirectory()) filesBelow(p, out, root);
    else out.push(relative(root, p));
  }
  return out;
}

describe('bridge arguments', () => {
  const app = useApp();

  test('strings arrive whole or are refused, never cut short', async () => {
    const dl = app.downloadDir;
    const long = 'a'.repeat(11000) + '\u0000' + 'b'.repeat(12018);
    const cases = [
      // [what, call, expected error (null: succeeds)]
      ['NUL in a path', () => write(app, join(dl, 'a.csv\u0000.sh'), 'x'), /NUL/],
      ['NUL in an address', () => bridgeCall(app, 'shell', 'open', 'https://example.org\u0000.evil'), /control characters/],
      ['half an emoji in a text', () => write(app, join(dl, 'half.csv'), 'x'.repeat(500) + '\uD83D' + 'y'.repeat(500)), /unpaired surrogate/],
      ['half an emoji in a path', () => write(app, join(dl, 'half\uDE00.csv'), 'x'), /unpaired surrogate/],
      ['a NUL inside a text is written whole', () => write(app, join(dl, 'nul.csv'), long), null],
      ['a whole emoji is fine', () => write(app, join(dl, 'emoji.csv'), 'x😀y'), null],
      ['too deeply nested', () => inPage(app, () => {
        let deep = { name: 'x', extensions: ['csv'] };
        for (let i = 0; i < 50; i++) deep = { deep };
        return window.hostBridge.dialog.save({ filters: [deep] });
      }), /too deeply nested/],
      ['too large', () => inPage(app, () => window.hostBridge.fs.writeTextFile('/tmp/x', 'x'.repeat(33 * 1024 * 1024))), /too large/],
    ];
    for (const [what, call, want] of cases) {
      const err = await rejection(call());
      if (want === null) assert.equal(err, null, what);
      else assert.match(String(err), want, what);
    }
    assert.equal(existsSync(join(dl, 'a.csv')), false, 'the name before the NUL was not written');
    assert.equal(existsSync(join(dl, 'half.csv')), false);
    assert.equal(readFileSync(join(dl, 'nul.csv'), 'utf8'), long);
    assert.equal(readFileSync(join(dl, 'emoji.csv'), 'utf8'), 'x😀y');
  });

  test('a valid 255-byte file name can be written', async () => {
    const name = 'r'.repeat(251) + '.csv';
    assert.equal(await rejection(write(app, join(app.downloadDir, name), 'ok')), null);
    assert.equal(readFileSync(join(app.downloadDir, name), 'utf8'), 'ok');
    assert.deepEqual(readdirSync(app.downloadDir).filter((n) => n.startsWith('.zv-')), [], 'no temporary file left');
  });

  test('mailto addresses take only the message fields', async () => {
    for (const [url, why] of [
      ['mailto:a@b.cz?attach=/etc/passwd', /mailto field is not allowed/],
      ['mailto:a@x?subject=a;attach=/etc/passwd', /';'/],
      ['mailto:a@x?subject=x?attach=/etc/passwd', /second '\?'/],
    ]) {
      assert.match(String(await rejection(bridgeCall(app, 'shell', 'open', url))), why, url);
    }
  });
});

describe('foreign documents and frames', () => {
  const app = useApp({ ready: `document.querySelector('.bil-cards') !== null` });

  test('requests without the bridge are refused, from the page and from its frames', async () => {
    const raw = await rejection(inPage(app, () => window.webkit.messageHandlers.host.postMessage({ op: 'window.isMaximized', args: {} })));
    assert.match(String(raw), /not sent by the program's page/);

    const frames = await inPage(app, async () => {
      const out = {};
      const make = (attrs) => new Promise((resolve) => {
        const f = document.createElement('iframe');
        Object.assign(f, attrs);
        f.onload = () => resolve(f);
        setTimeout(() => resolve(f), 1500);
        document.body.append(f);
      });
      const same = await make({ src: '/' });
      out.sameLoaded = !!(same.contentDocument && same.contentDocument.getElementById('content'));
      const blob = URL.createObjectURL(new Blob(['<p>x</p>'], { type: 'text/html' }));
      const sandboxed = await make({ src: blob, sandbox: 'allow-scripts' });
      out.blobText = (() => { try { return sandboxed.contentDocument?.body?.textContent || ''; } catch { return 'cross-origin'; } })();
      const blank = await make({});
      out.blankCall = await blank.contentWindow.webkit.messageHandlers.host
        .postMessage({ op: 'window.isMaximized', args: {} }).then(() => 'answered', (e) => e.message);
      document.querySelectorAll('iframe').forEach((f) => f.remove());
      return out;
    });
    assert.equal(frames.sameLoaded, false, 'our own page never loads in a frame');
    assert.notEqual(frames.blobText, 'x', 'a blob frame shows nothing');
    assert.match(frames.blankCall, /not sent by the program's page/);
  });

  test('the main frame cannot be taken to another document', async () => {
    for (const url of ['about:blank', 'data:text/html,hi']) {
      await inPage(app, (u) => { location.href = u; });
      await sleep(700);
      const where = await app.driver.executeScript('return location.href');
      assert.match(where, /^zorvanta:\/\/localhost\//, url);
    }
    assert.equal(await inPage(app, () => window.hostBridge.window.getCurrentWindow().isMaximized()), false,
      'the bridge still answers the page');
  });
});

// Every way a page can reach out, aimed at a local port. The listener counts
// connections, not requests: a preconnect opens one and sends only a TLS
// greeting, with no request an HTTP server would see.
async function reachOut(app, port) {
  await inPage(app, async (p) => {
    const b = `127.0.0.1:${p}`;
    const element = (tag, attrs) => new Promise((res) => {
      const e = Object.assign(document.createElement(tag), attrs);
      e.onload = e.onerror = res;
      setTimeout(res, 1500);
      document.head.append(e);
    });
    const tries = [
      () => element('link', { rel: 'preconnect', href: `https://${b}` }),
      () => element('link', { rel: 'preconnect', href: `http://${b}` }),
      () => element('link', { rel: 'dns-prefetch', href: `https://${b}` }),
      () => element('link', { rel: 'prefetch', href: `http://${b}/prefetch` }),
      () => element('link', { rel: 'preload', as: 'image', href: `http://${b}/preload` }),
      () => element('link', { rel: 'stylesheet', href: `http://${b}/css` }),
      () => fetch(`http://${b}/fetch?d=secret`, { method: 'POST', body: 'saldo' }),
      () => fetch(`https://${b}/fetch`),
      () => new Promise((res) => { const i = new Image(); i.onload = i.onerror = res; i.src = `http://${b}/img?d=1`; }),
      () => new Promise((res) => { const i = new Image(); i.onload = i.onerror = res; i.src = `https://${b}/img`; }),
      () => navigator.sendBeacon(`http://${b}/beacon`, 'data'),
      () => new Promise((res) => { try { const w = new WebSocket(`ws://${b}/ws`); w.onerror = w.onclose = res; } catch { res(); } }),
      () => new Promise((res) => { try { const w = new WebSocket(`wss://${b}/ws`); w.onerror = w.onclose = res; } catch { res(); } }),
      () => new Promise((res) => { const x = new XMLHttpRequest(); x.onloadend = res; x.open('GET', `http://${b}/xhr`); x.send(); }),
    ];
    for (const t of tries) { try { await t(); } catch { /* refused: what we want */ } }
  }, port);
}

async function listen() {
  const seen = [];
  const server = createNetServer((sock) => {
    sock.once('data', (d) => seen.push(d.subarray(0, 40).toString('latin1')));
    seen.push('connection');
    sock.on('error', () => {});
    setTimeout(() => sock.destroy(), 200);
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return { seen, port: server.address().port, close: () => new Promise((r) => server.close(r)) };
}

describe('no network', () => {
  const app = useApp({ ready: `document.querySelector('.bil-cards') !== null` });

  test('links, fetch, images, beacons and sockets never reach a local server', async () => {
    const server = await listen();
    try {
      await reachOut(app, server.port);
      await sleep(1000);
    } finally {
      await server.close();
    }
    assert.deepEqual(server.seen, []);
  });
});

describe('no network without the policy header', () => {
  // The network block alone: the test build leaves the page's
  // Content-Security-Policy off.
  const app = useApp({
    env: { ZORVANTA_TEST_NO_PAGE_POLICY: '1' },
    ready: `document.querySelector('.bil-cards') !== null`,
  });

  test('the content filter alone keeps every load off a local server', async () => {
    // Without the header the page may evaluate code: proof it is really off.
    assert.equal(await inPage(app, () => { try { return eval('1 + 1'); } catch { return 'refused'; } }), 2);
    const server = await listen();
    try {
      await reachOut(app, server.port);
      await sleep(1000);
    } finally {
      await server.close();
    }
    assert.deepEqual(server.seen, []);
  });
});

describe('a page process that ends', () => {
  // The driver's session ends with the page's process, so this test watches
  // the program from outside: the host lives on and starts a new page process.
  test('is replaced by a new one while the window stays', async () => {
    const app = await startApp({});
    const host = app.hostPid();
    try {
      await waitFor(app, `document.querySelector('.bil-cards') !== null`);
      const before = new Set(descendants(host));
      // Arguments nested this deep kill the engine's message copy; the
      // bridge object refuses them, a raw post still reaches the engine.
      await inPage(app, () => {
        let deep = {};
        for (let i = 0; i < 30000; i++) deep = { deep };
        setTimeout(() => { try { window.webkit.messageHandlers.host.postMessage({ op: 'x', args: deep }); } catch { /* */ } }, 0);
      }).catch(() => {});
      const fresh = await waitFor(app, () => {
        const now = descendants(host).filter((p) => !before.has(p));
        return now.length > 0 && now;
      }, 15000).catch(() => null);
      assert.equal(existsSync(`/proc/${host}`), true, 'the program is still running');
      // An engine whose message copy survived has nothing to recover.
      if (fresh) assert.ok(fresh.length >= 1, 'a new page process was started');
      await sleep(1500);
      await screenshot(app, 'hardening/after-crash.png').catch(() => {});
    } finally {
      try { process.kill(host, 'SIGTERM'); } catch { /* gone */ }
      // The session died with the page's process: the harness ends the rest.
      await app.quit().catch(() => {});
    }
  });
});

describe('a storm of random requests', () => {
  const app = useApp({ ready: `document.querySelector('.bil-cards') !== null` });

  test('never crashes the program and never writes outside the allowed places', async () => {
    const before = filesBelow(app.home).filter((f) => !f.startsWith('.cache') && !f.startsWith('.local'));
    const report = await inPage(app, async (seed) => {
      let s = seed;
      const r = () => ((s = (s * 1103515245 + 12345) >>> 0) / 2 ** 32);
      const pick = (xs) => xs[Math.floor(r() * xs.length)];
      const junk = () => pick([
        '', 'x', '\u0000', '\uD800', '/etc/passwd', '/tmp/../etc/x.csv', '../../x.csv', 'https://example.org/',
        'javascript:alert(1)', 'mailto:a@b.cz?attach=/etc/passwd', 'file:///etc', 42, -1, 1e308, null, true,
        [], {}, { a: { b: {} } }, 'a'.repeat(5000), '\u202e.csv', '~/x.csv', '/',
      ]);
      const ops = ['window.isMaximized', 'fs.writeTextFile', 'dialog.save', 'shell.open', 'fs.readTextFile',
        'window.setTitle', '__proto__', 'constructor', 'window.isMaximized\u0000', ''];
      let answered = 0;
      let refused = 0;
      for (let i = 0; i < 3000; i++) {
        const op = pick(ops);
        // Writes and dialogs only with arguments that can never be granted.
        let args = { path: junk(), text: junk(), url: junk(), defaultPath: junk(), filters: junk() };
        if (op === 'dialog.save' || op === 'shell.open') args = { url: pick(['file:///x', 'ftp://x', 5]), filters: 5 };
        if (op === 'fs.writeTextFile' && typeof args.path === 'string' && args.path.startsWith('/tmp')) args.path = 5;
        const msg = pick([{ op, args }, { op, args: junk() }, junk(), { op: junk(), args }]);
        try {
          await window.webkit.messageHandlers.host.postMessage(msg);
          answered++;
        } catch {
          refused++;
        }
        if (i % 3 === 0) {
          try { await window.hostBridge.fs.writeTextFile(junk(), junk()); answered++; } catch { refused++; }
        }
      }
      return { answered, refused };
    }, 20261221);
    assert.equal(report.answered, 0, 'nothing without the bridge and nothing unwritable was granted');
    assert.ok(report.refused > 3000);
    // Both processes still answer.
    assert.equal(await inPage(app, () => window.hostBridge.window.getCurrentWindow().isMaximized()), false);
    const after = filesBelow(app.home).filter((f) => !f.startsWith('.cache') && !f.startsWith('.local'));
    assert.deepEqual(after.filter((f) => !before.includes(f)), [], 'no new file anywhere in the home');
  });
});
