// Memory after many saves: the bench build (shipped configuration) on a
// profile, the month view opened, then N saves through real input (a
// category chosen in the month's table, two clicks, alternating between two
// categories so every save changes the stored text), the web process's
// memory read every 100 saves and again after a minute idle.
//
//   node bench/memory.mjs [--saves 600] [--doc large] [--idle 60]
//
// Needs DISPLAY and the build (bench/run.sh --only memory runs it there).
import fs from 'node:fs';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { start, windowOf, docs, TARGETS } from './interact.mjs';
import { envFor, copyHome, makeTemplate, stop } from './startup.mjs';
import { processTree } from './proc.mjs';
import { fixed } from './stats.mjs';

const run = promisify(execFile);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function webProcess(rootPid) {
  const p = processTree(rootPid).find((x) => x.comm.startsWith('WebKitWebProces'));
  if (!p) return null;
  const text = fs.readFileSync(`/proc/${p.pid}/smaps_rollup`, 'utf8');
  const kb = (name) => Number((new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(text) || [])[1] || 0);
  return { rssMb: kb('Rss') / 1024, dirtyMb: kb('Private_Dirty') / 1024, pssMb: kb('Pss') / 1024 };
}

export async function benchMemory(bin, year, { saves = 600, docName = 'large', idleS = 60 } = {}) {
  const doc = docs(year, new Date().getMonth()).find((d) => d.name === docName);
  const template = await makeTemplate(bin, doc.entries);
  const home = copyHome(template, 'memory');
  const app = start(bin, envFor(home, null, { ZORVANTA_BENCH_TARGETS: JSON.stringify(TARGETS) }));
  const pids = new Set();
  const readings = [];
  let refused = 0;
  try {
    let m = await app.next(30000);
    await sleep(2000);
    processTree(app.child.pid).forEach((p) => pids.add(p.pid));
    const win = await windowOf(app.child.pid);
    await run('xdotool', ['windowactivate', '--sync', win.wid]).catch(() => {});
    const click = async (name) => {
      for (const later of app.drain()) m = later;
      const p = m.info.targets?.[name];
      if (!p || !p[2]) throw new Error(`${name} not on screen`);
      await run('xdotool', ['mousemove', String(win.x + p[0]), String(win.y + p[1]), 'click', '1']);
      m = await app.next(20000);
    };
    await click('thisMonth');
    await sleep(1500);
    const read = (label) => {
      const r = webProcess(app.child.pid);
      readings.push({ label, ...r });
      process.stderr.write(`  memory ${docName}: ${label}: web process Rss ${fixed(r.rssMb)} MB, private dirty ${fixed(r.dirtyMb)} MB\n`);
    };
    read('month view open, before the saves');
    for (let i = 1; i <= saves; i++) {
      await click('cat');
      await sleep(120);
      await click('catOption');
      if (/storage|úložiště/i.test(String(m.info.alert || ''))) refused++;
      await sleep(60);
      if (i % 100 === 0) read(`after ${i} saves`);
    }
    read('right after the last save');
    for (let s = 20; s <= idleS; s += 20) {
      await sleep(20000);
      read(`${s} s idle after the last save`);
    }
  } finally {
    app.child.removeAllListeners('exit');
    await stop(app.child, pids);
    fs.rmSync(home, { recursive: true, force: true });
    fs.rmSync(template, { recursive: true, force: true });
  }
  return { readings, refused };
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const arg = (n, d) => { const i = process.argv.indexOf(`--${n}`); return i > 0 ? process.argv[i + 1] : d; };
  const bin = `${process.env.ZORVANTA_BUILD_DIR || 'build'}/host/zorvanta-bench`;
  const r = await benchMemory(bin, new Date().getFullYear(), {
    saves: Number(arg('saves', '600')), docName: arg('doc', 'large'), idleS: Number(arg('idle', '60')) });
  const lines = ['| moment | web process Rss | private dirty |', '|---|---|---|',
    ...r.readings.map((x) => `| ${x.label} | ${fixed(x.rssMb)} MB | ${fixed(x.dirtyMb)} MB |`)];
  console.log(lines.join('\n'));
  fs.mkdirSync('bench/out', { recursive: true });
  fs.writeFileSync('bench/out/memory.md', lines.join('\n') + '\n');
}
