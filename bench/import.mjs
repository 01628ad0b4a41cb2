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
