// Rough edges of keys and pointer in the real program: where the focus goes
// after a new payment, the category picker moved with the arrow keys, drops
// that land on any cell, double clicks that act once, selections that do not
// stay behind, and the header's tooltip kept off the open popover. Keys and
// clicks go through WebDriver as real input.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { Key, Origin } from 'selenium-webdriver';
import { useApp, inPage, waitFor } from './harness.js';
import { largeProfileEntries } from '../../bench/large-doc.mjs';

const READY = `document.querySelectorAll('.mo-btn').length === 12`;
const YEAR = new Date().getFullYear();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function press(app, ...keys) {
  for (const k of keys) {
    const chord = Array.isArray(k) ? k : [k];
    let a = app.driver.actions();
    for (const m of chord.slice(0, -1)) a = a.keyDown(m);
    a = a.sendKeys(chord[chord.length - 1]);
    for (const m of chord.slice(0, -1).reverse()) a = a.keyUp(m);
    await a.perform();
  }
}

const focused = (app) => inPage(app, () => {
  const a = document.activeElement;
  if (!a || a === document.body) return 'body';
  return a.getAttribute('aria-label') || a.textContent.trim();
});
const dialogOpen = (app) => waitFor(app, `document.getElementById('modal').style.display === 'flex'`);
const dialogClosed = (app) => waitFor(app, `document.getElementById('modal').style.display === 'none'`);

// Tab until the focus is on a control matching css.
async function tabTo(app, css) {
  for (let i = 0; i < 40; i++) {
    if (await inPage(app, (css) => document.activeElement?.matches(css) || false, css)) return;
    await press(app, Key.TAB);
  }
  throw new Error(`Tab never reached ${css}`);
}

// A new payment typed from the keyboard: name, amount, then Save.
async function newPayment(app, name, amount, { recurring = false } = {}) {
  await inPage(app, () => document.activeElement?.blur());
  await press(app, [Key.CONTROL, 'n']);
  await dialogOpen(app);
  await waitFor(app, `document.activeElement?.closest('#modal-box') && document.activeElement.matches('input')`);
  if (recurring) await inPage(app, () => [...document.querySelectorAll('#modal-box .mode-btn')][1].click());
  await inPage(app, () => document.querySelector('#modal-box input').focus());
  await press(app, name, Key.TAB, amount);
  await tabTo(app, '#modal-box .btn-ok');
  await press(app, Key.ENTER);
  await dialogClosed(app);
}

describe('the focus after a new payment', () => {
  const app = useApp({ seed: { activeProfile: 'template' }, clear: true, ready: READY });

  test('a one-time payment: the month opens with the focus on the new row, and Tab goes on from there', async () => {
    await newPayment(app, 'Kino', '250');
    assert.equal(await inPage(app, async () => (await import('/core/state.js')).ui.view), 'month');
    assert.equal(await focused(app), 'Upravit: Kino');
    await press(app, Key.TAB);
    assert.equal(await focused(app), 'Smazat: Kino');
  });

  test('a recurring payment from the overview: the focus is on its row in the list', async () => {
    await inPage(app, async () => (await import('/toolkit/nav.js')).showDash());
    await newPayment(app, 'Posilovna', '900', { recurring: true });
    const at = await inPage(app, () => ({
      cls: document.activeElement.className,
      name: document.activeElement.querySelector('.ri-name')?.textContent,
    }));
    assert.deepEqual(at, { cls: 'rec-item', name: 'Posilovna' });
  });
});

describe('the focus after a new payment in a long list', () => {
  const app = useApp({ seed: largeProfileEntries(YEAR), clear: true, ready: READY });

  test('the row at the end of a list drawn after the first frame gets the focus once it is there', async () => {
    await newPayment(app, 'Posilovna', '900', { recurring: true });
    await waitFor(app, `document.activeElement?.querySelector?.('.ri-name')?.textContent === 'Posilovna'`);
    const list = await inPage(app, () => [...document.querySelectorAll('.rec-col-out .rec-item')].map((r) => r.tabIndex));
    assert.ok(list.length > 400, `the whole list is drawn (${list.length})`);
    assert.deepEqual([...new Set(list)], [0], 'every row of the list, the late ones too, is in the Tab order');
  });
});

describe('the category picker from the keyboard', () => {
  const app = useApp({ seed: { activeProfile: 'template' }, clear: true, ready: READY });

  test('the arrow keys, Home and End move through it as a list; Enter chooses', async () => {
    await press(app, [Key.CONTROL, 'n']);
    await dialogOpen(app);
    await waitFor(app, `document.activeElement?.closest('#modal-box') && document.activeElement.matches('input')`);
    await tabTo(app, '#modal-box .cat-pick-btn');
    await press(app, Key.ENTER);
    await waitFor(app, `document.activeElement?.classList.contains('cat-pick-option')`);
    const list = await inPage(app, () => {
      const box = document.querySelector('.cat-picker-grid');
      return {
        role: box.getAttribute('role'),
        options: [...box.children].map((o) => [o.getAttribute('role'), o.getAttribute('aria-selected')]),
      };
    });
    assert.equal(list.role, 'listbox');
    assert.deepEqual(list.options[0], ['option', 'true']);
    assert.equal(list.options.length, 5);

    const names = await inPage(app, () => [...document.querySelectorAll('.cat-pick-name')].map((n) => n.textContent));
    assert.equal(await focused(app), names[0]);
    await press(app, Key.ARROW_UP);
    assert.equal(await focused(app), names[0], 'the top stays the top');
    await press(app, Key.ARROW_DOWN, Key.ARROW_DOWN);
    assert.equal(await focused(app), names[2]);
    await press(app, Key.END);
    assert.equal(await focused(app), names[4]);
    await press(app, Key.ARROW_DOWN);
    assert.equal(await focused(app), names[4], 'the end stays the end');
    await press(app, Key.HOME, Key.ARROW_DOWN, Key.ENTER);
    await waitFor(app, `!document.querySelector('.cat-picker-overlay')`);
    // Back on the button, which shows the choice.
    assert.equal(await focused(app), `Kategorie: ${names[1]}`);
    await press(app, Key.ESCAPE);
    await dialogClosed(app);
  });
});
