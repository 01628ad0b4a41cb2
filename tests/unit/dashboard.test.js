import { test } from 'node:test';
import assert from 'node:assert/strict';

import { ui, setToday } from '../../src/core/state.js';
import { MS_CS, MS_EN } from '../../src/core/lists.js';
import { dashCards, scheduleText, recTotals, isYearEmpty } from '../../src/views/render-dash.js';
import { freshEmpty, freshTemplate } from '../../src/core/data.js';

const NB = '\u00A0';

function useLang(lang) {
  ui.lang = lang;
  ui.MS = lang === 'cs' ? MS_CS : MS_EN;
}

test('schedule text of recurring items', () => {
  const cases = [
    [{ months: [0, 5, 6], day: 3 }, 'cs', 'Led Čvn Čvc 3.'],
    [{ months: [11, 2], day: 28 }, 'en', 'Dec Mar 28.'], // stored order, not sorted
    [{ from: 0, to: 11, day: 10 }, 'cs', 'od Led, 10.'],
    [{ from: 3, day: 1 }, 'en', 'from Apr, 1.'],
    [{ from: 2, to: 8, day: 15 }, 'cs', 'od Bře → Zář, 15.'],
    [{ from: 0, to: 10, day: 5 }, 'en', 'from Jan → Nov, 5.'],
    // `from`/`to` are ignored once a months list exists
    [{ months: [4], from: 0, to: 2, day: 9 }, 'cs', 'Kvě 9.'],
  ];
  for (const [item, lang, want] of cases) {
    assert.equal(scheduleText(item, lang === 'cs' ? MS_CS : MS_EN, lang), want, JSON.stringify(item));
  }
});

test('recurring totals are the items own amounts', () => {
  const rec = {
    dovnitr: [{ amount: 38500, from: 0, to: 11 }, { amount: 5000, months: [3] }],
    ven: [{ amount: 14000, from: 6 }, { amount: 1000 }],
  };
  assert.deepEqual(recTotals(rec), { totalIn: 43500, totalOut: 15000, diff: 28500 });
  assert.deepEqual(recTotals({ dovnitr: [], ven: [{ amount: 700 }] }), { totalIn: 0, totalOut: 700, diff: -700 });
  assert.deepEqual(recTotals({ dovnitr: [{ amount: 50 }], ven: [{ amount: 50 }] }), { totalIn: 50, totalOut: 50, diff: 0 });
});

// Distinct figures so that a card showing the wrong field is caught.
const B = {
  ted: 40000, km: 1, kr: 2, rp: 500000, rv: 320000, bilance: 180000,
  assetsNow: 1001, assetsEOY: 2001,
  assetsNowNoLia: 1002, assetsEOYNoLia: 2002,
  assetsNowNoAssets: 1003, assetsEOYNoAssets: 2003,
  assetsNowLiquid: 1004, assetsEOYLiquid: 2004,
};

test('net-asset cards follow the display mode', () => {
  setToday(new Date(2026, 4, 17, 12));
  ui.currency = 'CZK';
  const table = [
    ['all', 'cs', 1001, 2001, `bez závazků: +1${NB}002${NB}Kč`, `bez závazků: +2${NB}002${NB}Kč`],
    ['noFixed', 'cs', 1003, 2003, `Vše: +1${NB}001${NB}Kč`, `Vše: +2${NB}001${NB}Kč`],
    ['noLia', 'en', 1002, 2002, `incl. liabilities: +1${NB}001${NB}Kč`, `incl. liabilities: +2${NB}001${NB}Kč`],
    ['noFixedNoLia', 'en', 1004, 2004, `All: +1${NB}001${NB}Kč`, `All: +2${NB}001${NB}Kč`],
    ['bogus', 'cs', 1001, 2001, `bez závazků: +1${NB}002${NB}Kč`, `bez závazků: +2${NB}002${NB}Kč`],
    // Names of Object.prototype's members are no modes either.
    ['__proto__', 'cs', 1001, 2001, `bez závazků: +1${NB}002${NB}Kč`, `bez závazků: +2${NB}002${NB}Kč`],
    ['constructor', 'cs', 1001, 2001, `bez závazků: +1${NB}002${NB}Kč`, `bez závazků: +2${NB}002${NB}Kč`],
    ['toString', 'cs', 1001, 2001, `bez závazků: +1${NB}002${NB}Kč`, `bez závazků: +2${NB}002${NB}Kč`],
  ];
  for (const [mode, lang, now, eoy, subNow, subEoy] of table) {
    useLang(lang);
    ui.advAssetsMode = mode;
    const c = dashCards(B);
    assert.equal(c[1].value, now, mode);
    assert.equal(c[2].value, eoy, mode);
    assert.equal(c[1].sub, subNow, mode);
    assert.equal(c[2].sub, subEoy, mode);
    assert.deepEqual(c.map((x) => x.highlight), [false, true, true, true]);
    assert.equal(c[0].sub, null);
  }
  ui.advAssetsMode = 'all';
});

test('status card: today in the current year, the end of December in any other', () => {
  setToday(new Date(2026, 5, 3, 12));
  const cases = [
    [2026, 'cs', 'Stav k 3. Čvn'], [2026, 'en', 'Status 3. Jun'],
    [2025, 'cs', 'Stav k 31. 12. 2025'], [2025, 'en', 'Status at 31 Dec 2025'],
    [2027, 'cs', 'Plán k 31. 12. 2027'], [2027, 'en', 'Planned at 31 Dec 2027'],
  ];
  for (const [yr, lang, label] of cases) {
    ui.yr = yr;
    useLang(lang);
    assert.equal(dashCards(B)[0].label, label);
  }
});

test('annual balance card sub-line', () => {
  setToday(new Date(2026, 0, 1, 12));
  useLang('cs');
  ui.currency = 'CZK';
  const c = dashCards(B)[3];
  assert.equal(c.label, 'Roční bilance');
  assert.equal(c.value, 180000);
  assert.equal(c.sub, `Příjmy 500${NB}000${NB}Kč / Výdaje 320${NB}000${NB}Kč`);
  useLang('en');
  ui.currency = 'USD';
  // A figure that is not a number shows as a plain 0; zero keeps its symbol.
  assert.equal(dashCards({ ...B, rp: NaN, rv: 0 })[3].sub, `Inc 0 / Exp $${NB}0`);
  assert.equal(dashCards({ ...B, rp: -5 })[3].sub, `Inc $${NB}-5 / Exp $${NB}320${NB}000`);
  ui.currency = 'CZK';
});

test('a year counts as empty only without any row or item', () => {
  const with_ = (patch) => ({ ...freshEmpty(2026), ...patch });
  const cases = [
    [freshEmpty(2026), true],
    [with_({ ot: { 3: [] } }), true],
    [with_({ ot: { 3: [{ id: 'o', name: 'x', amount: 1 }] } }), false],
    [with_({ tekute: [{ id: 't', name: 'účet', v: [] }] }), false],
    [with_({ pevne: [{ id: 'p', name: 'spoření', v: [] }] }), false],
    [with_({ rec: { dovnitr: [], ven: [{ id: 'r', name: 'nájem' }] } }), false],
    [freshTemplate(2026), false],
  ];
  for (const [d, want] of cases) assert.equal(isYearEmpty(d), want, JSON.stringify(d));
});
