// The annual dashboard in the real program, with figures checked against the
// page's own calculations for today (the page's clock is the real one).
// Reads the date (today's month, day or year): scripts/test.sh runs it again on 2 January.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import { useApp, inPage, readStorage, screenshot, waitFor } from './harness.js';
import { largeProfileEntries } from '../../bench/large-doc.mjs';

const READY = `document.querySelectorAll('.mo-btn').length === 12`;
const YEAR = new Date().getFullYear();
const NB = '\u00A0';

const app = useApp({ ready: READY });

const click = async (css) => app.driver.findElement(By.css(css)).click();

// Starts over from exactly these entries. The profile list is part of them:
// without one the page would run its first-run set-up and pick `empty`.
const PROFILES = JSON.stringify([{ name: 'empty', pwd: '' }, { name: 'template', pwd: '' }]);
const seed = (entries) => app.seed({ profiles: PROFILES, ...entries }, { clear: true });

// The shown dashboard as plain values.
function shown() {
  return inPage(app, () => {
    const txt = (sel, root = document) => [...root.querySelectorAll(sel)].map((e) => e.textContent);
    const col = (c) => {
      const el = document.querySelector(`.rec-col-${c}`);
      return {
        head: el.querySelector('.rec-col-head').textContent,
        total: el.querySelector('.rec-total').textContent,
        totalCls: el.querySelector('.rec-total').className,
        diff: el.querySelector('.rec-diff')?.textContent ?? null,
        diffCls: el.querySelector('.rec-diff')?.className ?? null,
        buttons: [...el.querySelectorAll('.rec-btn-bar button')].map((b) => [b.className, b.textContent, b.title]),
        names: txt('.ri-name', el),
        amts: txt('.ri-amt', el),
        meta: txt('.ri-meta', el),
      };
    };
    return {
      user: document.querySelector('.bil-user-name').textContent,
      labels: txt('.bc-lbl'),
      vals: [...document.querySelectorAll('.bc-val')].map((e) => [e.textContent, e.classList[1]]),
      subs: txt('.bc-sub'),
      highlight: [...document.querySelectorAll('.bil-card')].map((c) => c.classList.contains('highlight')),
      sal: [...document.querySelectorAll('.mo-sal')].map((e) => [e.textContent, e.classList[1]]),
      in: col('in'),
      out: col('out'),
    };
  });
}

// What the dashboard must show, from the page's own modules.
function expected() {
  return inPage(app, async () => {
    const { calcBil, moSaldo } = await import('/core/calc.js');
    const { ui, today } = await import('/core/state.js');
    const { fmt, fmtS } = await import('/toolkit/i18n.js');
    const b = calcBil(ui.data, today());
    const sign = (v) => (v > 0 ? 'pos' : v < 0 ? 'neg' : 'neu');
    const f = (v) => [fmtS(v), sign(v)];
    return {
      b,
      fmt: Object.fromEntries(Object.entries(b).map(([k, v]) => [k, fmtS(v)])),
      plain: { rp: fmt(b.rp), rv: fmt(b.rv) },
      ted: f(b.ted),
      bilance: f(b.bilance),
      sal: Array.from({ length: 12 }, (_, m) => {
        const s = moSaldo(ui.data, m);
        return [s === 0 ? '—' : fmtS(s), sign(s)];
      }),
    };
  });
}

test('template profile: cards, month tiles and recurring lists match the calculations', async () => {
  await seed({ activeProfile: 'template' });
  const s = await shown();
  const e = await expected();
  const d = new Date();
  const MS = ['Led', 'Úno', 'Bře', 'Dub', 'Kvě', 'Čvn', 'Čvc', 'Srp', 'Zář', 'Říj', 'Lis', 'Pro'];
  assert.equal(s.user, 'template');
  assert.deepEqual(s.labels, [`Stav k ${d.getDate()}. ${MS[d.getMonth()]}`,
    'Celkový majetek dnes', 'Celkový majetek na konci roku', 'Roční bilance']);
  assert.deepEqual(s.vals, [e.ted, [e.fmt.assetsNow, 'neg'], [e.fmt.assetsEOY, 'neg'], e.bilance]);
  assert.deepEqual(s.subs, [
    `bez závazků: ${e.fmt.assetsNowNoLia}`,
    `bez závazků: ${e.fmt.assetsEOYNoLia}`,
    `Příjmy ${e.plain.rp} / Výdaje ${e.plain.rv}`,
  ]);
  assert.deepEqual(s.highlight, [false, true, true, true]);
  assert.deepEqual(s.sal, e.sal);

  assert.equal(s.in.head, `↑ Dovnitř43${NB}500${NB}Kč`);
  assert.deepEqual([s.in.total, s.in.totalCls, s.in.diff], [`43${NB}500${NB}Kč`, 'rec-total pos', null]);
  assert.deepEqual([s.out.total, s.out.totalCls], [`30${NB}130${NB}Kč`, 'rec-total neg']);
  assert.deepEqual([s.out.diff, s.out.diffCls], [`(+13${NB}370${NB}Kč)`, 'rec-diff pos']);
  assert.deepEqual(s.in.names, ['mzda', 'freelance']);
  assert.deepEqual(s.in.amts, [`38${NB}500${NB}Kč`, `5${NB}000${NB}Kč`]);
  assert.deepEqual(s.in.meta, ['od Led, 10.', 'od Led, 2.']);
  assert.equal(s.out.names.length, 7);
  assert.deepEqual(s.in.buttons, [['add-btn', '+ přidat', ''], ['add-btn rec-eye-btn', '', 'sbalit']]);

  // Screenshots are for a person to look at; give the reload time to paint.
  await new Promise((r) => setTimeout(r, 800));
  await screenshot(app, 'dashboard-template-light.png');
});

test('net-asset display modes choose the card figures and sub-lines', async () => {
  const modes = {
    noFixed: ['assetsNowNoAssets', 'assetsEOYNoAssets', 'Vše', 'assetsNow', 'assetsEOY'],
    noLia: ['assetsNowNoLia', 'assetsEOYNoLia', 'se závazky', 'assetsNow', 'assetsEOY'],
    noFixedNoLia: ['assetsNowLiquid', 'assetsEOYLiquid', 'Vše', 'assetsNow', 'assetsEOY'],
    strange: ['assetsNow', 'assetsEOY', 'bez závazků', 'assetsNowNoLia', 'assetsEOYNoLia'],
  };
  for (const [mode, [now, eoy, sub, subNow, subEoy]] of Object.entries(modes)) {
    await seed({ activeProfile: 'template', globalSettings: JSON.stringify({ advAssetsMode: mode }) });
    const s = await shown();
    const e = await expected();
    assert.deepEqual(s.vals.slice(1, 3).map((v) => v[0]), [e.fmt[now], e.fmt[eoy]], mode);
    assert.deepEqual(s.subs.slice(0, 2), [`${sub}: ${e.fmt[subNow]}`, `${sub}: ${e.fmt[subEoy]}`], mode);
    if (mode === 'noFixedNoLia') assert.equal(s.vals[1][0], s.vals[0][0], 'liquid today equals the status');
  }
});

test('recurring heads: empty lists, equal totals, the difference switched off', async () => {
  const doc = (dovnitr, ven) => JSON.stringify({ year: YEAR, pevne: [], tekute: [], ot: {}, rec: { dovnitr, ven } });
  await seed({ activeProfile: 'empty' });
  let s = await shown();
  assert.deepEqual([s.in.total, s.in.names, s.in.buttons.length], [`0${NB}Kč`, [], 2]);
  assert.deepEqual([s.out.total, s.out.diff, s.out.diffCls], [`0${NB}Kč`, '(0)', 'rec-diff pos']);

  // Months of activity, skips and overrides do not change the totals.
  const rec = [
    { id: 'r1', name: 'a', amount: 700, day: 4, months: [0, 5, 6] },
    { id: 'r2', name: 'b', amount: 300, day: 9, from: 2, to: 8 },
  ];
  await seed({
    activeProfile: 'empty',
    [`bgt4_empty_${YEAR}`]: JSON.stringify({
      ...JSON.parse(doc(rec, [{ id: 'r3', name: 'c', amount: 1000, day: 1, from: 0, to: 11 }])),
      recSkip: { 0: ['r1', 'r3'] },
      recOverrides: { 2: { r2: { name: 'b', amount: 9999, day: 1 } } },
    }),
  });
  s = await shown();
  assert.deepEqual([s.in.total, s.out.total, s.out.diff], [`1${NB}000${NB}Kč`, `1${NB}000${NB}Kč`, '(0)']);
  assert.deepEqual(s.in.meta, ['Led Čvn Čvc 4.', 'od Bře → Zář, 9.']);
  assert.deepEqual(s.in.amts, [`700${NB}Kč`, `300${NB}Kč`]);

  await seed({
    activeProfile: 'empty',
    globalSettings: '{"showRecDiff":false}',
    [`bgt4_empty_${YEAR}`]: doc([], [{ id: 'r3', name: 'c', amount: 50, day: 1, from: 0 }]),
  });
  s = await shown();
  assert.deepEqual([s.out.total, s.out.diff, s.in.diff], [`50${NB}Kč`, null, null]);
});

test('collapsing a list hides only its rows and survives a restart', async () => {
  await seed({ activeProfile: 'template' });
  await click('.rec-col-in .rec-eye-btn');
  let s = await shown();
  assert.deepEqual(s.in.names, []);
  assert.equal(s.out.names.length, 7);
  assert.equal(s.in.total, `43${NB}500${NB}Kč`);
  assert.equal(s.in.buttons[1][2], 'rozbalit');
  assert.deepEqual(JSON.parse(await readStorage(app, 'recCollapsed')), { dovnitr: true, ven: false });

  await app.restart();
  s = await shown();
  assert.deepEqual([s.in.names.length, s.out.names.length], [0, 7]);

  // One record for the whole page: another profile shows it collapsed too.
  await app.seed({ activeProfile: 'empty' });
  assert.equal((await shown()).in.buttons[1][2], 'rozbalit');
  await app.seed({ activeProfile: 'template' });
  await click('.rec-col-in .rec-eye-btn');
  s = await shown();
  assert.deepEqual([s.in.names.length, s.in.buttons[1][2]], [2, 'sbalit']);
  assert.deepEqual(JSON.parse(await readStorage(app, 'recCollapsed')), { dovnitr: false, ven: false });
});

test('names with markup characters show literally', async () => {
  const name = '<img src=x onerror=alert(1)> & "x"';
  await seed({
    profiles: JSON.stringify([{ name: 'empty', pwd: '' }, { name, pwd: '' }]),
    activeProfile: name,
    [`bgt4_${name}_${YEAR}`]: JSON.stringify({
      year: YEAR, pevne: [], tekute: [], ot: {},
      rec: { dovnitr: [{ id: 'x1', name, amount: 10, day: 2, from: 0 }], ven: [] },
    }),
  });
  const s = await shown();
  assert.equal(s.user, name);
  assert.deepEqual(s.in.names, [name]);
  assert.equal(await inPage(app, () => document.querySelectorAll('#content img, #hdr img:not(#hdr-logo)').length), 0);
});

test('the year charts row opens and closes, and a redraw closes it', async () => {
  await seed({ activeProfile: 'template' });
  const state = () => inPage(app, () => ({
    text: document.querySelector('.analytics-toggle-btn').textContent,
    hidden: document.querySelector('.mo-charts-row').hidden,
    cols: document.querySelectorAll('.mo-charts-row > .mo-chart-col').length,
  }));
  assert.deepEqual(await state(), { text: 'Poměr výdajů (rok)', hidden: true, cols: 2 });
  await click('.analytics-toggle-btn');
  assert.deepEqual(await state(), { text: 'Skrýt podrobnosti', hidden: false, cols: 2 });
  await click('.analytics-toggle-btn');
  assert.deepEqual(await state(), { text: 'Poměr výdajů (rok)', hidden: true, cols: 2 });
  await click('.analytics-toggle-btn');
  await inPage(app, async () => (await import('/core/state.js')).hooks.render());
  assert.equal((await state()).hidden, true);
});

// A long list draws the rows in view and a margin, the rest as the user
// scrolls: what is drawn is always a run of the list in its order, each row
// once, and a scroll to the end reaches the last row. (print.test.js: a
// printout holds every row.)
test('long recurring lists draw the rows in view, in order and once; a scroll to the end reaches the last row', async () => {
  await app.seed(largeProfileEntries(YEAR), { clear: true });
  const shown = () => inPage(app, async () => {
    const { ui } = await import('/core/state.js');
    const list = (c) => [...document.querySelectorAll(`.rec-col-${c} .rec-item`)]
      .map((e) => [Number(e.dataset.row), e.querySelector('.ri-name').textContent]);
    return { in: list('in'), out: list('out'), wantIn: ui.data.rec.dovnitr.map((i) => i.name), wantOut: ui.data.rec.ven.map((i) => i.name) };
  });
  // Each drawn row is the list's row of its place, and the places run on.
  const check = (rows, want) => {
    rows.forEach(([i, name], k) => {
      assert.equal(name, want[i]);
      if (k) assert.equal(i, rows[k - 1][0] + 1);
    });
  };
  let r = await shown();
  assert.ok(r.in.length + r.out.length < 200, `only rows near the screen are drawn (${r.in.length} + ${r.out.length})`);
  check(r.in, r.wantIn);
  check(r.out, r.wantOut);

  await inPage(app, () => document.querySelector('.rec-section').scrollIntoView());
  await waitFor(app, `document.querySelectorAll('.rec-col-out .rec-item').length > 20`);
  r = await shown();
  check(r.in, r.wantIn);
  check(r.out, r.wantOut);
  assert.equal(r.out[0][0], 0);

  await inPage(app, async () => {
    document.getElementById('content').scrollTop = 1e7;
    await new Promise((res) => requestAnimationFrame(res));
  });
  await waitFor(app, `document.querySelector('.rec-col-out .rec-rows')?.lastElementChild?.dataset.row === '399'`);
  r = await shown();
  check(r.out, r.wantOut);
  assert.ok(r.out.length < 200, `${r.out.length} rows drawn at the end`);
  const last = await inPage(app, () => {
    const e = document.querySelector('.rec-col-out .rec-rows').lastElementChild.getBoundingClientRect();
    return e.bottom <= document.getElementById('content').getBoundingClientRect().bottom + 1;
  });
  assert.ok(last, 'the last row is on screen');
});

// A change redraws only the parts of the dashboard it touches; the others
// keep their nodes, the focus and the rows their windows drew. After an
// undo the document's rows are new objects: every part is drawn anew, so
// no handler acts on a row the document no longer holds.
test('a change keeps the parts it does not touch; after an undo the kept handlers act on the shown document', async () => {
  await seed({ activeProfile: 'template' });
  // Stored first, so the undo below has a document to go back to.
  await inPage(app, async () => (await import('/core/data.js')).commit());
  // Marks the parts' nodes, focuses a value cell, changes a recurring amount.
  const change = (amount) => inPage(app, async (a) => {
    const { ui } = await import('/core/state.js');
    const { commit } = await import('/core/data.js');
    for (const s of ['.bil-section', '.acc-simple-wrap', '.months-grid', '.rec-col-in', '.rec-col-out', '.analytics-toggle-btn',
      '.rec-col-out .rec-col-head', '.rec-col-out .rec-item:nth-child(1)', '.rec-col-out .rec-item:nth-child(2)']) {
      document.querySelector(s).dataset.was = '1';
    }
    const cell = document.querySelector('.acc-liquid tbody tr .val-cell');
    cell.focus();
    ui.data.rec.ven[0].amount = a;
    commit();
    const kept = (s) => document.querySelector(s).dataset.was === '1';
    return {
      balance: kept('.bil-section'), accounts: kept('.acc-simple-wrap'), months: kept('.months-grid'),
      in: kept('.rec-col-in'), out: kept('.rec-col-out'), charts: kept('.analytics-toggle-btn'),
      // The expense column stays; its total and the changed row are new.
      outParts: ['.rec-col-head', '.rec-item:nth-child(1)', '.rec-item:nth-child(2)'].map((s) => kept(`.rec-col-out ${s}`)),
      focus: document.activeElement === cell,
      amount: document.querySelector('.rec-col-out .ri-amt').textContent,
    };
  }, amount);
  const first = await inPage(app, async () => (await import('/core/state.js')).ui.data.rec.ven[0].amount);
  assert.deepEqual(await change(first + 1000), {
    balance: false, accounts: true, months: false, in: true, out: true, outParts: [false, false, true], charts: true, focus: true,
    amount: await inPage(app, async (v) => (await import('/toolkit/i18n.js')).fmt(v), first + 1000),
  });
  // The same amount again: nothing to redraw.
  const again = await change(first + 1000);
  assert.deepEqual([again.balance, again.accounts, again.months, again.in, again.out, ...again.outParts], new Array(8).fill(true));

  await inPage(app, async () => {
    for (const s of ['.acc-simple-wrap', '.rec-col-in']) document.querySelector(s).dataset.was = '1';
    (await import('/core/data.js')).undo();
  });
  assert.deepEqual(await inPage(app, () => ['.acc-simple-wrap', '.rec-col-in'].map((s) => document.querySelector(s).dataset.was ?? null)), [null, null]);
  assert.equal(JSON.parse(await readStorage(app, `bgt4_template_${YEAR}`)).rec.ven[0].amount, first);
  // A value entered through the drawn table reaches the stored document.
  await click('.acc-liquid tbody tr .val-cell');
  await waitFor(app, `document.activeElement?.matches('#modal-box input')`);
  await inPage(app, () => {
    const input = document.querySelector('#modal-box input');
    input.value = '4242';
    document.querySelector('#modal-box .btn-ok').click();
  });
  const mo = await inPage(app, async () => {
    const { today } = await import('/core/state.js');
    return (await import('/views/render-accounts.js')).accRefMonth(today());
  });
  assert.equal(JSON.parse(await readStorage(app, `bgt4_template_${YEAR}`)).tekute[0].v[mo], 4242);
});
