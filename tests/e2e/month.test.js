// The month view in the real program: table, sort, search, category picker,
// markup in names, and screenshots for a person to look at.
// Reads the date (today's month, day or year): scripts/test.sh runs it again on 2 January.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import { useApp, inPage, waitFor, screenshot, wm } from './harness.js';
import {
  DASH, YEAR, seed, stored, template, openMonth, clickText, fill, dialog, shownMonth, assertFiguresFollow,
} from './items-helpers.js';

const app = useApp({ ready: DASH });

const NB = '\u00A0';

// A small month with ties in every column: two incomes and two expenses on
// the 5th, amounts repeated, a name with "ch".
function smallDoc() {
  const rec = (id, name, amount, day) => ({ id, name, amount, day, from: 0, to: 11 });
  return {
    year: YEAR, pevne: [], tekute: [],
    rec: {
      dovnitr: [rec('r1', 'hrad', 100, 5), rec('r2', 'Ivan', 300, 1)],
      ven: [rec('r3', 'chata', 300, 1), rec('r4', 'cibule', 100, 5)],
    },
    ot: { 0: [{ id: 'o1', name: 'hrad', amount: 50, day: 5, type: 'ven', note: '' }] },
    recNotes: {}, recSkip: {}, recOverrides: {},
  };
}

const names = async () => (await shownMonth(app)).rows.map((r) => `${r.name}/${r.amount.split(NB)[0]}`).join(' ');
const head = () => inPage(app, () => [...document.querySelectorAll('.it-table th')].map((th) => [th.textContent, th.className]));

test('sort by every column in both directions, ties in build order, Czech collation in English too', async () => {
  await seed(app, { doc: smallDoc(), lang: 'en' });
  await openMonth(app, 0);
  // build order: incomes, expenses, one-time
  const cases = [
    ['Name', 'cibule/100 hrad/100 hrad/50 chata/300 Ivan/300', 'Name ↑'],
    ['Name', 'Ivan/300 chata/300 hrad/100 hrad/50 cibule/100', 'Name ↓'],
    ['Day', 'Ivan/300 chata/300 hrad/100 cibule/100 hrad/50', 'Day ↑'],
    ['Day', 'hrad/100 cibule/100 hrad/50 Ivan/300 chata/300', 'Day ↓'],
    ['Amount', 'hrad/50 hrad/100 cibule/100 Ivan/300 chata/300', 'Amount ↑'],
    ['Amount', 'Ivan/300 chata/300 hrad/100 cibule/100 hrad/50', 'Amount ↓'],
    ['Type', 'hrad/100 Ivan/300 chata/300 cibule/100 hrad/50', 'Type ↑'],
    ['Type', 'chata/300 cibule/100 hrad/50 hrad/100 Ivan/300', 'Type ↓'],
  ];
  for (const [col, want, label] of cases) {
    await app.driver.findElement(By.xpath(`//table[contains(@class,'it-table')]//th[starts-with(normalize-space(.), '${col}')]`)).click();
    await waitFor(app, `!!document.querySelector('.it-table th.sort-active')`);
    assert.equal(await names(), want, label);
    const active = (await head()).filter(([, cls]) => cls.includes('sort-active'));
    assert.deepEqual(active.map(([txt]) => txt), [label]);
  }
  // the keyboard sorts too
  await inPage(app, () => {
    const th = [...document.querySelectorAll('.it-table th.th-sort')].find((x) => x.textContent.startsWith('Type'));
    th.focus();
  });
  await app.driver.actions().sendKeys('\uE007').perform(); // Enter
  assert.equal(await names(), 'hrad/100 Ivan/300 chata/300 cibule/100 hrad/50');
  await app.driver.actions().sendKeys('\uE007').perform(); // the redrawn head kept the focus
  assert.equal(await names(), 'chata/300 cibule/100 hrad/50 hrad/100 Ivan/300');
  // the sort is one pair for all months: the next month keeps it
  await app.driver.findElement(By.id('ny')).click();
  assert.deepEqual((await head()).filter(([, c]) => c.includes('sort-active')).map(([x]) => x), ['Type ↓']);
  // heads: sortable ones carry th-sort; note and category have none
  assert.deepEqual((await head()).map(([txt, cls]) => [txt.replace(/ [↑↓]$/, ''), cls.includes('th-sort')]), [
    ['Name', true], ['Day', true], ['Amount', true], ['Type', true], ['Note', false], ['Category', false], ['', false],
  ]);
});

test('search: capitals and blanks, no accent folding, and the actions of its choices', async () => {
  await seed(app);
  await openMonth(app, 0);
  const search = async (q) => {
    await inPage(app, (text) => {
      const inp = document.querySelector('#modal-box .search-input');
      inp.value = text;
      inp.dispatchEvent(new Event('input'));
    }, q);
    return inPage(app, () => [...document.querySelectorAll('#modal-box .choice-btn b')].map((b) => b.textContent));
  };
  await clickText(app, '.mo-search-btn', 'Hledat položku');
  const dlg = await dialog(app);
  assert.deepEqual([dlg.title, dlg.subtitle], ['Hledat položku', null]);
  await waitFor(app, `document.activeElement && document.activeElement.classList.contains('search-input')`);
  const all = await search('');
  assert.equal(all.length, 11); // 9 recurring + 2 one-time, in the table's order
  assert.deepEqual(all, (await shownMonth(app)).rows.map((r) => r.name));
  const cases = [['  NÁJEM  ', ['nájem']], ['najem', []], ['ZIMNÍ', ['Zimní pneumatiky']], [' & ', ['jídlo & domácnost', 'sport & zdraví', 'telefon & internet']]];
  for (const [q, want] of cases) assert.deepEqual(await search(q), want, JSON.stringify(q));
  const hit = await inPage(app, () => document.querySelector('#modal-box .choice-btn').textContent);
  assert.equal(hit, `↓ jídlo & domácnost 7${NB}000${NB}Kč, 1.`);

  // a recurring hit offers four choices; deleting for the year acts at once
  await search('mzda');
  await clickText(app, '.choice-btn', '↑ mzda', { inDialog: true });
  assert.deepEqual((await dialog(app)).choices.map((c) => c.split('\n')[0]), [
    'Upravit v celém roceZměna se projeví ve všech měsících',
    'Upravit pouze tento měsícOriginál zůstane zachován',
    'Smazat tento měsícPřeskočit v tomto měsíci, položka zůstane aktivní',
    'Smazat v celém roceTrvale odstranit ze všech měsíců',
  ]);
  await clickText(app, '.choice-btn.danger', 'Smazat v celém roce', { inDialog: true });
  let doc = await stored(app);
  assert.deepEqual(doc.rec.dovnitr.map((i) => i.id), ['rdf1']);

  // a one-time hit: delete acts at once, no confirmation
  await clickText(app, '.mo-search-btn', 'Hledat položku');
  await search('pojistka');
  await clickText(app, '.choice-btn', '↓ Roční pojistka', { inDialog: true });
  await clickText(app, '.choice-btn.danger', 'Smazat', { inDialog: true });
  doc = await stored(app);
  assert.deepEqual(doc.ot[0].map((o) => o.id), ['ot01']);
  await assertFiguresFollow(app, 0);
});

test('category picker stores at once on the item; income rows are inert; a recurring category shows in every month', async () => {
  await seed(app);
  await openMonth(app, 0);
  const catOf = (name) => inPage(app, (n) => {
    const tr = [...document.querySelectorAll('.it-table tbody tr')].find((r) => r.querySelector('.row-name').textContent.includes(n));
    const b = tr.querySelector('.cat-assign-btn');
    return { text: b.textContent, inert: getComputedStyle(b).pointerEvents === 'none', color: b.style.color, bg: b.style.backgroundColor };
  }, name);
  assert.deepEqual(await catOf('mzda'), { ...(await catOf('mzda')), text: '—', inert: true });
  assert.equal((await catOf('nájem')).inert, false);
  await inPage(app, () => [...document.querySelectorAll('.it-table tbody tr')].find((r) => r.textContent.includes('nájem')).querySelector('.cat-assign-btn').click());
  await clickText(app, '.cat-pick-option', 'Náklady na bydlení');
  assert.equal(await inPage(app, () => document.querySelectorAll('.cat-picker-overlay').length), 0);
  let doc = await stored(app);
  assert.equal(doc.rec.ven[0].cat, '30');
  const c = await catOf('nájem');
  assert.equal(c.text, 'Náklady na bydlení');
  assert.match(c.bg, /rgba\(230, 160, 58, 0\.1[45]/); // the third palette colour, faint
  await app.driver.findElement(By.id('ny')).click();
  assert.equal((await catOf('nájem')).text, 'Náklady na bydlení');
  // back to none
  await inPage(app, () => [...document.querySelectorAll('.it-table tbody tr')].find((r) => r.textContent.includes('nájem')).querySelector('.cat-assign-btn').click());
  await clickText(app, '.cat-pick-option', '— bez kategorie');
  doc = await stored(app);
  assert.equal(doc.rec.ven[0].cat, '');
});

test('notes: a recurring item\'s note is this month\'s only, a one-time item keeps its own', async () => {
  await seed(app);
  await openMonth(app, 0);
  const noteOf = (name) => inPage(app, (n) => {
    const tr = [...document.querySelectorAll('.it-table tbody tr')].find((r) => r.querySelector('.row-name').textContent.endsWith(n));
    const c = tr.querySelector('.note-cell');
    return [c.textContent, c.classList.contains('empty')];
  }, name);
  const edit = async (name, text) => {
    await inPage(app, (n) => [...document.querySelectorAll('.it-table tbody tr')]
      .find((r) => r.querySelector('.row-name').textContent.endsWith(n)).querySelector('.note-cell').click(), name);
    await fill(app, { Poznámka: text });
    await clickText(app, '.btn-ok', 'Uložit', { inDialog: true });
  };
  assert.deepEqual(await noteOf('nájem'), ['—', true]);
  await edit('nájem', '<i>záloha</i>');
  await edit('Zimní pneumatiky', 'přezutí');
  const doc = await stored(app);
  assert.deepEqual(doc.recNotes, { 0: { rvn1: '<i>záloha</i>' } });
  assert.equal(doc.ot[0][0].note, 'přezutí');
  assert.deepEqual(await noteOf('nájem'), ['<i>záloha</i>', false]);
  await app.driver.findElement(By.id('ny')).click();
  assert.deepEqual(await noteOf('nájem'), ['—', true]);
});

test('names with markup are shown as text everywhere', async () => {
  const doc = await template(app);
  const evil = '<b>tučně</b> & <img src=x onerror="window.__pwned=1">';
  doc.rec.ven[0].name = evil;
  doc.ot[0][0].name = evil + ' ot';
  doc.recNotes[0] = { rvn1: '<i>pozn</i>' };
  await seed(app, { doc });
  await openMonth(app, 0);
  const rows = (await shownMonth(app)).rows.map((r) => r.name);
  assert.ok(rows.includes(evil) && rows.includes(evil + ' ot'));
  await inPage(app, () => [...document.querySelectorAll('.it-table tbody tr')].find((r) => r.textContent.includes('tučně') && !r.textContent.includes(' ot')).querySelector('.act-del').click());
  assert.equal((await dialog(app)).subtitle, evil);
  await inPage(app, () => document.getElementById('modal-bg').click());
  await clickText(app, '.mo-search-btn', 'Hledat položku');
  const found = await inPage(app, () => [...document.querySelectorAll('#modal-box .choice-btn b')].map((b) => b.textContent));
  assert.ok(found.includes(evil));
  const injected = await inPage(app, () => ({
    tags: document.querySelectorAll('#content b, #content img, #modal-box .choice-btn b b, #modal-box img').length,
    note: [...document.querySelectorAll('.note-cell')].map((c) => c.textContent).includes('<i>pozn</i>'),
    pwned: !!window.__pwned,
  }));
  assert.deepEqual(injected, { tags: 0, note: true, pwned: false });
});

test('columns follow the settings; an empty month shows zeros and an empty body', async () => {
  await seed(app, { doc: { ...smallDoc(), rec: { dovnitr: [], ven: [] }, ot: {} }, settings: { advShowNote: false, advShowCat: false, advShowSymbols: false } });
  await openMonth(app, 3);
  const s = await shownMonth(app);
  const zero = `0${NB}Kč`;
  assert.deepEqual(s.cards, [[zero, 'pos'], [zero, 'neg'], [zero, 'pos']]);
  assert.deepEqual(s.rows, []);
  assert.equal((await head()).length, 5);
  await seed(app, { doc: smallDoc(), settings: { advShowNote: false, advShowCat: false, advShowSymbols: false } });
  await openMonth(app, 0);
  const rows = (await shownMonth(app)).rows;
  assert.deepEqual(rows.map((r) => r.cells), [5, 5, 5, 5, 5]);
  assert.equal(await inPage(app, () => document.querySelectorAll('.item-sym').length), 0);
  // a negative saldo: expenses above income
  await inPage(app, async () => {
    const { ui } = await import('/core/state.js');
    const { commit } = await import('/core/data.js');
    ui.data.rec.ven[0].amount = 5000;
    commit();
  });
  assert.deepEqual((await shownMonth(app)).cards[2], [`-4${NB}750${NB}Kč`, 'neg']);
  await assertFiguresFollow(app, 0);
});

test('the analytics switch draws the charts when it first shows them, then shows and hides them; a redraw closes it', async () => {
  await seed(app);
  await openMonth(app, 0);
  const st = await inPage(app, async () => {
    const { redraw } = await import('/core/state.js');
    const btn = () => document.querySelector('.month-wrap .analytics-toggle-btn');
    const row = () => document.querySelector('.month-wrap .mo-charts-row');
    const look = () => [btn().textContent, row().hidden, row().querySelectorAll('.an-wrap, .cat-chart-inner').length];
    const before = look();
    btn().click();
    const open = look();
    btn().click();
    const shut = look();
    btn().click();
    redraw();
    return { before, open, shut, redrawn: look() };
  });
  assert.deepEqual(st, {
    before: ['Zobrazit srovnání', true, 0],
    open: ['Skrýt podrobnosti', false, 2],
    shut: ['Zobrazit srovnání', true, 2],
    redrawn: ['Zobrazit srovnání', true, 0],
  });
});

test('the charts follow a change: at once while shown, when next shown while hidden', async () => {
  await seed(app);
  await openMonth(app, 2);
  const st = await inPage(app, async () => {
    const { ui, redraw } = await import('/core/state.js');
    const { commit, skipRecThisMonth } = await import('/core/data.js');
    const btn = () => document.querySelector('.month-wrap .analytics-toggle-btn');
    const charts = () => document.querySelector('.month-wrap .mo-charts-row').textContent;
    // What a full drawing of the month shows now.
    const fresh = () => { redraw(); btn().click(); return charts(); };
    const { monthRows } = await import('/views/month-rows.js');
    const [a, b] = monthRows(ui.data, 2).filter((r) => r.isRec && r.type === 'ven' && r.amount > 0).map((r) => r.id);
    btn().click();
    const before = charts();
    skipRecThisMonth(ui.data, 2, a);
    commit();
    const shown = charts();
    const shownFresh = fresh();
    btn().click();
    skipRecThisMonth(ui.data, 2, b);
    commit();
    btn().click();
    const reopened = charts();
    return { changed: shown !== before, shown: shown === shownFresh, reopened: reopened === fresh() };
  });
  assert.deepEqual(st, { changed: true, shown: true, reopened: true });
});

// The screenshots are for a person to look at; what can be read from the
// page is checked on each of them: the theme and language in force, the
// table in the window's width, the override and the note shown, the cards
// equal to moSaldo, and the search dialog with the month's rows.
test('the month view in light and dark, Czech and English, large and small, with screenshots', async () => {
  const doc = await template(app);
  doc.recOverrides[2] = { rvt1: { name: 'telefon & internet', amount: 1100, day: 20 } };
  doc.rec.ven[0].cat = '30';
  doc.rec.ven[3].cat = '40';
  doc.recNotes[2] = { rvn1: 'zálohově na služby' };
  const shots = [
    ['light', 'cs', 1400, 900], ['dark', 'cs', 1400, 900], ['light', 'en', 800, 600], ['dark', 'en', 800, 600],
  ];
  const size = await inPage(app, () => [outerWidth, outerHeight]);
  try {
    for (const [theme, lang, w, hgt] of shots) {
      await seed(app, { doc, lang, settings: { theme } });
      wm(app, '-e', `0,-1,-1,${w},${hgt}`);
      await waitFor(app, `innerWidth <= ${w}`);
      await openMonth(app, 2);
      await new Promise((r) => setTimeout(r, 600));
      const at = `${theme} ${lang} ${w}`;
      const page = await inPage(app, () => ({
        dark: document.documentElement.classList.contains('dark'),
        head: document.querySelector('.it-table th')?.textContent,
        overflow: document.documentElement.scrollWidth - innerWidth,
        note: [...document.querySelectorAll('.it-table tbody tr')].some((tr) => tr.textContent.includes('zálohově na služby')),
      }));
      assert.deepEqual([page.dark, page.head], [theme === 'dark', lang === 'cs' ? 'Název' : 'Name'], at);
      assert.ok(page.overflow <= 0, `${at}: the page is ${page.overflow} px wider than the window`);
      assert.ok(page.note, `${at}: the recurring item's note of the month is shown`);
      const phone = (await shownMonth(app)).rows.find((r) => r.name === 'telefon & internet');
      assert.equal(phone.amount, await inPage(app, async () => (await import('/toolkit/i18n.js')).fmt(1100)), at);
      assert.ok(phone.badge, `${at}: the override is marked`);
      await assertFiguresFollow(app, 2);
      await screenshot(app, `month-${theme}-${lang}-${w}.png`);
    }
    await clickText(app, '.mo-search-btn', 'Search item');
    await new Promise((r) => setTimeout(r, 300));
    const hits = await inPage(app, () => ({
      focused: document.activeElement?.classList.contains('search-input'),
      count: document.querySelectorAll('#modal-box .choice-btn').length,
      rows: document.querySelectorAll('.it-table tbody tr').length,
    }));
    assert.equal(hits.focused, true, 'the search field has the focus');
    assert.equal(hits.count, hits.rows, 'an empty search lists every row of the month');
    await screenshot(app, 'month-search-dark-en.png');
  } finally {
    wm(app, '-e', `0,-1,-1,${size[0]},${size[1]}`);
  }
});
