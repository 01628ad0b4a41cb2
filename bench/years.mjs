// Opening the years view on a profile of 30 large years, in the bench build
// (the shipped page and configuration), with real input through xdotool:
// from just before the click on "Roky" in the header to the frame that
// shows the view (the page's mark two frames after the event). The goal is
// 150 ms.
//
// Two cases. "right after start": the click comes before the figures were
// taken in the background, so every year is read, inflated and computed
// then. "after the background pass": the program has been idle a few
// seconds, so the view reads nothing that did not change; each round goes
// back with Escape and opens the view again. What a changed year costs when
// the view opens (it alone is read again) is the Node figure below: one
// large year read, inflated and computed.
//
//   node bench/years.mjs        (needs DISPLAY and build/host/zorvanta-bench)
import fs from 'node:fs';
import path from 'node:path';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { fileURLToPath } from 'node:url';
import { envFor, copyHome, makeTemplate, stop, retried } from './startup.mjs';
import { processTree } from './proc.mjs';
import { largeDoc, LARGE_PROFILE } from './large-doc.mjs';
import { start, windowOf, TARGETS } from './interact.mjs';
import { summary } from './stats.mjs';
import { setStorage, setToday } from '../src/core/state.js';
import { profileYears, forgetYearFigures, yearFiguresOf } from '../src/views/years-figures.js';

const run = promisify(execFile);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export const YEARS = 30;
export const GOAL_MS = 150;

// The large profile with YEARS years ending with `year`, each a large
// document of its own seed, stored as its plain text.
export function yearsEntries(year) {
  const out = {
    profiles: JSON.stringify([{ name: LARGE_PROFILE, pwd: '' }]),
    activeProfile: LARGE_PROFILE,
  };
  for (let y = year - YEARS + 1; y <= year; y++) {
    out[`bgt4_${LARGE_PROFILE}_${y}`] = JSON.stringify(largeDoc(y, 20261220 + y));
  }
  return out;
}

const targetsEnv = () => ({ ZORVANTA_BENCH_TARGETS: JSON.stringify(TARGETS) });

async function session(bin, template, { wait, rounds, out }) {
  const home = copyHome(template, 'years');
  const app = start(bin, envFor(home, null, targetsEnv()));
  const pids = new Set();
  try {
    const first = await app.next(30000);
    let targets = first.info.targets || {};
    processTree(app.child.pid).forEach((p) => pids.add(p.pid));
    const win = await windowOf(app.child.pid);
    await run('xdotool', ['windowactivate', '--sync', win.wid]).catch(() => {});
    await sleep(wait);
    for (const m of app.drain()) targets = m.info.targets || targets;
    const act = async (name, args) => {
      app.drain();
      const t0 = process.hrtime.bigint();
      await run('xdotool', args);
      const m = await app.next(20000);
      const ms = Number(m.ns - t0) / 1e6;
      (out[name] ||= []).push(ms);
      process.stderr.write(`  years: ${name}: ${ms.toFixed(1)} ms\n`);
      await sleep(400);
      targets = m.info.targets || targets;
      for (const later of app.drain()) targets = later.info.targets || targets;
    };
    const click = (name, target) => {
      const p = targets[target];
      if (!p || !p[2]) throw new Error(`${target} is not on screen`);
      return act(name, ['mousemove', String(win.x + p[0]), String(win.y + p[1]), 'click', '1']);
    };
    for (let r = 0; r < rounds; r++) {
      await click(wait < 1000 ? 'open the years view right after start' : 'open the years view after the background pass', 'years');
      if (wait < 1000) break;
      await act('years view → dashboard (Escape)', ['key', 'Escape']);
    }
  } finally {
    app.child.removeAllListeners('exit');
    await stop(app.child, pids);
    fs.rmSync(home, { recursive: true, force: true });
  }
}

// The same reading in Node, without the engine: every year read and
// computed (what the first open costs when it comes before the background
// pass), and one year alone (what a changed year adds to an open).
export function benchYearsNode(year, { rounds = 5 } = {}) {
  const entries = yearsEntries(year);
  const m = new Map(Object.entries(entries));
  setStorage({
    getItem: (k) => (m.has(k) ? m.get(k) : null),
    setItem: (k, v) => { m.set(k, String(v)); },
    removeItem: (k) => { m.delete(k); },
    key: (i) => [...m.keys()][i] ?? null,
    get length() { return m.size; },
  });
  setToday(new Date(year, 5, 15));
  const all = [];
  const one = [];
  const kept = [];
  for (let r = 0; r <= rounds; r++) {
    forgetYearFigures();
    let t0 = performance.now();
    profileYears(LARGE_PROFILE);
    const tAll = performance.now() - t0;
    t0 = performance.now();
    profileYears(LARGE_PROFILE);
    const tKept = performance.now() - t0;
    forgetYearFigures();
    t0 = performance.now();
    yearFiguresOf(LARGE_PROFILE, year - 1);
    const tOne = performance.now() - t0;
    if (r) { all.push(tAll); kept.push(tKept); one.push(tOne); } // the first round warms the JIT
  }
  return {
    [`node: all ${YEARS} years read and computed`]: { ...summary(all), n: all.length },
    'node: one large year read and computed': { ...summary(one), n: one.length },
    [`node: ${YEARS} years, all kept`]: { ...summary(kept), n: kept.length },
  };
}

export async function benchYears(bin, year, { rounds = 3 } = {}) {
  const template = await makeTemplate(bin, yearsEntries(year));
  const out = {};
  try {
    for (let r = 0; r < rounds; r++) {
      await retried('years right after start', () => session(bin, template, { wait: 300, rounds: 1, out }), 2);
    }
    await retried('years after the background pass', () => session(bin, template, { wait: 8000, rounds: rounds + 1, out }), 2);
  } finally {
    fs.rmSync(template, { recursive: true, force: true });
  }
  return Object.fromEntries(Object.entries(out).map(([k, xs]) => [k, { ...summary(xs), n: xs.length }]));
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
  const bin = path.join(path.resolve(root, process.env.ZORVANTA_BUILD_DIR || 'build'), 'host', 'zorvanta-bench');
  const year = new Date().getFullYear();
  const r = { ...benchYearsNode(year), ...await benchYears(bin, year) };
  for (const [k, s] of Object.entries(r)) {
    console.log(`${k}: median ${s.median.toFixed(0)} ms (${s.min.toFixed(0)}–${s.max.toFixed(0)}), n ${s.n}; goal ${GOAL_MS} ms`);
  }
}
