// The years view lists every stored year with the figures that year's own
// annual overview shows (the cards of the dashboard, the ring's category
// sums), compared here on random profiles of several years rather than on a
// few written by hand; it keeps only numbers, reads a year again only after
// a write, and never makes a document by looking.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { ui, setStorage, setToday, today, writeItem, listKeys } from '../../src/core/state.js';
import { calcBil } from '../../src/core/calc.js';
import { load, docKey } from '../../src/core/data.js';
import { setActiveProfile } from '../../src/core/profiles-core.js';
import { dashCards } from '../../src/views/render-dash.js';
import { buildCatSlices, yearExpenseItems } from '../../src/views/render-analytics.js';
import {
  profileYears, profileYearsWithin, warmYears, yearRows, catTable, changePct, forgetYearFigures, assetMode, storedYears,
} from '../../src/views/years-figures.js';
import { yearsBars, yearsLine, labelEvery, shortLabel } from '../../src/views/years-charts.js';
import { fmt, fmtS, pick } from '../../src/toolkit/i18n.js';
import { actualSums, monthTx } from '../../src/core/bank.js';
import { monthsText } from '../../src/views/render-years.js';
import { rng, randomDoc } from './random-doc.js';
import { memStorage } from './memstore.js';

const MODES = ['all', 'noFixed', 'noLia', 'noFixedNoLia'];

// Statement movements in some months of a year (none in some years), with
// a month emptied, records the reader drops, and sums of hundredths that
// round either way.
function randomBank(r, y) {
  const int = (lo, hi) => lo + Math.floor(r() * (hi - lo + 1));
  if (r() < 0.35) return undefined;
  const tx = {};
  for (let m = 0; m < 12; m++) {
    if (r() < 0.4) continue;
    tx[m] = Array.from({ length: int(0, 4) }, (_, i) => ({
      key: `${y}-${m}-${i}`, id: '', date: `${y}-${String(m + 1).padStart(2, '0')}-${String(int(1, 28)).padStart(2, '0')}`,
      cents: int(-300000, 200000) + (r() < 0.3 ? 50 : 0), counterparty: '', message: '', vs: '', match: null,
    }));
    if (r() < 0.2) tx[m].push({ key: 'bad', date: 'x', cents: 100 }, { key: 'bad2', date: `${y}-01-01`, cents: 1.5 });
  }
  return { tx, files: [] };
}
const saved = { lang: ui.lang, yr: ui.yr, mode: ui.advAssetsMode, recOnly: ui.advCatRecOnly, data: ui.data };

beforeEach(() => {
  forgetYearFigures();
  Object.assign(ui, { lang: saved.lang, advAssetsMode: saved.mode, advCatRecOnly: saved.recOnly });
});

// A store counting the reads of each key, for what the view reads again.
function countingStore(initial) {
  const s = memStorage(initial);
  const reads = new Map();
  const get = s.getItem;
  s.getItem = (k) => {
    reads.set(k, (reads.get(k) || 0) + 1);
    return get(k);
  };
  return { s, reads, docReads: () => [...reads].filter(([k]) => k.startsWith('bgt4_')).reduce((n, [, c]) => n + c, 0) };
}

test('every figure of every stored year equals what its own overview shows, on random profiles', () => {
  const r = rng(39);
  let years = 0;
  let plans = 0;
  let actuals = 0;
  try {
    for (let n = 0; n < 60; n++) {
      const profile = n % 3 ? `p${n}` : `p_${n}_2020`; // underscores and digits in a name too
      const entries = { activeProfile: profile };
      // Years around today, with gaps: past, current and planned ones.
      const stored = [];
      for (let y = 2021; y <= 2029; y++) {
        if (r() < 0.45) continue;
        const d = randomDoc(r);
        d.year = y;
        const bank = randomBank(r, y);
        if (bank) d.bank = bank;
        entries[docKey(profile, y)] = JSON.stringify(d);
        stored.push(y);
      }
      // Another profile's year and a key that only looks like one.
      entries[docKey(`${profile}x`, 2024)] = JSON.stringify(randomDoc(r));
      entries[`bgt4_${profile}_2024b`] = '{}';
      setStorage(memStorage(entries));
      setToday(new Date(2025, Math.floor(r() * 12), 1 + Math.floor(r() * 28)));
      const keysBefore = listKeys().sort();
      for (const lang of ['cs', 'en']) {
        ui.lang = lang;
        for (const mode of MODES) {
          ui.advAssetsMode = mode;
          const list = profileYears(profile);
          assert.deepEqual(list.map((y) => y.year), stored, `profile ${n}: the stored years, oldest first`);
          const rows = yearRows(list);
          for (const row of rows) {
            const at = `profile ${n}, ${row.year}, ${mode}, ${lang}`;
            // The overview of that year, drawn as the program draws it.
            ui.yr = row.year;
            ui.data = load(row.year);
            const b = calcBil(ui.data, today());
            const cards = dashCards(b);
            const m = assetMode(mode);
            assert.equal(row.net, cards[2].value, `net assets at the year's end: ${at}`);
            assert.equal(`${m.sub()}: ${fmtS(row.netOther)}`, cards[2].sub, `the other way of counting: ${at}`);
            assert.equal(row.bilance, cards[3].value, `annual balance: ${at}`);
            assert.equal(`${pick('Příjmy', 'Inc')} ${fmt(row.rp) || '0'} / ${pick('Výdaje', 'Exp')} ${fmt(row.rv) || '0'}`,
              cards[3].sub, `income and expenses: ${at}`);
            // The actual saldo: the month view's plan-against-actual
            // figures of the months holding movements, summed.
            let cents = 0;
            let months = 0;
            let raw = 0;
            for (let mi = 0; mi < 12; mi++) {
              if (!monthTx(ui.data, mi).length) continue;
              months++;
              cents += actualSums(ui.data, mi).saldo;
              raw += monthTx(ui.data, mi).reduce((a, t) => a + t.cents, 0);
            }
            assert.equal(raw, cents, `the months' movements: ${at}`);
            assert.deepEqual(row.actual, months ? { saldo: Math.round(cents / 100) + 0, months } : null, `actual saldo: ${at}`);
            if (months) actuals++;
            if (row.when === 'current') {
              assert.equal(row.liquid, b.kr, `the planned liquid balance at 31 December: ${at}`);
              plans++;
            } else {
              // A whole year: its first card is the balance at 31 December.
              assert.equal(row.liquid, cards[0].value, `liquid balance at 31 December: ${at}`);
            }
          }
        }
        for (const recOnly of [false, true]) {
          ui.advCatRecOnly = recOnly;
          const list = profileYears(profile);
          const tab = catTable(list, recOnly);
          tab.rows.forEach((row) => {
            ui.yr = row.year;
            const ring = buildCatSlices(yearExpenseItems(load(row.year)));
            const mine = row.cells.filter((c) => c.v !== 0).map((c) => [c.k, c.v]).sort();
            assert.deepEqual(mine, ring.map((s) => [s.k, s.v]).sort(), `categories of ${row.year}, profile ${n}`);
          });
        }
      }
      years += stored.length;
      assert.deepEqual(listKeys().sort(), keysBefore, 'looking writes nothing');
    }
  } finally {
    Object.assign(ui, { yr: saved.yr, data: saved.data });
  }
  // The random profiles reached what the comparison is about.
  assert.ok(years > 150 && plans > 10 && actuals > 200, `${years} years, ${plans} current ones, ${actuals} with statements`);
});

test('a year is read again only after a write to it or on another day; an unreadable one is not listed', () => {
  const doc = (y, amount) => JSON.stringify({ year: y, pevne: [], tekute: [], rec: { dovnitr: [{ id: 'a', name: 'mzda', amount, day: 1, from: 0 }], ven: [] }, ot: {} });
  const { s, reads, docReads } = countingStore({
    activeProfile: 'p',
    [docKey('p', 2023)]: doc(2023, 100),
    [docKey('p', 2024)]: doc(2024, 200),
    [docKey('p', 2025)]: doc(2025, 300),
    [docKey('p', 2026)]: '{ not json',
  });
  setStorage(s);
  setActiveProfile('p');
  setToday(new Date(2025, 4, 10));
  const incomes = () => profileYears('p').map((y) => [y.year, y.bil.rp]);
  assert.deepEqual(incomes(), [[2023, 1200], [2024, 2400], [2025, 3600]]);
  reads.clear();
  incomes();
  assert.equal(docReads(), 0, 'nothing read the second time');

  writeItem(docKey('p', 2024), doc(2024, 50));
  reads.clear();
  assert.deepEqual(incomes(), [[2023, 1200], [2024, 600], [2025, 3600]]);
  assert.deepEqual([...reads].filter(([k]) => k.startsWith('bgt4_')), [[docKey('p', 2024), 1]]);

  // Another day moves the current year's figures alone.
  setToday(new Date(2025, 4, 11));
  reads.clear();
  incomes();
  assert.deepEqual([...reads.keys()].filter((k) => k.startsWith('bgt4_')), [docKey('p', 2025)]);
});

test('an open with no time left leaves the unkept years pending; the background pass takes them and tells', async () => {
  const doc = (y) => JSON.stringify({ year: y, rec: { dovnitr: [{ id: 'a', name: 'mzda', amount: y, day: 1, from: 0 }], ven: [] } });
  setStorage(memStorage({ activeProfile: 'p', [docKey('p', 2020)]: doc(2020), [docKey('p', 2021)]: doc(2021), [docKey('p', 2022)]: doc(2022) }));
  setToday(new Date(2025, 0, 2));
  profileYears('p', [docKey('p', 2021)]); // 2021 alone is kept
  const first = profileYearsWithin('p', { budgetMs: 0 });
  assert.deepEqual([first.years.map((y) => y.year), first.pending], [[2021], [2020, 2022]]);
  await new Promise((resolve) => { warmYears({ then: resolve }); });
  const after = profileYearsWithin('p', { budgetMs: 0 });
  assert.deepEqual([after.years.map((y) => [y.year, y.bil.rp]), after.pending], [[[2020, 24240], [2021, 24252], [2022, 24264]], []]);
});

test('the expense categories by year: the largest first, the change against the year before', () => {
  const year = (y, all) => ({ year: y, cats: { all, rec: [] } });
  const tab = catTable([
    year(2022, [['10', 100], ['', 50]]),
    year(2023, [['10', 150], ['40', 900]]),
    year(2024, [['10', 0], ['', 25], ['40', 600]]),
  ], false);
  assert.deepEqual(tab.keys, ['40', '10', '']);
  assert.deepEqual(tab.totals, [1500, 250, 75]);
  assert.deepEqual(tab.rows.map((r) => r.cells.map((c) => [c.v, c.change])), [
    [[0, null], [100, null], [50, null]],
    [[900, null], [150, '+50%'], [0, '−100%']],
    [[600, '−33%'], [0, '−100%'], [25, null]],
  ]);
  assert.deepEqual([[5, 4], [4, 4], [-6, -4], [3, 0]].map(([c, p]) => changePct(c, p)), ['+25%', '0%', '−50%', null]);
});

test('the charts: bars from one zero line, a line through every year, labels thinned', () => {
  const g = yearsBars([300, -100, 0], [2020, 2021, 2022]);
  const [a, b, c] = g.bars;
  assert.ok(a.pos && !b.pos && c.pos);
  assert.equal(a.y + a.h, g.zero);
  assert.equal(b.y, g.zero);
  assert.ok(Math.abs(a.h / b.h - 3) < 1e-9, 'heights in proportion');
  assert.equal(c.h, 1, 'an even year is a hairline');
  assert.equal(c.label, null);
  const one = yearsLine([5000], [2024]);
  assert.equal(one.pts.length, 1);
  assert.match(one.path, /^M300\.0 /);
  assert.deepEqual([1, 12, 13, 30, 37].map(labelEvery), [1, 1, 2, 3, 4]);
  const many = yearsLine(Array.from({ length: 30 }, (_, i) => i * 1000), Array.from({ length: 30 }, (_, i) => 1997 + i));
  const named = many.pts.flatMap((p, i) => (p.yr ? [i] : []));
  assert.deepEqual(named, [2, 5, 8, 11, 14, 17, 20, 23, 26, 29], 'evenly, the last year always');
  assert.deepEqual([[-44131850, true], [2962742, false], [999499, true], [1250000, true]].map(([v, p]) => shortLabel(v, p)),
    ['-44,1M', '3M', '+999k', '+1,3M']);
});

test('the actual saldo: whole units, the months it covers in both languages', () => {
  const bil = { rp: 0, rv: 0, bilance: 0, kr: 0, assetsEOY: 0 };
  const rows = yearRows([
    { year: 2023, bil, actual: null },
    { year: 2024, bil, actual: { cents: -123460, months: 12 } },
    { year: 2025, bil, actual: { cents: -49, months: 3 } },
  ], 'all', 2025);
  assert.deepEqual(rows.map((r) => r.actual), [null, { saldo: -1235, months: 12 }, { saldo: 0, months: 3 }]);
  ui.lang = 'cs';
  assert.deepEqual([1, 2, 4, 5, 11].map(monthsText), ['1 měsíc', '2 měsíce', '4 měsíce', '5 měsíců', '11 měsíců']);
  ui.lang = 'en';
  assert.deepEqual([1, 2, 4, 5, 11].map(monthsText), ['1 month', '2 months', '4 months', '5 months', '11 months']);
});

test('storedYears: only document keys of the profile, numeric years', () => {
  assert.deepEqual(storedYears('a', ['bgt4_a_2024', 'bgt4_a_2022', 'bgt4_a_b_2023', 'bgt4_ab_2021', 'ps_a', 'bgt4_a_x']), [2022, 2024]);
});
