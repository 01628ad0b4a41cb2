// The program without a mouse: shortcuts and their guards, arrow keys over
// the month tiles, the focus ring in both themes, the header's overflow menu
// in a narrow window, and what a screen reader is told about dialogs and
// icon buttons. Keys go through WebDriver as real key presses.
// Reads the date (today's month, day or year): scripts/test.sh runs it again on 2 January.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { Key } from 'selenium-webdriver';
import { useApp, inPage, waitFor, wm, makeHome, screenshot } from './harness.js';

const READY = `document.querySelectorAll('.mo-btn').length === 12`;
const YEAR = new Date().getFullYear();
const MS_CS = ['Led', 'Úno', 'Bře', 'Dub', 'Kvě', 'Čvn', 'Čvc', 'Srp', 'Zář', 'Říj', 'Lis', 'Pro'];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Presses keys one after another; an array is a chord (modifiers first).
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

function state(app) {
  return inPage(app, async () => {
    const { ui } = await import('/core/state.js');
    const box = document.getElementById('modal');
    const a = document.activeElement;
    return {
      view: ui.view,
      viewMo: ui.viewMo,
      yr: ui.yr,
      dialog: box.style.display === 'flex' ? document.querySelector('#modal-box .modal-title')?.textContent : null,
      focus: a === document.body ? 'body' : (a.id || a.className),
      focusText: a.textContent.trim(),
    };
  });
}

// Theme, language and view in one step, as the settings would set them.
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

describe('shortcuts', () => {
  const app = useApp({ ready: READY });

  test('Page Up and Down, arrow keys over the tiles, Enter, Escape and Alt+Home', async () => {
    await setLook(app, { lang: 'cs' });
    await press(app, Key.PAGE_DOWN);
    assert.equal((await state(app)).yr, YEAR + 1);
    await press(app, Key.PAGE_UP, Key.PAGE_UP);
    assert.equal((await state(app)).yr, YEAR - 1);
    await press(app, Key.PAGE_DOWN);

    // The tiles: right runs on through the row, down keeps the column.
    const cols = await inPage(app, () => {
      const tiles = [...document.querySelectorAll('.mo-btn')];
      tiles[0].focus();
      return tiles.filter((t) => t.offsetTop === tiles[0].offsetTop).length;
    });
    assert.ok(cols > 1 && cols < 12, `${cols} tiles a row`);
    await press(app, Key.ARROW_RIGHT, Key.ARROW_RIGHT, Key.ARROW_DOWN, Key.ARROW_LEFT);
    const at = 1 + cols;
    assert.equal((await state(app)).focusText.slice(0, 3), MS_CS[at]);
    await press(app, Key.ENTER);
    let s = await state(app);
    assert.deepEqual([s.view, s.viewMo], ['month', at]);

    await press(app, Key.PAGE_DOWN);
    assert.equal((await state(app)).viewMo, at + 1);
    await press(app, Key.PAGE_UP, Key.PAGE_UP);
    assert.equal((await state(app)).viewMo, at - 1);
    await press(app, Key.ESCAPE);
    s = await state(app);
    assert.equal(s.view, 'dash');
    // The focus lands on the month just left, ready for the next arrow key.
    assert.equal(s.focusText.slice(0, 3), MS_CS[at - 1]);

    await press(app, Key.END, Key.SPACE);
    s = await state(app);
    assert.deepEqual([s.view, s.viewMo], ['month', 11]);
    // December has no next month; the year stays.
    await press(app, Key.PAGE_DOWN);
    s = await state(app);
    assert.deepEqual([s.viewMo, s.yr], [11, YEAR]);
    await press(app, [Key.ALT, Key.HOME]);
    assert.equal((await state(app)).view, 'dash');
  });

  test('Ctrl+N and Ctrl+I open their dialogs; behind a dialog and in a field nothing fires but Escape', async () => {
    await setLook(app, { lang: 'en' });
    await press(app, [Key.CONTROL, 'n']);
    let s = await waitFor(app, async () => { const x = await state(app); return x.dialog && x; });
    const newPayment = s.dialog;
    // The dialog's own keys: shortcuts stay quiet, Escape closes the dialog
    // and nothing more.
    await press(app, [Key.CONTROL, 'i'], Key.PAGE_DOWN);
    s = await state(app);
    assert.deepEqual([s.dialog, s.yr], [newPayment, YEAR]);
    await press(app, Key.ESCAPE);
    s = await state(app);
    assert.deepEqual([s.dialog, s.view, s.focus], [null, 'dash', 'body']);

    await press(app, [Key.CONTROL, 'i']);
    s = await waitFor(app, async () => { const x = await state(app); return x.dialog && x; });
    assert.equal(s.dialog, 'Import from');
    await press(app, Key.ESCAPE);

    // A text field keeps its keys; Escape in one still leaves the month view.
    await setLook(app, { view: 'month', viewMo: 4 });
    await inPage(app, () => {
      const f = document.createElement('input');
      f.id = 'probe';
      document.getElementById('content').prepend(f);
      f.focus();
    });
    await press(app, [Key.CONTROL, 'n'], Key.PAGE_DOWN, [Key.ALT, Key.HOME]);
    s = await state(app);
    assert.deepEqual([s.dialog, s.view, s.viewMo, s.focus], [null, 'month', 4, 'probe']);
    await press(app, Key.ESCAPE);
    assert.equal((await state(app)).view, 'dash');
  });

  test('tooltips name the shortcuts', async () => {
    await setLook(app, { lang: 'en' });
    const tips = await inPage(app, () => ({
      print: document.querySelector('.print-btn').title,
      acts: [...document.querySelectorAll('#hdr-actions .export-btn')].map((b) => b.title),
      np: document.querySelector('.new-payment-btn').title,
      py: document.getElementById('py').title,
      ny: document.getElementById('ny').title,
    }));
    assert.deepEqual(tips, {
      print: 'Print (Ctrl+P)',
      acts: ['Export (Ctrl+E)', 'Import (Ctrl+I)', ''],
      np: 'New payment (Ctrl+N)',
      py: 'Previous year (Page Up)',
      ny: 'Next year (Page Down)',
    });
  });
});

describe('shortcuts that write files', () => {
  const app = useApp(() => {
    const { home } = makeHome();
    return {
      home,
      env: { ZORVANTA_TEST_SAVE_PATH: join(home, 'year.csv'), ZORVANTA_TEST_PRINT_PDF: join(home, 'out.pdf') },
      ready: READY,
    };
  });

  test('Ctrl+E exports the year and Ctrl+P prints', async () => {
    await setLook(app, { lang: 'cs' });
    const csv = join(app.home, 'year.csv');
    const pdf = join(app.home, 'out.pdf');
    await press(app, [Key.CONTROL, 'e']);
    await waitFor(app, async () => existsSync(csv) && statSync(csv).size > 0, 10000);
    // The year file, not a month's: it has the twelve month columns.
    assert.match(readFileSync(csv, 'utf8'), /"Led";"Úno";.*"Pro"/);
    await press(app, [Key.CONTROL, 'p']);
    await waitFor(app, async () => existsSync(pdf) && statSync(pdf).size > 0, 20000);
  });
});

describe('a narrow window', () => {
  const app = useApp({ ready: READY });

  // Every header button: shown in the header, cut off, or neither.
  const header = () => inPage(app, () => {
    const hdr = document.getElementById('hdr').getBoundingClientRect();
    const seen = (b) => {
      const r = b.getBoundingClientRect();
      const row = b.closest('#breadcrumb, #hdr-actions');
      const lim = row ? row.getBoundingClientRect() : hdr;
      return r.width > 0 && r.top >= lim.top && r.bottom <= lim.bottom && r.left >= hdr.left && r.right <= hdr.right;
    };
    const name = (b) => b.getAttribute('aria-label') || b.textContent.trim();
    const all = [...document.querySelectorAll('#breadcrumb button, #hdr-actions button')];
    const more = document.getElementById('hdr-more');
    return {
      shown: all.filter(seen).map(name),
      cut: all.filter((b) => !seen(b)).map(name),
      cutReachable: all.filter((b) => !seen(b) && b.tabIndex >= 0).map(name),
      fixed: ['profile-btn', 'py', 'ny', 'win-min', 'win-max', 'win-cls']
        .filter((id) => !seen(document.getElementById(id))),
      newPayment: seen(document.querySelector('.new-payment-btn')),
      more: !more.hidden && seen(more),
    };
  });
  const menu = () => inPage(app, () => [...document.querySelectorAll('.hdr-more-menu [role=menuitem]')]
    .map((b) => b.textContent));

  test('the cut-off actions wait in the overflow menu, in header order', async () => {
    const size = await inPage(app, () => [outerWidth, outerHeight]);
    try {
      wm(app, '-e', '0,-1,-1,800,600');
      await waitFor(app, 'innerWidth <= 800');
      await sleep(300); // the header's resize observer answers in its own time
      for (const theme of ['light', 'dark']) {
        for (const lang of ['cs', 'en']) {
          for (const view of ['dash', 'month']) {
            await setLook(app, { theme, lang, view, viewMo: 2 });
            const h = await header();
            const where = `${view} ${lang} ${theme}`;
            assert.deepEqual(h.fixed, [], where);
            assert.ok(h.newPayment, where);
            assert.ok(h.cut.length > 0, `${where}: something should not fit at 800 px`);
            assert.ok(h.more, where);
            assert.deepEqual(h.cutReachable, [], `${where}: hidden buttons in the Tab order`);
            // Tab goes from the last action still shown to the menu button.
            await inPage(app, () => [...document.querySelectorAll('#ny, #hdr-actions button')]
              .filter((b) => b.tabIndex >= 0).pop().focus());
            await press(app, Key.TAB);
            assert.equal(await inPage(app, () => document.activeElement.id), 'hdr-more', where);
            await press(app, Key.ENTER);
            assert.deepEqual(await menu(), h.cut, where);
            await sleep(150);
            await screenshot(app, `keyboard-800-${view}-${lang}-${theme}.png`);
            await press(app, Key.ESCAPE);
            assert.equal(await inPage(app, () => document.activeElement.id), 'hdr-more', where);
            assert.deepEqual(await menu(), [], where);
          }
        }
      }
      // A menu entry does what its button does: the destructive one asks first.
      await setLook(app, { theme: 'light', lang: 'en', view: 'dash' });
      await inPage(app, () => document.getElementById('hdr-more').focus());
      await press(app, Key.ENTER, Key.END, Key.ENTER);
      const s = await waitFor(app, async () => { const x = await state(app); return x.dialog && x; });
      assert.match(s.dialog, /Delete/);
      await press(app, Key.ESCAPE);
      assert.equal(await inPage(app, () => document.activeElement.id), 'hdr-more');

      // Wide again, every button is back in the header and the menu button goes.
      wm(app, '-e', `0,-1,-1,${Math.max(size[0], 1600)},${size[1]}`);
      await waitFor(app, 'innerWidth >= 1500');
      await waitFor(app, `document.getElementById('hdr-more').hidden`);
      const h = await header();
      assert.deepEqual([h.cut, h.more], [[], false]);
    } finally {
      wm(app, '-e', `0,-1,-1,${size[0]},${size[1]}`);
      await setLook(app, { theme: 'auto', lang: 'cs' });
    }
  });
});

describe('a month planned by keyboard alone', () => {
  const app = useApp({ ready: READY });

  const focused = () => inPage(app, () => {
    const a = document.activeElement;
    return a && a !== document.body ? (a.getAttribute('aria-label') || a.textContent.trim()) : '';
  });
  // Tab, as a person would, until the focus is on a control matching css.
  async function tabTo(css, name) {
    for (let i = 0; i < 80; i++) {
      const hit = await inPage(app, (css, name) => {
        const a = document.activeElement;
        return !!a && a.matches(css) && (!name || (a.getAttribute('aria-label') || a.textContent.trim()) === name);
      }, css, name);
      if (hit) return;
      await press(app, Key.TAB);
    }
    throw new Error(`Tab never reached ${css} ${name || ''}`);
  }
  const ot = () => inPage(app, async () => {
    const { ui } = await import('/core/state.js');
    return (ui.data.ot?.[2] || []).map((it) => [it.name, it.amount]);
  });
  const dialogField = () => waitFor(app, `document.activeElement && document.activeElement.closest('#modal-box') && document.activeElement.matches('input')`);

  test('open a month, add a one-time item, edit it, delete it, back to the overview', async () => {
    await setLook(app, { lang: 'cs', theme: 'auto' });
    await tabTo('.mo-btn');
    await press(app, Key.ARROW_RIGHT, Key.ARROW_RIGHT, Key.ENTER);
    assert.deepEqual(await state(app).then((s) => [s.view, s.viewMo]), ['month', 2]);

    await tabTo('.add-btn', '+ přidat jednorázovou položku');
    await press(app, Key.ENTER);
    await dialogField();
    // A dialog is confirmed through its buttons only: Tab to Save.
    await press(app, 'Nájem', Key.TAB, '12000');
    await tabTo('#modal-box .btn-ok');
    await press(app, Key.ENTER);
    await waitFor(app, `document.getElementById('modal').style.display === 'none'`);
    assert.deepEqual(await ot(), [['Nájem', 12000]]);
    // The redraw left the focus where it was, on the add button.
    assert.equal(await focused(), '+ přidat jednorázovou položku');

    await tabTo('.act-edit', 'Upravit: Nájem');
    await press(app, Key.ENTER);
    await dialogField();
    await press(app, Key.END, ' bytu');
    await tabTo('#modal-box .btn-ok');
    await press(app, Key.ENTER);
    await waitFor(app, `document.getElementById('modal').style.display === 'none'`);
    assert.deepEqual(await ot(), [['Nájem bytu', 12000]]);
    assert.equal(await focused(), 'Upravit: Nájem bytu');

    await tabTo('.act-del', 'Smazat: Nájem bytu');
    await press(app, Key.ENTER);
    await waitFor(app, `document.getElementById('modal').style.display === 'flex'`);
    await tabTo('#modal-box .btn-del');
    await press(app, Key.ENTER);
    await waitFor(app, `document.getElementById('modal').style.display === 'none'`);
    assert.deepEqual(await ot(), []);

    await press(app, Key.ESCAPE);
    const s = await state(app);
    assert.equal(s.view, 'dash');
    assert.equal(s.focusText.slice(0, 3), 'Bře');
  });
});

describe('the focus ring', () => {
  const app = useApp({ seed: { activeProfile: 'template' }, ready: READY });

  test('a drag handle moves its row with the arrow keys and keeps the focus', async () => {
    await setLook(app, { theme: 'auto', lang: 'cs' });
    const names = () => inPage(app, async () => {
      const { ui } = await import('/core/state.js');
      const a = document.activeElement;
      const row = a.closest('tr, .rec-item');
      return { liquid: ui.data.tekute.map((r) => r.name), focusRow: row && row.querySelector('.row-name-edit, .ri-name')?.textContent };
    });
    const before = (await names()).liquid;
    assert.ok(before.length >= 2);
    await inPage(app, () => document.querySelector('.acc-liquid .drag-handle').focus());
    await press(app, Key.ARROW_DOWN);
    let s = await names();
    assert.deepEqual(s.liquid, [before[1], before[0], ...before.slice(2)]);
    assert.equal(s.focusRow, before[0]);
    // At the top already: nothing moves.
    await press(app, Key.ARROW_UP, Key.ARROW_UP);
    s = await names();
    assert.deepEqual(s.liquid, before);
    assert.equal(s.focusRow, before[0]);
  });

  // Tabs through every control of the page and measures, for each, the ring
  // the engine draws: its colour against the background it is drawn on (the
  // control's own when the ring sits inside it, else what is behind it).
  const measure = () => inPage(app, () => {
    const rgba = (s) => {
      const m = s.match(/rgba?\(([^)]+)\)/);
      if (!m) return null;
      const [r, g, b, a = 1] = m[1].split(/[ ,/]+/).filter(Boolean).map(Number);
      return [r, g, b, a];
    };
    const over = (top, below) => top.slice(0, 3).map((c, i) => c * top[3] + below[i] * (1 - top[3])).concat(1);
    const backdrop = (el) => {
      const layers = [];
      for (let e = el; e; e = e.parentElement) {
        const c = rgba(getComputedStyle(e).backgroundColor);
        if (c && c[3] > 0) { layers.push(c); if (c[3] === 1) break; }
      }
      let c = [255, 255, 255, 1];
      for (const l of layers.reverse()) c = over(l, c);
      return c;
    };
    const lum = ([r, g, b]) => {
      const f = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
      return 0.2126 * f(r) + 0.7152 * f(g) + 0.0722 * f(b);
    };
    const ratio = (a, b) => { const [x, y] = [lum(a), lum(b)].sort((p, q) => q - p); return (x + 0.05) / (y + 0.05); };
    const el = document.activeElement;
    const cs = getComputedStyle(el);
    const inside = parseFloat(cs.outlineOffset) < 0;
    const ring = rgba(cs.outlineColor);
    const bg = backdrop(inside ? el : el.parentElement);
    return {
      who: `${el.tagName}.${el.className}#${el.id} ${(el.getAttribute('aria-label') || el.textContent).trim().slice(0, 20)}`,
      style: cs.outlineStyle,
      width: parseFloat(cs.outlineWidth),
      ratio: ring ? Math.round(ratio(ring, bg) * 100) / 100 : 0,
    };
  });

  test('every control reached by Tab, in the views and in a dialog, shows a ring of at least 3:1, light and dark', async () => {
    for (const theme of ['light', 'dark']) {
      for (const [view, viewMo] of [['dash', 0], ['month', 0], ['dialog', 0]]) {
        await setLook(app, { theme, lang: 'cs', view: view === 'dialog' ? 'month' : view, viewMo });
        if (view === 'dialog') {
          await inPage(app, async () => (await import('/dialogs/modals-ot.js')).openOtModal(0, null));
          await waitFor(app, `document.activeElement && document.activeElement.closest('#modal-box')`);
        }
        // The page's colours change with a transition: measure the end.
        await sleep(100);
        await waitFor(app, 'document.getAnimations().length === 0');
        const seen = new Map();
        // focus() from a script shows no ring; the first Tab starts the walk.
        if (view !== 'dialog') await inPage(app, () => document.getElementById('profile-btn').focus());
        await press(app, [Key.SHIFT, Key.TAB], Key.TAB);
        for (let i = 0; i < 200; i++) {
          const m = await measure();
          if (seen.has(m.who)) break;
          seen.set(m.who, m);
          await press(app, Key.TAB);
        }
        assert.ok(seen.size > (view === 'dialog' ? 5 : 15), `${view} ${theme}: only ${seen.size} controls`);
        const bad = [...seen.values()].filter((m) => m.style !== 'solid' || m.width < 2 || m.ratio < 3);
        assert.deepEqual(bad, [], `${view} ${theme}`);
        if (view === 'dialog') await press(app, Key.ESCAPE);
      }
    }
    await setLook(app, { theme: 'auto' });
  });
});
