// The page frame in the real program: skeleton, start-up, header per view,
// navigation, and the page-wide rules (context menu, in-place editing).
// Reads the date (today's month, day or year): scripts/test.sh runs it again on 2 January.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import { useApp, inPage, waitFor, wm } from './harness.js';

const READY = `document.querySelectorAll('.mo-btn').length === 12`;
const TODAY = new Date();
const MS_CS = ['Led', 'Úno', 'Bře', 'Dub', 'Kvě', 'Čvn', 'Čvc', 'Srp', 'Zář', 'Říj', 'Lis', 'Pro'];

const app = useApp({ ready: READY });

const click = async (css) => app.driver.findElement(By.css(css)).click();

// What the header shows, in one round trip.
function header() {
  return inPage(app, () => {
    const kids = (id) => [...document.getElementById(id).children]
      .map((e) => ({ cls: e.className, text: e.textContent, title: e.title, tag: e.tagName }));
    const py = document.getElementById('py');
    const ny = document.getElementById('ny');
    return {
      yr: document.getElementById('yr').textContent,
      pyDisabled: py.disabled,
      nyDisabled: ny.disabled,
      bc: kids('breadcrumb'),
      acts: kids('hdr-actions'),
      center: kids('hdr-center'),
      centerIsLastOfHdr: document.getElementById('hdr').lastElementChild.id === 'hdr-center',
    };
  });
}

function uiState() {
  return inPage(app, async () => {
    const { ui } = await import('/core/state.js');
    return { view: ui.view, viewMo: ui.viewMo, yr: ui.yr, sortKey: ui.sortKey, sortDir: ui.sortDir, docYear: ui.data.year };
  });
}

// Changes the UI state the way a view would and redraws.
function setUi(fields) {
  return inPage(app, async (fields) => {
    const { ui, hooks } = await import('/core/state.js');
    const { load } = await import('/core/data.js');
    Object.assign(ui, fields);
    if ('yr' in fields) ui.data = load(ui.yr);
    hooks.render();
  }, fields);
}

test('first start: dashboard of the current year of profile empty', async () => {
  const page = await inPage(app, async () => ({
    lang: document.documentElement.lang,
    title: document.title,
    noCache: [...document.querySelectorAll('meta[http-equiv]')].map((m) => `${m.httpEquiv}: ${m.content}`),
    dragRegions: [...document.querySelectorAll('[data-drag-region]')].map((e) => e.id),
    user: document.querySelector('.bil-user-name').textContent,
    yrLabel: document.querySelector('.bil-yr-label').textContent,
    cards: [...document.querySelectorAll('.bc-val')].map((e) => [e.textContent, e.classList.contains('neu')]),
    sal: [...document.querySelectorAll('.mo-sal')].map((e) => e.textContent),
    cur: [...document.querySelectorAll('.mo-btn')].flatMap((b, i) => (b.classList.contains('cur') ? [i] : [])),
    rows: document.querySelectorAll('.rec-item').length,
    profileTitle: document.getElementById('profile-btn').title,
    creditsTitle: document.getElementById('credits-btn').title,
    logoAlt: document.getElementById('hdr-logo').alt,
    win: ['win-min', 'win-cls'].map((id) => [document.getElementById(id).textContent, document.getElementById(id).title]),
    modal: ['modal-bg', 'modal-box'].map((id) => document.getElementById(id).parentElement.id),
    storedKeys: (await import('/core/state.js')).listKeys().sort(),
  }));
  assert.equal(page.lang, 'cs');
  assert.equal(page.title, 'Zorvanta');
  // Every sheet the page loads, linked or imported, is one the program holds:
  // for any other address it answers with the entry document.
  const sheets = await inPage(app, async () => {
    const body = async (u) => (await fetch(u)).text();
    const index = await body('/');
    const all = [...document.styleSheets].flatMap((sh) => [sh,
      ...[...sh.cssRules].filter((r) => r instanceof CSSImportRule).map((r) => r.styleSheet)]);
    return Promise.all(all.map(async (sh) => [sh.href, (await body(sh.href)) !== index]));
  });
  assert.ok(sheets.length > 1);
  for (const [href, held] of sheets) assert.ok(held, href);
  assert.ok(sheets.some(([href]) => href.endsWith('/assets/fonts/fonts.css')), 'the font rules are not loaded');
  assert.ok(page.noCache.some((m) => /no-cache, no-store, must-revalidate/.test(m)));
  assert.ok(page.noCache.includes('Expires: 0'));
  assert.deepEqual(page.dragRegions, ['hdr']);
  assert.equal(page.user, 'empty');
  assert.equal(page.yrLabel, String(TODAY.getFullYear()));
  assert.deepEqual(page.cards, [['0', true], ['0', true], ['0', true], ['0', true]]);
  assert.deepEqual(page.sal, Array(12).fill('—'));
  assert.deepEqual(page.cur, [TODAY.getMonth()]);
  assert.equal(page.rows, 0);
  assert.equal(page.profileTitle, 'Profily');
  assert.equal(page.creditsTitle, 'O aplikaci');
  assert.equal(page.logoAlt, 'Zorvanta');
  assert.deepEqual(page.win, [['\u2212', 'Minimalizovat'], ['\u2715', 'Zavřít']]);
  assert.deepEqual(page.modal, ['modal', 'modal']);
  // Viewing the empty profile's year writes no document.
  assert.ok(!page.storedKeys.some((k) => k.startsWith('bgt4_empty_')), page.storedKeys.join());

  const hd = await header();
  assert.equal(hd.yr, String(TODAY.getFullYear()));
  assert.deepEqual(hd.bc.map((e) => [e.cls, e.text]), [
    ['bc-view-pill bc-view-active', 'Roční přehled'],
    ['bc-this-month-btn', 'tento měsíc'],
    ['bc-years-btn', 'Roky'],
  ]);
  assert.deepEqual(hd.acts.map((e) => [e.cls, e.text || e.title]), [
    ['icon-btn print-btn', 'Tisk (Ctrl+P)'],
    ['export-btn', 'Export'],
    ['export-btn', 'Import'],
    ['hdr-act-sep', ''],
    ['export-btn danger-btn', 'Smazat rok'],
  ]);
  assert.deepEqual(hd.center.map((e) => [e.cls, e.text]), [['new-payment-btn', '+ Nová platba']]);
  assert.ok(hd.centerIsLastOfHdr);
});

test('year navigation on the dashboard has no bounds and loads each year', async () => {
  await app.seed({
    bgt4_empty_2019: JSON.stringify({
      year: 2019, pevne: [], tekute: [], ot: {},
      rec: { dovnitr: [{ id: 'a1', name: 'důchod', amount: 100, day: 3, from: 0 }], ven: [] },
    }),
  });
  await setUi({ view: 'dash', yr: 2020 });
  await click('#py');
  let hd = await header();
  assert.equal(hd.yr, '2019');
  assert.equal(hd.pyDisabled || hd.nyDisabled, false);
  let st = await uiState();
  assert.deepEqual([st.yr, st.docYear], [2019, 2019]);
  const other = await inPage(app, () => ({
    label: document.querySelector('.bc-lbl').textContent,
    cur: document.querySelectorAll('.mo-btn.cur').length,
    rows: [...document.querySelectorAll('.rec-item .ri-name')].map((e) => e.textContent),
    yrLabel: document.querySelector('.bil-yr-label').textContent,
  }));
  assert.deepEqual(other, { label: 'Stav k 31. 12. 2019', cur: 0, rows: ['důchod'], yrLabel: '2019' });

  await click('#py');
  assert.equal((await header()).yr, '2018');
  await click('#ny');
  await click('#ny');
  await click('#ny');
  hd = await header();
  assert.equal(hd.yr, '2021');
  st = await uiState();
  assert.deepEqual([st.yr, st.docYear, st.view], [2021, 2021, 'dash']);
  assert.equal(await inPage(app, () => document.querySelectorAll('.rec-item').length), 0);
});

test('month view: header, month navigation within the year, back to the dashboard', async () => {
  // "this month" from another year keeps that year.
  await setUi({ view: 'dash', yr: 2021 });
  await click('.bc-this-month-btn');
  let st = await uiState();
  assert.deepEqual([st.view, st.viewMo, st.yr], ['month', TODAY.getMonth(), 2021]);
  let hd = await header();
  assert.equal(hd.yr, MS_CS[TODAY.getMonth()]);
  assert.deepEqual(hd.bc.map((e) => [e.cls, e.text]), [
    ['back-btn', 'Roční přehled'],
    ['bc-view-pill bc-view-active', 'Měsíční přehled'],
  ]);
  assert.deepEqual(hd.acts.map((e) => e.text || e.title),
    ['Tisk (Ctrl+P)', 'Export', 'Import', '', 'Smazat měsíc']);
  assert.deepEqual(hd.center.map((e) => e.text), ['+ Nová platba']);

  await setUi({ viewMo: 0 });
  hd = await header();
  assert.deepEqual([hd.yr, hd.pyDisabled, hd.nyDisabled], ['Led', true, false]);
  await click('#ny');
  hd = await header();
  assert.deepEqual([hd.yr, hd.pyDisabled, hd.nyDisabled], ['Úno', false, false]);

  await setUi({ viewMo: 11 });
  hd = await header();
  assert.deepEqual([hd.yr, hd.pyDisabled, hd.nyDisabled], ['Pro', false, true]);
  await click('#py');
  st = await uiState();
  assert.deepEqual([st.viewMo, st.yr, st.docYear], [10, 2021, 2021]);

  // The label follows the language.
  await inPage(app, async () => (await import('/toolkit/i18n.js')).setLang('en'));
  hd = await header();
  assert.equal(hd.yr, 'Nov');
  assert.deepEqual(hd.center.map((e) => e.text), ['+ New payment']);
  assert.equal(hd.bc[0].text, 'Annual view');
  await click('.back-btn');
  hd = await header();
  assert.deepEqual(hd.bc.map((e) => e.text), ['Annual overview', 'this month', 'Years']);
  assert.equal(hd.acts[4].text, 'Delete year');
  assert.equal(hd.yr, '2021');
  assert.equal((await uiState()).view, 'dash');
  assert.equal(await inPage(app, () => document.getElementById('credits-btn').title), 'About');
  await inPage(app, async () => (await import('/toolkit/i18n.js')).setLang('cs'));
});

test('a month tile opens its month with the default sort; "this month" keeps the sort', async () => {
  await setUi({ view: 'dash', yr: TODAY.getFullYear(), sortKey: 'amount', sortDir: -1, advSortKey: 'name' });
  await click('.months-grid .mo-btn:nth-child(4)');
  let st = await uiState();
  assert.deepEqual([st.view, st.viewMo, st.sortKey, st.sortDir], ['month', 3, 'name', 1]);
  assert.equal((await header()).yr, 'Dub');

  await setUi({ view: 'dash', sortKey: 'amount', sortDir: -1 });
  await click('.bc-this-month-btn');
  st = await uiState();
  assert.deepEqual([st.view, st.sortKey, st.sortDir], ['month', 'amount', -1]);
  await setUi({ view: 'dash', advSortKey: 'day', sortKey: 'day', sortDir: 1 });
});

test('another view or month opens at its top; a redraw keeps the place', async () => {
  await app.seed({ activeProfile: 'template' });
  const content = (js) => inPage(app, new Function(`const c = document.getElementById('content'); ${js}`));
  await app.driver.manage().window().setRect({ width: 900, height: 600 });
  // The page hears of the new size in its own time.
  await waitFor(app, 'innerWidth <= 900 && innerHeight <= 600');
  await waitFor(app, `(() => {
    const c = document.getElementById('content');
    c.scrollTop = c.scrollHeight;
    return c.scrollTop > 0;
  })()`).catch(() => assert.fail('the dashboard scrolls in a small window'));
  await click('.months-grid .mo-btn:nth-child(3)');
  assert.equal(await content('return c.scrollTop;'), 0, 'the month opens at its top');
  await content('c.scrollTop = 40;');
  const kept = await content('return c.scrollTop;');
  await inPage(app, async () => (await import('/core/state.js')).redraw());
  assert.equal(await content('return c.scrollTop;'), kept, 'a redraw keeps the place');
  await click('.back-btn');
  assert.equal(await content('return c.scrollTop;'), 0);
  await app.seed({ activeProfile: 'empty' });
});

test('a narrow window drops whole header buttons, keeps the way back and the window buttons', async () => {
  // Each header button is either wholly inside the header and its row, or
  // wholly cut away; never half shown.
  const look = () => inPage(app, () => {
    const hdr = document.getElementById('hdr').getBoundingClientRect();
    const box = (e) => e.getBoundingClientRect();
    const inside = (r, o) => r.left >= o.left - 0.5 && r.right <= o.right + 0.5 && r.top >= o.top - 0.5 && r.bottom <= o.bottom + 0.5;
    const apart = (r, o) => r.right <= o.left + 0.5 || r.left >= o.right - 0.5 || r.bottom <= o.top + 0.5 || r.top >= o.bottom - 0.5;
    const half = [];
    const shown = [];
    for (const b of document.querySelectorAll('#hdr button')) {
      const row = b.closest('#breadcrumb, #hdr-actions');
      const r = box(b);
      const limit = row ? box(row) : hdr;
      if (inside(r, limit) && inside(r, hdr)) shown.push(b.id || b.className);
      else if (!row || !apart(r, limit)) half.push(b.id || b.className);
    }
    return { width: innerWidth, half, shown };
  });
  const size = await inPage(app, () => [outerWidth, outerHeight]);
  try {
    // Down to 760 px the month view keeps its way back; narrower still, the
    // breadcrumb may go too, but never the window buttons.
    for (const w of [1000, 800, 760, 640]) {
      wm(app, '-e', `0,-1,-1,${w},600`);
      await waitFor(app, `innerWidth <= ${w}`);
      await setUi({ view: 'dash' });
      let seen = await look();
      assert.deepEqual(seen.half, [], `dashboard at ${seen.width} px`);
      for (const id of ['profile-btn', 'py', 'ny', 'win-min', 'win-max', 'win-cls']) assert.ok(seen.shown.includes(id), `${id} at ${seen.width} px`);
      assert.ok(seen.shown.includes('new-payment-btn'));
      await setUi({ view: 'month', viewMo: 5 });
      seen = await look();
      assert.deepEqual(seen.half, [], `month view at ${seen.width} px`);
      assert.ok(seen.shown.includes('win-cls'), `month view at ${seen.width} px`);
      if (w >= 760) assert.ok(seen.shown.includes('back-btn'), `month view at ${seen.width} px`);
    }
  } finally {
    wm(app, '-e', `0,-1,-1,${size[0]},${size[1]}`);
    await setUi({ view: 'dash' });
  }
});

test('no context menu anywhere', async () => {
  const prevented = await inPage(app, () => ['hdr', 'content', 'footer', 'yr'].map((id) => {
    const ev = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 });
    document.getElementById(id).dispatchEvent(ev);
    return ev.defaultPrevented;
  }));
  assert.deepEqual(prevented, [true, true, true, true]);
});

test('inlineText edits a text in place and answers once', async () => {
  // Each case opens the editor on a fresh element, acts on the field, and
  // reports what the callback received.
  const run = (act) => inPage(app, async (act) => {
    const { inlineText } = await import('/toolkit/utils.js');
    const el = document.createElement('span');
    el.textContent = 'stará';
    document.getElementById('content').appendChild(el);
    const got = [];
    inlineText(el, 'stará', (v) => { got.push(v); el.textContent = v; });
    const inp = el.querySelector('input');
    const seen = {
      cls: inp.className, value: inp.value, focused: document.activeElement === inp,
      selected: [inp.selectionStart, inp.selectionEnd], only: el.childNodes.length,
    };
    const key = (k) => inp.dispatchEvent(new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true }));
    if (act === 'type-blur') { inp.value = 'nová'; inp.blur(); }
    if (act === 'empty-blur') { inp.value = ''; inp.blur(); }
    if (act === 'enter') { inp.value = '<b>x</b>'; key('Enter'); }
    if (act === 'escape') { inp.value = 'zahodit'; key('Escape'); inp.blur(); }
    await new Promise((r) => setTimeout(r, 0));
    const result = { seen, got, text: el.textContent, fields: el.querySelectorAll('input').length };
    el.remove();
    return result;
  }, act);

  const first = await run('type-blur');
  assert.deepEqual(first.seen, { cls: 'ci left', value: 'stará', focused: true, selected: [0, 5], only: 1 });
  assert.deepEqual(first.got, ['nová']);
  assert.deepEqual((await run('empty-blur')).got, ['stará']);
  const enter = await run('enter');
  assert.deepEqual([enter.got, enter.text, enter.fields], [['<b>x</b>'], '<b>x</b>', 0]);
  assert.deepEqual((await run('escape')).got, ['stará']);
});
