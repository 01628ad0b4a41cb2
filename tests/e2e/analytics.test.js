// Expense analytics in the real program: the dashboard's year-charts switch,
// and every drawn mark checked against the pure figures of the page's own
// modules. Also the checks a person would make by eye: labels that do not
// run out of their section, and screenshots in both themes and languages.
// Reads the date (today's month, day or year): scripts/test.sh runs it again on 2 January.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import { useApp, inPage, waitFor, screenshot, wm } from './harness.js';

const READY = `document.querySelectorAll('.mo-btn').length === 12`;
const YEAR = new Date().getFullYear();
const NB = '\u00A0';
const PROFILES = JSON.stringify([{ name: 'empty', pwd: '' }, { name: 'template', pwd: '' }]);

const rec = (id, name, amount, cat, extra = {}) => ({ id, name, amount, day: 5, from: 0, to: 11, cat, ...extra });
const ot = (id, name, amount, type, cat) => ({ id, name, amount, day: 10, type, cat, note: '' });

// Six ring slices (10, 20, 30, 40, a deleted category 99, uncategorised), nine
// expenses in June (seven rows and the remainder row), a skipped item, an
// override, and negative saldos in some months.
const DOC = {
  year: YEAR,
  pevne: [],
  tekute: [
    { id: 't1', name: 'Účet', note: '', v: [52000, null, 61000, null, 30500, 47000, null, null, 78000, null, null, 12000] },
    { id: 't2', name: 'Hotovost', note: '', v: [1500, null, null, null, null, -800, null, null, null, null, null, null] },
  ],
  rec: {
    dovnitr: [rec('in1', 'mzda', 41000, undefined), rec('in2', 'přivýdělek', 6500, undefined, { months: [2, 5, 8, 11] })],
    ven: [
      rec('v1', 'nájem', 15500, '10'),
      rec('v2', 'jídlo', 8200, '30'),
      rec('v3', 'spoření', 5000, '20'),
      rec('v4', 'starý tarif', 990, '99'),
      rec('v5', 'kapesné', 1200, ''),
      rec('v6', 'dlouhý název položky, který se nevejde do řádku', 700, '40'),
    ],
  },
  ot: {
    0: [ot('o1', 'pojistka', 7800, 'ven', '40')],
    3: [ot('o2', 'dovolená', 52000, 'ven', '40')],
    5: [ot('o3', 'kolo', 9400, 'ven', '40'), ot('o4', 'dárek', 1600, 'ven', ''), ot('o5', 'oprava', 2300, 'ven', '30'),
      ot('o6', 'bonus', 12000, 'dovnitr')],
    9: [ot('o7', 'nájem', 3000, 'ven', '10')],
  },
  recNotes: {},
  recSkip: { 4: ['v2'] },
  recOverrides: { 5: { v1: { name: 'nájem + energie', amount: 17800 } } },
};

const app = useApp({ ready: READY });

async function seed(settings = {}) {
  await app.seed({
    profiles: PROFILES,
    activeProfile: 'empty',
    [`bgt4_empty_${YEAR}`]: JSON.stringify(DOC),
    globalSettings: JSON.stringify({ theme: 'light', ...settings }),
  }, { clear: true });
}

const click = (css) => app.driver.findElement(By.css(css)).click();

// What a drawn chart area holds, read back as plain values.
function readCharts(root) {
  return inPage(app, (sel) => {
    const el = document.querySelector(sel);
    const all = (q) => [...el.querySelectorAll(q)];
    return {
      slices: all('.an-ring path').map((p) => [p.getAttribute('d'), p.style.fill]),
      legend: all('.cat-leg-row').map((r) => [
        r.querySelector('.cat-leg-lbl').textContent,
        r.querySelector('.cat-leg-pct').textContent,
        r.querySelector('.cat-leg-pct').style.color,
        r.querySelector('.cat-leg-amt').textContent,
      ]),
      bars: all('.an-bar-row').map((r) => [
        r.querySelector('.an-bar-name').textContent,
        r.querySelector('.an-bar-val').textContent,
        r.querySelector('.an-bar-fill').style.width,
      ]),
      empty: all('.an-empty').map((e) => e.textContent),
    };
  }, root);
}

// The same from the pure functions. Colours go through a throw-away element
// so that both sides are written the way the engine normalises them.
function expectCharts(kind, mi) {
  return inPage(app, async (k, m) => {
    const a = await import('/views/render-analytics.js');
    const c = await import('/views/render-charts.js');
    const { catColor } = await import('/toolkit/categories.js');
    const { ui } = await import('/core/state.js');
    const norm = (col) => { const s = document.createElement('span'); s.style.color = col; return s.style.color; };
    const items = k === 'year' ? a.yearExpenseItems(ui.data) : a.monthExpenseItems(ui.data, m);
    const entries = k === 'year' ? a.yearExpenseEntries(ui.data) : items.map((it) => ({ name: it.name, amt: it.amt }));
    const slices = a.buildCatSlices(items);
    const paths = c.ringPaths(slices, 120);
    return {
      slices: paths.map((p, i) => [p.d, norm(catColor(slices[i].k))]),
      legend: a.catLegendRows(slices).map((r) => [r.label, r.pct, norm(r.pctColor), r.amt]),
      bars: a.expenseBars(entries).map((r) => [r.name, r.val, `${r.width}%`]),
      empty: [],
    };
  }, kind, mi);
}

test('dashboard: the year-charts switch draws the ring and the breakdown when it opens, and closes again', async () => {
  await seed();
  const state = () => inPage(app, () => {
    const row = document.querySelector('.rec-section .mo-charts-row');
    return {
      hidden: row.hidden,
      shown: row.getBoundingClientRect().height > 0,
      cols: [...row.querySelectorAll('.mo-chart-col')].map((c) => c.childElementCount),
      text: document.querySelector('.rec-section .analytics-toggle-btn').textContent,
    };
  });
  // Nothing is computed before the row opens.
  assert.deepEqual(await state(), { hidden: true, shown: false, cols: [0, 0], text: 'Poměr výdajů (rok)' });

  await click('.rec-section .analytics-toggle-btn');
  const open = await state();
  assert.deepEqual([open.hidden, open.shown, open.text], [false, true, 'Skrýt podrobnosti']);

  const got = await readCharts('.rec-section .mo-charts-row');
  const want = await expectCharts('year');
  assert.equal(got.slices.length, 6, 'categories 10, 20, 30, 40, the deleted 99 and none');
  assert.equal(got.bars.length, 8, 'seven largest and the remainder');
  assert.deepEqual(got, want);
  // The year sums by name: the recurring rent and the one-time rent of October share a row.
  assert.equal(got.bars.filter((b) => b[0] === 'nájem').length, 1);
  assert.equal(got.bars[7][0], 'ostatní');
  // The deleted category reads as uncategorised but keeps a grey slice of its own.
  assert.equal(got.legend.filter((l) => l[0] === 'Nezařazeno').length, 2);
  assert.ok(got.slices.some((s) => s[1] === 'rgb(133, 133, 133)'));

  await click('.rec-section .analytics-toggle-btn');
  const closed = await state();
  assert.deepEqual([closed.hidden, closed.shown, closed.text], [true, false, 'Poměr výdajů (rok)']);

  // Opened once more, the columns hold one drawing each, not two.
  await click('.rec-section .analytics-toggle-btn');
  assert.deepEqual((await state()).cols, [1, 1]);
  // Any redraw starts with the row closed.
  await inPage(app, async () => (await import('/core/state.js')).redraw());
  assert.equal((await state()).hidden, true);
});

test('dashboard: with only recurring items counted, one-time expenses leave the ring but stay in the breakdown', async () => {
  await seed({ advCatRecOnly: true });
  await click('.rec-section .analytics-toggle-btn');
  const got = await readCharts('.rec-section .mo-charts-row');
  assert.deepEqual(got, await expectCharts('year'));
  // Category 40 holds one-time items and one small recurring item only.
  const spotreba = got.legend.find((l) => l[0].startsWith('Spotřeba'));
  assert.equal(spotreba[3], `8${NB}400${NB}Kč`);
  assert.ok(got.bars.some((b) => b[0] === 'dovolená'));
});

test('dashboard: a year without expenses shows "No data." and no breakdown', async () => {
  await app.seed({ profiles: PROFILES, activeProfile: 'empty', globalSettings: '{"lang":"en"}' }, { clear: true });
  await click('.rec-section .analytics-toggle-btn');
  const got = await readCharts('.rec-section .mo-charts-row');
  assert.deepEqual(got, { slices: [], legend: [], bars: [], empty: ['No data.'] });
});

// Opens month mi in the month view, opens its analytics switch, and reads
// every mark back with its place on screen.
function drawMonth(mi) {
  return inPage(app, async (m) => {
    const { showMonth } = await import('/toolkit/nav.js');
    showMonth(m);
    const btn = document.querySelector('.month-wrap .analytics-toggle-btn');
    const row = document.querySelector('.month-wrap .mo-charts-row');
    const closed = [btn.textContent, row.hidden];
    btn.click();
    const switchTexts = [closed, [btn.textContent, row.hidden]];
    const [c1] = row.querySelectorAll('.mo-chart-col');
    const attrs = (e, names) => names.map((n) => e.getAttribute(n));
    const box = (e) => { const r = e.getBoundingClientRect(); return { l: r.left, r: r.right, t: r.top, b: r.bottom }; };
    const sections = [...c1.querySelectorAll('.an-section')];
    return {
      titles: sections.map((s) => s.querySelector('.an-title').textContent),
      comp: [...c1.querySelectorAll('.an-comp-card')].map((c) => [...c.children].map((e) => e.textContent).join(' | ')),
      empty: [...c1.querySelectorAll('.an-empty')].map((e) => e.textContent),
      bars: [...c1.querySelectorAll('.an-saldo-svg rect')].map((r) => attrs(r, ['x', 'y', 'width', 'height']).map(Number)
        .concat([r.style.fill, Number(r.getAttribute('opacity'))])),
      barLabels: [...c1.querySelectorAll('.an-saldo-svg .an-val-lbl')].map((e) => [e.textContent, ...attrs(e, ['x', 'y']).map(Number)]),
      line: c1.querySelector('.an-line-svg path')?.getAttribute('d') ?? null,
      lineLabels: [...c1.querySelectorAll('.an-line-svg .an-val-lbl')].map((e) => [e.textContent, ...attrs(e, ['x', 'y']).map(Number)]),
      // Every chart text against the section it stands in: painted outside it
      // would mean cut off or running into the neighbour.
      outside: [...row.querySelectorAll('svg text')].filter((tx) => {
        const s = box(tx.closest('.an-section'));
        const b = box(tx);
        return b.l < s.l || b.r > s.r || b.t < s.t || b.b > s.b;
      }).map((tx) => tx.textContent),
      switchTexts,
      layout: [...row.querySelectorAll('.mo-chart-col')].map((c) => [...c.children].map((e) => e.className)),
      labelPx: c1.querySelector('.svg-mo-lbl') ? c1.querySelector('.svg-mo-lbl').getBoundingClientRect().height : 0,
    };
  }, mi);
}

function expectMonth(mi) {
  return inPage(app, async (m) => {
    const a = await import('/views/render-analytics.js');
    const c = await import('/views/render-charts.js');
    const { ui } = await import('/core/state.js');
    const { moSaldo } = await import('/core/calc.js');
    const s = Array.from({ length: 12 }, (_, i) => a.moData(ui.data, i).sal);
    const liq = a.liquidSeries(ui.data);
    const norm = (col) => { const e = document.createElement('span'); e.style.fill = col; return e.style.fill; };
    const bars = c.saldoBars(s, m);
    const line = c.liquidLine(liq.v, liq.has, m);
    return {
      sameSaldo: s.every((v, i) => v === moSaldo(ui.data, i)),
      bars: bars.map((b) => [b.x, b.y, b.w, b.h, norm(b.fill), b.opacity]),
      barLabels: bars.filter((b) => b.label).map((b) => [b.label.text, b.label.x, b.label.y]),
      line: line.path,
      lineLabels: line.pts.filter((p) => p.label).map((p) => [p.label.text, Number(c.dec1(p.label.x)), Number(c.dec1(p.label.y))]),
      comp: a.compareCards(ui.data, m),
    };
  }, mi);
}

test('month analytics: comparison, saldo bars, balance line, ring and breakdown follow the figures', async () => {
  await seed();
  const got = await drawMonth(5);
  const want = await expectMonth(5);
  assert.ok(want.sameSaldo, 'the bars use the month saldo');
  // The charts are drawn with the view; the switch only shows them.
  assert.deepEqual(got.switchTexts, [['Zobrazit srovnání', true], ['Skrýt podrobnosti', false]]);
  assert.deepEqual(got.layout, [['an-wrap'], ['cat-chart-inner', 'an-section an-bars']]);
  assert.deepEqual(got.titles, ['Srovnání s předchozím měsícem', 'Saldo — přehled roku', 'Zůstatek tekutých účtů']);
  assert.deepEqual(got.bars, want.bars);
  assert.equal(got.bars.length, 12);
  assert.deepEqual(got.barLabels, want.barLabels);
  assert.equal(got.line, want.line);
  assert.deepEqual(got.lineLabels, want.lineLabels);
  assert.equal(got.comp.length, 3);
  got.comp.forEach((text, i) => {
    const w = want.comp[i];
    assert.equal(text, [w.label, w.val, `${w.diff} ${w.pct}`, w.prev].join(' | '));
  });
  assert.deepEqual(got.outside, []);

  const charts = await readCharts('.month-wrap .mo-chart-col:last-child');
  assert.deepEqual(charts, await expectCharts('month', 5));
  assert.equal(charts.bars.length, 8);
});

test('month analytics in January: no comparison; without balances, no line', async () => {
  await seed({ lang: 'en' });
  await inPage(app, async () => {
    const { ui } = await import('/core/state.js');
    ui.data.tekute = [];
  });
  const got = await drawMonth(0);
  assert.deepEqual(got.empty, ['No previous month.']);
  assert.deepEqual(got.titles, ['Comparison with previous month', 'Balance — year overview']);
  assert.equal(got.bars.length, 12);
  assert.equal(got.line, null);
});

// Millions in every figure at the smallest window: a figure either fits its
// box or wraps inside it; none is clipped.
test('very large figures at the smallest window are shown whole', async () => {
  const size = await inPage(app, () => [outerWidth, outerHeight]);
  try {
    wm(app, '-e', '0,-1,-1,640,900');
    await waitFor(app, 'innerWidth <= 640');
    await seed();
    await inPage(app, async () => {
      const { ui } = await import('/core/state.js');
      const d = ui.data;
      for (const it of [...d.rec.dovnitr, ...d.rec.ven]) it.amount *= 997;
      for (const list of Object.values(d.ot)) for (const o of list) o.amount *= 1013;
      for (const ovs of Object.values(d.recOverrides)) for (const ov of Object.values(ovs)) ov.amount *= 997;
      for (const r of d.tekute) r.v = r.v.map((x) => (x == null ? x : x * 1009));
    });
    const got = await drawMonth(5);
    assert.deepEqual(got.outside, []);
    const clipped = await inPage(app, () => {
      const probe = document.querySelector('.month-wrap .mo-charts-row');
      const sel = '.an-comp-val, .an-comp-diff, .an-comp-prev, .cat-leg-pct, .cat-leg-amt, .an-bar-val';
      return [...probe.querySelectorAll(sel)].filter((e) => {
        const r = e.getBoundingClientRect();
        const box = e.closest('.an-comp-card, .cat-leg-row, .an-section').getBoundingClientRect();
        return e.scrollWidth > e.clientWidth + 0.5 || r.left < box.left - 0.5 || r.right > box.right + 0.5;
      }).map((e) => `${e.className}: ${e.textContent}`);
    });
    assert.deepEqual(clipped, []);
    await inPage(app, () => document.querySelector('.month-wrap .analytics-toggle-btn').scrollIntoView());
    await new Promise((r) => setTimeout(r, 500));
    await screenshot(app, 'analytics-month-large-figures-640.png');
  } finally {
    wm(app, '-e', `0,-1,-1,${size[0]},${size[1]}`);
  }
});

// Screenshots for a person: dashboard with the year charts open and a month's
// analytics, light and dark, Czech and English, large and the smallest
// window the header supports. Labels must stay inside their sections and
// readable at both sizes.
test('screenshots: both themes and languages, large and small window', async () => {
  const size = await inPage(app, () => [outerWidth, outerHeight]);
  try {
    for (const [w, hgt] of [[1600, 1000], [1300, 900], [640, 900]]) {
      wm(app, '-e', `0,-1,-1,${w},${hgt}`);
      await waitFor(app, `innerWidth <= ${w}`);
      for (const [theme, lang] of [['light', 'cs'], ['dark', 'en']]) {
        await seed({ theme, lang });
        await inPage(app, () => document.querySelector('.rec-section .analytics-toggle-btn').click());
        await inPage(app, () => document.querySelector('.rec-section').scrollIntoView());
        await new Promise((r) => setTimeout(r, 500));
        await screenshot(app, `analytics-dash-${theme}-${lang}-${w}.png`);
        const got = await drawMonth(5);
        assert.deepEqual(got.outside, [], `labels at ${w} px`);
        assert.ok(got.labelPx >= 8, `month labels ${got.labelPx} px high at ${w} px`);
        await inPage(app, () => document.querySelector('.month-wrap .analytics-toggle-btn').scrollIntoView());
        await new Promise((r) => setTimeout(r, 500));
        await screenshot(app, `analytics-month-${theme}-${lang}-${w}.png`);
      }
    }
  } finally {
    wm(app, '-e', `0,-1,-1,${size[0]},${size[1]}`);
  }
});
