// A month of 10 000 items: the table draws only the rows in view, so these
// check that everything else still sees every row — the sums, a scroll to
// the end, sorting, search, the keyboard and print.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { useApp, startApp, makeHome, inPage, waitFor } from './harness.js';
import { DASH, YEAR, DOC_KEY, seed, openMonth } from './items-helpers.js';

const N = 10000;
const name = (i) => `Položka ${String(i).padStart(5, '0')}`;

function bigMonth() {
  const items = [];
  for (let i = 0; i < N; i++) {
    items.push({ id: `o${i}`, name: name(i), amount: i + 1, day: 1 + (i % 28), type: i % 5 ? 'ven' : 'dovnitr', note: '' });
  }
  return {
    year: YEAR, pevne: [], tekute: [], rec: { dovnitr: [], ven: [] },
    ot: { 0: items }, recNotes: {}, recSkip: {}, recOverrides: {},
  };
}
let income = 0;
let expenses = 0;
for (let i = 0; i < N; i++) if (i % 5) expenses += i + 1; else income += i + 1;

const digits = (s) => s.replace(/\D/g, '');
// The rows drawn now, by their place in the month and their name.
const drawn = (app) => inPage(app, () => [...document.querySelectorAll('.it-table tbody tr')]
  .map((tr) => [Number(tr.dataset.row), tr.querySelector('.row-name').lastChild.textContent]));
const toEnd = (app) => inPage(app, () => {
  const c = document.getElementById('content');
  c.scrollTop = c.scrollHeight;
});
const lastOnScreen = (app) => inPage(app, () => {
  const rows = document.querySelectorAll('.it-table tbody tr');
  const last = rows[rows.length - 1];
  const r = last.getBoundingClientRect();
  const c = document.getElementById('content').getBoundingClientRect();
  return { row: Number(last.dataset.row), name: last.querySelector('.row-name').lastChild.textContent, shown: r.top >= c.top && r.bottom <= c.bottom + 1 };
});

describe('a month of 10 000 items', () => {
  const app = useApp({ ready: DASH });

  test('right sums, a few hundred rows at most, a scroll to the end shows the last row', async () => {
    await seed(app, { doc: bigMonth() });
    await openMonth(app, 0);
    const cards = await inPage(app, () => [...document.querySelectorAll('.mo-bil-cards .bc-val')].map((e) => e.textContent));
    assert.deepEqual(cards.map(digits), [String(income), String(expenses), String(expenses - income)]);
    const first = await drawn(app);
    assert.ok(first.length > 10 && first.length < 300, `${first.length} rows drawn`);
    assert.deepEqual(first.slice(0, 2).map((r) => r[0]), [0, 1]);
    // The table is as tall as all its rows: the end of the scroll is the last row.
    await toEnd(app);
    await waitFor(app, `document.querySelector('.it-table tbody tr:last-child')?.dataset.row === '${N - 1}'`);
    const end = await lastOnScreen(app);
    assert.equal(end.row, N - 1);
    assert.ok(end.shown, 'the last row is on screen');
    assert.ok((await drawn(app)).length < 300);
  });

  test('sorting orders all rows, search finds rows far out of view', async () => {
    await inPage(app, () => document.getElementById('content').scrollTo(0, 0));
    // Amount descending: the largest first, the smallest last.
    await inPage(app, () => document.querySelector('th[data-sort="amount"]').click());
    await inPage(app, () => document.querySelector('th[data-sort="amount"]').click());
    assert.equal((await drawn(app))[0][1], name(N - 1));
    await toEnd(app);
    await waitFor(app, `document.querySelector('.it-table tbody tr:last-child')?.dataset.row === '${N - 1}'`);
    assert.equal((await lastOnScreen(app)).name, name(0));

    await inPage(app, () => document.querySelector('.mo-search-btn').click());
    await waitFor(app, `!!document.querySelector('#modal-box .search-input')`);
    // Before a letter every row is a hit: the list draws those in view, and
    // its end is the last row.
    await waitFor(app, `document.querySelectorAll('#modal-box .search-hit').length > 10`);
    // (after the field has taken the focus, which scrolls the box to it)
    await waitFor(app, `document.activeElement?.classList.contains('search-input')`);
    const all = await inPage(app, async (want) => {
      const box = document.getElementById('modal-box');
      const drawn = box.querySelectorAll('.search-hit').length;
      const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      let last = '';
      // (the engine may take a jump to the end in more than one go)
      for (let i = 0; i < 5 && last !== want; i++) {
        box.scrollTop = box.scrollHeight;
        await frame();
        const hits = box.querySelectorAll('.search-hit b');
        last = hits[hits.length - 1].textContent;
      }
      return { drawn, last };
    }, name(0));
    assert.ok(all.drawn < 300, `${all.drawn} hits drawn`);
    assert.equal(all.last, name(0));
    const hits = await inPage(app, (q) => {
      const input = document.querySelector('#modal-box .search-input');
      input.value = q;
      input.dispatchEvent(new Event('input'));
      return [...document.querySelectorAll('#modal-box .search-hit b')].map((b) => b.textContent);
    }, name(7321));
    assert.deepEqual(hits, [name(7321)]);
    await inPage(app, () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true })));
  });

  test('Tab walks on past the drawn rows', async () => {
    await inPage(app, () => document.getElementById('content').scrollTo(0, 0));
    await waitFor(app, `document.querySelector('.it-table tbody tr')?.dataset.row === '0'`);
    // The last edit button drawn, then Tab: the focus lands in the next row,
    // which has been drawn for it.
    const r = await inPage(app, () => {
      const rows = document.querySelectorAll('.it-table tbody tr');
      const lastDrawn = Number(rows[rows.length - 1].dataset.row);
      rows[rows.length - 1].querySelector('.act-edit').focus();
      return lastDrawn;
    });
    const after = await inPage(app, () => document.querySelectorAll('.it-table tbody tr').length);
    const next = await inPage(app, (n) => !!document.querySelector(`.it-table tbody tr[data-row="${n + 1}"] .act-edit`), r);
    assert.ok(next, `row ${r + 1} is drawn once row ${r} has the focus (${after} rows drawn)`);
  });
});

// A change redraws what changed: the rows are patched by their ids, so the
// rows drawn before stay the same nodes, while every row drawn still shows
// its place's item and stripe.
describe('a change in a month of 10 000 items', () => {
  const app = useApp({ ready: DASH });
  // The drawn rows: place, name, striped, and whether the node was marked.
  const rows = () => inPage(app, () => [...document.querySelectorAll('.it-table tbody tr')].map((tr) => ({
    row: Number(tr.dataset.row), id: tr.dataset.id, name: tr.querySelector('.row-name').lastChild.textContent,
    alt: tr.hasAttribute('data-alt'), kept: tr.__mark === true,
  })));
  const mark = () => inPage(app, () => {
    for (const tr of document.querySelectorAll('.it-table tbody tr')) tr.__mark = true;
  });
  const cards = async () => (await inPage(app, () => [...document.querySelectorAll('.mo-bil-cards .bc-val')]
    .map((e) => e.textContent))).map(digits);
  // Sorted by amount ascending, place k shows item k, or k + 1 past a removed one.
  const assertPlaces = (drawnRows, removed = Infinity) => {
    assert.ok(drawnRows.length > 10);
    for (const [j, r] of drawnRows.entries()) {
      assert.equal(r.row, drawnRows[0].row + j, 'the drawn places follow each other');
      assert.equal(r.name, name(r.row < removed ? r.row : r.row + 1));
      assert.equal(r.alt, r.row % 2 === 1, `row ${r.row} striped by its place`);
    }
  };

  test('a removed row: the rest stay drawn and in place, the sums follow, the scroll stays; undo draws it back', async () => {
    await seed(app, { doc: bigMonth() });
    await openMonth(app, 0);
    await inPage(app, async () => (await import('/toolkit/nav.js')).sortMonth({ sortKey: 'amount', sortDir: 1 }));
    await inPage(app, () => { const c = document.getElementById('content'); c.scrollTop = c.scrollHeight / 2; });
    await waitFor(app, `Number(document.querySelector('.it-table tbody tr')?.dataset.row) > 1000`);
    const before = await rows();
    assertPlaces(before);
    await mark();
    const scrolled = await inPage(app, () => document.getElementById('content').scrollTop);
    // An expense in the middle of what is drawn (item i is an income when i % 5 == 0).
    const gone = before.slice(Math.floor(before.length / 2)).find((r) => r.row % 5 !== 0);
    await inPage(app, (id) => document.querySelector(`.it-table tr[data-id="${id}"] .act-del`).click(), gone.id);
    await inPage(app, () => document.querySelector('#modal-box .btn-del').click());
    await waitFor(app, `!document.querySelector('.it-table tr[data-id="${gone.id}"]')`);

    const after = await rows();
    assertPlaces(after, gone.row);
    // Every row still in reach is the node drawn before the change.
    const stayed = after.filter((r) => before.some((b) => b.id === r.id));
    assert.ok(stayed.length >= before.length - 2, `${stayed.length} of ${before.length} rows still drawn`);
    assert.ok(stayed.every((r) => r.kept), 'the rows that did not change were not drawn again');
    assert.equal(await inPage(app, () => document.getElementById('content').scrollTop), scrolled);
    assert.deepEqual(await cards(), [String(income), String(expenses - (gone.row + 1)), String(expenses - (gone.row + 1) - income)]);

    await inPage(app, async () => (await import('/core/data.js')).undo());
    await waitFor(app, `!!document.querySelector('.it-table tr[data-id="${gone.id}"]')`);
    const back = await rows();
    assertPlaces(back);
    assert.deepEqual(await cards(), [String(income), String(expenses), String(expenses - income)]);
    // An undo replaces the document's objects: nothing drawn before stays.
    assert.ok(back.every((r) => !r.kept), 'the view was drawn anew after the undo');

    // The rows drawn after the undo act on the document now shown.
    const row = back.find((r) => r.row % 5 !== 0);
    await inPage(app, (id) => document.querySelector(`.it-table tr[data-id="${id}"] .cat-assign-btn`).click(), row.id);
    await inPage(app, () => document.querySelector('.cat-picker-box .cat-pick-option:not(.selected)').click());
    const cat = await inPage(app, async (id, key) => {
      const { readJSON } = await import('/core/state.js');
      return readJSON(key).ot[0].find((o) => o.id === id).cat ?? null;
    }, row.id, DOC_KEY);
    assert.ok(cat, 'the category chosen after the undo is stored');
    assert.equal(await inPage(app, (id) => document.querySelector(`.it-table tr[data-id="${id}"] .cat-assign-btn`).textContent === '—', row.id), false);
  });

  test('after patched changes, sorting and search still see every row', async () => {
    await inPage(app, () => document.querySelector('th[data-sort="amount"]').click());
    await inPage(app, () => document.getElementById('content').scrollTo(0, 0));
    await waitFor(app, `document.querySelector('.it-table tbody tr')?.dataset.row === '0'`);
    assert.equal((await rows())[0].name, name(N - 1));
    await toEnd(app);
    await waitFor(app, `document.querySelector('.it-table tbody tr:last-child')?.dataset.row === '${N - 1}'`);
    assert.equal((await lastOnScreen(app)).name, name(0));
    await inPage(app, () => document.querySelector('.mo-search-btn').click());
    await waitFor(app, `document.activeElement?.classList.contains('search-input')`);
    const hits = await inPage(app, (q) => {
      const input = document.querySelector('#modal-box .search-input');
      input.value = q;
      input.dispatchEvent(new Event('input'));
      return [...document.querySelectorAll('#modal-box .search-hit b')].map((b) => b.textContent);
    }, name(4321));
    assert.deepEqual(hits, [name(4321)]);
    await inPage(app, () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true })));
  });
});

describe('printing a month of 10 000 items', () => {
  test('the printout holds every row', async () => {
    const pdf = join(makeHome().home, 'out.pdf');
    const app = await startApp({ env: { ZORVANTA_TEST_PRINT_PDF: pdf }, ready: DASH });
    try {
      await seed(app, { doc: bigMonth() });
      await openMonth(app, 0);
      await inPage(app, () => window.print());
      let last = -1;
      await waitFor(app, () => {
        if (!existsSync(pdf)) return false;
        const size = statSync(pdf).size;
        const done = size > 0 && size === last && readFileSync(pdf).includes('%%EOF');
        last = size;
        return done;
      }, 120000);
      const text = spawnSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8', maxBuffer: 256 << 20 }).stdout;
      const found = new Set(text.match(/Položka \d{5}/g));
      assert.equal(found.size, N, `${found.size} of ${N} names in the printout`);
    } finally {
      await app.quit();
    }
  });
});

// A month file and a year file of 40 000 one-time items of January, read in
// slices: the same progress line, the same Cancel.
for (const kind of ['month', 'year']) describe(`importing a ${kind} file of 40 000 rows`, () => {
  const app = useApp({ ready: DASH });
  // Starts the import of a file the page writes itself; resolves when the
  // progress line shows, with its text. With `cancel`, its Cancel is pressed
  // in the same task: the import takes only a few slices.
  const start = (cancel = false) => inPage(app, async (kind, cancelNow) => {
    const csv = await import('/io/csv.js');
    const { freshEmpty } = await import('/core/data.js');
    const { ui } = await import('/core/state.js');
    const d = freshEmpty(ui.yr);
    d.ot[0] = Array.from({ length: 40000 }, (_, i) => ({ id: `x${i}`, name: `Řádek ${i}`, amount: 1 + i, day: 1 + (i % 28), type: 'ven', note: '' }));
    const text = kind === 'month' ? csv.monthCSV(d, 0, csv.pageContext()) : csv.yearCSV(d, csv.pageContext());
    window.__said = [];
    window.alert = (m) => window.__said.push(String(m));
    window.__before = JSON.stringify(ui.data);
    window.__import = kind === 'month' ? csv.importMonthCSV(0, text, 'big.csv') : csv.importYearCSV(text, 'big.csv');
    const line = document.querySelector('.import-progress-line')?.textContent ?? null;
    const cancelled = cancelNow && !!document.querySelector('.import-progress .btn-cc');
    if (cancelled) document.querySelector('.import-progress .btn-cc').click();
    return { then: typeof window.__import?.then, line, cancelled };
  }, kind, cancel);

  test('a Cancel on the progress line leaves the document as it was', async () => {
    await seed(app, { doc: bigMonth() });
    await openMonth(app, 0);
    const started = await start(true);
    assert.equal(started.then, 'function', 'a large file is read in slices');
    assert.ok(started.cancelled, 'under a progress line with a Cancel');
    assert.match(started.line, /big\.csv.*%/);
    const r = await inPage(app, async () => {
      const res = await window.__import;
      const { ui } = await import('/core/state.js');
      return { res, same: JSON.stringify(ui.data) === window.__before, said: window.__said, box: !!document.querySelector('.import-progress') };
    });
    assert.deepEqual(r, { res: null, same: true, said: [], box: false });
  });

  test('left to run, it imports every row, says so and stores them', async () => {
    await start();
    const r = await inPage(app, async () => {
      const res = await window.__import;
      const { ui, readJSON } = await import('/core/state.js');
      const { sk } = await import('/core/data.js');
      return { count: res.count, items: ui.data.ot[0].length, stored: readJSON(sk(ui.yr)).ot[0].length, said: window.__said };
    });
    assert.equal(r.count, 40000);
    assert.equal(r.items, N + 40000);
    assert.equal(r.stored, N + 40000);
    assert.equal(r.said.length, 1);
    assert.match(r.said[0], /40\s?000/);
  });
});
