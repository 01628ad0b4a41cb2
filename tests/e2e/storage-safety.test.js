// The user's data survives what a crashing machine and a careless user do to
// it: a logout that ends every process at once, a kill right after an edit,
// a damaged store, a full disk, a read-only store. (An unwritable data
// folder: host.test.js.)
// The tests that mount file systems need root; they say so and skip without.
// Reads the date (today's month, day or year): scripts/test.sh runs it again on 2 January.
import { test, describe, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import {
  copyFileSync, existsSync, mkdirSync, openSync, readFileSync, readdirSync, rmSync, statSync,
  truncateSync, unlinkSync, writeFileSync, writeSync, closeSync,
} from 'node:fs';
import { join } from 'node:path';
import { largeDoc } from '../../bench/large-doc.mjs';
import {
  useApp, inPage, readStorage, waitFor, descendants, makeHome, runHost,
} from './harness.js';

const READY = "document.querySelectorAll('.mo-btn').length === 12";
const YEAR = new Date().getFullYear();
const DOC_KEY = `bgt4_empty_${YEAR}`;
const STORE = 'budget.sqlite';
const ENGINE_STORE = join('localstorage', 'zorvanta_localhost_0.localstorage');
const isRoot = process.getuid?.() === 0;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const step = (i) => (i % 8) * 60; // 0 to 420 ms, then round again

// One edit through the page's own road (document change, then commit).
// Returns what commit() reported.
function saveMarker(app, name) {
  return inPage(app, async (n) => {
    const { ui } = await import('/core/state.js');
    const { commit } = await import('/core/data.js');
    ui.data.tekute.push({ id: n, name: n, v: Array(12).fill(null), note: '' });
    return commit();
  }, name);
}

async function hasMarker(app, name) {
  const doc = await readStorage(app, DOC_KEY);
  return doc != null && JSON.parse(doc).tekute.some((r) => r.name === name);
}

// Messages the page would show in a message box, collected instead.
function collectStorageErrors(app) {
  return inPage(app, async () => {
    const { hooks, resetStoreState } = await import('/core/state.js');
    resetStoreState();
    window.__errors = [];
    window.__recovered = 0;
    hooks.storageError = (e) => window.__errors.push(String(e && e.message !== undefined ? e.message : e));
    hooks.storageRecovered = () => { window.__recovered += 1; };
  });
}

function programProcesses(app) {
  const host = app.hostPid();
  assert.ok(host, 'the program runs');
  return [host, ...descendants(host)];
}

function sh(cmd, args) {
  const r = spawnSync(cmd, args, { encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`${cmd} ${args.join(' ')}: ${r.stderr}`);
  return r.stdout;
}

// --- a logout, a kill ---------------------------------------------------------------

describe('every process ended right after an edit', () => {
  const app = useApp({ seed: { activeProfile: 'empty' }, ready: READY });
  // More tries for the figures in docs/reliability.md: ZORVANTA_SAFETY_TRIES=30.
  const TRIES = Number(process.env.ZORVANTA_SAFETY_TRIES) || 8;

  for (const [signal, firstDelay] of [['SIGTERM', 0], ['SIGKILL', 50]]) {
    test(`${signal} to every process at once keeps the edit (${TRIES} tries, ${firstDelay} ms on)`, async () => {
      const lost = [];
      for (let i = 0; i < TRIES; i++) {
        const name = `${signal}-${i}`;
        await saveMarker(app, name);
        await sleep(firstDelay + step(i));
        const pids = programProcesses(app);
        for (const p of pids) process.kill(p, signal);
        await app.restart();
        if (!(await hasMarker(app, name))) lost.push(name);
      }
      process.stderr.write(`[storage-safety] ${signal}: ${TRIES} tries, ${lost.length} lost\n`);
      assert.deepEqual(lost, []);
    });
  }
});

// --- the program's store ------------------------------------------------------------

describe('moving in from the engine\'s store', () => {
  const app = useApp({ seed: { activeProfile: 'empty' }, ready: READY });
  const utf16hex = (text) => Buffer.from(text, 'utf16le').toString('hex');
  const compact = 'zc1:q1aqTE0sUrIyMjAy0VEqSc0uLUlVsoquVspLzAUylA7POtKbWqLwYf6MBqXa2FoA';
  // Every kind of record an older version left there.
  const old = {
    profiles: JSON.stringify([{ name: 'empty', pwd: '' }, { name: 'Jiří 😀', pwd: '' }]),
    activeProfile: 'Jiří 😀',
    [`bgt4_Jiří 😀_${YEAR}`]: JSON.stringify({ year: YEAR, tekute: [{ id: 'j', name: 'Jiřího řádek', v: [1] }] }),
    'bgt4_2019': JSON.stringify({ year: 2019, legacy: true }),
    'ps_Jiří 😀': JSON.stringify({ lang: 'en' }),
    [`bgt4_compact_${YEAR - 1}`]: compact,
    [`bgt4_damaged_${YEAR - 1}`]: 'zc1:not a deflate stream',
  };
  const expected = { ...old, [`bgt4_compact_${YEAR - 1}`]: '{"year":2024,"tekute":[{"name":"Účet 😀"}]}' };

  test('every record moves into the program\'s store, read back equal; the engine\'s store is emptied, a copy of it kept', async () => {
    await app.quit();
    const engine = join(app.dataDir, ENGINE_STORE);
    mkdirSync(join(app.dataDir, 'localstorage'), { recursive: true });
    let sql = 'CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL ON CONFLICT FAIL);\n';
    for (const [k, v] of Object.entries(old)) sql += `INSERT INTO ItemTable VALUES ('${k.replace(/'/g, "''")}', X'${utf16hex(v)}');\n`;
    spawnSync('sqlite3', [engine], { input: sql, encoding: 'utf8' });
    await app.restart();
    const all = await readStorage(app);
    for (const [k, v] of Object.entries(expected)) assert.equal(all[k], v, k);
    assert.equal(await inPage(app, async () => (await import('/core/state.js')).ui.data.tekute[0]?.name), 'Jiřího řádek',
      'the page starts on what moved in');
    assert.equal(sh('sqlite3', [engine, 'SELECT count(*) FROM ItemTable']).trim(), '0');
    const copies = readdirSync(join(app.dataDir, 'backups')).filter((n) => n.startsWith('localstorage-before-move-'));
    assert.equal(copies.length, 1);
    // Plain text in the program's store, readable with sqlite3.
    assert.equal(sh('sqlite3', [join(app.dataDir, STORE), `SELECT value FROM items WHERE key = 'bgt4_compact_${YEAR - 1}'`]).trim(),
      expected[`bgt4_compact_${YEAR - 1}`]);
    // A second start has nothing to move and changes nothing.
    await app.restart();
    assert.deepEqual(await readStorage(app), all);
  });
});

describe('a long session on a large year', () => {
  const app = useApp({ seed: { activeProfile: 'large', profiles: JSON.stringify([{ name: 'large', pwd: '' }]),
    [`bgt4_large_${YEAR}`]: JSON.stringify(largeDoc(YEAR)) }, ready: READY });
  const size = (f) => (existsSync(f) ? statSync(f).size : 0);

  test('1 000 edits: the log stays under a few megabytes and the store under twice its data', async () => {
    const store = join(app.dataDir, STORE);
    let widest = 0;
    for (let round = 0; round < 10; round++) {
      const ok = await inPage(app, async (r) => {
        const { ui } = await import('/core/state.js');
        const { commit } = await import('/core/data.js');
        let all = true;
        for (let i = 0; i < 100; i++) {
          ui.data.tekute[0].name = `edit ${r}-${i}`;
          all = commit() && all;
        }
        await window.hostBridge.store.write('e2e-last', String(r)); // the host has answered every save
        return all;
      }, round);
      assert.ok(ok);
      widest = Math.max(widest, size(`${store}-wal`));
    }
    const data = Buffer.byteLength(await readStorage(app, `bgt4_large_${YEAR}`));
    assert.ok(widest < 8 << 20, `the log reached ${widest} B`);
    assert.ok(size(store) < 2 * data + (1 << 20), `the store holds ${size(store)} B for ${data} B`);
    await app.quit();
    assert.equal(size(`${store}-wal`), 0, 'the close folds and empties the log');
    assert.ok(size(store) < 2 * data + (1 << 20));
    await app.restart();
    assert.match(await readStorage(app, `bgt4_large_${YEAR}`), /"edit 9-99"/);
  });
});

// --- a damaged store -------------------------------------------------------------------

describe('a damaged store', () => {
  const app = useApp({ seed: { activeProfile: 'empty' }, ready: READY });

  // The store's log is folded and emptied at every close, so damage to the
  // main file cannot be covered by newer copies of its pages in the log.
  function checkpoint() {
    const wal = join(app.dataDir, `${STORE}-wal`);
    assert.ok(!existsSync(wal) || statSync(wal).size === 0);
  }

  const damages = {
    'cut to half its length': (file) => truncateSync(file, Math.floor(statSync(file).size / 2) + 100),
    'a page overwritten with garbage': (file) => {
      const fd = openSync(file, 'r+');
      writeSync(fd, Buffer.alloc(4096, 0xa5), 0, 4096, 4096);
      closeSync(fd);
    },
    'the header overwritten': (file) => {
      const fd = openSync(file, 'r+');
      writeSync(fd, Buffer.from('this is no database at all, just some text '.repeat(3)), 0, 100, 0);
      closeSync(fd);
    },
  };

  for (const [what, damage] of Object.entries(damages)) {
    test(`${what}: restored from the newest backup, the damaged file kept, nothing lost`, async () => {
      const before = `${what} before`;
      const since = `${what} since`;
      await saveMarker(app, before);
      await app.restart(); // this start took the backup holding `before`
      await saveMarker(app, since); // in the store, and in the copy taken at the close
      await app.quit();
      checkpoint();
      const file = join(app.dataDir, STORE);
      damage(file);
      const damagedBytes = readFileSync(file);

      const boxes = app.messageBoxes().length;
      await app.restart();
      const shown = await app.waitMessageBox(boxes);
      const notice = await app.driver.executeScript('return window.__zorvantaStoreNotice || null;');
      assert.ok(notice, 'the page is told');
      assert.equal(notice.kind, 'restored');
      assert.match(notice.backup, /^localstorage-/);
      assert.ok(notice.damaged.startsWith(join(app.dataDir, 'backups')), notice.damaged);
      assert.deepEqual(readFileSync(notice.damaged), damagedBytes, 'the damaged file is kept as it was');
      assert.ok(shown.includes(notice.damaged), shown);
      assert.ok(await hasMarker(app, before), 'the backup is back');
      assert.ok(await hasMarker(app, since), 'the copy of the last close holds what came after the start');
    });
  }
  test('no good backup: the damaged file kept, the page says so and starts afresh', async () => {
    await saveMarker(app, 'before');
    await app.restart(); // takes a backup, which is then lost as well
    await saveMarker(app, 'no backup');
    await app.quit();
    checkpoint();
    const file = join(app.dataDir, STORE);
    damages['the header overwritten'](file);
    const backups = join(app.dataDir, 'backups');
    for (const n of readdirSync(backups)) if (n.startsWith('localstorage-')) rmSync(join(backups, n));

    const boxes = app.messageBoxes().length;
    await app.restart();
    const shown = await app.waitMessageBox(boxes);
    const notice = await app.driver.executeScript('return window.__zorvantaStoreNotice || null;');
    assert.equal(notice?.kind, 'lost');
    assert.ok(existsSync(notice.damaged));
    assert.ok(shown.includes(notice.damaged), shown);
    assert.ok(!(await hasMarker(app, 'no backup')), 'nothing is made up');
    assert.equal(await saveMarker(app, 'afresh'), true, 'the program works on a fresh store');
  });
});

// --- backups ----------------------------------------------------------------------------

describe('backups', () => {
  const app = useApp({ seed: { activeProfile: 'empty' }, ready: READY });

  test('one copy a day for the last seven days and the copy from the last start', async () => {
    await saveMarker(app, 'rotation');
    await app.restart(); // the first start found no store to copy
    await app.quit();
    const dir = join(app.dataDir, 'backups');
    const last = join(dir, 'localstorage-last-start.sqlite');
    assert.ok(existsSync(last));
    const day = (ago) => {
      const d = new Date();
      d.setDate(d.getDate() - ago);
      const p = (n) => String(n).padStart(2, '0');
      return `localstorage-${d.getFullYear()}-${p(d.getMonth() + 1)}-${p(d.getDate())}.sqlite`;
    };
    rmSync(join(dir, day(0)));
    for (let ago = 1; ago <= 9; ago++) copyFileSync(last, join(dir, day(ago)));
    writeFileSync(join(dir, 'notes.txt'), 'not a backup'); // left alone

    await app.restart();
    const names = readdirSync(dir).sort();
    const expected = ['localstorage-last-close.sqlite', 'localstorage-last-start.sqlite', 'notes.txt'];
    for (let ago = 0; ago <= 6; ago++) expected.push(day(ago));
    assert.deepEqual(names, expected.sort());
    for (const n of names.filter((x) => x.endsWith('.sqlite'))) {
      assert.equal(statSync(join(dir, n)).mode & 0o777, 0o600, `${n} is private`);
    }
    // The copy of this start holds the edit of the run before.
    const rows = sh('sqlite3', [last, "SELECT count(*) FROM items WHERE key = 'bgt4_empty_" + YEAR + "'"]);
    assert.equal(rows.trim(), '1');
  });
  test('a backups folder that cannot be made: the user is told at start, the program runs on', async () => {
    await saveMarker(app, 'no backups');
    await app.quit();
    const dir = join(app.dataDir, 'backups');
    rmSync(dir, { recursive: true, force: true });
    writeFileSync(dir, 'a file where the folder should be');
    try {
      const boxes = app.messageBoxes().length;
      await app.restart();
      const shown = await app.waitMessageBox(boxes);
      const notice = await app.driver.executeScript('return window.__zorvantaStoreNotice || null;');
      assert.ok(notice?.backups.includes(dir), JSON.stringify(notice));
      assert.ok(shown.includes(dir), shown);
      assert.ok(await hasMarker(app, 'no backups'));
      assert.equal(await saveMarker(app, 'saved without backups'), true, 'the program works on');
    } finally {
      await app.quit();
      rmSync(dir);
    }
    await app.restart();
    assert.equal(await app.driver.executeScript('return window.__zorvantaStoreNotice || null;'), null);
    assert.ok(existsSync(join(dir, 'localstorage-last-start.sqlite')));
  });
});

// --- an old password ----------------------------------------------------------------------

describe('a plain password of an older version', () => {
  const app = useApp({ seed: { activeProfile: 'empty' }, ready: READY });
  const PASSWORD = 'Stare-Heslo-Zorvanta-4711';

  // Every file under the home that holds the text, in UTF-8 or UTF-16.
  function filesHolding(root, text) {
    const needles = [Buffer.from(text, 'utf8'), Buffer.from(text, 'utf16le')];
    const found = [];
    const walk = (dir) => {
      for (const e of readdirSync(dir, { withFileTypes: true })) {
        const path = join(dir, e.name);
        if (e.isDirectory()) walk(path);
        else if (e.isFile() && needles.some((n) => readFileSync(path).includes(n))) found.push(path);
      }
    };
    walk(root);
    return found;
  }
  // The profile list of a copy, in our layout or the engine's.
  const listIn = (file) => {
    const ours = spawnSync('sqlite3', [file, "SELECT value FROM items WHERE key = 'profiles'"], { encoding: 'utf8' });
    if (ours.status === 0) return ours.stdout.trim();
    return Buffer.from(sh('sqlite3', [file, "SELECT hex(value) FROM ItemTable WHERE key = 'profiles'"]).trim(), 'hex')
      .toString('utf16le');
  };

  test('after the start that hashes it, no file under the home holds it, and the copies stay protected', async () => {
    await app.quit();
    // The engine's store as an older version left it: it moves in at the
    // next start, after a copy of it is kept.
    const list = JSON.stringify([{ name: 'empty', pwd: '' }, { name: 'tajny', pwd: PASSWORD }]);
    mkdirSync(join(app.dataDir, 'localstorage'), { recursive: true });
    sh('sqlite3', [join(app.dataDir, ENGINE_STORE), 'CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL ON CONFLICT FAIL); '
      + `INSERT OR REPLACE INTO ItemTable (key, value) VALUES ('profiles', X'${Buffer.from(list, 'utf16le').toString('hex')}')`]);
    await app.restart(); // takes its backups, moves the list in, the page hashes the password
    await waitFor(app, async () => {
      const now = JSON.parse(await readStorage(app, 'profiles'));
      return now.every((p) => p.pwd === '') && now[1].pwdHash?.startsWith('pbkdf2-sha256$');
    }, 20000);
    const hashed = JSON.parse(await readStorage(app, 'profiles'))[1].pwdHash;
    await app.quit();
    const backups = join(app.dataDir, 'backups');
    const yesterday = join(backups, 'localstorage-2000-01-01.sqlite');
    const moved = readdirSync(backups).find((n) => n.startsWith('localstorage-before-move-'));
    assert.ok(moved, 'the engine\'s store was kept before the move');
    copyFileSync(join(backups, moved), yesterday);
    assert.ok(filesHolding(app.home, PASSWORD).length > 0, 'the copies of the first start hold it');

    await app.restart();
    await app.quit();
    assert.deepEqual(filesHolding(app.home, PASSWORD), []);
    for (const n of readdirSync(backups).filter((x) => x.endsWith('.sqlite'))) {
      const kept = JSON.parse(listIn(join(backups, n))).find((p) => p.name === 'tajny');
      if (kept) assert.equal(kept.pwdHash, hashed, `${n} keeps the profile protected`);
    }
    await app.restart();
    assert.equal(JSON.parse(await readStorage(app, 'profiles'))[1].pwdHash, hashed);
  });
});

// --- refused starts ------------------------------------------------------------------------

describe('a small disk', { skip: isRoot ? false : 'mounting a small tmpfs needs root' }, () => {
  let dirs;
  const app = useApp(() => {
    dirs = makeHome();
    sh('mount', ['-t', 'tmpfs', '-o', 'size=16m,mode=0755', 'tmpfs', dirs.XDG_DATA_HOME]);
    return { home: dirs.home, seed: { activeProfile: 'empty' }, ready: READY };
  });
  const filler = () => join(dirs.XDG_DATA_HOME, 'filler');
  // Leaves `free` bytes on the tmpfs.
  function fill(free) {
    const out = sh('df', ['-B1', '--output=avail', dirs.XDG_DATA_HOME]).trim().split('\n').pop();
    const avail = Number(out);
    const fd = openSync(filler(), 'a');
    const chunk = Buffer.alloc(1 << 20, 1);
    let left = avail - free;
    while (left > 0) {
      const n = Math.min(left, chunk.length);
      writeSync(fd, chunk, 0, n);
      left -= n;
    }
    closeSync(fd);
  }
  after(() => {
    spawnSync('umount', ['-l', join(dirs.XDG_DATA_HOME, 'Zorvanta')]);
    spawnSync('umount', ['-l', dirs.XDG_DATA_HOME]);
  });

  test('a disk that fills while the program runs: the save is refused with a message', async () => {
    await collectStorageErrors(app);
    assert.equal(await saveMarker(app, 'room'), true);
    fill(512 * 1024);
    await saveMarker(app, 'no room');
    await waitFor(app, 'window.__errors.length > 0', 5000);
    assert.equal(await saveMarker(app, 'still no room'), false, 'not known to be kept');
    await waitFor(app, 'window.__errors.length === 2', 5000);
    rmSync(filler());
    assert.equal(await saveMarker(app, 'room again'), false, 'not known yet when it returns');
    await waitFor(app, 'window.__recovered === 1', 5000);
    assert.equal(await saveMarker(app, 'and again'), true);
    await sleep(300);
    // The failure arriving late and the refusal of the save after it; the
    // save that got through was told as kept, not as failed.
    assert.deepEqual(await inPage(app, () => [window.__errors.length, window.__recovered]), [2, 1]);
    await app.restart();
    assert.ok(await hasMarker(app, 'room again'));
  });

  test('a store made read-only while running: the save is refused with a message', async () => {
    await collectStorageErrors(app);
    const dir = app.dataDir;
    sh('mount', ['--bind', dir, dir]);
    try {
      sh('mount', ['-o', 'remount,bind,ro', dir]);
      await saveMarker(app, 'read-only');
      await waitFor(app, 'window.__errors.length > 0', 5000);
      assert.match(await inPage(app, () => window.__errors[0]), /read-only/);
    } finally {
      await app.quit(); // its files on the read-only mount keep it busy
      sh('umount', [dir]);
      await app.restart();
    }
  });

  test('a read-only store at start: no start on it, a dialog says which folder, the store untouched', async () => {
    await saveMarker(app, 'kept before read-only');
    await app.quit();
    const dir = app.dataDir;
    const store = join(dir, STORE);
    const snapshot = () => ['', '-wal', '-shm'].map((x) => (existsSync(store + x) ? readFileSync(store + x) : null));
    const before = snapshot();
    sh('mount', ['--bind', dir, dir]);
    try {
      sh('mount', ['-o', 'remount,bind,ro', dir]);
      const r = await runHost({ HOME: dirs.home, XDG_DATA_HOME: dirs.XDG_DATA_HOME, XDG_CACHE_HOME: dirs.XDG_CACHE_HOME,
        XDG_CONFIG_HOME: dirs.XDG_CONFIG_HOME }, [], { closeDialog: true });
      assert.equal(r.status, 101, r.stderr);
      assert.equal(r.dialog, 'Zorvanta', 'a message dialog was shown');
      assert.ok(r.stderr.includes(dir), r.stderr);
      // The store is in the data folder itself, which the start checks first.
      assert.match(r.stderr, /storage folder unusable: cannot write in .*Read-only file system/s);
    } finally {
      sh('umount', [dir]);
    }
    assert.deepEqual(snapshot(), before, 'the store is untouched');
    await app.restart();
    assert.ok(await hasMarker(app, 'kept before read-only'));
  });

  test('too little free space at start: refused with a dialog, the store untouched', async () => {
    await saveMarker(app, 'kept');
    await app.quit();
    const store = join(app.dataDir, STORE);
    const snapshot = () => ['', '-wal'].map((s) => (existsSync(store + s) ? readFileSync(store + s) : null));
    const before = snapshot();
    fill(2 << 20);
    const r = await runHost({ HOME: dirs.home, XDG_DATA_HOME: dirs.XDG_DATA_HOME, XDG_CACHE_HOME: dirs.XDG_CACHE_HOME,
      XDG_CONFIG_HOME: dirs.XDG_CONFIG_HOME }, [], { closeDialog: true });
    assert.equal(r.status, 101, r.stderr);
    assert.equal(r.dialog, 'Zorvanta', 'a message dialog was shown');
    assert.ok(r.stderr.includes(app.dataDir), r.stderr);
    assert.match(r.stderr, /MiB free/);
    assert.deepEqual(snapshot(), before);
    unlinkSync(filler());
    mkdirSync(join(dirs.XDG_DATA_HOME, 'x'), { recursive: true }); // the disk works again
    await app.restart();
    assert.ok(await hasMarker(app, 'kept'));
  });
});
