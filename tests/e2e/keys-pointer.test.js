// Rough edges of keys and pointer in the real program: where the focus goes
// after a new payment, the category picker moved with the arrow keys, drops
// that land on any cell, double clicks that act once, selections that do not
// stay behind, and the header's tooltip kept off the open popover. Keys and
// clicks go through WebDriver as real input.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { Key } from 'selenium-webdriver';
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
  const app = useApp({ seed: { activeProfile: 'template' }, ready: READY });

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
    assert.deepEqual(at, { cls: 'ri-open', name: 'Posilovna' });
  });
});

describe('the focus after a new payment in a long list', () => {
  const app = useApp({ seed: largeProfileEntries(YEAR), clear: true, ready: READY });

  test('the row at the end of a list that draws only the rows near the screen is drawn and gets the focus', async () => {
    await newPayment(app, 'Posilovna', '900', { recurring: true });
    await waitFor(app, `document.activeElement?.querySelector?.('.ri-name')?.textContent === 'Posilovna'`);
    const list = await inPage(app, () => [...document.querySelectorAll('.rec-col-out .rec-item .ri-open')].map((r) => r.tabIndex));
    assert.ok(list.length < 400, `only the rows around it are drawn (${list.length})`);
    assert.deepEqual([...new Set(list)], [0], 'every drawn row of the list, the later ones too, is in the Tab order');
  });
});

describe('the category picker from the keyboard', () => {
  const app = useApp({ seed: { activeProfile: 'template' }, ready: READY });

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

// Real pointer input from xdotool, at page coordinates of the window.
function pointer(app) {
  const win = String(parseInt(app.windowId(), 16));
  spawnSync('xdotool', ['windowactivate', '--sync', win]);
  const geo = spawnSync('xdotool', ['getwindowgeometry', '--shell', win], { encoding: 'utf8' }).stdout;
  const X = Number(/X=(\d+)/.exec(geo)[1]);
  const Y = Number(/Y=(\d+)/.exec(geo)[1]);
  const xdo = (...a) => spawnSync('xdotool', a.map(String), { encoding: 'utf8' }).stdout;
  return {
    xdo,
    to: (p) => xdo('mousemove', Math.round(X + p.x), Math.round(Y + p.y)),
    // The windows on the screen: a tooltip is one more while it shows.
    windows: () => xdo('search', '--onlyvisible', '--name', '.*').split('\n').filter(Boolean).sort().join(' '),
  };
}
const centre = (app, css, i = 0) => inPage(app, (css, i) => {
  const el = document.querySelectorAll(css)[i];
  el.scrollIntoView({ block: 'nearest' });
  const r = el.getBoundingClientRect();
  return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
}, css, i);
const selection = (app) => inPage(app, () => {
  const s = getSelection();
  return s.rangeCount && !s.isCollapsed ? s.toString() || '(selected)' : '';
});

describe('the pointer', () => {
  const app = useApp({ seed: { activeProfile: 'template' }, ready: READY });
  const FIX = '.acc-fixed tbody tr';
  const fixed = () => inPage(app, async () => (await import('/core/state.js')).ui.data.pevne.map((r) => r.name[0]).join(''));

  test('a coarse drag of a fixed row drops where its last move entered, and leaves nothing selected', async () => {
    const p = pointer(app);
    // Each drag: press on the handle, a short pull to start it, one long move
    // that enters the target row, and the button released at once.
    const drag = async (from, to) => {
      const h = await centre(app, `${FIX} .drag-handle`, from);
      const dst = await centre(app, FIX, to);
      p.to(h);
      await sleep(150);
      p.xdo('mousedown', 1);
      await sleep(100);
      p.to({ x: h.x + 4, y: h.y + 6 });
      await sleep(150);
      p.to({ x: h.x + 20, y: (h.y + dst.y) / 2 });
      await sleep(150);
      p.to({ x: h.x + 40, y: dst.y });
      await sleep(150);
      p.xdo('mouseup', 1);
      await sleep(400);
    };
    assert.equal(await fixed(), 'SPH');
    const want = ['PHS', 'SPH', 'PSH'];
    for (const [i, [from, to]] of [[0, 2], [2, 0], [1, 0]].entries()) {
      await drag(from, to);
      assert.equal(await fixed(), want[i], `drag ${i + 1} from row ${from + 1} to row ${to + 1}`);
      assert.equal(await selection(app), '', 'no selection is left behind');
    }
  });

  test('an inline rename leaves nothing selected', async () => {
    await inPage(app, () => document.querySelector('.acc-liquid .row-name-edit').click());
    await waitFor(app, `document.activeElement?.matches('.acc-liquid input')`);
    await press(app, 'Běžný účet', Key.ENTER);
    await waitFor(app, `document.querySelector('.acc-liquid .row-name-edit')?.textContent === 'Běžný účet'`);
    assert.equal(await selection(app), '');
  });

  test('the second click of a double click does nothing in what the first one opened', async () => {
    const p = pointer(app);
    const dbl = async (pt) => {
      p.to(pt);
      await sleep(150);
      p.xdo('click', '--repeat', 2, '--delay', 80, 1);
      await sleep(600);
    };
    // A recurring row: its dialog opens and stays open.
    await inPage(app, async () => (await import('/toolkit/nav.js')).showDash());
    await dbl(await centre(app, '.rec-col-out .rec-item', 0));
    assert.equal(await inPage(app, () => document.getElementById('modal').style.display), 'flex', 'the dialog is still open');
    await press(app, Key.ESCAPE);
    await dialogClosed(app);

    // A month tile: the month opens, and no row's note editor over it.
    await dbl(await centre(app, '.mo-btn', 2));
    assert.deepEqual(await inPage(app, async () => {
      const { ui } = await import('/core/state.js');
      return [ui.view, ui.viewMo, document.getElementById('modal').style.display];
    }), ['month', 2, 'none']);

    // Quick clicks on one button that stays in place all count.
    await dbl(await centre(app, '#ny'));
    assert.equal(await inPage(app, async () => (await import('/core/state.js')).ui.viewMo), 4);
  });

  test('the header\'s tooltip is not drawn over the profile popover', async () => {
    await inPage(app, async () => (await import('/toolkit/nav.js')).showDash());
    const p = pointer(app);
    const btn = await centre(app, '#profile-btn');
    p.to({ x: btn.x - 30, y: btn.y + 60 });
    await sleep(300);
    const bare = p.windows();
    p.to({ x: btn.x - 2, y: btn.y });
    p.to(btn);
    await waitFor(app, async () => p.windows() !== bare, 5000);
    // Opened from the keyboard, the popover comes with no pointer move that
    // would take the tooltip down by itself.
    await inPage(app, () => document.getElementById('profile-btn').focus());
    await press(app, Key.ENTER);
    await waitFor(app, `!!document.querySelector('.prof-item')`);
    await waitFor(app, async () => p.windows() === bare, 5000);
    // Nor does it come back while the popover is open.
    p.to({ x: btn.x + 2, y: btn.y + 1 });
    await sleep(1500);
    assert.equal(p.windows(), bare, 'no tooltip while the popover is open');
    await press(app, Key.ESCAPE);
    assert.equal(await inPage(app, () => document.getElementById('profile-btn').title), 'Profily');
  });
});
