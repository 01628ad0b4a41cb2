// Recurring and one-time item dialogs in the real program: what each action
// stores, and that the month figures follow the stored document.
// Reads the date (today's month, day or year): scripts/test.sh runs it again on 2 January.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key } from 'selenium-webdriver';
import { useApp, inPage, waitFor } from './harness.js';
import {
  DASH, YEAR, seed, stored, template, openMonth, dialogOpen, clickText, fill, dialog, save,
  pickCategory, shownMonth, assertFiguresFollow, pinToday,
} from './items-helpers.js';

const app = useApp({ ready: DASH });

const noId = ({ id, ...rest }) => rest;
const lastVen = async () => noId((await stored(app)).rec.ven.at(-1));

test('new recurring item from the dashboard: what the fields store', async () => {
  // [language, field values, mode steps, stored item]
  const cases = [
    ['cs', { Název: '', 'Částka (CZK)': '' }, [], { name: 'položka', amount: 0, day: 1, cat: '', from: 0, to: 11 }],
    // In English a comma groups thousands.
    ['en', { Name: '', 'Amount (CZK)': '1,234' }, [], { name: 'položka', amount: 1234, day: 1, cat: '', from: 0, to: 11 }],
    ['cs', { Název: 'dluh', 'Částka (CZK)': '-40', 'Den v měsíci': '31' }, [], { name: 'dluh', amount: -40, day: 31, cat: '', from: 0, to: 11 }],
    // every month toggled off: stays on the dashboard, active in no month
    ['cs', { Název: 'nikdy' }, ['Vlastní', ...Array.from({ length: 12 }, (_, i) => i)], { name: 'nikdy', amount: 0, day: 1, cat: '', months: [] }],
    ['cs', { Název: 'obráceně', 'Od měsíce': '9', 'Do měsíce': '2' }, [], { name: 'obráceně', amount: 0, day: 1, cat: '', from: 9, to: 2 }],
    // custom and back to range: the range is what is stored
    ['cs', { Název: 'zpět' }, ['Vlastní', 'Rozsah'], { name: 'zpět', amount: 0, day: 1, cat: '', from: 0, to: 11 }],
  ];
  for (const [lang, vals, steps, want] of cases) {
    await seed(app, { lang });
    await inPage(app, () => document.querySelector('.rec-col-out .rec-btn-bar .add-btn').click());
    const dlg = await dialog(app);
    assert.equal(dlg.title, lang === 'cs' ? 'Nová opakující se položka' : 'New recurring item');
    assert.deepEqual(dlg.buttons, lang === 'cs' ? ['Zrušit', 'Uložit'] : ['Cancel', 'Save']);
    await fill(app, vals);
    for (const s of steps) {
      if (typeof s === 'number') await inPage(app, (i) => document.querySelectorAll('.mo-grid-btn')[i].click(), s);
      else await clickText(app, '.mode-btn', s, { inDialog: true });
    }
    await save(app);
    assert.deepEqual(await lastVen(), want, JSON.stringify(vals));
    const names = await inPage(app, () => [...document.querySelectorAll('.rec-col-out .ri-name')].map((e) => e.textContent));
    assert.equal(names.at(-1), want.name);
  }
  // a range item saved after a trip through custom mode shows in its months
  await openMonth(app, 5);
  assert.equal((await shownMonth(app)).rows.some((r) => r.name === 'zpět'), true);
});

test('editing: a range item turned custom loses its range, a custom item opens on Jan–Dec', async () => {
  await seed(app);
  await clickText(app, '.rec-col-out .ri-name', 'nájem');
  let dlg = await dialog(app);
  assert.deepEqual([dlg.title, dlg.subtitle], ['Upravit opakující se položku', 'nájem']);
  assert.deepEqual(dlg.buttons, ['Smazat', 'Zrušit', 'Uložit']);
  await clickText(app, '.mode-btn', 'Vlastní', { inDialog: true });
  assert.deepEqual((await dialog(app)).months, Array(12).fill(true));
  for (const m of [0, 1, 2, 3, 4, 5, 7, 8, 9, 10]) await inPage(app, (i) => document.querySelectorAll('.mo-grid-btn')[i].click(), m);
  await save(app);
  let doc = await stored(app);
  assert.deepEqual(doc.rec.ven[0], { id: 'rvn1', name: 'nájem', amount: 14000, day: 1, cat: '', months: [6, 11] });
  assert.equal(doc.rec.ven.length, 7);

  await clickText(app, '.rec-col-out .ri-name', 'nájem');
  dlg = await dialog(app);
  assert.deepEqual(dlg.months, Array.from({ length: 12 }, (_, i) => i === 6 || i === 11));
  await clickText(app, '.mode-btn', 'Rozsah', { inDialog: true });
  dlg = await dialog(app);
  assert.deepEqual([dlg.fields['Od měsíce'], dlg.fields['Do měsíce']], ['0', '11']);
  await save(app);
  doc = await stored(app);
  assert.deepEqual(doc.rec.ven[0], { id: 'rvn1', name: 'nájem', amount: 14000, day: 1, cat: '', from: 0, to: 11 });
});

test('month view add: start month and direction preset, category kept when the direction flips', async () => {
  await seed(app);
  await openMonth(app, 4);
  await clickText(app, '.mo-add-bar .add-btn', '+ přidat pravidelnou položku');
  let dlg = await dialog(app);
  assert.equal(dlg.fields['Směr'], 'ven');
  assert.equal(dlg.fields['Od měsíce'], '4');
  assert.equal(dlg.fields.Kategorie, '—');
  await pickCategory(app, 'Spotřeba');
  await fill(app, { Název: 'prémie', 'Částka (CZK)': '2000', Směr: 'dovnitr' });
  dlg = await dialog(app);
  assert.equal('Kategorie' in dlg.fields, false, 'no category row for income');
  await save(app);
  const doc = await stored(app);
  assert.deepEqual(noId(doc.rec.dovnitr.at(-1)), { name: 'prémie', amount: 2000, day: 1, cat: '40', from: 4, to: 11 });
  const rows = (await shownMonth(app)).rows;
  assert.ok(rows.some((r) => r.name === 'prémie' && r.dir === '↑'));
  await assertFiguresFollow(app, 4);
});

test('month override: equal is applied without a badge, a change shows one, delete restores', async () => {
  await seed(app);
  await openMonth(app, 2);
  const editRow = async (name) => {
    await inPage(app, (n) => [...document.querySelectorAll('.it-table tbody tr')]
      .find((tr) => tr.textContent.includes(n)).querySelector('.act-edit').click(), name);
    await clickText(app, '.choice-btn', 'Upravit pouze tento měsíc', { inDialog: true });
  };
  const row = async (name) => (await shownMonth(app)).rows.find((r) => r.name === name);

  await editRow('telefon & internet');
  let dlg = await dialog(app);
  assert.deepEqual([dlg.title, dlg.subtitle, dlg.buttons], ['Upravit v březnu', 'telefon & internet', ['Zrušit', 'Uložit']]);
  await save(app);
  let doc = await stored(app);
  assert.deepEqual(doc.recOverrides[2], { rvt1: { name: 'telefon & internet', amount: 900, day: 20 } });
  assert.deepEqual(await row('telefon & internet'), { ...(await row('telefon & internet')), badge: null, italic: false });

  await editRow('telefon & internet');
  await fill(app, { 'Den v měsíci': '27', 'Částka (CZK)': '1100' });
  await save(app);
  const r = await row('telefon & internet');
  assert.deepEqual([r.day, r.badge, r.italic, r.cls], ['27.', ' *upraveno pro tento měsíc', true, 'rec-row ov-row']);
  await assertFiguresFollow(app, 2);

  await editRow('telefon & internet');
  dlg = await dialog(app);
  assert.deepEqual([dlg.fields['Částka (CZK)'], dlg.buttons], ['1100', ['Smazat', 'Zrušit', 'Uložit']]);
  await clickText(app, '.btn-del', 'Smazat', { inDialog: true });
  doc = await stored(app);
  assert.deepEqual(doc.recOverrides[2], {});
  assert.deepEqual([(await row('telefon & internet')).day, (await row('telefon & internet')).badge], ['20.', null]);
  // other months never saw the override
  assert.equal(doc.recOverrides[3], undefined);
  await assertFiguresFollow(app, 2);
});

test('skip and delete a recurring item, with the linked fixed rows', async () => {
  const linkedTwice = async () => {
    const d = await template(app);
    d.pevne[1].linkedRecId = 'rvh1'; // the pension account follows the mortgage payment too
    return d;
  };
  const fromDash = async () => {
    await clickText(app, '.rec-col-out .ri-name', 'hypotéka');
    await clickText(app, '.btn-del', 'Smazat', { inDialog: true });
  };
  const skipped = (doc) => Object.entries(doc.recSkip).filter(([, ids]) => ids.includes('rvh1')).map(([m]) => Number(m));
  // [what, how to get there, choice, check]
  const BOTH = 'Propojeno s pevnými účty: Penzijko, Hypotéka ČSOBMazání v celém roce odstraní propojení.';
  const cases = [
    ['this month only', async () => { await openMonth(app, 6); await inPage(app, () => [...document.querySelectorAll('.it-table tbody tr')].find((tr) => tr.textContent.includes('hypotéka')).querySelector('.act-del').click()); },
      'Pouze tento měsíc', (doc) => { assert.deepEqual(skipped(doc), [6]); assert.equal(doc.pevne[2].linkedRecId, 'rvh1'); }],
    ['from December onwards', async () => { await pinToday(app, `${YEAR}-12-05T12:00:00`); await fromDash(); },
      'Od prosince dále', (doc) => assert.deepEqual(skipped(doc), [11])],
    ['from May onwards while next year is shown', async () => {
      await pinToday(app, `${YEAR}-05-05T12:00:00`);
      await inPage(app, async (y) => (await import('/toolkit/nav.js')).goYear(y), YEAR + 1);
      await fromDash();
    }, 'Od května dále', async (doc) => {
      // this year's document is untouched; the shown year's skips start at today's month
      assert.deepEqual(skipped(doc), []);
      const next = JSON.parse(await inPage(app, async (k) => (await import('/core/state.js')).readItem(k), `bgt4_template_${YEAR + 1}`));
      assert.deepEqual(Object.keys(next.recSkip).filter((m) => next.recSkip[m].includes('rvh1')).map(Number), [4, 5, 6, 7, 8, 9, 10, 11]);
    }, BOTH.replace('Penzijko, ', '')], // the next year is the unchanged example
    ['entire year', fromDash, 'V celém roce', (doc) => {
      assert.equal(doc.rec.ven.some((it) => it.id === 'rvh1'), false);
      assert.deepEqual(doc.pevne.map((p) => p.linkedRecId), ['rdf1', null, null]);
      assert.deepEqual(doc.rec.ven.map((it) => it.id), ['rvn1', 'rvp1', 'rvj1', 'rvt1', 'rvs1', 'rvhe1']);
    }],
  ];
  for (const [what, open, choice, check, info = BOTH] of cases) {
    await seed(app, { doc: await linkedTwice() });
    await open();
    const dlg = await dialog(app);
    assert.deepEqual([dlg.title, dlg.subtitle], ['Smazat opakující se položku', 'hypotéka'], what);
    assert.equal(dlg.info, info, what);
    await clickText(app, '.choice-btn', choice, { inDialog: true });
    if (check) await check(await stored(app));
  }

  // skipped: gone from the month's table and figures
  await seed(app, { doc: await linkedTwice() });
  await openMonth(app, 6);
  await inPage(app, () => [...document.querySelectorAll('.it-table tbody tr')].find((tr) => tr.textContent.includes('hypotéka')).querySelector('.act-del').click());
  await clickText(app, '.choice-btn', 'Pouze tento měsíc', { inDialog: true });
  assert.equal((await shownMonth(app)).rows.some((r) => r.name === 'hypotéka'), false);
  await assertFiguresFollow(app, 6);
});

test('one-time items: new with defaults, edit keeps the note, both deletes', async () => {
  await seed(app, { settings: { advOtType: 'dovnitr', advDefaultDay: '1' } });
  const today = await inPage(app, async () => (await import('/core/state.js')).ui.ND);
  await openMonth(app, 8);
  await clickText(app, '.mo-add-bar .add-btn', '+ přidat jednorázovou položku');
  let dlg = await dialog(app);
  assert.deepEqual(dlg, { ...dlg, title: 'Nová jednorázová položka', subtitle: null, buttons: ['Zrušit', 'Uložit'] });
  assert.deepEqual(dlg.fields, { Název: '', 'Částka (CZK)': '', 'Den v měsíci': String(today), Směr: 'dovnitr' });
  // a category chosen as an expense stays when the direction flips back
  await fill(app, { Směr: 'ven' });
  await pickCategory(app, 'Spotřeba');
  await fill(app, { Směr: 'dovnitr' });
  assert.equal('Kategorie' in (await dialog(app)).fields, false);
  await save(app);
  let doc = await stored(app);
  assert.deepEqual(noId(doc.ot[8].at(-1)), { name: 'položka', amount: 0, day: today, type: 'dovnitr', cat: '40', note: '' });

  // the example's first January item carries a note the dialog must keep
  await inPage(app, async () => (await import('/toolkit/nav.js')).showMonth(0));
  await inPage(app, () => [...document.querySelectorAll('.it-table tbody tr')].find((tr) => tr.textContent.includes('Zimní pneumatiky')).querySelector('.act-edit').click());
  dlg = await dialog(app);
  assert.deepEqual([dlg.title, dlg.buttons], ['Upravit položku', ['Smazat', '→ Pravidelná', 'Zrušit', 'Uložit']]);
  // In Czech a point groups thousands.
  await fill(app, { 'Částka (CZK)': '5.100' });
  await pickCategory(app, 'Spotřeba');
  await save(app);
  doc = await stored(app);
  assert.deepEqual(doc.ot[0][0], { id: 'ot01', name: 'Zimní pneumatiky', amount: 5100, day: 12, type: 'ven', cat: '40', note: 'servis Auto Dvořák' });
  await assertFiguresFollow(app, 0);

  // the dialog's Delete leads to a choice; the table's delete to a confirmation
  await inPage(app, () => [...document.querySelectorAll('.it-table tbody tr')].find((tr) => tr.textContent.includes('Zimní')).querySelector('.act-edit').click());
  await clickText(app, '.btn-del', 'Smazat', { inDialog: true });
  dlg = await dialog(app);
  assert.deepEqual([dlg.title, dlg.subtitle], ['Smazat položku', 'Zimní pneumatiky']);
  await clickText(app, '.choice-btn', 'Smazat', { inDialog: true });
  await inPage(app, () => [...document.querySelectorAll('.it-table tbody tr')].find((tr) => tr.textContent.includes('Roční pojistka')).querySelector('.act-del').click());
  assert.equal((await stored(app)).ot[0].length, 1, 'nothing gone before the confirmation');
  await clickText(app, '.modal-actions .btn-del', 'Smazat', { inDialog: true });
  doc = await stored(app);
  assert.deepEqual(doc.ot[0], []);
  await assertFiguresFollow(app, 0);
});

test('conversion of an income one-time item, and what a cancel leaves', async () => {
  const startConversion = async () => {
    await openMonth(app, 1);
    await inPage(app, () => [...document.querySelectorAll('.it-table tbody tr')].find((tr) => tr.textContent.includes('Bonus od šéfa')).querySelector('.act-edit').click());
    await fill(app, { Název: '', 'Částka (CZK)': '' }); // cleared: the item's own values go over
    await clickText(app, '.ot-convert-btn', '→ Pravidelná', { inDialog: true });
  };
  const leave = {
    Cancel: () => clickText(app, '.btn-cc', 'Zrušit', { inDialog: true }),
    Escape: () => app.driver.actions().sendKeys(Key.ESCAPE).perform(),
    backdrop: () => inPage(app, () => document.getElementById('modal-bg').click()),
  };
  for (const [how, go] of Object.entries(leave)) {
    await seed(app);
    await startConversion();
    await go();
    await waitFor(app, async () => !(await dialogOpen(app)));
    assert.equal(await stored(app), null, `${how}: nothing stored`);
    const rows = (await shownMonth(app)).rows;
    assert.ok(rows.some((r) => r.name === 'Bonus od šéfa'), `${how}: the item is still there`);
  }

  await seed(app);
  await startConversion();
  const dlg = await dialog(app);
  assert.equal(dlg.title, 'Nová opakující se položka');
  assert.deepEqual(dlg.fields, {
    Název: 'Bonus od šéfa', 'Částka (CZK)': '10000', 'Den v měsíci': '28',
    'Od měsíce': '1', 'Do měsíce': '11',
  });
  await save(app);
  const doc = await stored(app);
  assert.deepEqual(doc.ot[1].map((o) => o.id), ['ot11']);
  assert.deepEqual(noId(doc.rec.dovnitr.at(-1)), { name: 'Bonus od šéfa', amount: 10000, day: 28, cat: '', from: 1, to: 11 });
  assert.equal(doc.rec.ven.length, 7);
  await assertFiguresFollow(app, 1);
});

test('a keyboard user reaches the dialog fields; Escape closes without a change', async () => {
  await seed(app);
  await app.driver.findElement(By.css('.rec-col-in .rec-btn-bar .add-btn')).click();
  await waitFor(app, `document.activeElement && document.activeElement.closest('#modal-box') !== null`);
  await app.driver.actions().sendKeys('výplata').perform();
  await app.driver.actions().sendKeys(Key.ESCAPE).perform();
  await waitFor(app, async () => !(await dialogOpen(app)));
  assert.equal(await stored(app), null);
});
