// Where the start-up time goes: builds the bench build from copies of the
// tree with one change to the page each, and times them interleaved with the
// unchanged program and the floor on fresh data folders.
//
// Run as a section of run.mjs (--only variants).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startOnce, freshHome } from './startup.mjs';
import { summary, fixed, median } from './stats.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

// Each change is applied to a copy of src/ only.
const VARIANTS = {
  'no style sheets': (src) => {
    const f = path.join(src, 'index.html');
    fs.writeFileSync(f, fs.readFileSync(f, 'utf8').replace(/^.*rel="stylesheet".*\n/gm, ''));
  },
  'one system font for all text': (src) => {
    fs.appendFileSync(path.join(src, 'css', 'wincontrols.css'), '\n* { font-family: "DejaVu Sans" !important; }\n');
  },
};

function buildVariant(name, change) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zorvanta-variant-'));
  for (const entry of fs.readdirSync(ROOT)) {
    if (['build', 'node_modules', '.git'].includes(entry) || entry.startsWith('build-')) continue;
    fs.cpSync(path.join(ROOT, entry), path.join(dir, entry), { recursive: true });
  }
  change(path.join(dir, 'src'));
  const b = path.join(dir, 'build');
  execFileSync('cmake', ['-S', dir, '-B', b, '-DCMAKE_BUILD_TYPE=RelWithDebInfo'], { stdio: 'ignore' });
  execFileSync('cmake', ['--build', b, '-j4', '--target', 'zorvanta-bench'], { stdio: 'ignore' });
  process.stderr.write(`built "${name}"\n`);
  return { dir, bin: path.join(b, 'host', 'zorvanta-bench') };
}

export async function benchVariants(RUNS, BUILD) {
  const lines = [];
  const bins = { program: path.join(BUILD, 'host', 'zorvanta-bench') };
  const dirs = [];
  for (const [name, change] of Object.entries(VARIANTS)) {
    const v = buildVariant(name, change);
    dirs.push(v.dir);
    bins[name] = v.bin;
  }
  bins.floor = path.join(BUILD, 'bench', 'zorvanta-floor');

  const res = Object.fromEntries(Object.keys(bins).map((k) => [k, []]));
  for (let r = 0; r <= RUNS; r++) {
    for (const [name, bin] of Object.entries(bins)) {
      const home = freshHome('variant');
      const x = await startOnce(bin, { home });
      fs.rmSync(home, { recursive: true, force: true });
      if (r) res[name].push(x);
    }
  }
  for (const d of dirs) fs.rmSync(d, { recursive: true, force: true });

  lines.push(`Fresh data folder, ${RUNS} interleaved runs each after a warm-up; page times in ms after navigation start.`, "");
  lines.push('| build | start-up median | min | max | ratio to floor | drawn | painted |');
  lines.push('|---|---|---|---|---|---|---|');
  const floorMed = median(res.floor.map((x) => x.startMs));
  for (const [name, xs] of Object.entries(res)) {
    const s = summary(xs.map((x) => x.startMs));
    const m = (k) => fixed(median(xs.map((x) => x.info[k] ?? NaN)), 0);
    lines.push(`| ${name} | ${fixed(s.median)} ms | ${fixed(s.min)} | ${fixed(s.max)} | ${fixed(s.median / floorMed, 2)} | ` +
      `${name === 'floor' ? '–' : m('drawnMs')} | ${m('paintedMs')} |`);
  }
  return lines;
}
