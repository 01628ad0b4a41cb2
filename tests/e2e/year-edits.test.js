// New payment, carrying the previous year over, deleting a month or a year:
// reached from the header as a user does, results read back from storage.
// Reads the date (today's month, day or year): scripts/test.sh runs it again on 2 January.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import { useApp, inPage, waitFor, readStorage } from './harness.js';

const YEAR = new Date().getFullYear();
const PREV = YEAR - 1;
const NOW_MO = new Date().getMonth();
const READY = `document.querySelectorAll('#hdr-actions .danger-btn').length === 1`;
const PROFILES = JSON.stringify([{ name: 'empty', pwd: '' }, { name: 'template', pwd: '' }]);
const MODAL_SHOWN = `getComputedStyle(document.getElementById('modal')).display !== 'none'`;

const app = useApp({ ready: READY });

// Starts over from exactly these entries. The profile list is part of them:
// without one the page would run its first-run set-up.
const seed = (entries) => app.seed({ profiles: PROFILES, activeProfile: 'empty', ...entries }, { clear: true });

const el = (css) => app.driver.findElement(By.css(css));
const click = async (css) => (await el(css)).click();
const doc = async (profile, y) => JSON.parse(await readStorage(app, `bgt4_${profile}_${y}`));
const view = () => inPage(app, async () => {
  const { ui } = await import('/core/state.js');
  return { view: ui.view, viewMo: ui.viewMo, yr: ui.yr, sortKey: ui.sortKey, sortDir: ui.sortDir };
});

// The header's Import button on the dashboard is the second text button.
const importBtn = async () => (await app.driver.findElements(By.css('#hdr-actions .export-btn')))[1];

async function openDialog(clickIt) {
  await clickIt();
  await waitFor(app, MODAL_SHOWN);
}
async function pressIn(css, text, { closes = true } = {}) {
  const buttons = await app.driver.findElements(By.css(`#modal-box ${css}`));
  for (const b of buttons) {
    if ((await b.getText()).includes(text)) { await b.click(); break; }
  }
  if (closes) await waitFor(app, `!(${MODAL_SHOWN})`);
}
const modalTitle = () => inPage(app, () => document.querySelector('#modal-box .modal-title').textContent);

// Fields of the new-payment form by their row's position.
const ROW = { name: 1, amount: 2, day: 3, dir: 4, month: 5, cat: 6, from: 7, to: 8 };
const control = async (key) => (await app.driver.findElements(By.css('#modal-box .form-row')))[ROW[key]]
  .findElement(By.css('input, select, button'));
async function choose(key, value) {
  const c = await control(key);
  await app.driver.executeScript((s, v) => { s.value = v; s.dispatchEvent(new Event('change')); }, c, String(value));
}

const NAME_FOCUSED = `document.activeElement === document.querySelectorAll('#modal-box .form-row')[1].querySelector('input')`;
async function newPayment({ rec = false, name, amount, ...selects }) {
  await openDialog(() => click('.new-payment-btn'));
  await waitFor(app, NAME_FOCUSED);
  if (rec) {
    const modes = await app.driver.findElements(By.css('#modal-box .mode-btn'));
    await modes[1].click();
  }
  if (name) await (await control('name')).sendKeys(name);
  if (amount) await (await control('amount')).sendKeys(amount);
  for (const [k, v] of Object.entries(selects)) await choose(k, v);
  await pressIn('.btn-ok', '');
}

test('new payment: one-time from the dashboard opens its month, from the month view stays; recurring keeps its range as entered', async () => {
  await seed({ globalSettings: JSON.stringify({ advDefaultDay: 'current' }) });
  const target = (NOW_MO + 5) % 12;

  await openDialog(() => click('.new-payment-btn'));
  const initial = await inPage(app, () => {
    const rows = [...document.querySelectorAll('#modal-box .form-row')];
    return {
      title: document.querySelector('#modal-box .modal-title').textContent,
      hidden: rows.map((r) => r.hidden),
      selects: rows.map((r) => r.querySelector('select')?.value ?? null),
      dirs: [...rows[4].querySelectorAll('option')].map((o) => o.value),
    };
  });
  assert.equal(initial.title, 'Nová platba');
  assert.deepEqual(initial.hidden, [false, false, false, false, false, false, false, true, true]);
  assert.deepEqual(initial.selects, [null, null, null, String(new Date().getDate()), 'ven', String(NOW_MO), null, String(NOW_MO), '11']);
  assert.deepEqual(initial.dirs, ['ven', 'dovnitr']);
  await waitFor(app, NAME_FOCUSED);
  // The switch and the direction only show and hide rows.
  await (await app.driver.findElements(By.css('#modal-box .mode-btn')))[1].click();
  await choose('dir', 'dovnitr');
  const hidden = await inPage(app, () => [...document.querySelectorAll('#modal-box .form-row')].map((r) => r.hidden));
  assert.deepEqual(hidden, [false, false, false, false, false, true, true, false, false]);
  await pressIn('.btn-cc', '');

  await newPayment({ name: 'Dárek <b>', amount: '1200', month: target });
  let d = await doc('empty', YEAR);
  assert.deepEqual(d.ot[target].map(({ id, ...o }) => o),
    [{ name: 'Dárek <b>', amount: 1200, day: new Date().getDate(), type: 'ven', cat: '', note: '' }]);
  assert.match(d.ot[target][0].id, /^i\d+$/);
  assert.deepEqual(await view(), { view: 'month', viewMo: target, yr: YEAR, sortKey: 'day', sortDir: 1 });

  // In the month view an income for another month; nothing typed as name.
  const other = (target + 3) % 12;
  await newPayment({ amount: '50', month: other, dir: 'dovnitr' });
  d = await doc('empty', YEAR);
  assert.deepEqual(d.ot[other].map((o) => [o.name, o.amount, o.type]), [['položka', 50, 'dovnitr']]);
  assert.equal((await view()).viewMo, target);

  await newPayment({ rec: true, name: 'Pojistka', amount: '300', from: 9, to: 2, day: 14 });
  d = await doc('empty', YEAR);
  assert.deepEqual(d.rec.ven.map(({ id, ...r }) => r), [{ name: 'Pojistka', amount: 300, day: 14, cat: '', from: 9, to: 2 }]);
  assert.equal((await view()).view, 'month');
  assert.equal(Object.values(d.ot).flat().length, 2, 'the recurring mode adds no one-time item');
});

const months = (entries, fill = null) => Object.assign(Array(12).fill(fill), entries);
const prevDoc = () => ({
  year: PREV,
  pevne: [{ id: 'p1', name: 'Spoření', kind: 'asset', inNetAssets: false, linkedRecId: 'r1', note: 'n', v: months({ 10: 500, 11: 0 }, 0) }],
  tekute: [{ id: 't1', name: 'Účet', note: 'banka', v: months({ 3: 4000 }) }],
  rec: {
    dovnitr: [{ id: 'r1', name: 'mzda', amount: 30000, day: 10, from: 0, to: 11 }],
    ven: [{ id: 'r2', name: 'nájem', amount: 12000, day: 1, from: 0, to: 11 }],
  },
  ot: { 5: [{ id: 'o1', name: 'old', amount: 1, day: 1, type: 'ven', note: '' }] },
  recNotes: {}, recSkip: {}, recOverrides: {},
});

async function transfer() {
  await openDialog(async () => (await importBtn()).click());
  const choices = await inPage(app, () => [...document.querySelectorAll('#modal-box .choice-btn')].map((b) => b.textContent));
  assert.ok(choices.includes(`Převést z roku ${PREV}`), String(choices));
  // The choice closes its dialog and opens the transfer's in its place.
  await pressIn('.choice-btn', `Převést z roku ${PREV}`, { closes: false });
  await waitFor(app, async () => (await modalTitle()) === `Převést z ${PREV}`);
  await pressIn('.btn-ok', 'Převést');
}

test('transfer into an empty year, then into a year with rows of the same names', async () => {
  const prevText = JSON.stringify(prevDoc());
  await seed({ [`bgt4_empty_${PREV}`]: prevText });
  await transfer();
  let d = await doc('empty', YEAR);
  assert.deepEqual(d.rec, prevDoc().rec);
  assert.deepEqual(d.pevne.map((r) => [r.name, r.kind, r.v[0], r.note, r.linkedRecId, 'inNetAssets' in r]),
    [['Spoření', 'asset', 500, 'n', 'r1', false]]);
  assert.deepEqual(d.tekute.map((r) => [r.name, r.v[0], r.v[1]]), [['Účet', 4000, null]]);
  assert.deepEqual(d.ot, {}, 'one-time items are not carried over');
  assert.equal(await readStorage(app, `bgt4_empty_${PREV}`), prevText, 'the previous year is never written');

  const mine = {
    year: YEAR,
    pevne: [{ id: 'a', name: 'Spoření', kind: 'asset', inNetAssets: true, linkedRecId: null, note: '', v: months({}, 0) }],
    tekute: [{ id: 'b', name: 'Účet', note: '', v: months({ 0: 0 }) }, { id: 'c', name: 'účet', note: '', v: months({}) }],
    rec: { dovnitr: [], ven: [{ id: 'x', name: 'gone', amount: 1, day: 1, from: 0, to: 11 }] },
    ot: { 2: [{ id: 'o', name: 'kept', amount: 9, day: 3, type: 'ven', note: '' }] },
    recNotes: {}, recSkip: { 2: ['x'] }, recOverrides: {},
  };
  await seed({ [`bgt4_empty_${PREV}`]: prevText, [`bgt4_empty_${YEAR}`]: JSON.stringify(mine) });
  await transfer();
  d = await doc('empty', YEAR);
  assert.deepEqual(d.rec, prevDoc().rec);
  assert.deepEqual(d.pevne.map((r) => [r.id, r.v[0]]), [['a', 500]]);
  assert.deepEqual(d.tekute.map((r) => [r.id, r.v[0]]), [['b', 0], ['c', null]], 'an entered 0 stays; names match by case');
  assert.deepEqual([d.ot, d.recSkip], [mine.ot, mine.recSkip]);

  // A second run changes nothing.
  const once = await readStorage(app, `bgt4_empty_${YEAR}`);
  await transfer();
  assert.equal(await readStorage(app, `bgt4_empty_${YEAR}`), once);
});

test('transfer in "template" from a year never stored uses the example document and stores nothing for it', async () => {
  const empty = { year: YEAR, pevne: [], tekute: [], rec: { dovnitr: [], ven: [] }, ot: {}, recNotes: {}, recSkip: {}, recOverrides: {} };
  await seed({ activeProfile: 'template', [`bgt4_template_${YEAR}`]: JSON.stringify(empty) });
  await transfer();
  const d = await doc('template', YEAR);
  const tpl = await inPage(app, async (y) => (await import('/core/data.js')).freshTemplate(y), PREV);
  assert.deepEqual(d.rec, tpl.rec);
  assert.deepEqual(d.pevne.map((r) => [r.name, r.kind, r.v[0], r.linkedRecId]),
    tpl.pevne.map((r) => [r.name, r.kind, r.v[11], r.linkedRecId]));
  assert.deepEqual(d.tekute.map((r) => [r.name, r.v[0]]), tpl.tekute.map((r) => [r.name, r.v[11]]));
  assert.deepEqual(d.ot, {});
  assert.equal(await readStorage(app, `bgt4_template_${PREV}`), null);
});

// March (2) of the displayed year: one item active all year, one skipped in
// March, one outside March; one-time items, skips, overrides and notes in
// March and April.
function monthDoc() {
  const d = {
    year: YEAR, pevne: [{ id: 'f', name: 'f', kind: 'asset', inNetAssets: true, linkedRecId: 'all', note: '', v: months({}, 0) }],
    tekute: [],
    rec: {
      dovnitr: [{ id: 'all', name: 'mzda', amount: 100, day: 1, from: 0, to: 11 }],
      ven: [
        { id: 'sk', name: 'skipped', amount: 10, day: 1, from: 1, to: 4 },
        { id: 'out', name: 'summer', amount: 10, day: 1, months: [6, 7] },
      ],
    },
    ot: {}, recNotes: {}, recSkip: {}, recOverrides: {},
  };
  for (const mi of [2, 3]) {
    d.ot[mi] = [{ id: `o${mi}`, name: 'o', amount: 5, day: 1, type: 'ven', note: '' }];
    d.recSkip[mi] = ['sk'];
    d.recOverrides[mi] = { all: { amount: 90 } };
    d.recNotes[mi] = { all: 'note' };
  }
  return d;
}

async function deleteMonth(withRec) {
  await inPage(app, async () => (await import('/toolkit/nav.js')).showMonth(2));
  await openDialog(() => click('#hdr-actions .danger-btn'));
  const shown = await inPage(app, () => ({
    title: document.querySelector('#modal-box .modal-title').textContent,
    focus: document.activeElement?.type ?? null,
  }));
  assert.equal(shown.title, `Smazat měsíc — Březen ${YEAR}`);
  await waitFor(app, `document.activeElement && document.activeElement.type === 'checkbox'`);
  // The option's text toggles the box.
  if (withRec) await click('#modal-box .del-month-opt span');
  await pressIn('.btn-del', 'Smazat měsíc');
  return doc('empty', YEAR);
}

test('delete month without the option keeps every recurring item; with it, items active that month leave the year', async () => {
  await seed({ [`bgt4_empty_${YEAR}`]: JSON.stringify(monthDoc()) });
  let d = await deleteMonth(false);
  for (const key of ['ot', 'recSkip', 'recOverrides', 'recNotes']) assert.deepEqual(Object.keys(d[key]), ['3'], key);
  assert.deepEqual(d.rec, monthDoc().rec);
  assert.equal((await view()).view, 'month');

  await seed({ [`bgt4_empty_${YEAR}`]: JSON.stringify(monthDoc()) });
  d = await deleteMonth(true);
  assert.deepEqual(d.rec.dovnitr, []);
  assert.deepEqual(d.rec.ven.map((r) => r.id), ['out'], 'the skipped item goes too');
  assert.equal(d.pevne[0].linkedRecId, 'all');
  assert.deepEqual(d.ot[3].map((o) => o.id), ['o3']);
});

test('delete year empties only the displayed year of the active profile; every other key is unchanged', async () => {
  const other = { ...monthDoc(), year: PREV };
  await seed({
    activeProfile: 'template',
    [`bgt4_template_${YEAR}`]: JSON.stringify({ ...monthDoc() }),
    [`bgt4_template_${PREV}`]: JSON.stringify(other),
    [`bgt4_empty_${YEAR}`]: JSON.stringify(monthDoc()),
    globalSettings: JSON.stringify({ lang: 'cs', advDefaultDay: 'current' }),
    ps_template: JSON.stringify({ currency: 'EUR' }),
    recCollapsed: JSON.stringify({ dovnitr: true, ven: false }),
  });
  const before = await readStorage(app);

  // Cancel first: nothing changes.
  await openDialog(() => click('#hdr-actions .danger-btn'));
  assert.equal(await inPage(app, () => document.querySelector('#modal-box .modal-title').textContent), `Smazat rok ${YEAR}`);
  await pressIn('.btn-cc', '');
  assert.deepEqual(await readStorage(app), before);

  await openDialog(() => click('#hdr-actions .danger-btn'));
  await pressIn('.btn-del', `Smazat rok ${YEAR}`);
  const afterAll = await readStorage(app);
  const key = `bgt4_template_${YEAR}`;
  assert.deepEqual(JSON.parse(afterAll[key]), {
    year: YEAR, pevne: [], tekute: [], rec: { dovnitr: [], ven: [] }, ot: {}, recNotes: {}, recSkip: {}, recOverrides: {},
  });
  delete afterAll[key];
  const rest = { ...before };
  delete rest[key];
  assert.deepEqual(afterAll, rest);

  // The emptied template year stays empty on the next start, not the example.
  await app.restart();
  const rows = await inPage(app, async () => {
    const { ui } = await import('/core/state.js');
    return ui.data.tekute.length + ui.data.rec.ven.length;
  });
  assert.equal(rows, 0);
});
