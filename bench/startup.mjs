// Start-up, settled memory and idle CPU of the program against the floor.
// Each run starts a process on its own fresh data folder, waits for its
// "drawn" line, lets it settle, reads the Pss of the process tree, counts
// the tree's CPU ticks over an idle window, and ends it.
import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { treePss, treeTicks, tickDelta, processTree, foreignWebKit } from './proc.mjs';
import { largeProfileEntries } from './large-doc.mjs';
import { pixelWatcher, windowArea, settledMark, MIN_SHARE } from './pixels.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The idle window starts 5 s after the painted dashboard, as its goal says.
export const SETTLE_MS = 5000;
export const IDLE_MS = 5000;

function freshHome(tag) {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), `zorvanta-bench-${tag}-`));
  for (const d of ['data', 'cache', 'config', 'runtime']) fs.mkdirSync(path.join(home, d));
  fs.chmodSync(path.join(home, 'runtime'), 0o700);
  return home;
}

function envFor(home, compositing, extra = {}) {
  const env = { ...process.env, ...extra, HOME: home, XDG_DATA_HOME: path.join(home, 'data'),
    XDG_CACHE_HOME: path.join(home, 'cache'), XDG_CONFIG_HOME: path.join(home, 'config'),
    XDG_RUNTIME_DIR: path.join(home, 'runtime') };
  if (compositing) env.ZORVANTA_BENCH_COMPOSITING = compositing;
  else delete env.ZORVANTA_BENCH_COMPOSITING;
  return env;
}

async function stop(child, pids) {
  if (child.exitCode === null && child.signalCode === null) {
    const exited = new Promise((r) => child.once('exit', r));
    child.kill('SIGTERM');
    await Promise.race([exited, sleep(3000)]);
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
  }
  // Helpers normally leave with their UI process; make sure none of the ones
  // this run started lingers into the next measurement.
  await sleep(300);
  for (const pid of pids) {
    try { process.kill(pid, 0); process.kill(pid, 'SIGKILL'); } catch { /* gone */ }
  }
}

// Starts `bin` and resolves once it prints its mark; `t0` is taken right
// before the exec so the figure covers the whole start.
export function launch(bin, env, timeoutMs = 30000) {
  return new Promise((resolve, reject) => {
    const t0 = process.hrtime.bigint();
    const child = spawn(bin, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`${path.basename(bin)}: no mark within ${timeoutMs} ms\n${err.slice(-2000)}`));
    }, timeoutMs);
    child.stderr.on('data', (d) => { err += d; });
    child.stdout.on('data', (d) => {
      out += d;
      const m = /^BENCH drawn (\d+) (.*)$/m.exec(out);
      if (!m) return;
      clearTimeout(timer);
      let info = {};
      try { info = JSON.parse(m[2]); } catch { /* keep empty */ }
      resolve({ child, t0, ms: Number(BigInt(m[1]) - t0) / 1e6, info, stderr: () => err });
    });
    child.once('exit', (code, sig) => {
      clearTimeout(timer);
      reject(new Error(`${path.basename(bin)} exited (${code ?? sig}) before its mark\n${err.slice(-2000)}`));
    });
    child.once('error', reject);
  });
}

// A stalled start (no mark in time, or the process died before it) is tried
// again, up to `tries` times; `stalls` counts the failed tries, so a run
// that needed them says so instead of ending there.
export const stalls = { count: 0, what: [] };
export async function retried(what, fn, tries = 3) {
  for (let i = 1; ; i++) {
    try {
      return await fn();
    } catch (e) {
      stalls.count++;
      stalls.what.push(`${what}: ${String(e.message).split('\n')[0]}`);
      process.stderr.write(`  ${what}: try ${i} failed: ${String(e.message).split('\n')[0]}\n`);
      if (i >= tries) throw e;
    }
  }
}

// One complete run: start-up (the page's mark, and the pixels' mark when
// the watcher runs), settled Pss, idle ticks.
// idle: false skips the idle window (start-up and memory only).
export async function measureOnce(bin, { home, compositing, tag, env = {}, idle = true }) {
  const pixels = await pixelWatcher();
  const r = await launch(bin, envFor(home, compositing, env));
  const pids = new Set();
  const note = () => processTree(r.child.pid).forEach((p) => pids.add(p.pid));
  try {
    const area = windowArea(r.child.pid);
    await sleep(SETTLE_MS);
    const minArea = (await area) * MIN_SHARE;
    const px = pixels && minArea ? settledMark(pixels.frames, r.t0, minArea) : null;
    note();
    const mem = treePss(r.child.pid);
    const foreign = foreignWebKit(pids);
    let cpu = { ticks: NaN, parts: {} };
    if (idle) {
      const before = treeTicks(r.child.pid);
      await sleep(IDLE_MS);
      note();
      cpu = tickDelta(before, treeTicks(r.child.pid));
    }
    return { tag, startMs: r.ms, pixelMs: px ? px.ms : NaN, pixelChanges: px?.changes, info: r.info, pssMb: mem.mb, dirtyMb: mem.dirtyMb, foreign, pssParts: mem.parts, idleTicks: cpu.ticks, idleParts: cpu.parts };
  } finally {
    r.child.removeAllListeners('exit');
    await stop(r.child, pids);
  }
}

// Start-up alone: exec to the mark, then the process is ended.
export async function startOnce(bin, { home, env = {} }) {
  const r = await launch(bin, envFor(home, null, env));
  const pids = processTree(r.child.pid).map((p) => p.pid);
  r.child.removeAllListeners('exit');
  await stop(r.child, pids);
  return { startMs: r.ms, info: r.info };
}

// A data folder holding one profile with the large year, made by the real
// program: it writes its first-run storage, and the large profile is then
// put into that same store, so its schema is the program's own.
export async function makeLargeTemplate(bin, year) {
  return makeTemplate(bin, largeProfileEntries(year));
}

// A data folder whose storage holds exactly `entries` (key → text): the
// program's own store (budget.sqlite), or with `engine` the engine's store
// as an older version left it (moved into the program's at the first start).
export async function makeTemplate(bin, entries, { engine = false } = {}) {
  const home = freshHome('template');
  const r = await launch(bin, envFor(home, null));
  const pids = processTree(r.child.pid).map((p) => p.pid);
  await sleep(1500);
  r.child.removeAllListeners('exit');
  await stop(r.child, pids);
  const data = path.join(home, 'data', 'Zorvanta');
  const db = engine ? path.join(data, 'localstorage', 'zorvanta_localhost_0.localstorage') : path.join(data, 'budget.sqlite');
  const esc = (s) => s.replace(/'/g, "''");
  let sql = 'BEGIN;\n';
  if (engine) {
    // Values are UTF-16LE blobs; keys are text.
    fs.mkdirSync(path.dirname(db), { recursive: true });
    sql += 'CREATE TABLE IF NOT EXISTS ItemTable (key TEXT UNIQUE ON CONFLICT REPLACE, value BLOB NOT NULL ON CONFLICT FAIL);\n';
    sql += 'DELETE FROM ItemTable;\n';
    for (const [k, v] of Object.entries(entries)) {
      sql += `INSERT INTO ItemTable (key, value) VALUES ('${esc(k)}', X'${Buffer.from(v, 'utf16le').toString('hex')}');\n`;
    }
    // The program's own store starts empty then, as in an older version's folder.
    for (const x of ['', '-wal', '-shm']) fs.rmSync(path.join(data, `budget.sqlite${x}`), { force: true });
  } else {
    if (!fs.existsSync(db)) throw new Error(`no storage file at ${db}`);
    sql += 'DELETE FROM items;\n';
    for (const [k, v] of Object.entries(entries)) {
      sql += `INSERT INTO items (key, value) VALUES ('${esc(k)}', CAST(X'${Buffer.from(v, 'utf8').toString('hex')}' AS TEXT));\n`;
    }
  }
  sql += 'COMMIT;\nPRAGMA wal_checkpoint(TRUNCATE);\n';
  execFileSync('sqlite3', [db], { input: sql, stdio: ['pipe', 'ignore', 'inherit'] });
  return home;
}

export function copyHome(template, tag) {
  const home = freshHome(tag);
  fs.cpSync(path.join(template, 'data'), path.join(home, 'data'), { recursive: true });
  return home;
}

export { freshHome, envFor, stop };
