// What a new user meets in the first hour, with real keys and pointer on the
// real program: tooltips kept off what their button opened, the focus after a
// category is chosen, Enter in a dialog's field, a dialog that keeps its top
// edge, Ctrl+F, the desktop's language at a first start and in a file's
// name, and text that keeps its contrast on the screen in every colour set.
// Screenshots of these in both themes and languages, large and small.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { Key } from 'selenium-webdriver';
import { useApp, inPage, waitFor, screenshot, wm, makeHome } from './harness.js';

const READY = `document.querySelectorAll('.mo-btn').length === 12`;
const YEAR = new Date().getFullYear();
const SHOTS = process.env.ZORVANTA_SHOTS || null; // also copied there when set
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
const dialogOpen = (app) => waitFor(app, `document.getElementById('modal').style.display === 'flex'`);
const dialogClosed = (app) => waitFor(app, `document.getElementById('modal').style.display === 'none'`);
const ui = (app, field) => inPage(app, async (f) => (await import('/core/state.js')).ui[f], field);

async function shot(app, name) {
  const file = await screenshot(app, `first-hour/${name}.png`);
  if (SHOTS) {
    mkdirSync(SHOTS, { recursive: true });
    copyFileSync(file, join(SHOTS, `${name}.png`));
  }
}

function setLook(app, { theme, lang, view = 'dash', viewMo = 0 }) {
  return inPage(app, async (theme, lang, view, viewMo) => {
    const { ui, redraw } = await import('/core/state.js');
    const { setLang } = await import('/toolkit/i18n.js');
    const { applyTheme } = await import('/settings/theme-apply.js');
    if (lang) setLang(lang);
    if (theme) { ui.themeMode = theme; applyTheme(); }
    ui.view = view;
    ui.viewMo = viewMo;
    ui.yr = new Date().getFullYear();
    redraw();
    document.activeElement?.blur();
  }, theme, lang, view, viewMo);
}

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
const centre = (app, css) => inPage(app, (css) => {
  const r = document.querySelector(css).getBoundingClientRect();
  return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
}, css);

describe('tooltips over what their button opened', () => {
  const app = useApp({ seed: { activeProfile: 'template' }, ready: READY });

  // The pointer rests on the button until its tooltip shows, then clicks:
  // the layer opens under a pointer that has not moved.
  const clickUnderTooltip = async (p, css, opened) => {
    const btn = await centre(app, css);
    p.to({ x: btn.x - 40, y: btn.y + 80 });
    await sleep(300);
    const bare = p.windows();
    p.to({ x: btn.x - 2, y: btn.y });
    p.to(btn);
    await waitFor(app, async () => p.windows() !== bare, 5000);
    p.xdo('click', 1);
    await waitFor(app, opened);
    // A tooltip whose delay ran on would be back by now.
    await sleep(1500);
    return p.windows() === bare;
  };

  test('"Profily" is not drawn over the profile popover, nor "Další akce" over its menu in a small window', async () => {
    await setLook(app, { lang: 'cs' });
    const p = pointer(app);
    assert.ok(await clickUnderTooltip(p, '#profile-btn', `!!document.querySelector('.prof-item')`), 'no tooltip over the popover');
    await press(app, Key.ESCAPE);
    const size = await inPage(app, () => [outerWidth, outerHeight]);
    try {
      wm(app, '-e', '0,-1,-1,800,600');
      await waitFor(app, `innerWidth <= 800 && !document.getElementById('hdr-more').hidden`);
      assert.ok(await clickUnderTooltip(pointer(app), '#hdr-more', `!!document.querySelector('.hdr-more-item')`), 'no tooltip over the menu');
      await shot(app, 'overflow-menu-800-light-cs');
      await press(app, Key.ESCAPE);
    } finally {
      wm(app, '-e', `0,-1,-1,${size[0]},${size[1]}`);
    }
  });
});

describe('keys in the month table and in dialogs', () => {
  const app = useApp({ seed: { activeProfile: 'template' }, ready: READY });

  test('a category chosen with Enter leaves the focus on the row\'s category control, and Tab goes on in the row', async () => {
    await setLook(app, { lang: 'cs', view: 'month', viewMo: 2 });
    const id = await inPage(app, () => {
      const btn = document.querySelector('.it-table tbody .cat-assign-btn:not(.cat-inert)');
      btn.focus();
      return btn.closest('tr').dataset.id;
    });
    await press(app, Key.ENTER);
    await waitFor(app, `!!document.querySelector('.cat-picker-overlay')`);
    await press(app, Key.ARROW_DOWN, Key.ENTER);
    await waitFor(app, `!document.querySelector('.cat-picker-overlay')`);
    const at = () => inPage(app, () => {
      const a = document.activeElement;
      return { id: a.closest('tr')?.dataset.id, cls: a.className, label: a.getAttribute('aria-label') };
    });
    const now = await at();
    assert.deepEqual([now.id, now.cls], [id, 'cat-assign-btn'], JSON.stringify(now));
    assert.match(now.label, /^Kategorie: /);
    await press(app, Key.TAB);
    const next = await at();
    assert.deepEqual([next.id, next.cls], [id, 'act-btn act-edit']);
  });

  test('Enter in a one-line field presses Uložit: New payment, an item, a note', async () => {
    // New payment from the dashboard: name, amount, Enter.
    await setLook(app, { lang: 'cs' });
    await press(app, [Key.CONTROL, 'n']);
    await dialogOpen(app);
    await waitFor(app, `document.activeElement?.matches('#modal-box input')`);
    await inPage(app, () => document.querySelector('#modal-box .form-row:nth-child(2) input').focus());
    await press(app, 'Kino s přáteli', Key.TAB, '250', Key.ENTER);
    await dialogClosed(app);
    assert.ok(await inPage(app, async () => {
      const { ui } = await import('/core/state.js');
      return Object.values(ui.data.ot).flat().some((o) => o.name === 'Kino s přáteli' && o.amount === 250);
    }), 'the payment is saved');

    // An item dialog: a new name and Enter.
    await setLook(app, { lang: 'cs' });
    await inPage(app, () => document.querySelector('.rec-col-out .rec-item .ri-open').click());
    await dialogOpen(app);
    await inPage(app, () => { const f = document.querySelector('#modal-box input[type="text"]'); f.focus(); f.select(); });
    await press(app, 'Nájem bytu', Key.ENTER);
    await dialogClosed(app);
    assert.ok(await inPage(app, async () => (await import('/core/state.js')).ui.data.rec.ven.some((r) => r.name === 'Nájem bytu')));

    // The note of a month row is a one-line field too: Enter saves it.
    await setLook(app, { lang: 'cs', view: 'month', viewMo: 2 });
    const id = await inPage(app, () => {
      const cell = document.querySelector('.it-table tbody .note-cell');
      cell.click();
      return cell.closest('tr').dataset.id;
    });
    await dialogOpen(app);
    await waitFor(app, `document.activeElement?.matches('#modal-box input')`);
    await inPage(app, () => document.activeElement.select());
    await press(app, 'zaplaceno převodem', Key.ENTER);
    await dialogClosed(app);
    await waitFor(app, `document.querySelector('.it-table tr[data-id="${id}"] .note-cell')?.textContent === 'zaplaceno převodem'`);
  });

  test('New payment keeps its top edge when one-time and recurring change its rows', async () => {
    await setLook(app, { lang: 'cs' });
    await inPage(app, async () => (await import('/dialogs/modals-misc.js')).openNewPaymentModal());
    await dialogOpen(app);
    const top = () => inPage(app, () => Math.round(document.getElementById('modal-box').getBoundingClientRect().top));
    const click = async (text) => {
      const el = await app.driver.executeScript(
        (t) => [...document.querySelectorAll('#modal-box .mode-btn')].find((b) => b.textContent === t), text);
      await el.click();
    };
    const first = await top();
    await click('Pravidelná');
    const rows = await inPage(app, () => [...document.querySelectorAll('#modal-box .form-row')].filter((r) => !r.hidden).length);
    assert.equal(await top(), first, 'recurring: same top edge');
    await shot(app, 'new-payment-recurring-light-cs');
    await click('Jednorázová');
    assert.equal(await top(), first, 'one-time: same top edge');
    assert.notEqual(await inPage(app, () => [...document.querySelectorAll('#modal-box .form-row')].filter((r) => !r.hidden).length), rows);
    // The same spot hit twice hits the same button.
    const at = await centre(app, '#modal-box .mode-btn:nth-child(2)');
    await click('Pravidelná');
    assert.equal(await inPage(app, (p) => document.elementFromPoint(p.x, p.y).textContent, at), 'Pravidelná');
    await press(app, Key.ESCAPE);
    await dialogClosed(app);
  });

  test('Ctrl+F: in the month view to its search, on the dashboard to the search of the focused month', async () => {
    await setLook(app, { lang: 'cs' });
    await inPage(app, () => document.querySelectorAll('.mo-btn')[3].focus());
    await press(app, [Key.CONTROL, 'f']);
    await dialogOpen(app);
    assert.deepEqual([await ui(app, 'view'), await ui(app, 'viewMo')], ['month', 3]);
    await waitFor(app, `document.activeElement?.matches('#modal-box .search-input')`);
    assert.equal(await inPage(app, () => document.getElementById('modal-title').textContent), 'Hledat položku');
    await press(app, Key.ESCAPE);
    await dialogClosed(app);

    // In the month view, from its table.
    await inPage(app, () => document.querySelector('.it-table tbody .act-edit').focus());
    await press(app, [Key.CONTROL, 'f']);
    await dialogOpen(app);
    await waitFor(app, `document.activeElement?.matches('#modal-box .search-input')`);
    await press(app, 'nájem');
    await waitFor(app, `document.querySelectorAll('#modal-box .choice-btn').length > 0`);
    await shot(app, 'search-ctrl-f-light-cs');
    await press(app, Key.ESCAPE);
    await dialogClosed(app);
    assert.equal(await ui(app, 'viewMo'), 3);
  });

  test('a recurring row is one control named by what it shows and does; its drag handle is another', async () => {
    await setLook(app, { lang: 'cs' });
    const row = await inPage(app, () => {
      const r = document.querySelector('.rec-col-in .rec-item');
      const open = r.querySelector('.ri-open');
      const handle = r.querySelector('.drag-handle');
      return {
        open: [open.getAttribute('role'), open.tabIndex, open.getAttribute('aria-label')],
        handle: [handle.getAttribute('role'), handle.tabIndex, handle.getAttribute('aria-label'), open.contains(handle)],
        name: r.querySelector('.ri-name').textContent,
        row: [r.getAttribute('role'), r.hasAttribute('tabindex')],
      };
    });
    assert.deepEqual(row.open.slice(0, 2), ['button', 0]);
    assert.match(row.open[2], new RegExp(`^${row.name}, [\\d\\s\u00a0]+Kč, .+ — upravit$`));
    assert.deepEqual(row.handle, ['button', 0, 'Přesunout řádek', false]);
    assert.deepEqual(row.row, [null, false], 'the row itself is no control around the two');
    // Enter on it opens the item's dialog.
    await inPage(app, () => document.querySelector('.rec-col-in .rec-item .ri-open').focus());
    await press(app, Key.ENTER);
    await dialogOpen(app);
    assert.equal(await inPage(app, () => document.querySelector('#modal-box input[type="text"]').value), row.name);
    await press(app, Key.ESCAPE);
    await dialogClosed(app);
    assert.equal(await inPage(app, () => document.activeElement.className), 'ri-open');
  });
});

// Every text on the screen against what is drawn under it, as the engine
// computed both: the colour of the text and the backgrounds of the element
// and its ancestors, translucent ones laid over the first opaque one.
function lowContrast(app, goal) {
  return inPage(app, (goal) => {
    const rgba = (s) => {
      let m = /rgba?\(([^)]+)\)/.exec(s);
      if (m) { const p = m[1].split(/[,\s/]+/).filter(Boolean).map(Number); return [p[0] / 255, p[1] / 255, p[2] / 255, p[3] ?? 1]; }
      m = /color\(srgb ([^)]+)\)/.exec(s);
      if (m) { const p = m[1].split(/[\s/]+/).filter(Boolean).map(Number); return [p[0], p[1], p[2], p[3] ?? 1]; }
      return [0, 0, 0, 0];
    };
    const lin = (c) => (c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
    const lum = ([r, g, b]) => 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
    const over = (top, below) => top.slice(0, 3).map((c, i) => c * top[3] + below[i] * (1 - top[3])).concat(1);
    // Under everything, the page's own ground (the canvas takes the root's).
    const probe = document.body.appendChild(Object.assign(document.createElement('div'), { hidden: true }));
    probe.style.background = 'var(--bg)';
    const page = rgba(getComputedStyle(probe).backgroundColor);
    probe.remove();
    const ground = (el) => {
      const layers = [];
      for (let e = el; e; e = e.parentElement) {
        const c = rgba(getComputedStyle(e).backgroundColor);
        if (c[3] > 0) layers.push(c);
        if (c[3] >= 1) break;
      }
      let bg = page;
      for (const c of layers.reverse()) bg = over(c, bg);
      return bg;
    };
    const out = [];
    for (const el of document.querySelectorAll('body *')) {
      const own = [...el.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim());
      if (!own || el.closest('.sr-only, [aria-hidden="true"], :disabled, svg')) continue;
      const r = el.getBoundingClientRect();
      const st = getComputedStyle(el);
      if (!r.width || !r.height || st.visibility === 'hidden' || r.bottom < 0 || r.top > innerHeight) continue;
      const fg = rgba(st.color);
      if (fg[3] === 0) continue; // painted another way (the recurring sign)
      // An element's opacity, and its ancestors', fades its text too.
      for (let e = el; e; e = e.parentElement) fg[3] *= Number(getComputedStyle(e).opacity);
      const bg = ground(el);
      const text = over(fg, bg);
      const [a, b] = [lum(text), lum(bg)].sort((x, y) => y - x);
      const ratio = (a + 0.05) / (b + 0.05);
      // Large text may have 3:1, and so may a sign read as an image (the
      // one-time mark of a row) and a handle shown only under the pointer.
      const large = parseFloat(st.fontSize) >= 24 || (parseFloat(st.fontSize) >= 18.66 && Number(st.fontWeight) >= 700);
      if (fg[3] === 0) continue;
      if (ratio < (large || el.getAttribute('role') === 'img' ? 3 : goal)) out.push(`${el.className || el.tagName} "${el.textContent.trim().slice(0, 20)}" ${ratio.toFixed(2)}`);
    }
    return [...new Set(out)];
  }, goal);
}

for (const [label, env, goal] of [['', {}, 4.5], [', where the system asks for more contrast', { GTK_THEME: 'HighContrast' }, 7]]) {
  describe(`contrast on the screen${label}`, () => {
    const app = useApp({ seed: { activeProfile: 'template' }, env, ready: READY });

    test(`every text of the overview, a month and a dialog reaches ${goal}:1 in both themes`, async () => {
      assert.equal(await inPage(app, () => matchMedia('(prefers-contrast: more)').matches), goal === 7);
      const low = [];
      for (const theme of ['light', 'dark']) {
        for (const [view, viewMo] of [['dash', 0], ['month', 2]]) {
          await setLook(app, { theme, lang: 'cs', view, viewMo });
          // The colours change with a transition: measure its end.
          await sleep(100);
          await waitFor(app, 'document.getAnimations().length === 0');
          await inPage(app, () => document.querySelector('#content').scrollTo(0, 0));
          for (const s of await lowContrast(app, goal)) low.push(`${theme} ${view}: ${s}`);
          await inPage(app, () => { const c = document.querySelector('#content'); c.scrollTo(0, c.scrollHeight); });
          for (const s of await lowContrast(app, goal)) low.push(`${theme} ${view} (end): ${s}`);
        }
        await inPage(app, async () => (await import('/dialogs/modals-misc.js')).openNewPaymentModal());
        await dialogOpen(app);
        await sleep(100);
        await waitFor(app, 'document.getAnimations().length === 0');
        for (const s of await lowContrast(app, goal)) low.push(`${theme} new payment: ${s}`);
        if (goal === 7) await shot(app, `more-contrast-new-payment-${theme}`);
        await press(app, Key.ESCAPE);
        await dialogClosed(app);
      }
      assert.deepEqual([...new Set(low)], []);
    });
  });
}

describe('the desktop\'s language at a first start', () => {
  for (const [desktop, want] of [['en_GB', 'en'], ['sk', 'cs']]) {
    describe(`a ${desktop} desktop`, () => {
      const app = useApp(() => {
        const { home } = makeHome();
        // The save dialog cannot write there: the file goes to the download
        // folder under the name the page gave it.
        return { home, env: { LANGUAGE: desktop, ZORVANTA_TEST_SAVE_PATH: join(home, 'none', 'x.csv') }, ready: READY };
      });

      test(`speaks ${want}, and the year's file is named in it`, async () => {
        assert.equal(await ui(app, 'lang'), want);
        assert.equal(await inPage(app, () => document.getElementById('profile-btn').getAttribute('aria-label')),
          want === 'en' ? 'Profiles' : 'Profily');
        await inPage(app, async () => (await import('/io/csv.js')).exportYearCSV());
        const file = await waitFor(app, async () => readdirSync(app.downloadDir).find((f) => f.endsWith('.csv')), 10000);
        assert.match(file, new RegExp(`^\\d{8}-${YEAR}-${want === 'en' ? 'annual' : 'rocni'}\\.csv$`));
      });

      if (want === 'en') {
        test('from then on the profile\'s own language holds, whatever the desktop says', async () => {
          await inPage(app, async () => (await import('/toolkit/i18n.js')).setLang('cs'));
          await app.restart();
          assert.equal(await ui(app, 'lang'), 'cs');
        });
      }
    });
  }
});

describe('screenshots', () => {
  const app = useApp({ seed: { activeProfile: 'template' }, ready: READY });

  test('the dashboard and a month in both themes and languages, large and small window', async () => {
    const size = await inPage(app, () => [outerWidth, outerHeight]);
    try {
      for (const [w, hgt] of [[1600, 1000], [800, 600]]) {
        wm(app, '-e', `0,-1,-1,${w},${hgt}`);
        await waitFor(app, `innerWidth <= ${w}`);
        for (const [theme, lang] of [['light', 'cs'], ['dark', 'en']]) {
          await setLook(app, { theme, lang });
          await sleep(300);
          await shot(app, `dash-${theme}-${lang}-${w}`);
          await setLook(app, { theme, lang, view: 'month', viewMo: 2 });
          await sleep(300);
          await shot(app, `month-${theme}-${lang}-${w}`);
        }
      }
    } finally {
      wm(app, '-e', `0,-1,-1,${size[0]},${size[1]}`);
    }
  });
});
