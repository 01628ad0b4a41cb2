// A month file imported into the month view of the large document, inside
// the real engine (the test build and the end-to-end harness, so the file
// chooser is left out): from the call that a picked file makes to the
// painted month, and the longest gap between two animation frames on the
// way (a frozen window shows as one long gap). Rows: 10 000, 200 000 and
// 1 000 000.
import path from 'node:path';
import { startApp, seedStorage, inPage } from '../tests/e2e/harness.js';
import { largeProfileEntries } from './large-doc.mjs';

async function inEngine(sizes) {
  const csv = await import('/io/csv.js');
  const { ui } = await import('/core/state.js');
  const { showMonth } = await import('/toolkit/nav.js');
  const { freshEmpty } = await import('/core/data.js');
  const mi = ui.NM;
  const original = JSON.stringify(ui.data);
  const said = [];
  window.alert = (m) => { said.push(String(m)); };
  const out = {};
  for (const rows of sizes) {
    // The file: a month file as the program writes it, of `rows` items.
    const d = freshEmpty(ui.yr);
    d.ot[mi] = Array.from({ length: rows }, (_, i) => ({
      id: `i${i}`, name: `Nákup ${i}`, amount: 1 + (i % 5000), day: 1 + (i % 28), type: i % 4 ? 'ven' : 'dovnitr', note: '',
    }));
    const text = csv.monthCSV(d, mi, { ...csv.pageContext(), lang: ui.lang });
    ui.data = JSON.parse(original);
    showMonth(mi);
    await new Promise((r) => setTimeout(r, 300));
    said.length = 0;
    let longest = 0;
    let last = performance.now();
    let ticking = true;
    const tick = () => {
      const t = performance.now();
      longest = Math.max(longest, t - last);
      last = t;
      if (ticking) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    const a = performance.now();
    await csv.importMonthCSV(mi, text, 'bench.csv');
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    const ms = performance.now() - a;
    ticking = false;
    out[rows] = { ms, longestFrameGapMs: longest, message: said.join(' / ').slice(0, 160), items: (ui.data.ot[mi] || []).length };
  }
  ui.data = JSON.parse(original);
  return out;
}

export async function benchImport(year, sizes = [10000, 200000, 1000000]) {
  const build = process.env.ZORVANTA_BUILD_DIR;
  const binary = build ? path.join(build, 'host', 'zorvanta-test') : undefined;
  const app = await startApp(binary ? { binary } : {});
  try {
    await seedStorage(app, largeProfileEntries(year));
    await app.driver.manage().setTimeouts({ script: 600000 });
    return await inPage(app, inEngine, sizes);
  } finally {
    await app.quit();
  }
}

// The same import in the shipped configuration: the bench build with
// compositing as the program chooses it (off), the file written to disk and
// picked through the real file chooser with xdotool. From just before the
// Return that picks the file to the frame after the import's message box
// (ZORVANTA_BENCH_ALERTS: the box marks its frame instead of waiting for its
// OK), with the longest gap between frames on the way. Includes what a user
// meets besides the import: the chooser closing, the file read and decoded.
// Each size in its own start, the sizes interleaved round by round.
export async function benchImportShipped(bin, year, { sizes = [10000, 200000, 1000000], rounds = 2 } = {}) {
  const fs = await import('node:fs');
  const os = await import('node:os');
  const { execFile } = await import('node:child_process');
  const { promisify } = await import('node:util');
  const run = promisify(execFile);
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const { makeTemplate, start, windowOf } = await import('./interact.mjs');
  const { copyHome, envFor, stop } = await import('./startup.mjs');
  const { processTree } = await import('./proc.mjs');
  const { freshEmpty } = await import('../src/core/data.js');
  const csv = await import('../src/io/csv.js');
  const mi = new Date().getMonth();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zorvanta-import-'));
  const files = {};
  for (const rows of sizes) {
    const d = freshEmpty(year);
    d.ot[mi] = Array.from({ length: rows }, (_, i) => ({
      id: `i${i}`, name: `Nákup ${i}`, amount: 1 + (i % 5000), day: 1 + (i % 28), type: i % 4 ? 'ven' : 'dovnitr', note: '',
    }));
    files[rows] = path.join(dir, `month-${rows}.csv`);
    fs.writeFileSync(files[rows], '\uFEFF' + csv.monthCSV(d, mi, { ...csv.pageContext(), lang: 'cs' }));
  }
  const template = await makeTemplate(bin, largeProfileEntries(year));
  const out = Object.fromEntries(sizes.map((r) => [r, { ms: [], gapMs: [], message: '', failed: 0 }]));
  const one = async (rows) => {
    const home = copyHome(template, 'import');
    const app = start(bin, envFor(home, null, {
      ZORVANTA_BENCH_TARGETS: JSON.stringify({ thisMonth: '.bc-this-month-btn' }),
      ZORVANTA_BENCH_ALERTS: '1',
    }));
    const pids = new Set();
    try {
      const first = await app.next(30000);
      await sleep(1500);
      processTree(app.child.pid).forEach((p) => pids.add(p.pid));
      const win = await windowOf(app.child.pid);
      await run('xdotool', ['windowactivate', '--sync', win.wid]).catch(() => {});
      const p = first.info.targets?.thisMonth;
      if (!p) throw new Error('no "this month" button on screen');
      app.drain();
      await run('xdotool', ['mousemove', String(win.x + p[0]), String(win.y + p[1]), 'click', '1']);
      await app.next(20000);
      await sleep(800);
      app.drain();
      await run('xdotool', ['key', 'ctrl+i']);
      // The chooser: a second visible window of the program.
      let chooser = null;
      for (let i = 0; i < 100 && !chooser; i++) {
        await sleep(100);
        const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--pid', String(app.child.pid)]).catch(() => ({ stdout: '' }));
        chooser = stdout.trim().split(/\s+/).filter((w) => w && w !== win.wid).pop() || null;
      }
      if (!chooser) throw new Error('no file chooser');
      await run('xdotool', ['windowactivate', '--sync', chooser]).catch(() => {});
      await sleep(300);
      await run('xdotool', ['key', 'ctrl+l']);
      await run('xdotool', ['type', '--delay', '3', files[rows]]);
      await sleep(500);
      app.drain();
      const t0 = process.hrtime.bigint();
      await run('xdotool', ['key', 'Return']);
      let m;
      do { m = await app.next(120000); } while (!String(m.info.what).startsWith('alert'));
      const rec = out[rows];
      rec.ms.push(Number(m.ns - t0) / 1e6);
      // In the page's clock: from the pick to the message (the file read,
      // decoded and imported), and from the message to the painted frame.
      (rec.pageMs ||= []).push(m.info.exactDrawnMs - m.info.changeMs);
      (rec.framesMs ||= []).push(m.info.exactPaintedMs - m.info.exactDrawnMs);
      rec.gapMs.push(m.info.gapMs);
      rec.message = String(m.info.what).slice(6, 166);
      process.stderr.write(`  import ${rows} rows (shipped): ${rec.ms.at(-1).toFixed(0)} ms (pick to message ${rec.pageMs.at(-1).toFixed(0)}, message to painted ${rec.framesMs.at(-1).toFixed(0)}), longest gap ${m.info.gapMs} ms\n`);
    } finally {
      app.child.removeAllListeners('exit');
      await stop(app.child, pids);
      fs.rmSync(home, { recursive: true, force: true });
    }
  };
  try {
    for (let r = 0; r < rounds; r++) {
      for (const rows of sizes) {
        try { await one(rows); } catch (e) {
          out[rows].failed++;
          process.stderr.write(`  import ${rows} rows (shipped): ${e.message.split('\n')[0]}\n`);
        }
      }
    }
  } finally {
    fs.rmSync(template, { recursive: true, force: true });
    fs.rmSync(dir, { recursive: true, force: true });
  }
  return out;
}
