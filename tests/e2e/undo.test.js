// Undo and redo in the real program: each kind of change taken back with
// Ctrl+Z and done again with Ctrl+Shift+Z / Ctrl+Y, the notice after a
// removal and its "Undo" button, the rules every shortcut follows, and a
// restart that leaves nothing to undo.
// Reads the date (today's month, day or year): scripts/test.sh runs it again on 2 January.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key } from 'selenium-webdriver';
import { useApp, inPage, waitFor, readStorage } from './harness.js';

const YEAR = new Date().getFullYear();
const READY = `document.querySelectorAll('#hdr-actions .danger-btn').length === 1`;
const PROFILES = JSON.stringify([{ name: 'empty', pwd: '' }, { name: 'template', pwd: '' }]);
const MODAL_SHOWN = `getComputedStyle(document.getElementById('modal')).display !== 'none'`;
const KEY = `bgt4_template_${YEAR}`;
const NOTICE = '.undo-notice';

const app = useApp({ ready: READY });
const seed = () => app.seed({ profiles: PROFILES, activeProfile: 'template' }, { clear: true });
const stored = () => readStorage(app, KEY);

async function press(...chord) {
  let a = app.driver.actions();
  for (const k of chord.slice(0, -1)) a = a.keyDown(k);
  a = a.sendKeys(chord[chord.length - 1]);
  for (const k of chord.slice(0, -1).reverse()) a = a.keyUp(k);
  await a.perform();
}
const undoKey = () => press(Key.CONTROL, 'z');
const redoKeys = [() => press(Key.CONTROL, Key.SHIFT, 'z'), () => press(Key.CONTROL, 'y')];

// One change through the page's writers, as its dialog or view makes it.
const change = (name) => inPage(app, async (kind) => {
  const { ui } = await import('/core/state.js');
  const data = await import('/core/data.js');
  const items = await import('/core/items.js');
  const year = await import('/core/year-edits.js');
  const acc = await import('/core/accounts.js');
  const d = ui.data;
  const edits = {
    skipMonth: () => data.skipRecThisMonth(d, 2, d.rec.ven[0].id),
    deleteRecEverywhere: () => items.deleteRecEverywhere(d, 'ven', d.rec.ven[0].id),
    deleteOneTime: () => items.deleteOt(d, 0, d.ot[0][0].id),
    deleteAccount: () => acc.removeRowById(d.tekute, d.tekute[0].id),
    clearMonth: () => year.clearMonth(d, 4, true),
    transfer: () => year.transferFromPrev(d, data.load(ui.yr - 1)),
    accountValue: () => acc.setAccValue(d.tekute[1], 3, 12345),
    addPayment: () => year.addOneTimePayment(d, 5, { name: 'x', amount: 1, day: 1, dir: 'ven' }),
  };
  edits[kind]();
  data.commit({ removed: kind === 'accountValue' || kind === 'addPayment' ? null : `removed ${kind}` });
}, name);

test('every kind of change is undone with Ctrl+Z and done again with either redo key', async () => {
  await seed();
  const kinds = ['skipMonth', 'deleteRecEverywhere', 'deleteOneTime', 'deleteAccount', 'clearMonth',
    'transfer', 'accountValue', 'addPayment'];
  for (const [i, kind] of kinds.entries()) {
    const before = await stored();
    await change(kind);
    const after = await stored();
    assert.notEqual(after, before, kind);
    await undoKey();
    await waitFor(app, async () => (await stored()) === before);
    // What is drawn follows: the document in memory is the stored one.
    assert.ok(await inPage(app, async () => {
      const { ui } = await import('/core/state.js');
      const { load } = await import('/core/data.js');
      return JSON.stringify(ui.data) === JSON.stringify(load(ui.yr));
    }), kind);
    await redoKeys[i % 2]();
    await waitFor(app, async () => (await stored()) === after);
  }
  // And all the way back: the year was never stored before the first one.
  for (let i = 0; i < kinds.length; i++) await undoKey();
  await waitFor(app, async () => (await stored()) === null);
  assert.equal(await inPage(app, () => document.querySelectorAll('.mo-btn').length), 12);
});

test('deleting the year shows the notice; its Undo brings the year back, and it is read out', async () => {
  await seed();
  await change('accountValue');
  const before = await stored();
  await app.driver.findElement(By.css('#hdr-actions .danger-btn')).click();
  await waitFor(app, MODAL_SHOWN);
  await app.driver.findElement(By.css('#modal-box .btn-del')).click();
  await waitFor(app, `!!document.querySelector('${NOTICE}')`);
  assert.equal(JSON.parse(await stored()).tekute.length, 0);
  const text = await app.driver.findElement(By.css(`${NOTICE} .undo-notice-text`)).getText();
  assert.equal(text, `Rok ${YEAR} byl smazán.`);
  assert.match(await inPage(app, () => document.getElementById('live').textContent), new RegExp(`Rok ${YEAR} byl smazán`));
  await app.driver.findElement(By.css(`${NOTICE} .undo-notice-btn`)).click();
  await waitFor(app, async () => (await stored()) === before);
  assert.equal(await inPage(app, (c) => document.querySelector(c), NOTICE), null);
  assert.match(await inPage(app, () => document.getElementById('live').textContent), /Vráceno zpět/);
});

test('the notice goes when its change is no longer the one an undo takes back', async () => {
  await seed();
  await change('deleteOneTime');
  await waitFor(app, `!!document.querySelector('${NOTICE}')`);
  await change('accountValue'); // another change
  assert.equal(await inPage(app, (c) => document.querySelector(c), NOTICE), null);
  await change('deleteAccount');
  await waitFor(app, `!!document.querySelector('${NOTICE}')`);
  await press(Key.PAGE_DOWN); // another year
  await waitFor(app, `!document.querySelector('${NOTICE}')`);
  await press(Key.PAGE_UP);
  const before = await stored();
  await undoKey(); // the history of the year is found again
  await waitFor(app, async () => (await stored()) !== before);
  assert.equal(JSON.parse(await stored()).tekute.length, 2);
});

test('nothing is undone behind a dialog or in a text field, where Ctrl+Z is the field\'s own', async () => {
  await seed();
  await change('deleteAccount');
  const after = await stored();
  await press(Key.CONTROL, 'n');
  await waitFor(app, MODAL_SHOWN);
  const name = app.driver.findElement(By.css('#modal-box input[type=text], #modal-box input:not([type])'));
  await name.sendKeys('abc');
  await undoKey();
  assert.equal(await stored(), after);
  await press(Key.ESCAPE);
  await waitFor(app, `!(${MODAL_SHOWN})`);
  await undoKey();
  await waitFor(app, async () => (await stored()) !== after);
});

test('after a restart nothing is offered', async () => {
  await seed();
  await change('deleteAccount');
  const after = await stored();
  await app.restart();
  assert.equal(await inPage(app, async () => (await import('/core/data.js')).undoableStep()), null);
  await undoKey();
  await redoKeys[0]();
  assert.equal(await stored(), after);
  assert.equal(await inPage(app, (c) => document.querySelector(c), NOTICE), null);
});
