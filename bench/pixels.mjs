// The second mark: the screen's pixels. build/bench/zorvanta-damage-watch
// reports every frame of damage on the X screen; a start-up or a change is
// done at the last change of at least a tenth of the window that is followed
// by a second without such a change. The page's own mark (two animation
// frames after the content) can say "painted" before the pixels are on
// screen, or miss what the engine draws later; this one sees what a person
// sees, for the program and the floor alike.
import { spawn, execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';

const run = promisify(execFile);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export const STILL_MS = 1000;
export const MIN_SHARE = 0.1;

let watcher = null;

// One watcher for the whole run on this display; frames older than two
// minutes are dropped.
export async function pixelWatcher() {
  if (watcher) return watcher;
  const bin = path.join(process.env.ZORVANTA_BUILD_DIR || 'build', 'bench', 'zorvanta-damage-watch');
  if (!fs.existsSync(bin)) return null;
  const child = spawn(bin, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  child.unref();
  child.stdout.unref?.();
  const frames = [];
  let out = '';
  let ready;
  const isReady = new Promise((r) => { ready = r; });
  child.stdout.on('data', (d) => {
    out += d;
    let nl;
    while ((nl = out.indexOf('\n')) >= 0) {
      const line = out.slice(0, nl);
      out = out.slice(nl + 1);
      if (line === 'ready') { ready(true); continue; }
      const f = line.split(' ');
      if (f[0] !== 'D') continue;
      frames.push({ ns: BigInt(f[1]), area: Number(f[2]), box: f.slice(3).map(Number) });
    }
    const old = process.hrtime.bigint() - 120_000_000_000n;
    while (frames.length && frames[0].ns < old) frames.shift();
  });
  child.once('exit', () => { ready(false); watcher = null; });
  if (!(await Promise.race([isReady, sleep(5000).then(() => false)]))) {
    child.kill();
    return null;
  }
  watcher = { frames, stop: () => { child.stdin.end(); child.kill(); } };
  return watcher;
}

export function stopPixelWatcher() {
  watcher?.stop();
  watcher = null;
}

// The window's size on screen, for its tenth.
export async function windowArea(pid) {
  for (let i = 0; i < 30; i++) {
    try {
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--pid', String(pid)]);
      const ids = stdout.trim().split(/\s+/).filter(Boolean);
      if (ids.length) {
        const geo = (await run('xdotool', ['getwindowgeometry', '--shell', ids[ids.length - 1]])).stdout;
        const g = Object.fromEntries(geo.trim().split('\n').map((l) => l.split('=')));
        return Number(g.WIDTH) * Number(g.HEIGHT);
      }
    } catch { /* not mapped yet */ }
    await sleep(100);
  }
  return NaN;
}

// The mark in the frames seen so far: ms from t0 to the last change of at
// least minArea pixels before STILL_MS without one, or null when the screen
// has not been still that long after one yet (`now` is the clock of the
// question).
export function settledMark(frames, t0, minArea, now = process.hrtime.bigint()) {
  const big = frames.filter((f) => f.ns >= t0 && f.area >= minArea);
  const still = BigInt(STILL_MS) * 1_000_000n;
  for (let i = 0; i < big.length; i++) {
    const next = i + 1 < big.length ? big[i + 1].ns : now;
    if (next - big[i].ns >= still) return { ms: Number(big[i].ns - t0) / 1e6, changes: i + 1 };
  }
  return null;
}

// Waits for the mark of a change that began at t0: up to `timeoutMs`.
// A change that draws less than minArea within `noneMs` has no mark (null).
export async function waitSettled(w, t0, minArea, { timeoutMs = 8000, noneMs = 3000 } = {}) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const m = settledMark(w.frames, t0, minArea);
    if (m || Date.now() > until) return m;
    const waited = Number(process.hrtime.bigint() - t0) / 1e6;
    if (waited > noneMs && !w.frames.some((f) => f.ns >= t0 && f.area >= minArea)) return null;
    await sleep(50);
  }
}
