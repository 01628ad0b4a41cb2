// The account tables of the dashboard, their dialogs and drag reordering in
// the real program. Drags are driven two ways: most by dispatching the HTML
// drag events a drag produces (mousedown on the handle, dragstart, dragover,
// drop, dragend) with a DataTransfer, and one with real pointer events from
// xdotool, to prove the handle works for a person.
// Reads the date (today's month, day or year): scripts/test.sh runs it again on 2 January.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { By, Key } from 'selenium-webdriver';
import { useApp, inPage, waitFor, seedStorage, readStorage, wm } from './harness.js';

const YEAR = new Date().getFullYear();
const KEY = `bgt4_empty_${YEAR}`;
const READY = `document.querySelectorAll('.acc-simple-table').length === 2 && document.querySelectorAll('.mo-btn').length === 12`;
const PROFILES = JSON.stringify([{ name: 'empty', pwd: '' }, { name: 'template', pwd: '' }]);
const N = null;
const NB = '\u00A0';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const app = useApp({ ready: `document.querySelectorAll('.mo-btn').length === 12` });

const liq = (id, name, v, note = '') => ({ id, name, v, note });
const fixed = (id, name, kind, v, extra = {}) => ({
  id, name, kind, v, vday: {}, linkedRecId: null, inNetAssets: true, note: '', ...extra,
});
const months = (m0, rest = N) => [m0, ...new Array(11).fill(rest)];
const rec = (id, name, amount, day) => ({ id, name, amount, day, from: 0, to: 11 });

function doc() {
  return {
    year: YEAR,
    tekute: [
      liq('a', 'A', months(100)), liq('b', 'B', months(200)),
      liq('c', 'C', months(300)), liq('d', 'D', months(400)),
    ],
    pevne: [
      fixed('f1', 'Spoření', 'asset', months(50000, 0)),
      fixed('f2', 'Úvěr <b>&', 'liability', months(90000, 0), { linkedRecId: 'r3', note: 'úrok 5 %' }),
    ],
    rec: {
      dovnitr: [rec('r1', 'Mzda', 30000, 10), rec('r4', 'Prémie', 2000, 20)],
      ven: [rec('r2', 'Nájem', 12000, 1), rec('r3', 'Splátka', 4000, 31)],
    },
    ot: {}, recNotes: {}, recSkip: {}, recOverrides: {},
  };
}

async function seed(d = doc(), extra = {}) {
  await seedStorage(app, {
    profiles: PROFILES, activeProfile: 'empty', [KEY]: JSON.stringify(d), ...extra,
  }, { clear: true });
  await waitFor(app, READY);
}

const stored = async () => JSON.parse(await readStorage(app, KEY));
const find = (css) => app.driver.findElement(By.css(css));
const click = async (css) => (await find(css)).click();
const modalOpen = () => inPage(app, () => getComputedStyle(document.getElementById('modal')).display !== 'none');
const texts = (css) => inPage(app, (s) => [...document.querySelectorAll(s)].map((e) => e.textContent), css);

async function typeInto(css, text) {
  const el = await find(css);
  await el.clear();
  if (text !== '') await el.sendKeys(text);
}

// Opens a dialog by clicking `opener`, then waits for its box and, in a form,
// for the focus the dialog gives its first field a moment later: typing
// before that would be split between two fields.
async function openDialog(opener) {
  await click(opener);
  await waitFor(app, `getComputedStyle(document.getElementById('modal')).display !== 'none'`);
  await waitFor(app, `(() => {
    const box = document.getElementById('modal-box');
    return !box.querySelector('input, select') || (box.contains(document.activeElement) && document.activeElement.matches('input, select'));
  })()`);
}

async function save() {
  await click('#modal-box .btn-ok');
  await waitFor(app, READY);
}

test('the example year shows both tables as stored, with the shown values of the page\'s own rules', async () => {
  await seedStorage(app, { profiles: PROFILES, activeProfile: 'template' }, { clear: true });
  await waitFor(app, READY);
  const got = await inPage(app, async () => {
    const { ui, today } = await import('/core/state.js');
    const { liqVal } = await import('/core/calc.js');
    const { fixedShown, accRefMonth } = await import('/views/render-accounts.js');
    const { fmt } = await import('/toolkit/i18n.js');
    const when = today();
    const mo = accRefMonth(when);
    const rows = (sel) => [...document.querySelectorAll(`${sel} tbody tr`)];
    return {
      heads: [...document.querySelectorAll('.acc-simple-lbl')].map((e) => e.textContent),
      valHeads: [...document.querySelectorAll('.acc-simple-table th.r')].map((e) => e.textContent),
      wantHead: `Stav (${ui.MS[mo]})`,
      liquid: rows('.acc-liquid').map((r) => [r.querySelector('.row-name-edit').textContent, r.querySelector('.val-cell').textContent, r.querySelector('.note-cell').textContent]),
      wantLiquid: ui.data.tekute.map((r) => fmt(liqVal(r, mo)) || '0'),
      fixed: rows('.acc-fixed').map((r) => ({
        name: r.querySelector('.row-name-edit').textContent,
        kind: r.querySelector('.kind-badge').className + ' ' + r.querySelector('.kind-badge').textContent,
        net: r.querySelector('.net-asset-btn')?.className ?? null,
        val: r.querySelector('.val-cell').textContent,
        link: r.querySelector('.linked-btn')?.textContent ?? null,
        arr: r.querySelector('.linked-arr')?.className ?? null,
        note: r.querySelector('.note-cell').textContent,
      })),
      wantFixed: ui.data.pevne.map((r) => fmt(fixedShown(ui.data, r, mo, when)) || '0'),
      handles: document.querySelectorAll('.acc-simple-table .drag-handle').length,
      dels: document.querySelectorAll('.acc-simple-table .del-btn svg').length,
    };
  });
  assert.deepEqual(got.heads, ['Tekuté účty', 'Pevné účty']);
  assert.deepEqual(got.valHeads, [got.wantHead, got.wantHead]);
  assert.deepEqual(got.liquid.map((r) => r[0]), ['Hlavní účet', 'Hotovost']);
  assert.deepEqual(got.liquid.map((r) => r[1]), got.wantLiquid);
  assert.deepEqual(got.liquid.map((r) => r[2]), ['mBank', '—']);
  assert.deepEqual(got.fixed.map((r) => r.val), got.wantFixed);
  assert.deepEqual(got.fixed.map((r) => [r.name, r.kind, r.net, r.arr, r.note]), [
    ['Spořák', 'kind-badge kind-ast A', 'net-asset-btn', 'linked-arr d', 'výnosnost 4,2 % p.a.'],
    ['Penzijko', 'kind-badge kind-ast A', 'net-asset-btn net-asset-off', 'linked-arr v', 'DPS Rentea'],
    ['Hypotéka ČSOB', 'kind-badge kind-lia Z', null, 'linked-arr v', '5,09 % p.a., splatnost 2041'],
  ]);
  assert.deepEqual(got.fixed.map((r) => r.link), [
    `↑freelance 5${NB}000${NB}Kč`, `↓penzijko 1${NB}000${NB}Kč`, `↓hypotéka 5${NB}380${NB}Kč`,
  ]);
  assert.equal(got.handles, 5);
  assert.equal(got.dels, 5);
});

test('value editor: a liquid row stores the carried value, a fixed row its day; Cancel changes nothing', async () => {
  await seed();
  const { mo, nd } = await inPage(app, async () => {
    const { today, ui } = await import('/core/state.js');
    const { accRefMonth } = await import('/views/render-accounts.js');
    return { mo: accRefMonth(today()), nd: ui.ND };
  });
  // Liquid B carries 200 from January; saving unchanged makes it the month's own.
  await openDialog('.acc-liquid tbody tr:nth-child(2) .val-cell');
  assert.equal(await (await find('#modal-box input')).getAttribute('value'), '200');
  assert.equal(await find('#modal-box .modal-title').getText(), 'B');
  await save();
  assert.equal((await stored()).tekute[1].v[mo], 200);

  await openDialog('.acc-liquid tbody tr:nth-child(3) .val-cell');
  await typeInto('#modal-box input', '777');
  await click('#modal-box .btn-cc');
  assert.equal(await modalOpen(), false);
  assert.equal((await stored()).tekute[2].v[mo], mo === 0 ? 300 : N);

  // Fixed: the editor shows the row's own value; the entry and today's day are stored.
  await openDialog('.acc-fixed tbody tr:nth-child(1) .val-cell');
  await typeInto('#modal-box input', '61000');
  await save();
  const f1 = (await stored()).pevne[0];
  assert.equal(f1.v[mo], 61000);
  assert.equal(f1.vday[mo], nd);
  assert.deepEqual(await texts('.acc-fixed tbody tr:nth-child(1) .val-cell'), [`61${NB}000${NB}Kč`]);

  // An empty entry stores 0; a fixed 0 then shows the nearest earlier value.
  await openDialog('.acc-liquid tbody tr:nth-child(1) .val-cell');
  await typeInto('#modal-box input', '');
  await save();
  assert.equal((await stored()).tekute[0].v[mo], 0);
  assert.deepEqual(await texts('.acc-liquid tbody tr:nth-child(1) .val-cell'), [`0${NB}Kč`]);
});

test('note editor, kind badge and net-assets choice', async () => {
  await seed();
  await openDialog('.acc-fixed tbody tr:nth-child(2) .note-cell');
  assert.equal(await (await find('#modal-box input')).getAttribute('value'), 'úrok 5 %');
  await typeInto('#modal-box input', 'fixace do 2031');
  await save();
  assert.equal((await stored()).pevne[1].note, 'fixace do 2031');

  await openDialog('.acc-fixed tbody tr:nth-child(2) .note-cell');
  await typeInto('#modal-box input', '');
  await save();
  assert.equal((await stored()).pevne[1].note, '');
  assert.deepEqual(await texts('.acc-fixed tbody tr:nth-child(2) .note-cell'), ['—']);

  await openDialog('.acc-liquid tbody tr:nth-child(1) .note-cell');
  await typeInto('#modal-box input', 'nic');
  await click('#modal-box .btn-cc');
  assert.equal((await stored()).tekute[0].note, '');

  // Exclude the asset, make it a liability (no button) and back: still excluded.
  await openDialog('.acc-fixed tbody tr:nth-child(1) .net-asset-btn');
  assert.deepEqual(await texts('#modal-box .choice-btn.active'), [
    'ZahrnoutAktivum bude započítáno do výpočtu celkového majetku.',
  ]);
  await click('#modal-box .choice-btn:nth-child(2)');
  await waitFor(app, READY);
  assert.equal((await stored()).pevne[0].inNetAssets, false);
  await click('.acc-fixed tbody tr:nth-child(1) .kind-badge');
  await waitFor(app, READY);
  assert.equal(await inPage(app, () => document.querySelector('.acc-fixed tbody tr .net-asset-btn')), null);
  assert.equal((await stored()).pevne[0].kind, 'liability');
  await click('.acc-fixed tbody tr:nth-child(1) .kind-badge');
  await waitFor(app, READY);
  const btn = await find('.acc-fixed tbody tr:nth-child(1) .net-asset-btn');
  assert.match(await btn.getAttribute('class'), /net-asset-off/);
  assert.equal(await btn.getAttribute('title'), 'Nezahrnuto v celkovém majetku');
  // Cancel leaves it; "include" stores true.
  await openDialog('.acc-fixed tbody tr:nth-child(1) .net-asset-btn');
  await click('#modal-box .choice-modal .btn-cc');
  assert.equal((await stored()).pevne[0].inNetAssets, false);
  await openDialog('.acc-fixed tbody tr:nth-child(1) .net-asset-btn');
  await click('#modal-box .choice-btn:nth-child(1)');
  await waitFor(app, READY);
  assert.equal((await stored()).pevne[0].inNetAssets, true);
});

test('new liquid and fixed rows, with Cancel and with every field empty', async () => {
  await seed();
  const mo = await inPage(app, async () => {
    const { today } = await import('/core/state.js');
    const { accRefMonth } = await import('/views/render-accounts.js');
    return accRefMonth(today());
  });
  await openDialog('.acc-simple-sec:nth-child(1) .add-btn');
  assert.equal(await find('#modal-box .modal-title').getText(), 'Nový tekutý účet');
  await click('#modal-box .btn-cc');
  assert.equal((await stored()).tekute.length, 4);

  await openDialog('.acc-simple-sec:nth-child(1) .add-btn');
  await save();
  const l = (await stored()).tekute[4];
  assert.equal(l.name, 'účet');
  assert.deepEqual(l.v, Array.from({ length: 12 }, (_, m) => (m === mo ? 0 : N)));

  await openDialog('.acc-simple-sec:nth-child(2) .add-btn');
  assert.equal(await find('#modal-box .modal-title').getText(), 'Nová pevná položka');
  await save();
  const f = (await stored()).pevne[2];
  assert.equal(f.name, 'položka');
  assert.equal(f.kind, 'asset');
  assert.equal(f.inNetAssets, true);
  assert.equal(f.linkedRecId, null);
  assert.ok(f.v.every((x) => x === 0));

  await openDialog('.acc-simple-sec:nth-child(2) .add-btn');
  const inputs = await app.driver.findElements(By.css('#modal-box .form-row input, #modal-box .form-row select'));
  await inputs[0].sendKeys('Leasing');
  await inputs[1].sendKeys('Z'); // the "Závazek" option
  await inputs[2].sendKeys('120000');
  await inputs[3].sendKeys('N'); // "Nezahrnovat"
  await save();
  const lia = (await stored()).pevne[3];
  assert.equal(lia.kind, 'liability');
  assert.equal(lia.v[mo], 120000);
  assert.equal(Object.hasOwn(lia, 'inNetAssets'), false);
  assert.deepEqual((await texts('.acc-fixed .row-name-edit')).slice(2), ['položka', 'Leasing']);
});

test('renaming in place: Enter and blur commit, Escape and an empty entry keep the old name', async () => {
  await seed();
  const nameSel = '.acc-liquid tbody tr:nth-child(1) .row-name-edit';
  const edit = async (keys) => {
    await click(nameSel);
    // The editor opens with the old name selected, so typing replaces it.
    const inp = await find(`${nameSel} input`);
    await inp.sendKeys(...keys);
  };
  await edit(['Běžný', Key.ENTER]);
  await waitFor(app, READY);
  assert.equal((await stored()).tekute[0].name, 'Běžný');

  await edit(['Jiný', Key.ESCAPE]);
  await waitFor(app, `!document.querySelector('.acc-simple-table input')`);
  assert.equal((await stored()).tekute[0].name, 'Běžný');
  assert.deepEqual(await texts(nameSel), ['Běžný']);

  await edit([Key.BACK_SPACE, Key.ENTER]);
  await waitFor(app, `!document.querySelector('.acc-simple-table input')`);
  assert.equal((await stored()).tekute[0].name, 'Běžný');

  // Blur by clicking elsewhere on the page.
  await edit(['Hotovost']);
  await click('.acc-simple-lbl');
  await waitFor(app, `!document.querySelector('.acc-simple-table input')`);
  assert.equal((await stored()).tekute[0].name, 'Hotovost');

  // Markup in a name is shown as text.
  assert.deepEqual(await texts('.acc-fixed tbody tr:nth-child(2) .row-name-edit'), ['Úvěr <b>&']);
});

test('link picker: filter, choose, change and remove; kept after a restart', async () => {
  await seed();
  await openDialog('.acc-fixed tbody tr:nth-child(1) .linked-empty');
  assert.equal(await find('#modal-box .modal-subtitle').getText(), 'Spoření');
  await waitFor(app, `document.activeElement === document.querySelector('#modal-box .link-search')`);
  const list = () => inPage(app, () => [...document.querySelectorAll('#modal-box .choice-modal > *')]
    .map((e) => (e.classList.contains('link-pick-sep') ? '|' : e.textContent + (e.classList.contains('active') ? '*' : ''))));
  assert.deepEqual(await list(), [
    '— žádná —*', '|', `↑Mzda30${NB}000${NB}Kč, 10.`, `↑Prémie2${NB}000${NB}Kč, 20.`,
    `↓Nájem12${NB}000${NB}Kč, 1.`, `↓Splátka4${NB}000${NB}Kč, 31.`,
  ]);
  await (await find('#modal-box .link-search')).sendKeys('MI');
  assert.deepEqual(await list(), [`↑Prémie2${NB}000${NB}Kč, 20.`]);
  await typeInto('#modal-box .link-search', 'žád');
  assert.deepEqual(await list(), ['— žádná —*']);
  await typeInto('#modal-box .link-search', 'zzz');
  assert.deepEqual(await list(), []);
  await typeInto('#modal-box .link-search', 'mzd');
  await click('#modal-box .link-pick');
  await waitFor(app, READY);
  assert.equal((await stored()).pevne[0].linkedRecId, 'r1');
  assert.deepEqual(await texts('.acc-fixed tbody tr:nth-child(1) .linked-btn'), [`↑Mzda 30${NB}000${NB}Kč`]);

  // Change to an expense: the old entry was marked, the new one is chosen.
  await openDialog('.acc-fixed tbody tr:nth-child(1) .linked-btn');
  assert.deepEqual(await texts('#modal-box .choice-btn.active .link-pick-name'), ['Mzda']);
  await click('#modal-box .link-pick:nth-last-child(2)'); // Nájem
  await waitFor(app, READY);
  assert.equal((await stored()).pevne[0].linkedRecId, 'r2');
  assert.match(await find('.acc-fixed tbody tr:nth-child(1) .linked-arr').getAttribute('class'), /\bv\b/);

  await app.restart();
  await waitFor(app, READY);
  assert.deepEqual(await texts('.acc-fixed tbody tr:nth-child(1) .linked-btn'), [`↓Nájem 12${NB}000${NB}Kč`]);

  await openDialog('.acc-fixed tbody tr:nth-child(1) .linked-btn');
  await click('#modal-box .choice-modal > .choice-btn:first-child');
  await waitFor(app, READY);
  assert.equal((await stored()).pevne[0].linkedRecId, null);
  assert.deepEqual(await texts('.acc-fixed tbody tr:nth-child(1) .linked-empty'), ['+ propojit']);

  // A link naming no item shows as no link and marks nothing in the picker.
  const d = doc();
  d.pevne[0].linkedRecId = 'gone';
  await seed(d);
  await openDialog('.acc-fixed tbody tr:nth-child(1) .linked-empty');
  assert.deepEqual(await texts('#modal-box .choice-btn.active'), []);
  await click('#modal-box .link-pick'); // closing by a choice
  await waitFor(app, READY);
});

test('deleting rows asks first; the fixed confirmation names the linked item', async () => {
  await seed();
  await openDialog('.acc-liquid tbody tr:nth-child(2) .del-btn');
  await click('#modal-box .btn-cc');
  assert.equal((await stored()).tekute.length, 4);
  await openDialog('.acc-liquid tbody tr:nth-child(2) .del-btn');
  await click('#modal-box .btn-del');
  await waitFor(app, READY);
  assert.deepEqual((await stored()).tekute.map((r) => r.name), ['A', 'C', 'D']);

  await openDialog('.acc-fixed tbody tr:nth-child(2) .del-btn');
  assert.match(await find('#modal-box .modal-link-warn').getText(), /Splátka/);
  await click('#modal-box .btn-del');
  await waitFor(app, READY);
  const after = await stored();
  assert.deepEqual(after.pevne.map((r) => r.id), ['f1']);
  assert.equal(after.rec.ven.length, 2); // the linked item stays
});

// Dispatches the events of one HTML drag from row `from` of list `src` to row
// `to` of list `dst` (both CSS selectors of rows). `from` null: a drag that
// began outside the page, such as a file.
function dispatchDrag(src, from, dst, to) {
  return inPage(app, (s, f, d, t) => {
    const dt = new DataTransfer();
    const ev = (type) => new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt });
    const source = f === null ? null : document.querySelectorAll(s)[f];
    const target = document.querySelectorAll(d)[t];
    if (source) {
      source.querySelector('.drag-handle').dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
      source.dispatchEvent(ev('dragstart'));
    }
    target.dispatchEvent(ev('dragenter'));
    target.dispatchEvent(ev('dragover'));
    target.dispatchEvent(ev('drop'));
    if (source) source.dispatchEvent(ev('dragend'));
  }, src, from, dst, to);
}

const LIQ = '.acc-liquid tbody tr';
const FIX = '.acc-fixed tbody tr';
const names = async () => (await stored()).tekute.map((r) => r.name).join('');

test('dragging reorders a list within itself only', async () => {
  const cases = [
    [0, 3, 'BCDA'],
    [3, 0, 'DABC'],
    [0, 2, 'BCAD'],
    [3, 1, 'ADBC'],
  ];
  for (const [from, to, want] of cases) {
    await seed();
    await dispatchDrag(LIQ, from, LIQ, to);
    await waitFor(app, READY);
    assert.equal(await names(), want, `${from}→${to}`);
    assert.deepEqual(await texts(`${LIQ} .row-name-edit`), [...want], 'drawn in the new order');
  }

  // Onto itself, onto the other table, from outside the page: nothing saved.
  await seed();
  const before = await readStorage(app, KEY);
  await dispatchDrag(LIQ, 1, LIQ, 1);
  await dispatchDrag(LIQ, 0, FIX, 1);
  await dispatchDrag(FIX, 0, LIQ, 2);
  await dispatchDrag(null, null, LIQ, 0);
  assert.equal(await readStorage(app, KEY), before);
  const state = await inPage(app, (s) => [...document.querySelectorAll(s)]
    .map((r) => [r.draggable, r.classList.contains('drag-over'), r.style.opacity]), LIQ);
  assert.ok(state.every(([dr, over, op]) => !dr && !over && op === ''), JSON.stringify(state));

  // Pressing and releasing the handle without moving leaves the row fixed.
  const pressed = await inPage(app, (s) => {
    const row = document.querySelector(s);
    const hd = row.querySelector('.drag-handle');
    hd.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
    const during = row.draggable;
    hd.dispatchEvent(new MouseEvent('mouseup', { bubbles: true }));
    return [during, row.draggable];
  }, LIQ);
  assert.deepEqual(pressed, [true, false]);
});

test('recurring lists reorder by their handles, never across columns, and the order survives a restart', async () => {
  await seed();
  const IN = '.rec-col-in .rec-item';
  const OUT = '.rec-col-out .rec-item';
  await dispatchDrag(IN, 1, IN, 0);
  await waitFor(app, READY);
  await dispatchDrag(OUT, 0, IN, 1);
  await dispatchDrag(IN, 0, OUT, 1);
  await dispatchDrag(FIX, 1, FIX, 0);
  await waitFor(app, READY);
  // A click on the handle does not open anything.
  await click(`${IN} .drag-handle`);
  assert.equal(await modalOpen(), false);
  await app.restart();
  await waitFor(app, READY);
  const d = await stored();
  assert.deepEqual(d.rec.dovnitr.map((r) => r.id), ['r4', 'r1']);
  assert.deepEqual(d.rec.ven.map((r) => r.id), ['r2', 'r3']);
  assert.deepEqual(d.pevne.map((r) => r.id), ['f2', 'f1']);
  assert.deepEqual(await texts('.rec-col-in .ri-name'), ['Prémie', 'Mzda']);
});

// Real pointer events: press on the handle, move in steps so the toolkit sees
// a drag, release over another row.
test('a real mouse drag by the handle moves the row', async () => {
  await seed();
  const win = app.windowId();
  assert.ok(win, 'the window is known');
  spawnSync('xdotool', ['windowactivate', '--sync', String(parseInt(win, 16))]);
  const geo = spawnSync('xdotool', ['getwindowgeometry', '--shell', String(parseInt(win, 16))], { encoding: 'utf8' }).stdout;
  const X = Number(/X=(\d+)/.exec(geo)[1]);
  const Y = Number(/Y=(\d+)/.exec(geo)[1]);
  const pt = await inPage(app, (s) => {
    const rows = document.querySelectorAll(s);
    rows[0].scrollIntoView({ block: 'center' });
    const hd = rows[0].querySelector('.drag-handle').getBoundingClientRect();
    const dst = rows[2].getBoundingClientRect();
    return { hx: hd.x + hd.width / 2, hy: hd.y + hd.height / 2, dx: dst.x + 200, dy: dst.y + dst.height / 2 };
  }, LIQ);
  const xdo = (...a) => spawnSync('xdotool', a.map(String));
  const at = (x, y) => xdo('mousemove', Math.round(X + x), Math.round(Y + y));
  at(pt.hx, pt.hy);
  await sleep(200);
  xdo('mousedown', 1);
  await sleep(200);
  for (let i = 1; i <= 12; i++) {
    at(pt.hx + ((pt.dx - pt.hx) * i) / 12, pt.hy + ((pt.dy - pt.hy) * i) / 12);
    await sleep(60);
  }
  await sleep(300);
  xdo('mouseup', 1);
  await waitFor(app, async () => (await names()) === 'BCAD', 5000);

  // A press-and-drag on the name instead of the handle moves nothing.
  const p2 = await inPage(app, (s) => {
    const rows = document.querySelectorAll(s);
    const nm = rows[0].querySelector('.row-name-edit').getBoundingClientRect();
    const dst = rows[3].getBoundingClientRect();
    return { x: nm.x + 5, y: nm.y + nm.height / 2, dy: dst.y + dst.height / 2 };
  }, LIQ);
  at(p2.x, p2.y);
  xdo('mousedown', 1);
  for (let i = 1; i <= 8; i++) { at(p2.x + 150, p2.y + ((p2.dy - p2.y) * i) / 8); await sleep(50); }
  xdo('mouseup', 1);
  await sleep(500);
  assert.equal(await names(), 'BCAD');
});

test('long names keep to their columns: an ellipsis, the whole name in the tooltip, no column moves', async () => {
  const NOSPACE = 'Spořicíúčet_'.repeat(20);
  const LONG = 'Hypoteční úvěr na byt v Praze – Vinohrady, fixace do roku 2031, číslo smlouvy 12345 '.repeat(2).trim();
  const d = doc();
  d.tekute[0].name = NOSPACE;
  d.pevne[0].name = NOSPACE;
  d.rec.ven[1].name = LONG; // linked to the second fixed row
  d.rec.ven[0].months = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10];
  delete d.rec.ven[0].from;
  delete d.rec.ven[0].to;
  const size = await inPage(app, () => [outerWidth, outerHeight]);
  try {
    for (const w of [1500, 800]) {
      wm(app, '-e', `0,-1,-1,${w},900`);
      await waitFor(app, `innerWidth <= ${w}`);
      const measure = () => inPage(app, () => [...document.querySelectorAll('.acc-simple-table')].map((t) => {
        const name = t.querySelector('tbody tr td.name-col');
        return {
          table: t.getBoundingClientRect().width,
          scroll: t.parentElement.clientWidth,
          name: name.getBoundingClientRect().width,
          tip: name.querySelector('.row-name-edit').title,
          link: t.querySelector('.linked-btn')?.title ?? null,
          linkFits: [...t.querySelectorAll('td.link-col')].every((c) => c.scrollWidth <= c.clientWidth + 1),
        };
      }));
      await seed();
      const short = await measure();
      await seed(d);
      const long = await measure();
      for (const i of [0, 1]) {
        assert.equal(long[i].table, short[i].table, `${w}: table ${i} keeps its width`);
        assert.ok(Math.abs(long[i].name - short[i].name) <= 1, `${w}: name column ${i} keeps its share`);
      }
      assert.ok(long[0].table <= long[0].scroll + 1 || w < 1000, `${w}: no sideways scroll on a large window`);
      assert.deepEqual([long[0].tip, long[1].tip], [NOSPACE, NOSPACE]);
      assert.equal(long[1].link, `${LONG} 4${NB}000${NB}Kč`);
      assert.equal(long[1].linkFits, true);

      // Recurring lists: the amounts' right edges stay in one line.
      const rows = await inPage(app, () => [...document.querySelectorAll('.rec-col-out .rec-item')].map((r) => ({
        amt: Math.round(r.querySelector('.ri-amt').getBoundingClientRect().right),
        meta: r.querySelector('.ri-meta').title,
        cut: r.querySelector('.ri-meta').scrollWidth > r.querySelector('.ri-meta').clientWidth,
      })));
      assert.equal(new Set(rows.map((r) => r.amt)).size, 1, `${w}: amounts aligned ${JSON.stringify(rows)}`);
      assert.equal(rows[0].meta, 'Led Úno Bře Dub Kvě Čvn Čvc Srp Zář Říj Lis 1.');
      assert.equal(rows[0].cut, true);
      assert.equal(rows[1].cut, false, 'an ordinary schedule is whole');
    }
  } finally {
    wm(app, '-e', `0,-1,-1,${size[0]},${size[1]}`);
  }
});

// Tables of hundreds of rows draw the rows in view and a margin; scrolling,
// the keyboard and print still reach every row.
test('a table of 300 rows: the last row is reached by scrolling and edited, Tab walks on, print draws all', async () => {
  const M = 300;
  const d = doc();
  d.tekute = Array.from({ length: M }, (_, i) => liq(`l${i}`, `L${i}`, months(i + 1)));
  d.pevne = Array.from({ length: M }, (_, i) => fixed(`x${i}`, `F${i}`, 'asset', months(1000 + i, 0)));
  await seed(d);
  const drawn = (s) => inPage(app, (sel) => [...document.querySelectorAll(`${sel} tbody tr`)].map((tr) => Number(tr.dataset.row)), s);
  const liquid = await drawn('.acc-liquid');
  assert.ok(liquid.length > 5 && liquid.length < M, `${liquid.length} liquid rows drawn`);
  assert.deepEqual(liquid.slice(0, 3), [0, 1, 2]);
  assert.ok((await drawn('.acc-fixed')).length < M);

  // The foot of the fixed table brought into view: its last row is drawn there.
  await inPage(app, () => document.querySelector('.acc-fixed tfoot tr').scrollIntoView({ block: 'end' }));
  await waitFor(app, `document.querySelector('.acc-fixed tbody tr:last-child')?.dataset.row === '${M - 1}'`);
  const last = `.acc-fixed tbody tr[data-row="${M - 1}"]`;
  assert.deepEqual(await texts(`${last} .row-name-edit`), [`F${M - 1}`]);
  const mo = await inPage(app, async () => {
    const { today } = await import('/core/state.js');
    const { accRefMonth } = await import('/views/render-accounts.js');
    return accRefMonth(today());
  });
  // The rows are kept across the change; the edited one alone is drawn anew.
  const mark = (sels) => inPage(app, (ss) => ss.forEach((q) => { document.querySelector(q).dataset.was = '1'; }), sels);
  const marked = (sels) => inPage(app, (ss) => ss.map((q) => document.querySelector(q)?.dataset.was === '1'), sels);
  const around = [last, `.acc-fixed tbody tr[data-row="${M - 2}"]`, `.acc-fixed tbody tr[data-row="${M - 3}"]`];
  await mark(around);
  await openDialog(`${last} .val-cell`);
  await typeInto('#modal-box input', '4321');
  await save();
  assert.equal((await stored()).pevne[M - 1].v[mo], 4321);
  await waitFor(app, `!!document.querySelector('${last}')`);
  assert.deepEqual(await texts(`${last} .val-cell`), [`4${NB}321${NB}Kč`]);
  assert.deepEqual(await marked(around), [false, true, true]);

  // Tab from the last drawn liquid row goes on into the next one.
  await inPage(app, () => document.getElementById('content').scrollTo(0, 0));
  await waitFor(app, `document.querySelector('.acc-liquid tbody tr')?.dataset.row === '0'`);
  const edge = await inPage(app, () => {
    const rows = document.querySelectorAll('.acc-liquid tbody tr');
    const row = rows[rows.length - 1];
    row.querySelector('.del-btn').focus();
    return Number(row.dataset.row);
  });
  await app.driver.actions().sendKeys(Key.TAB).perform();
  const at = await inPage(app, () => {
    const tr = document.activeElement.closest('tr');
    return tr && tr.closest('.acc-liquid') ? Number(tr.dataset.row) : null;
  });
  assert.equal(at, edge + 1);
  // Arrow Down on that row's handle moves it one place; the focus follows it.
  await inPage(app, (n) => document.querySelector(`.acc-liquid tbody tr[data-row="${n}"] .drag-handle`).focus(), edge + 1);
  await app.driver.actions().sendKeys(Key.ARROW_DOWN).perform();
  await waitFor(app, `document.activeElement?.closest('tr')?.dataset.row === '${edge + 2}'`);
  assert.deepEqual(await texts('.acc-liquid tbody tr:has(:focus) .row-name-edit'), [`L${edge + 1}`]);
  assert.equal((await stored()).tekute[edge + 2].name, `L${edge + 1}`);

  // A print draws every row of both tables, striped by their place. Read in
  // the same task as the event, as the engine lays out a print: a frame or a
  // scroll in between may draw the window of rows again.
  const all = await inPage(app, () => {
    window.dispatchEvent(new Event('beforeprint'));
    return ['.acc-liquid', '.acc-fixed'].map((s) => {
      const rows = [...document.querySelectorAll(`${s} tbody tr`)];
      return {
        rows: rows.length,
        names: rows.map((tr) => tr.querySelector('.row-name-edit').textContent),
        striped: rows.every((tr, i) => tr.hasAttribute('data-alt') === (i % 2 === 1)),
        spacers: [...document.querySelectorAll(`${s} tr.row-spacer`)].every((tr) => tr.hidden),
      };
    });
  });
  const want = await stored();
  assert.deepEqual(all, [want.tekute, want.pevne].map((list) => ({ rows: M, names: list.map((r) => r.name), striped: true, spacers: true })));
});
