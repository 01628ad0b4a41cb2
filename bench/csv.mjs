// Reading a year file of 10 000 rows into an empty document, inside the real
// engine (the test build and the end-to-end harness), the page's own module.
// Goal: median under 200 ms.
import path from 'node:path';
import { startApp, inPage } from '../tests/e2e/harness.js';
import { summary } from './stats.mjs';

async function inEngine(runs) {
  const csv = await import('/io/csv.js');
  const { freshEmpty } = await import('/core/data.js');
  const ctx = csv.pageContext();
  // 10 000 rows: accounts, recurring items with overrides and skips, and
  // one-time items spread over the year, with unique names so every row is
  // a new row (the slow case for matching by name).
  const d = freshEmpty(2026);
  for (let i = 0; i < 200; i++) {
    d.pevne.push({ id: `f${i}`, name: `Účet ${i}`, kind: i % 3 ? 'asset' : 'liability', inNetAssets: true,
      v: Array.from({ length: 12 }, (_, m) => 1000 * i + m), vday: {}, note: 'poznámka', linkedRecId: null });
    d.tekute.push({ id: `l${i}`, name: `Hotovost ${i}`, v: new Array(12).fill(i), note: '' });
  }
  for (let i = 0; i < 3000; i++) {
    const it = { id: `r${i}`, name: `Platba "${i}"; měsíčně`, amount: 100 + i, day: 1 + (i % 28), from: i % 12, to: 11 };
    (i % 2 ? d.rec.ven : d.rec.dovnitr).push(it);
  }
  for (let m = 0; m < 12; m++) {
    d.recOverrides[m] = {};
    d.recSkip[m] = [];
    for (let i = m; i < 3000; i += 12) d.recOverrides[m][`r${i}`] = { name: 'x', amount: i, day: 3 };
    for (let i = m; i < 3000; i += 50) d.recSkip[m].push(`r${i}`);
  }
  d.ot = {};
  for (let i = 0; i < 6600; i++) {
    const m = i % 12;
    (d.ot[m] = d.ot[m] || []).push({ id: `o${i}`, name: `Nákup ${i}`, amount: i + 1, day: 1 + (i % 28), type: i % 4 ? 'ven' : 'dovnitr', note: '' });
  }
  const text = csv.yearCSV(d, { ...ctx, lang: 'cs' });
  const lines = text.split('\n').length;
  for (let i = 0; i < 3; i++) csv.readYearCSV(freshEmpty(2026), text, { ...ctx, lang: 'cs' });
  const xs = [];
  let count = 0;
  for (let r = 0; r < runs; r++) {
    const empty = freshEmpty(2026);
    const a = performance.now();
    count = csv.readYearCSV(empty, text, { ...ctx, lang: 'cs' }).count;
    xs.push(performance.now() - a);
  }
  return { xs, lines, count };
}

export async function benchCSV({ runs = 21 } = {}) {
  const build = process.env.ZORVANTA_BUILD_DIR;
  const binary = build ? path.join(build, 'host', 'zorvanta-test') : undefined;
  const app = await startApp(binary ? { binary } : {});
  try {
    const r = await inPage(app, inEngine, runs);
    return { read: summary(r.xs), lines: r.lines, count: r.count };
  } finally {
    await app.quit();
  }
}
