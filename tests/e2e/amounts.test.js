// The amount field of every dialog that takes an amount or a balance, typed
// into with the keyboard in the real program: what it reads, what it refuses
// (the field marked, a message under it, Save waiting), and what is stored.
// Reads the date (today's month, day or year): scripts/test.sh runs it again on 2 January.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import { useApp, inPage, waitFor, screenshot } from './harness.js';
import { DASH, seed, stored, dialogOpen, clickText } from './items-helpers.js';

const app = useApp({ ready: DASH });
const NB = '\u00A0';

// The one member of list whose id was not in before: what a dialog added.
const added = (list, before) => {
  const old = new Set(before.map((x) => x.id));
  const fresh = list.filter((x) => !old.has(x.id));
  assert.equal(fresh.length, 1, 'one item added');
  return fresh[0];
};
const allOt = (d) => Object.values(d.ot).flat();
// The document as the page holds it (the example one may not be stored yet).
const shownDoc = () => inPage(app, async () => JSON.parse(JSON.stringify((await import('/core/state.js')).ui.data)));

// Each dialog: how to open it (in the page), and where its amount lands in
// the stored document d (was: the document before).
const DIALOGS = [
  ['recurring item', async () => (await import('/dialogs/modals-rec.js')).openRecModal('ven', null),
    (d, was) => added(d.rec.ven, was.rec.ven).amount],
  ['month override', async () => {
    const { ui } = await import('/core/state.js');
    (await import('/dialogs/modals-rec.js')).openRecOverrideModal('ven', ui.data.rec.ven[0], 3);
  }, (d, was) => d.recOverrides[3][was.rec.ven[0].id].amount],
  ['one-time item', async () => (await import('/dialogs/modals-ot.js')).openOtModal(4, null),
    (d, was) => added(d.ot[4], was.ot[4]).amount],
  // New payment puts the item into today's month, whichever it is.
  ['new payment', async () => document.querySelector('.new-payment-btn').click(),
    (d, was) => added(allOt(d), allOt(was)).amount],
  ['account value', async () => {
    const { ui } = await import('/core/state.js');
    const { commit } = await import('/core/data.js');
    const row = ui.data.tekute[0];
    (await import('/dialogs/modals-accounts.js')).openAccValModal(row.name, 'Led', 0, (v) => { row.v[0] = v; commit(); });
  }, (d, was) => d.tekute.find((r) => r.id === was.tekute[0].id).v[0]],
  ['new liquid account', async () => (await import('/dialogs/modals-accounts.js')).openNewLiquidModal(2),
    (d, was) => added(d.tekute, was.tekute).v[2]],
];

const amountInput = () => app.driver.findElement(By.css('#modal-box .amount-field input'));
// The line's colour is read without its transition, which only advances
// while the engine draws frames.
const fieldState = () => inPage(app, async () => {
  const f = document.querySelector('#modal-box .amount-field');
  const inp = f.querySelector('input');
  inp.style.transition = 'none';
  const msg = f.querySelector('.field-msg');
  return {
    type: inp.type,
    mode: inp.inputMode,
    invalid: f.classList.contains('invalid'),
    aria: inp.getAttribute('aria-invalid'),
    msg: msg.hidden ? null : msg.textContent,
    focused: document.activeElement === inp,
    line: getComputedStyle(inp).borderBottomColor,
  };
});
const pressSave = () => clickText(app, '.btn-ok', '', { inDialog: true });

const FIRST_FOCUS = `(() => {
  const a = document.activeElement;
  return !!a && a.matches('input, select') && document.getElementById('modal-box').contains(a);
})()`;

async function open(fn) {
  await inPage(app, fn);
  await waitFor(app, `!!document.querySelector('#modal-box .amount-field')`);
  // Past the dialog's own first focus (on a timer), which would take the keys.
  await waitFor(app, FIRST_FOCUS);
}
async function typeAmount(text) {
  const inp = await amountInput();
  await inp.clear();
  await inp.click();
  if (text) await inp.sendKeys(text);
}

test('every amount dialog reads amounts as people write them, and says when it rounded one', async () => {
  // typed → stored; a decimal part is rounded and the note says so first
  const typed = [['1 234', 1234], [`12${NB}500,50`, 12501], ['12,49', 12], ['1.234', 1234], ['1 234 Kč', 1234],
    ['$ 12', 12], ['-40', -40], ['-2,5', -3], ['', 0]];
  for (const [name, openIt, where] of DIALOGS) {
    for (const [text, want] of typed) {
      await seed(app);
      const was = await shownDoc();
      await open(openIt);
      const f = await fieldState();
      assert.deepEqual([f.type, f.mode], ['text', 'numeric'], name);
      await typeAmount(text);
      await pressSave();
      if (/,\d/.test(text)) {
        // The click on Save left the field and showed the note: Save waits once.
        const n = await fieldState();
        assert.equal(await dialogOpen(app), true, `${name}: ${text} waits once`);
        assert.deepEqual([n.invalid, n.aria, n.msg], [false, null,
          `Uloženo jako ${want < 0 ? '-' : ''}${Math.abs(want).toLocaleString('cs-CZ').replace(/\s/g, NB)}${NB}Kč: částky jsou v celých korunách.`], `${name}: ${text}`);
        await pressSave();
      }
      await waitFor(app, async () => !(await dialogOpen(app)));
      assert.equal(where(await stored(app), was), want, `${name}: ${JSON.stringify(text)}`);
    }
  }
});

test('a rounded amount is noted once the field is left, in either language, and read as that language writes', async () => {
  for (const [lang, text, note, want] of [
    ['cs', '1 234,50', `Uloženo jako 1${NB}235${NB}Kč: částky jsou v celých korunách.`, 1235],
    ['en', '1,234.50', 'Stored as 1,235: amounts are whole units.', 1235],
  ]) {
    await seed(app, { lang });
    const was = await shownDoc();
    await open(DIALOGS[3][1]);
    await typeAmount(text);
    await app.driver.findElement(By.css('#modal-box input[type=text]:not(.amount-input)')).click();
    await waitFor(app, "!!document.querySelector('#modal-box .amount-field.rounded .field-msg:not([hidden])')");
    assert.equal((await fieldState()).msg, note);
    await screenshot(app, `amount-rounded-note-${lang}.png`);
    // Read once it was left: Save stores at once.
    await pressSave();
    await waitFor(app, async () => !(await dialogOpen(app)));
    assert.equal(DIALOGS[3][2](await stored(app), was), want, lang);
  }
  // In English a comma groups thousands.
  await seed(app, { lang: 'en' });
  const was = await shownDoc();
  await open(DIALOGS[3][1]);
  await typeAmount('1,234');
  await pressSave();
  await waitFor(app, async () => !(await dialogOpen(app)));
  assert.equal(DIALOGS[3][2](await stored(app), was), 1234);
});

test('what an amount field cannot read is marked, explained, and not saved until mended', async () => {
  const digits = 'Zadejte částku v celých korunách číslicemi, např. 1 234 nebo 12 500.';
  const refused = [
    ['abc', digits], ['12a5', digits], ['1e9', digits], ['12 34', digits],
    ['1,234.50', 'Čárka a tečka v tomto pořadí nejsou jasné: v češtině je čárka desetinná a tisíce se oddělují mezerou (1 234).'],
    ['99999999999999999999', `Tak velká částka být nemůže: nejvýše 999${NB}999${NB}999${NB}999.`],
  ];
  for (const [name, openIt, where] of DIALOGS) {
    await seed(app);
    const before = await stored(app);
    const was = await shownDoc();
    await open(openIt);
    const clean = (await fieldState()).line;
    for (const [text, msg] of refused) {
      await typeAmount(text);
      await pressSave();
      const f = await fieldState();
      assert.equal(await dialogOpen(app), true, `${name}: ${text} keeps the dialog open`);
      assert.deepEqual([f.invalid, f.aria, f.msg, f.focused], [true, 'true', msg, true], `${name}: ${text}`);
      assert.notEqual(f.line, clean, `${name}: the line turns red`);
    }
    assert.deepEqual(await stored(app), before, `${name}: nothing stored`);
    // Mending the text takes the mark away at once; Save then stores it.
    await typeAmount('999 999 999 999');
    const f = await fieldState();
    assert.deepEqual([f.invalid, f.aria, f.msg], [false, null, null], name);
    await pressSave();
    await waitFor(app, async () => !(await dialogOpen(app)));
    assert.equal(where(await stored(app), was), 999999999999, name);
  }
});

test('the message speaks the interface language; leaving the field marks it at once', async () => {
  await seed(app, { lang: 'en' });
  await open(DIALOGS[0][1]);
  await typeAmount('12a5');
  await app.driver.findElement(By.css('#modal-box input[type=text]')).click(); // the name field
  assert.equal((await fieldState()).msg, 'Enter the amount in whole units, in digits, e.g. 1,234 or 12 500.');
  await typeAmount('1000000000000');
  await pressSave();
  assert.equal((await fieldState()).msg, `An amount can be at most 999${NB}999${NB}999${NB}999.`);
});
