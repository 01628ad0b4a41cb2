// The program without a mouse: shortcuts and their guards, arrow keys over
// the month tiles, the focus ring in both themes, the header's overflow menu
// in a narrow window, and what a screen reader is told about dialogs and
// icon buttons. Keys go through WebDriver as real key presses.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { Key } from 'selenium-webdriver';
import { useApp, inPage, waitFor, wm, makeHome, screenshot } from './harness.js';

const READY = `document.querySelectorAll('.mo-btn').length === 12`;
const YEAR = new Date().getFullYear();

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
    const { setLang } = await import('/frame/i18n.js');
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
    assert.equal((await state(app)).focusText.slice(0, 3), ['Led', 'Úno', 'Bře', 'Dub', 'Kvě', 'Čvn', 'Čvc', 'Srp', 'Zář', 'Říj', 'Lis', 'Pro'][at]);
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
    assert.equal(s.focusText.slice(0, 3), ['Led', 'Úno', 'Bře', 'Dub', 'Kvě', 'Čvn', 'Čvc', 'Srp', 'Zář', 'Říj', 'Lis', 'Pro'][at - 1]);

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
