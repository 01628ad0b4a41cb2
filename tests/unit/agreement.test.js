// Every figure of a month that the page shows or writes must equal moSaldo,
// the calculation's month saldo: the month table's sums, the dashboard's
// month tiles, the rows of the month file and the analytics' month totals.
// Each view reads the document its own way (overrides, skips, schedules), so
// they are compared on random documents rather than on a few written by hand.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { ui, setToday, today } from '../../src/core/state.js';
import { moSaldo, calcYear } from '../../src/core/calc.js';
import { monthRows, monthSums } from '../../src/views/month-rows.js';
import { monthTiles } from '../../src/views/render-dash.js';
import { moData } from '../../src/views/render-analytics.js';
import { monthCSV, parseCSVRow } from '../../src/io/csv.js';
import { fmtS } from '../../src/toolkit/i18n.js';
import { rng, randomDoc } from './random-doc.js';

const DOCS = 300;

// The month file's rows as [day, signed amount]; the first line is its head.
function fileRows(d, mi) {
  const lines = monthCSV(d, mi, { lang: 'en', cats: [] }).split('\n').slice(1);
  return lines.map((l) => {
    const f = parseCSVRow(l);
    const amount = Number(f[2]);
    return [Number(f[1]), f[3] === 'Income' ? amount : -amount];
  });
}

const tableRows = (d, mi) => monthRows(d, mi).map((r) => [r.day, r.type === 'dovnitr' ? r.amount : -r.amount]);
const sum = (rows) => rows.reduce((s, [, v]) => s + v, 0);

test('the month table, the tiles, the month file and the analytics agree with moSaldo on random documents', () => {
  const r = rng(25);
  const saved = { lang: ui.lang, yr: ui.yr };
  let overridesOfZero = 0;
  let skipped = 0;
  try {
    ui.lang = 'en';
    for (let n = 0; n < DOCS; n++) {
      setToday(new Date(2026, Math.floor(r() * 12), 1 + Math.floor(r() * 28)));
      ui.yr = 2026;
      const d = randomDoc(r);
      const tiles = monthTiles(calcYear(d, today()).saldos);
      for (let mi = 0; mi < 12; mi++) {
        const want = moSaldo(d, mi);
        const at = `document ${n}, month ${mi}`;
        assert.equal(monthSums(monthRows(d, mi)).saldo, want, `month table: ${at}`);
        assert.equal(tiles[mi].saldo, want, `tile: ${at}`);
        assert.equal(tiles[mi].text, want !== 0 ? fmtS(want) : '—', `tile text: ${at}`);
        assert.equal(sum(fileRows(d, mi)), want, `month file: ${at}`);
        // The file holds the table's rows, in the table's order.
        assert.deepEqual(fileRows(d, mi), tableRows(d, mi), `month file rows: ${at}`);
        assert.equal(moData(d, mi).sal, want, `analytics: ${at}`);
        for (const ov of Object.values(d.recOverrides[mi] || {})) if (ov.amount === 0) overridesOfZero++;
        skipped += (d.recSkip[mi] || []).length;
      }
    }
  } finally {
    ui.lang = saved.lang;
    ui.yr = saved.yr;
  }
  // The documents hold the cases the views have got wrong before.
  assert.ok(overridesOfZero > 20, `overrides of 0: ${overridesOfZero}`);
  assert.ok(skipped > 100, `skips: ${skipped}`);
});
