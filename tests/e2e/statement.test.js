// A bank statement held against the month's plan in the real program: each
// kind of file read and previewed, its movements taken in, the month's rows
// marked paid or late, an unplanned movement made a one-time item, the
// closing balance taken into an account, undone and redone; the dashboard's
// tile with the actual saldo. The statement is handed to the page's import
// as the bytes a picked file gives (the file chooser is the system's).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Key, until } from 'selenium-webdriver';
import { useApp, inPage, waitFor, screenshot, readStorage, wm } from './harness.js';
import * as F from '../unit/statement-fixtures.js';

const READY = `document.querySelectorAll('.mo-btn').length === 12`;
const PROFILES = JSON.stringify([{ name: 'empty', pwd: '' }, { name: 'template', pwd: '' }]);
const KEY = 'bgt4_empty_2025';
const MODAL_SHOWN = `getComputedStyle(document.getElementById('modal')).display !== 'none'`;

const rec = (id, name, amount, day) => ({ id, name, amount, day, from: 0, to: 11, cat: '' });
const DOC = {
  year: 2025,
  pevne: [],
  tekute: [{ id: 'acc', name: 'Běžný účet', note: '', v: [5000, 2000, null, null, null, null, null, null, null, null, null, null] }],
  rec: {
    dovnitr: [rec('mzda', 'mzda', 38500, 10)],
    ven: [rec('najem', 'nájem', 14000, 1), rec('hyp', 'hypotéka', 5380, 15), rec('tel', 'telefon', 900, 20),
      rec('sport', 'sport', 2000, 8)],
  },
  ot: {},
  recNotes: {},
  recSkip: {},
  recOverrides: {},
};

const app = useApp({ ready: READY });

// Starts on a year 2025 with the plan above, "today" 10 April 2025, in
// March's month view.
async function start({ lang = 'cs', theme = 'light' } = {}) {
  await app.seed({
    profiles: PROFILES, activeProfile: 'empty', [KEY]: JSON.stringify(DOC),
    globalSettings: JSON.stringify({ theme, lang }),
    ps_empty: JSON.stringify({ lang, advCategories: [{ key: 'food', name: 'Jídlo', color: '#e0a030' }] }),
  }, { clear: true });
  await inPage(app, async () => {
    (await import('/core/state.js')).setToday(new Date(2025, 3, 10, 12));
    const nav = await import('/toolkit/nav.js');
    nav.goYear(2025);
    nav.showMonth(2, { freshSort: true });
  });
  await waitFor(app, `!!document.querySelector('.it-table') && document.querySelector('.bil-yr-label').textContent.includes('2025')`);
}

const importBytes = (bytes, name) => inPage(app, async (b, n) => {
  const { importStatementBytes } = await import('/dialogs/modals-statement.js');
  await importStatementBytes(new Uint8Array(b), n);
}, [...bytes], name);

const preview = () => inPage(app, () => [...document.querySelectorAll('#modal-box .stmt-table tbody tr')].map((tr) => ({
  date: tr.children[0].textContent, amount: tr.children[1].textContent,
  pair: tr.querySelector('select')?.value ?? tr.children[3].textContent,
})));

async function takeIn({ balance = null } = {}) {
  if (balance) {
    await inPage(app, (id) => {
      const sel = [...document.querySelectorAll('#modal-box .form-row select')].pop();
      sel.value = id;
      sel.dispatchEvent(new Event('change'));
    }, balance);
  }
  await inPage(app, () => document.querySelector('#modal-box .stmt-take').click());
  await waitFor(app, `!(${MODAL_SHOWN}) && !!document.querySelector('.stmt-section:not([hidden])')`);
}

// The state badge of each planned row of the month table, by item id.
const badges = () => inPage(app, () => Object.fromEntries([...document.querySelectorAll('.it-table tbody tr[data-id]')]
  .map((tr) => [tr.dataset.id, tr.querySelector('.pay-state')?.className.replace('pay-state ', '') ?? null])));

// No transition or animation still running: what a screenshot should show.
const SETTLED = `document.getAnimations().every((a) => a.playState !== 'running')`;

const stored = async () => JSON.parse(await readStorage(app, KEY));

async function press(...chord) {
  let a = app.driver.actions();
  for (const m of chord.slice(0, -1)) a = a.keyDown(m);
  a = a.sendKeys(chord[chord.length - 1]);
  for (const m of chord.slice(0, -1).reverse()) a = a.keyUp(m);
  await a.perform();
}

test('each kind of file: previewed, taken in, the month\'s rows marked', async () => {
  const files = [
    ['vypis.gpc', F.gpcBytes()],
    ['vypis.xml', F.utf8(F.camtText({ version: '06' }))],
    ['vypis.ofx', F.ofx1Bytes()],
    ['vypis.csv', F.csvCzBytes()],
  ];
  for (const [name, bytes] of files) {
    await start();
    await importBytes(bytes, name);
    await waitFor(app, MODAL_SHOWN);
    const rows = await preview();
    assert.equal(rows.length, 6, name);
    assert.deepEqual(rows.map((r) => r.pair), ['rec:mzda', 'rec:najem', 'rec:hyp', 'rec:tel', '', ''], name);
    await takeIn();
    assert.deepEqual(await badges(), { mzda: 'pay-paid', najem: 'pay-paid', hyp: 'pay-paid', tel: 'pay-paid', sport: 'pay-late' }, name);
    assert.equal((await stored()).bank.tx[2].length, 6, name);
    // The same file again finds nothing new.
    await importBytes(bytes, name);
    await waitFor(app, MODAL_SHOWN);
    assert.ok((await inPage(app, () => document.querySelector('#modal-box .stmt-preview').textContent)).match(/0 nových.*6 už načtených/), name);
    assert.equal(await inPage(app, () => document.querySelector('#modal-box .stmt-take')?.disabled ?? true), true, name);
    await inPage(app, () => document.querySelector('#modal-box .btn-cc').click());
  }
});

test('an unplanned movement made an item, the balance taken, undone and redone; the dashboard tile; screenshots', async () => {
  for (const [lang, theme] of [['cs', 'light'], ['en', 'dark']]) {
    await start({ lang, theme });
    await importBytes(F.gpcBytes(), 'brezen.gpc');
    await waitFor(app, MODAL_SHOWN);
    await waitFor(app, SETTLED);
    await screenshot(app, `statement-preview-${theme}-${lang}.png`);
    await takeIn({ balance: 'acc' });
    let doc = await stored();
    assert.equal(doc.tekute[0].v[2], 16223);
    await waitFor(app, SETTLED);
    await screenshot(app, `statement-month-${theme}-${lang}.png`);

    // The café on the last day: made a one-time item with a category.
    const cafe = doc.bank.tx[2].find((t) => t.cents === -123456);
    await inPage(app, (key) => document.querySelector(`.stmt-unplanned-row[data-key="${CSS.escape(key)}"] .stmt-make`).click(), cafe.key);
    await waitFor(app, `!!document.querySelector('.cat-pick-option')`);
    await inPage(app, () => [...document.querySelectorAll('.cat-pick-option')].find((o) => o.textContent.includes('Jídlo')).click());
    await waitFor(app, `document.querySelectorAll('.stmt-unplanned-row').length === 1`);
    doc = await stored();
    const item = doc.ot[2].find((o) => o.name === 'Žluťoučký kůň café');
    assert.deepEqual({ amount: item.amount, day: item.day, type: item.type, cat: item.cat }, { amount: 1235, day: 31, type: 'ven', cat: 'food' });
    assert.equal((await badges())[item.id], 'pay-paid');

    // Undone: the item goes, the movement is unplanned again; redone: back.
    await inPage(app, () => document.activeElement?.blur());
    await press(Key.CONTROL, 'z');
    await waitFor(app, `document.querySelectorAll('.stmt-unplanned-row').length === 2`);
    assert.equal((await stored()).ot[2]?.length ?? 0, 0);
    await press(Key.CONTROL, 'z');
    await waitFor(app, `document.querySelector('.stmt-section').hidden`);
    doc = await stored();
    assert.equal(doc.bank?.tx?.[2]?.length ?? 0, 0);
    assert.equal(doc.tekute[0].v[2], null);
    await press(Key.CONTROL, Key.SHIFT, 'z');
    await press(Key.CONTROL, Key.SHIFT, 'z');
    await waitFor(app, `document.querySelectorAll('.stmt-unplanned-row').length === 1`);
    doc = await stored();
    assert.equal(doc.tekute[0].v[2], 16223);
    assert.equal(doc.ot[2].length, 1);
    await waitFor(app, SETTLED);
    await screenshot(app, `statement-month-item-${theme}-${lang}.png`);

    // The dashboard: March's tile with its actual saldo beside the plan.
    await inPage(app, async () => (await import('/toolkit/nav.js')).showDash());
    await waitFor(app, READY);
    const tile = await inPage(app, () => document.querySelectorAll('.mo-btn')[2].querySelector('.mo-act')?.textContent);
    assert.match(tile, lang === 'cs' ? /^skut\. \+17\s?223/ : /^actual \+17\s?223/);
    await waitFor(app, SETTLED);
    await screenshot(app, `statement-dash-${theme}-${lang}.png`);
  }
});

test('a cut file is refused with its reason and changes nothing', async () => {
  await start();
  const text = F.camtText();
  // The message box stops the page's script: the import starts after this
  // call has returned.
  const boxes = app.messageBoxes().length;
  await inPage(app, (b) => {
    setTimeout(async () => (await import('/dialogs/modals-statement.js')).importStatementBytes(new Uint8Array(b), 'cut.xml'), 0);
  }, [...F.utf8(text.slice(0, text.length - 50))]);
  const msg = await app.waitMessageBox(boxes);
  assert.match(msg, /„cut\.xml“: Soubor je neúplný.*Nic z něj nebylo načteno/);
  assert.equal((await stored()).bank, undefined);
});

test('a file of 100 000 movements is read under the progress line; Cancel changes nothing', async () => {
  await start();
  // The Cancel is pressed the moment the progress line shows, between two
  // slices of the read.
  const r = await inPage(app, async () => {
    const lines = ['Datum;Objem;Zpráva pro příjemce'];
    for (let i = 0; i < 100000; i++) lines.push(`${1 + (i % 28)}.3.2025;-${100 + (i % 900)},50;Nákup ${i}`);
    const bytes = new TextEncoder().encode(lines.join('\n'));
    let line = null;
    const seen = new MutationObserver(() => {
      const btn = document.querySelector('.import-progress button');
      if (!btn || line !== null) return;
      line = document.querySelector('.import-progress-line').textContent;
      btn.click();
    });
    seen.observe(document.body, { childList: true, subtree: true, characterData: true });
    const { importStatementBytes } = await import('/dialogs/modals-statement.js');
    const result = await importStatementBytes(bytes, 'velky.csv');
    seen.disconnect();
    return { size: bytes.length, line, result, dialog: getComputedStyle(document.getElementById('modal')).display };
  });
  assert.ok(r.size > 1 << 20);
  assert.match(r.line, /Načítám „velky\.csv“… \d+ %/);
  assert.equal(r.result, null);
  assert.equal(r.dialog, 'none');
  assert.equal((await stored()).bank, undefined);
});

test('a CSV whose columns cannot be told: chosen once, remembered for the same header', async () => {
  await start();
  const csv = F.utf8('Kdy;Kolik;Komu\n2.3.2025;-14 000,00;nájem březen\n9.3.2025;-80,00;pekárna\n');
  await importBytes(csv, 'jiny.csv');
  await waitFor(app, MODAL_SHOWN);
  const title = await inPage(app, () => document.querySelector('#modal-box .modal-title').textContent);
  assert.equal(title, 'Sloupce výpisu');
  await inPage(app, () => {
    const sels = [...document.querySelectorAll('#modal-box .form-row select')];
    [0, 1, -1, 2].forEach((v, i) => { sels[i].value = String(v); });
    document.querySelector('#modal-box .btn-ok').click();
  });
  await waitFor(app, `!!document.querySelector('#modal-box .stmt-preview')`);
  assert.deepEqual((await preview()).map((r) => [r.date, r.pair]), [['2. 3. 2025', 'rec:najem'], ['9. 3. 2025', '']]);
  await inPage(app, () => {
    document.querySelector('#modal-box .btn-cc').click();
    document.getElementById('modal-box').replaceChildren();
  });
  // The same header again goes straight to the preview.
  await importBytes(csv, 'jiny.csv');
  await waitFor(app, `!!document.querySelector('#modal-box .stmt-preview')`);
  assert.equal((await preview()).length, 2);
});

test('a statement in another currency is shown, not matched, and cannot be taken in', async () => {
  await start({ lang: 'en' });
  await importBytes(F.utf8(F.ofx2Text().replace('<CURDEF>CZK', '<CURDEF>EUR')), 'eur.ofx');
  await waitFor(app, MODAL_SHOWN);
  const text = await inPage(app, () => document.querySelector('#modal-box .stmt-refused').textContent);
  assert.match(text, /in EUR, the profile counts in CZK/);
  assert.equal((await preview()).length, 6);
  assert.equal(await inPage(app, () => !!document.querySelector('#modal-box .stmt-take')), false);
  await waitFor(app, SETTLED);
  await screenshot(app, 'statement-preview-currency-light-en.png');
});

test('a pairing changed after taking in: the item it names is paid, the movement no longer unplanned', async () => {
  await start();
  await importBytes(F.gpcBytes(), 'brezen.gpc');
  await waitFor(app, MODAL_SHOWN);
  await takeIn();
  const cafe = (await stored()).bank.tx[2].find((t) => t.cents === -123456);
  await inPage(app, (key) => {
    document.querySelector('.stmt-all summary').click();
    const sel = document.querySelector(`.stmt-all tr[data-key="${CSS.escape(key)}"] select`);
    sel.value = 'rec:sport';
    sel.dispatchEvent(new Event('change'));
  }, cafe.key);
  await waitFor(app, `document.querySelectorAll('.stmt-unplanned-row').length === 1`);
  assert.equal((await badges()).sport, 'pay-paid');
  assert.deepEqual((await stored()).bank.tx[2].find((t) => t.key === cafe.key).match, { kind: 'rec', id: 'sport' });
  // The list of all movements stays open across the redraw.
  assert.equal(await inPage(app, () => document.querySelector('.stmt-all').open), true);
});

test('the smallest window: the month with its statement, both languages', async () => {
  const size = await inPage(app, () => [outerWidth, outerHeight]);
  try {
    wm(app, '-e', '0,-1,-1,640,900');
    await waitFor(app, 'innerWidth <= 640');
    for (const [lang, theme] of [['cs', 'dark'], ['en', 'light']]) {
      await start({ lang, theme });
      await importBytes(F.gpcBytes(), 'brezen.gpc');
      await waitFor(app, MODAL_SHOWN);
      await waitFor(app, SETTLED);
      await screenshot(app, `statement-preview-640-${theme}-${lang}.png`);
      await takeIn();
      // Nothing of the section runs out of the window.
      const over = await inPage(app, () => [...document.querySelectorAll('.stmt-section *')]
        .filter((e) => e.getBoundingClientRect().right > innerWidth + 1).map((e) => e.className));
      assert.deepEqual(over, [], lang);
      await inPage(app, () => document.querySelector('.stmt-section').scrollIntoView());
      await waitFor(app, SETTLED);
      await screenshot(app, `statement-month-640-${theme}-${lang}.png`);
    }
  } finally {
    wm(app, '-e', `0,-1,-1,${size[0]},${size[1]}`);
  }
});
