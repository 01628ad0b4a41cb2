// Runs the benchmarks and prints their figures; a markdown copy goes to
// bench/out/last.md and the raw numbers to bench/out/last.json.
//
//   node bench/run.mjs [--runs N] [--only calc,startup,interact,variants,redraw,parts,csv,statement,years,memory] [--modes off,on]
//
// Needs DISPLAY (bench/run.sh starts Xvfb and openbox when it is unset) and
// the build: build/host/zorvanta-bench, build/bench/zorvanta-floor and, for
// the redraw figures, build/host/zorvanta-test.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { summary, row, fixed, median } from './stats.mjs';
import { measureOnce, makeLargeTemplate, makeTemplate, copyHome, freshHome, retried, stalls } from './startup.mjs';
import { largeDoc, largeProfileEntries } from './large-doc.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const BUILD = path.resolve(ROOT, process.env.ZORVANTA_BUILD_DIR || 'build');
process.env.ZORVANTA_BUILD_DIR = BUILD;
const OURS = path.join(BUILD, 'host', 'zorvanta-bench');
const FLOOR = path.join(BUILD, 'bench', 'zorvanta-floor');

function arg(name, dflt) {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? process.argv[i + 1] : dflt;
}
// Short by default, so a session can run it several times: the shipped
// configuration (compositing off), three counted pairs, and the sections
// that answer the goals. The experiments (variants) and the test build's
// render() timings (redraw) run when asked for.
const RUNS = Number(arg('runs', '3'));
const ONLY = arg('only', 'calc,startup,interact,import,csv,years').split(',');
const MODES = arg('modes', 'off').split(',');
const YEAR = new Date().getFullYear();

const md = [];
const raw = {};
const say = (line = '') => { console.log(line); md.push(line); };

function machine() {
  const cpu = (/^model name\s*:\s*(.*)$/m.exec(fs.readFileSync('/proc/cpuinfo', 'utf8')) || [])[1] || '?';
  let webkit = '?';
  try { webkit = execFileSync('pkg-config', ['--modversion', 'webkit2gtk-4.1']).toString().trim(); } catch { /* unknown */ }
  let gtk = '?';
  try { gtk = execFileSync('pkg-config', ['--modversion', 'gtk+-3.0']).toString().trim(); } catch { /* unknown */ }
  return { nproc: os.availableParallelism(), cpu, ramGb: (os.totalmem() / 2 ** 30).toFixed(1), webkit, gtk,
    kernel: os.release(), node: process.version, display: process.env.DISPLAY,
    load: os.loadavg().map((x) => x.toFixed(2)).join(' ') };
}

async function benchStartup() {
  for (const bin of [OURS, FLOOR]) if (!fs.existsSync(bin)) throw new Error(`missing ${bin}: build first`);
  say('## Start-up, memory, idle CPU');
  say();
  say(`Interleaved ours/floor, 1 warm-up pair then ${RUNS} counted pairs per case; each run on its own fresh data folder, ` +
    `Pss of the whole process tree after settling, CPU ticks of the tree over the idle window.`);
  say();
  // The large profile in the program's own store (the everyday start), and
  // in the engine's store as an older version left it (the first start of
  // this version moves it in).
  const template = await makeLargeTemplate(OURS, YEAR);
  const older = await makeTemplate(OURS, largeProfileEntries(YEAR), { engine: true });
  // Twenty large years of the profile, the shown one among them.
  const twenty = { ...largeProfileEntries(YEAR) };
  for (let y = YEAR - 19; y < YEAR; y++) twenty[`bgt4_large_${y}`] = JSON.stringify(largeDoc(y));
  const years20 = await makeTemplate(OURS, twenty);
  // The shown year sixteen times as large.
  const large16 = await makeTemplate(OURS, largeProfileEntries(YEAR, largeDoc(YEAR, undefined, 16)));
  try {
    await startupCases({ large: template, 'large-older': older, 'large-20-years': years20, large16 });
  } finally {
    for (const t of [template, older, years20, large16]) fs.rmSync(t, { recursive: true, force: true });
  }
}

const PROFILE_TITLES = {
  fresh: 'Fresh data folder',
  large: 'Large profile (in the program\'s own store)',
  'large-older': 'Large profile in the engine\'s store, as an older version left it (moved in at this start)',
  'large-20-years': 'Large profile with twenty large years (in the program\'s own store)',
  large16: '16 × the large year (in the program\'s own store)',
};

async function startupCases(templates) {
  raw.startup = {};
  // The last case shows what the overlay scrollbars' fade-out costs once the
  // page is tall enough to scroll: GTK's classic scrollbars do not animate.
  const cases = [];
  // BENCH_PROFILES=fresh,large16,… picks some of them.
  const pick = process.env.BENCH_PROFILES?.split(',');
  for (const mode of MODES) for (const profile of ['fresh', 'large', 'large-older', 'large-20-years', 'large16']) cases.push({ mode, profile, env: {} });
  cases.push({ mode: MODES[0], profile: 'large', env: { GTK_OVERLAY_SCROLLING: '0' }, note: ', classic scrollbars (GTK_OVERLAY_SCROLLING=0)', key: 'classic' });
  for (let i = cases.length - 1; i >= 0; i--) if (pick && !pick.includes(cases[i].key || cases[i].profile)) cases.splice(i, 1);
  for (const { mode, profile, env, note = '' } of cases) {
    const key = `${profile}/compositing-${mode}${note ? '/classic-scrollbars' : ''}`;
    const ours = [];
    const floor = [];
    for (let i = 0; i <= RUNS; i++) {
      // Each run on a data folder of its own, made anew for each try.
      const one = (bin, tag, fresh) => retried(`${key} ${tag} #${i}`, async () => {
        const home = fresh ? freshHome(tag) : copyHome(templates[profile], tag);
        try {
          return await measureOnce(bin, { home, compositing: mode, tag, env });
        } finally {
          fs.rmSync(home, { recursive: true, force: true });
        }
      });
      let o;
      let f;
      try {
        o = await one(OURS, 'ours', profile === 'fresh');
        f = await one(FLOOR, 'floor', true);
      } catch {
        continue; // three stalls in a row: this pair is left out, the case goes on
      }
      if (i === 0) continue; // warm-up pair: page cache, fontconfig cache
      ours.push(o);
      floor.push(f);
      process.stderr.write(`  ${key} #${i}: ours ${fixed(o.startMs)} ms ${fixed(o.pssMb)} MB ${o.idleTicks} ticks ` +
        `(${o.info.elements} elements) | floor ${fixed(f.startMs)} ms ${fixed(f.pssMb)} MB ${f.idleTicks} ticks\n`);
    }
    raw.startup[key] = { ours, floor };
    const S = (xs, k) => summary(xs.map((x) => x[k]));
    say(`### ${PROFILE_TITLES[profile]}, accelerated compositing ${mode}${note}`);
    say();
    say('| figure | median | min | max | ratio to floor |');
    say('|---|---|---|---|---|');
    say(row('start-up to drawn, ours', S(ours, 'startMs'), 'ms', S(floor, 'startMs')));
    say(row('start-up to loaded, floor', S(floor, 'startMs'), 'ms'));
    if (ours.some((o) => Number.isFinite(o.pixelMs))) {
      say(row('start-up to its last pixels (a tenth of the window, then 1 s still), ours', S(ours, 'pixelMs'), 'ms', S(floor, 'pixelMs')));
      say(row('start-up to its last pixels, floor', S(floor, 'pixelMs'), 'ms'));
    }
    say(row('Pss of the tree, ours', S(ours, 'pssMb'), 'MB', S(floor, 'pssMb')));
    say(row('Pss of the tree, floor', S(floor, 'pssMb'), 'MB'));
    say(row('private dirty memory of the tree, ours', S(ours, 'dirtyMb'), 'MB', S(floor, 'dirtyMb')));
    say(row('private dirty memory of the tree, floor', S(floor, 'dirtyMb'), 'MB'));
    say(row('idle CPU ticks in 5 s, ours', S(ours, 'idleTicks'), 'ticks', null, 0));
    say(row('idle CPU ticks in 5 s, floor', S(floor, 'idleTicks'), 'ticks', null, 0));
    say();
    const pairs = ours.map((o, i) => fixed(o.startMs / floor[i].startMs, 2)).join(', ');
    const ppairs = ours.map((o, i) => fixed(o.pixelMs / floor[i].pixelMs, 2)).join(', ');
    const mpairs = ours.map((o, i) => fixed(o.pssMb / floor[i].pssMb, 2)).join(', ');
    say(`Pair by pair, start-up ratio: ${pairs}; by the pixels: ${ppairs}; Pss ratio: ${mpairs}.`);
    const parts = (xs) => {
      const acc = {};
      for (const x of xs) for (const [k, v] of Object.entries(x.pssParts)) (acc[k] ||= []).push(v);
      return Object.entries(acc).map(([k, v]) => `${k} ${fixed(median(v))}`).join(', ');
    };
    say(`Pss by process (median MB): ours ${parts(ours)}; floor ${parts(floor)}.`);
    // Where the time goes, in ms since the navigation started (medians):
    // the entry document in, the first draw done, the second frame after it.
    const M = (xs, k) => fixed(median(xs.map((x) => x.info[k] ?? NaN)), 0);
    say(`In the page (median ms after navigation start): ours document ${M(ours, 'responseEndMs')}, ` +
      `drawn ${M(ours, 'drawnMs')}, painted ${M(ours, 'paintedMs')}; floor document ${M(floor, 'responseEndMs')}, ` +
      `painted ${M(floor, 'paintedMs')}. Before navigation (exec to navigation start): ours ` +
      `${fixed(median(ours.map((x) => x.startMs - x.info.paintedMs)), 0)}, floor ${fixed(median(floor.map((x) => x.startMs - x.info.paintedMs)), 0)}.`);
    const busy = ours.filter((o) => o.idleTicks).map((o) => JSON.stringify(o.idleParts));
    if (busy.length) say(`Idle ticks of ours by process: ${busy.join(' ')}.`);
    say(`Other WebKit processes on the machine during the memory readings: ${[...ours, ...floor].map((x) => x.foreign).join(', ')}.`);
    say(`Elements drawn under #content: ${[...new Set(ours.map((o) => o.info.elements))].join(', ')}.`);
    say();
  }
}

async function benchCalc() {
  const { benchCalcNode } = await import('./calc.mjs');
  say('## Calculations (Node)');
  say();
  const r = await benchCalcNode();
  raw.calc = r;
  say('calcBil() and moSaldo(0..11) together, and calcYear() (the same figures in one pass), per call, median of batches:');
  say();
  say('| document | median | min | max |');
  say('|---|---|---|---|');
  for (const [name, s] of Object.entries(r)) say(`| ${name} | ${fixed(s.median * 1000, 1)} µs | ${fixed(s.min * 1000, 1)} | ${fixed(s.max * 1000, 1)} |`);
  say();
}

async function benchVariants() {
  const { benchVariants: run } = await import('./variants.mjs');
  say('## Experiments: the program against changed forms of itself');
  say();
  say('The bench build with a style sheet laid over the page, other environment, or a copy of the tree with one ' +
    'change to the page, against the unchanged program and the floor in the same rounds.');
  say();
  const { lines, raw: r } = await run(RUNS, BUILD, YEAR);
  raw.variants = r;
  for (const l of lines) say(l);
  say();
}

async function benchRedraw() {
  const { benchEngine } = await import('./redraw.mjs');
  say('## Redraw and calculations in the engine');
  say();
  const r = await benchEngine(YEAR);
  raw.redraw = r;
  say('| case | median | min | max |');
  say('|---|---|---|---|');
  for (const [name, s] of Object.entries(r.cases)) say(`| ${name} | ${fixed(s.median, 2)} ms | ${fixed(s.min, 2)} | ${fixed(s.max, 2)} |`);
  say();
  for (const n of r.notes) say(n);
  say();
  say('A one-pixel style change to its painted frame (two animation frames) with one family of properties taken away:');
  say();
  say('| case | median | min | max |');
  say('|---|---|---|---|');
  for (const [name, s] of Object.entries(r.families)) say(`| ${name} | ${fixed(s.median, 1)} ms | ${fixed(s.min, 1)} | ${fixed(s.max, 1)} |`);
  say();
}

async function benchInteraction() {
  const { benchInteract } = await import('./interact.mjs');
  say('## Real input to the painted frame (shipped configuration)');
  say();
  say('The bench build with compositing as shipped (off), real clicks and keys through xdotool, from just before ' +
    'xdotool starts to the frame that shows the result; medians of the counted rounds after a warm-up round.');
  say();
  const r = await benchInteract(OURS, YEAR, { rounds: Math.max(2, RUNS) });
  raw.interact = r;
  const names = [...new Set(Object.values(r.docs).flatMap((d) => Object.keys(d.actions)))];
  const docNames = Object.keys(r.docs);
  say(`| action | ${docNames.join(' | ')} |`);
  say(`|---|${docNames.map(() => '---').join('|')}|`);
  for (const n of names) {
    say(`| ${n} | ${docNames.map((d) => {
      const a = r.docs[d].actions[n];
      if (!a) return '–';
      if (!a.n) return a.missing ? 'not on screen' : `stalled ×${a.stalls}`;
      return `${fixed(a.median, 0)} ms (${fixed(a.min, 0)}–${fixed(a.max, 0)})${a.stalls ? `, ${a.stalls} stalled` : ''}`;
    }).join(' | ')} |`);
  }
  say();
  say('The same actions by the pixels (the last change of at least a tenth of the window before a second of stillness, ' +
    'from just before xdotool starts); "below a tenth" where the change draws less:');
  say();
  say(`| action | ${docNames.join(' | ')} |`);
  say(`|---|${docNames.map(() => '---').join('|')}|`);
  for (const n of names) {
    say(`| ${n} | ${docNames.map((d) => {
      const a = r.docs[d].actions[n];
      if (!a || !a.n) return '–';
      if (!a.pixels) return a.small ? 'below a tenth' : '–';
      return `${fixed(a.pixels.median, 0)} ms (${fixed(a.pixels.min, 0)}–${fixed(a.pixels.max, 0)})${a.small ? `, ${a.small} below a tenth` : ''}`;
    }).join(' | ')} |`);
  }
  say();
  say(`Elements under #content at start-up: ${docNames.map((d) => `${d} ${r.docs[d].elements ?? r.docs[d].failed}`).join(', ')}. ` +
    `xdotool alone (start and X round trip), included in every figure: ${fixed(r.xdotoolMs, 1)} ms.`);
  say();
}

async function benchYearsView() {
  const { benchYears, benchYearsNode, YEARS, GOAL_MS } = await import('./years.mjs');
  say(`## The years view on ${YEARS} large years (shipped configuration, real input)`);
  say();
  say(`A click on "Roky" in the header to the painted view, goal ${GOAL_MS} ms: right after start (before the figures ` +
    'were taken in the background, so every year is read then) and after the background pass; in Node, the reading alone.');
  say();
  const r = { ...benchYearsNode(YEAR, { rounds: RUNS }), ...await benchYears(OURS, YEAR, { rounds: RUNS }) };
  raw.years = r;
  say('| case | median | min | max | n |');
  say('|---|---|---|---|---|');
  for (const [name, s] of Object.entries(r)) say(`| ${name} | ${fixed(s.median, 1)} ms | ${fixed(s.min, 1)} | ${fixed(s.max, 1)} | ${s.n} |`);
  say();
}

async function benchParts() {
  const { benchChangeParts, partsRows, partsTable } = await import('./change-parts.mjs');
  say('## A change in its parts (shipped configuration, real input)');
  say();
  say('A copy of the page with timers in commit(), run in five modes (see bench/change-parts.mjs); medians in ms ' +
    'of the counted clicks, each mode in its own start, the modes interleaved round by round.');
  say();
  const r = await benchChangeParts(YEAR, { rounds: RUNS });
  raw.parts = r;
  for (const l of partsTable(partsRows(r))) say(l);
  say();
}

async function benchImportMonth() {
  const { benchImport } = await import('./import.mjs');
  say('## A month file imported into the large document (engine, test build)');
  say();
  const r = await benchImport(YEAR);
  raw.import = r;
  say('| rows | to the painted month | longest gap between frames | items in the month after | message |');
  say('|---|---|---|---|---|');
  for (const [rows, x] of Object.entries(r)) {
    say(`| ${rows} | ${fixed(x.ms, 0)} ms | ${fixed(x.longestFrameGapMs, 0)} ms | ${x.items} | ${x.message.replace(/\|/g, '/')} |`);
  }
  say();
  const { benchImportShipped } = await import('./import.mjs');
  say('## The same import in the shipped configuration (bench build, compositing off, the file picked in the chooser)');
  say();
  const s = await benchImportShipped(OURS, YEAR, { rounds: Math.max(2, RUNS) });
  raw.importShipped = s;
  say('| rows | Return in the chooser to the painted month, median (min–max) | of it: the pick to the message (page) | the message to the painted frame | longest gap between frames (max) | runs | message |');
  say('|---|---|---|---|---|---|---|');
  for (const [rows, x] of Object.entries(s)) {
    if (!x.ms.length) { say(`| ${rows} | failed ×${x.failed} | – | – | – | 0 | – |`); continue; }
    const m = summary(x.ms);
    say(`| ${rows} | ${fixed(m.median, 0)} ms (${fixed(m.min, 0)}–${fixed(m.max, 0)}) | ${fixed(median(x.pageMs), 0)} ms | ${fixed(median(x.framesMs), 0)} ms | ${Math.max(...x.gapMs)} ms | ${x.ms.length}${x.failed ? `, ${x.failed} failed` : ''} | ${x.message.replace(/\|/g, '/')} |`);
  }
  say();
}

async function benchCSVRead() {
  const { benchCSV } = await import('./csv.mjs');
  say('## Reading a year CSV file in the engine');
  say();
  const r = await benchCSV();
  raw.csv = r;
  say(`A year file of ${r.lines} lines (${r.count} rows imported) read into an empty document; goal: median under 200 ms.`);
  say();
  say('| case | median | min | max |');
  say('|---|---|---|---|');
  say(`| year file into an empty document | ${fixed(r.read.median, 1)} ms | ${fixed(r.read.min, 1)} | ${fixed(r.read.max, 1)} |`);
  say();
}

async function benchStatementRead() {
  const { benchStatement } = await import('./statement.mjs');
  say('## A year of bank statement read and matched in the engine');
  say();
  const r = await benchStatement();
  raw.statement = r;
  say('3 000 movements (250 a month) read and held against the plan (statementPlan); goal: median under 100 ms.');
  say();
  say('| file | movements | read + match, median | min | max | of it matching |');
  say('|---|---|---|---|---|---|');
  for (const [k, v] of Object.entries(r)) {
    say(`| ${k} | ${v.count} | ${fixed(v.all.median, 0)} ms | ${fixed(v.all.min, 0)} | ${fixed(v.all.max, 0)} | ${k.startsWith('100k') ? '–' : `${fixed(v.match.median, 0)} ms`} |`);
  }
  say();
}

async function benchMemoryAfterSaves() {
  const { benchMemory } = await import('./memory.mjs');
  say('## The web process after 600 saves of the large year (shipped configuration, real input)');
  say();
  const r = await benchMemory(OURS, YEAR, { saves: Number(process.env.BENCH_SAVES || 600) });
  raw.memory = r;
  say('| moment | web process Rss | private dirty |');
  say('|---|---|---|');
  for (const x of r.readings) say(`| ${x.label} | ${fixed(x.rssMb)} MB | ${fixed(x.dirtyMb)} MB |`);
  say();
}

const m = machine();
raw.machine = m;
say(`# Benchmark run ${new Date().toISOString()}`);
say();
say(`Machine: ${m.nproc} CPUs (${m.cpu}), ${m.ramGb} GB RAM, WebKitGTK ${m.webkit}, GTK ${m.gtk}, kernel ${m.kernel}, Node ${m.node}, X server ${m.display}; load average at the start ${m.load}.`);
say();
const failures = [];
for (const [name, fn] of [['calc', benchCalc], ['startup', benchStartup], ['interact', benchInteraction], ['variants', benchVariants], ['redraw', benchRedraw], ['parts', benchParts], ['import', benchImportMonth], ['csv', benchCSVRead], ['statement', benchStatementRead], ['years', benchYearsView], ['memory', benchMemoryAfterSaves]]) {
  if (!ONLY.includes(name)) continue;
  try {
    await fn();
  } catch (e) {
    failures.push(name);
    say(`${name}: failed: ${e.message}`);
    say();
  }
}
say(`Stalled tries, each tried again: ${stalls.count}${stalls.count ? ` (${stalls.what.join('; ')})` : ''}.`);
say(`Load average at the end: ${os.loadavg().map((x) => x.toFixed(2)).join(' ')} (other work on the machine shows up as spread between runs).`);
fs.mkdirSync(path.join(ROOT, 'bench', 'out'), { recursive: true });
fs.writeFileSync(path.join(ROOT, 'bench', 'out', 'last.md'), md.join('\n') + '\n');
fs.writeFileSync(path.join(ROOT, 'bench', 'out', 'last.json'), JSON.stringify(raw, null, 1));
process.exitCode = failures.length ? 1 : 0;
(await import('./pixels.mjs')).stopPixelWatcher();
