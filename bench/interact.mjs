// What a click or a key costs as the user meets it: the bench build in the
// shipped configuration (compositing as the program chooses it, off), real
// input through xdotool on the bench's X server, and the time from just
// before the input is sent to the frame that shows its result (the page's
// mark two animation frames after the event, taken by the host's clock).
// Nothing of the page is called from outside: the runner only clicks and
// types where the page says its controls are (ZORVANTA_BENCH_TARGETS).
import { spawn, execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { envFor, freshHome, copyHome, makeTemplate, stop, retried } from './startup.mjs';
import { processTree } from './proc.mjs';
import { largeDoc, bigMonthDoc, largeProfileEntries } from './large-doc.mjs';
import { summary } from './stats.mjs';
import { pixelWatcher, windowArea, waitSettled, MIN_SHARE } from './pixels.mjs';

const run = promisify(execFile);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The controls the actions aim at; the page reports the centre of each one
// that is on screen with every mark.
const TARGETS = {
  thisMonth: '.bc-this-month-btn',
  sort: '.it-table th[data-sort="amount"]',
  cat: '.it-table .cat-assign-btn:not(.cat-inert)',
  catOption: '.cat-picker-box .cat-pick-option:not(.selected)',
  search: '.mo-search-btn',
  lastRow: '.it-table tbody tr:last-child td',
  eye: '.rec-col-out .rec-eye-btn',
  recRow: '.rec-col-out .rec-item .ri-name',
  ok: '#modal-box .btn-ok',
  years: '.bc-years-btn',
};

// One action: what it does, how, and which view it starts from. `commit`
// marks a change of the document (left out where saves are refused for
// size); `settle` is the wait after it (a dialog's focus, lists drawn later).
const ACTIONS = [
  { name: 'dashboard → month view ("this month" in the header)', click: 'thisMonth' },
  { name: 'month view: sort by amount (click the column head)', click: 'sort' },
  { name: 'month view: sort back (click it again)', click: 'sort' },
  { name: 'month view: open the category picker', click: 'cat', settle: 300 },
  { name: 'month view: choose a category (commit)', click: 'catOption', commit: true },
  { name: 'month view: open the search', click: 'search', settle: 400 },
  { name: 'search: one typed character', key: 'a' },
  { name: 'search: close it (Escape)', key: 'Escape' },
  { name: 'month view → dashboard (Escape)', key: 'Escape', settle: 1500 },
  { name: 'dashboard: collapse a recurring list', click: 'eye', commit: true },
  { name: 'dashboard: open it again', click: 'eye', commit: true, settle: 1500 },
  { name: 'dashboard: open a recurring item', click: 'recRow', commit: true, settle: 300 },
  { name: 'dashboard: save it unchanged (commit)', click: 'ok', commit: true, settle: 1500 },
];

export function docs(year, mi) {
  return [
    { name: 'example', entries: { activeProfile: 'template' } },
    { name: 'large', entries: largeProfileEntries(year) },
    { name: 'month of 10 000 items', entries: largeProfileEntries(year, bigMonthDoc(year, mi)) },
    // Only the actions that write nothing run here, as in the runs before
    // the program kept its own store (the engine's quota refused its saves),
    // so the figures stay comparable.
    { name: '16 × large', entries: largeProfileEntries(year, largeDoc(year, undefined, 16)), readOnly: true },
  ];
}

// Starts the bench build and collects every mark it prints.
function start(bin, env) {
  const child = spawn(bin, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const marks = [];
  let waiter = null;
  let out = '';
  let err = '';
  child.stderr.on('data', (d) => { err += d; });
  child.stdout.on('data', (d) => {
    out += d;
    let nl;
    while ((nl = out.indexOf('\n')) >= 0) {
      const line = out.slice(0, nl);
      out = out.slice(nl + 1);
      const m = /^BENCH drawn (\d+) (.*)$/.exec(line);
      if (!m) continue;
      let info = {};
      try { info = JSON.parse(m[2]); } catch { /* keep empty */ }
      marks.push({ ns: BigInt(m[1]), info });
      if (waiter) waiter();
    }
  });
  const next = async (timeoutMs) => {
    const until = Date.now() + timeoutMs;
    while (!marks.length) {
      if (child.exitCode !== null || child.signalCode !== null) throw new Error(`exited (${child.exitCode ?? child.signalCode})\n${err.slice(-1500)}`);
      const left = until - Date.now();
      if (left <= 0) throw new Error(`no mark within ${timeoutMs} ms`);
      await new Promise((r) => { waiter = r; setTimeout(r, Math.min(left, 200)); });
      waiter = null;
    }
    return marks.shift();
  };
  return { child, next, drain: () => marks.splice(0), stderr: () => err };
}

async function windowOf(pid) {
  for (let i = 0; i < 50; i++) {
    try {
      const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--pid', String(pid)]);
      const ids = stdout.trim().split(/\s+/).filter(Boolean);
      if (ids.length) {
        const wid = ids[ids.length - 1];
        const geo = (await run('xdotool', ['getwindowgeometry', '--shell', wid])).stdout;
        const g = Object.fromEntries(geo.trim().split('\n').map((l) => l.split('=')));
        return { wid, x: Number(g.X), y: Number(g.Y) };
      }
    } catch { /* not mapped yet */ }
    await sleep(100);
  }
  throw new Error('no visible window');
}

// A target off screen is brought into view with the mouse wheel over the
// middle of the window (the page marks the end of each scroll).
let wheelPx = 105;
async function onScreen(app, win, targets, name) {
  for (let i = 0; i < 4; i++) {
    const p = targets[name];
    if (process.env.BENCH_DEBUG) process.stderr.write(`  onScreen ${name}: ${JSON.stringify(p)}\n`);
    if (!p || p[2]) return targets;
    // One wheel step scrolls about 105 px here; aim for the middle, and
    // learn the real step from each scroll.
    const steps = Math.min(200, Math.max(1, Math.round(Math.abs(p[1] - 500) / wheelPx)));
    app.drain();
    await run('xdotool', ['mousemove', String(win.x + 960), String(win.y + 540),
      'click', '--repeat', String(steps), '--delay', '4', p[1] > 0 ? '5' : '4']);
    let m;
    do {
      try { m = await app.next(3000); } catch {
        if (process.env.BENCH_DEBUG) process.stderr.write(`  no scroll mark for ${name} at ${p}\n`);
        return targets;
      }
    } while (!String(m.info.what).startsWith('scroll'));
    await sleep(200);
    for (const later of [m, ...app.drain()]) targets = later.info.targets || targets;
    const q = targets[name];
    if (q && q[1] !== p[1]) wheelPx = Math.max(10, Math.abs(q[1] - p[1]) / steps);
  }
  return targets;
}

// One session of the program on one document: every action `rounds` times
// (plus a warm-up round), each figure from just before xdotool starts to the
// painted frame. `actions` and `env` let an experiment run some of them in a
// changed build; each counted mark's page fields are kept in `marks`.
export async function session(bin, template, doc, rounds, out, { actions = ACTIONS, env = {} } = {}) {
  const home = copyHome(template, 'interact');
  const app = start(bin, envFor(home, null, { ZORVANTA_BENCH_TARGETS: JSON.stringify(TARGETS), ...env }));
  const pids = new Set();
  const pixels = process.env.ZORVANTA_BENCH_PIXELS === '0' ? null : await pixelWatcher();
  try {
    const first = await app.next(30000);
    const minArea = (await windowArea(app.child.pid)) * MIN_SHARE;
    let targets = first.info.targets || {};
    await sleep(2000);
    processTree(app.child.pid).forEach((p) => pids.add(p.pid));
    const win = await windowOf(app.child.pid);
    await run('xdotool', ['windowactivate', '--sync', win.wid]).catch(() => {});
    for (const m of app.drain()) targets = m.info.targets || targets;
    for (let r = 0; r <= rounds; r++) {
      for (const a of actions) {
        if (doc.readOnly && a.commit) continue;
        const rec = (out[a.name] ||= { xs: [], px: [], small: 0, marks: [], missing: 0, stalls: 0 });
        let args;
        if (a.click) {
          targets = await onScreen(app, win, targets, a.click);
          const p = targets[a.click];
          if (!p || !p[2]) { rec.missing++; continue; }
          args = ['mousemove', String(win.x + p[0]), String(win.y + p[1]), 'click', '1'];
        } else {
          args = ['key', a.key];
        }
        app.drain();
        const t0 = process.hrtime.bigint();
        await run('xdotool', args);
        let m;
        try {
          m = await app.next(20000);
        } catch (e) {
          rec.stalls++;
          process.stderr.write(`  interact ${doc.name}: ${a.name}: ${e.message.split('\n')[0]}\n`);
          continue;
        }
        const ms = Number(m.ns - t0) / 1e6;
        // The second mark: the last change of a tenth of the window before a
        // second of stillness (none when the change draws less).
        const px = pixels && minArea ? await waitSettled(pixels, t0, minArea) : undefined;
        // The warm-up round's figure, kept apart: the first time an action
        // runs in a start (a view opened for the first time).
        if (!r) (rec.first ||= []).push({ ms, px: px?.ms });
        if (r) {
          rec.xs.push(ms);
          rec.marks.push(m.info);
          if (px) rec.px.push(px.ms); else if (px === null) rec.small++;
        }
        targets = m.info.targets || {};
        process.stderr.write(`  interact ${doc.name} #${r}: ${a.name}: ${ms.toFixed(1)} ms${px ? `, pixels ${px.ms.toFixed(1)} ms` : ''}\n`);
        await sleep(a.settle ?? 250);
        for (const later of app.drain()) targets = later.info.targets || targets;
      }
    }
    return first.info;
  } finally {
    app.child.removeAllListeners('exit');
    await stop(app.child, pids);
    fs.rmSync(home, { recursive: true, force: true });
  }
}

// The time of xdotool alone (its start and the X round trip), which every
// figure includes.
async function xdotoolCost() {
  const xs = [];
  for (let i = 0; i < 10; i++) {
    const t0 = process.hrtime.bigint();
    await run('xdotool', ['getmouselocation']);
    xs.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  return summary(xs).median;
}

export async function benchInteract(bin, year, { rounds = 3 } = {}) {
  const mi = new Date().getMonth();
  const result = { docs: {}, xdotoolMs: await xdotoolCost() };
  for (const doc of docs(year, mi).filter((d) => !process.env.BENCH_DOCS || process.env.BENCH_DOCS.split(',').includes(d.name))) {
    const template = await makeTemplate(bin, doc.entries);
    const out = {};
    try {
      const info = await retried(`interact ${doc.name}`, () => session(bin, template, doc, rounds, out), 2);
      result.docs[doc.name] = { elements: info.elements, actions: {} };
    } catch (e) {
      result.docs[doc.name] = { failed: e.message.split('\n')[0], actions: {} };
    } finally {
      fs.rmSync(template, { recursive: true, force: true });
    }
    for (const [name, rec] of Object.entries(out)) {
      result.docs[doc.name].actions[name] = { ...(rec.xs.length ? summary(rec.xs) : {}), n: rec.xs.length, missing: rec.missing, stalls: rec.stalls,
        pixels: rec.px.length ? summary(rec.px) : null, small: rec.small };
    }
  }
  return result;
}

export { ACTIONS, TARGETS, freshHome, path, makeTemplate, start, windowOf };
