// A year of bank statement in each kind of file (3 000 movements, 250 a
// month) read and held against a year's plan (30 recurring items, 10
// one-time items a month), inside the real engine (the test build and the
// end-to-end harness), the page's own modules: readStatement, then
// statementPlan (the duplicate check and matchStatement for each month).
// Goal: median under 100 ms. Also a file of 100 000 movements, read alone,
// which the page reads in slices under the progress line.
//
//   node bench/statement.mjs [--runs N]
import path from 'node:path';
import { startApp, inPage } from '../tests/e2e/harness.js';
import { summary, fixed } from './stats.mjs';
import * as F from '../tests/unit/statement-fixtures.js';

const YEAR = 2025;

// 250 movements in each month: the plan's payments (near their amounts, on
// their days) and card payments no item plans.
function yearMoves(perMonth = 250, months = 12) {
  const moves = [];
  for (let m = 0; m < months; m++) {
    for (let i = 0; i < perMonth; i++) {
      const day = 1 + (i % 28);
      const planned = i < 30;
      const cents = planned ? -(1000 + 137 * i) * 100 - (i % 7) * 1300 : (i % 9 === 0 ? 1 : -1) * (1500 + 77 * i);
      moves.push({ date: `${YEAR}-${String(m + 1).padStart(2, '0')}-${String(day).padStart(2, '0')}`, cents,
        party: planned ? `Dodavatel ${i}` : `Obchod č. ${i % 40}`, msg: planned ? `Platba ${i} VS ${9000 + i}` : 'Platba kartou',
        vs: planned ? String(9000 + i) : '', id: `M${m}-${i}` });
    }
  }
  return moves;
}

function planDoc() {
  const rec = [];
  for (let i = 0; i < 30; i++) rec.push({ id: `r${i}`, name: `položka ${i}`, amount: 1000 + 137 * i, day: 1 + (i % 28), from: 0, to: 11, cat: '' });
  const ot = {};
  for (let m = 0; m < 12; m++) {
    ot[m] = Array.from({ length: 10 }, (_, i) => ({ id: `o${m}-${i}`, name: `nákup ${i}`, amount: 300 + 50 * i, day: 3 + i, type: 'ven', note: '', cat: '' }));
  }
  return { year: YEAR, pevne: [], tekute: [], rec: { dovnitr: [], ven: rec }, ot, recNotes: {}, recSkip: {}, recOverrides: {} };
}

async function inEngine(files, doc, runs) {
  const { readStatement } = await import('/io/statement-read.js');
  const { statementPlan } = await import('/core/bank.js');
  const { withDefaults } = await import('/core/data.js');
  const d = withDefaults(doc, doc.year);
  const out = {};
  for (const [name, b64] of Object.entries(files)) {
    const bin = atob(b64);
    const bytes = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    const one = () => {
      const s = readStatement(bytes, name);
      if (s.error) throw new Error(`${name}: ${s.error.code}`);
      const a = performance.now();
      const p = name.startsWith('100k') ? null : statementPlan(d, s, 'CZK');
      return { s, p, matchMs: performance.now() - a };
    };
    for (let i = 0; i < 2; i++) one();
    const xs = [];
    const ms = [];
    let last = null;
    for (let r = 0; r < (name.startsWith('100k') ? 3 : runs); r++) {
      const a = performance.now();
      last = one();
      xs.push(performance.now() - a);
      ms.push(last.matchMs);
    }
    out[name] = { xs, ms, count: last.s.transactions.length, matched: last.p ? last.p.rows.filter((r) => r.match).length : 0, bytes: bytes.length };
  }
  return out;
}

const b64 = (bytes) => Buffer.from(bytes).toString('base64');

export async function benchStatement({ runs = 15 } = {}) {
  const moves = yearMoves();
  const big = yearMoves(8334, 12).slice(0, 100000);
  const files = {
    'GPC, 3 000': b64(F.gpcBytes(moves)),
    'camt.053, 3 000': b64(F.utf8(F.camtText({ moves }))),
    'OFX 1.x, 3 000': b64(F.ofx1Bytes(moves)),
    'CSV, 3 000': b64(F.csvCzBytes(moves)),
    '100k CSV': b64(F.csvCzBytes(big)),
  };
  const build = process.env.ZORVANTA_BUILD_DIR;
  const binary = build ? path.join(build, 'host', 'zorvanta-test') : undefined;
  const app = await startApp(binary ? { binary } : {});
  try {
    const r = await inPage(app, inEngine, files, planDoc(), runs);
    return Object.fromEntries(Object.entries(r).map(([k, v]) => [k, { all: summary(v.xs), match: summary(v.ms), count: v.count, matched: v.matched, bytes: v.bytes }]));
  } finally {
    await app.quit();
  }
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const at = process.argv.indexOf('--runs');
  const r = await benchStatement({ runs: at > 0 ? Number(process.argv[at + 1]) : 15 });
  console.log('| file | movements | size | read + match, median | min | max | of it matching | matched |');
  console.log('|---|---|---|---|---|---|---|---|');
  for (const [k, v] of Object.entries(r)) {
    console.log(`| ${k} | ${v.count} | ${fixed(v.bytes / 1024, 0)} KiB | ${fixed(v.all.median)} ms | ${fixed(v.all.min)} | ${fixed(v.all.max)} | ${k.startsWith('100k') ? '–' : `${fixed(v.match.median)} ms`} | ${v.matched} |`);
  }
}
