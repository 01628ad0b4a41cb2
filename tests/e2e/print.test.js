// Printing in the real engine: the test build prints to a PDF file, which
// poppler's tools read back as text and pictures.
// Reads the date (today's month, day or year): scripts/test.sh runs it again on 2 January.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { startApp, makeHome, inPage, waitFor, ARTIFACTS } from './harness.js';
import { largeProfileEntries, LARGE_PROFILE } from '../../bench/large-doc.mjs';

const YEAR = new Date().getFullYear();

function run(cmd, args) {
  const r = spawnSync(cmd, args, { encoding: 'utf8', maxBuffer: 64 << 20 });
  if (r.status !== 0) throw new Error(`${cmd} ${args.join(' ')}: ${r.stderr}`);
  return r.stdout;
}

// Starts the program on `seed`, prints the shown view and returns the PDF.
async function printed(seed, { prepare, redrawFirst = false } = {}) {
  const pdf = join(makeHome().home, 'out.pdf');
  const app = await startApp({ seed, env: { ZORVANTA_TEST_PRINT_PDF: pdf } });
  try {
    await waitFor(app, `document.querySelector('.bil-cards') !== null`);
    if (prepare) await prepare(app);
    // Long lists draw the rows in view only, and every row when a print
    // starts: read what the print will draw.
    await inPage(app, () => window.dispatchEvent(new Event('beforeprint')));
    const page = await inPage(app, () => ({
      profile: document.querySelector('.bil-user-name')?.textContent,
      year: document.querySelector('.bil-yr-label')?.textContent,
      cards: [...document.querySelectorAll('.bil-card .bc-val')].map((e) => e.textContent),
      buttons: [...document.querySelectorAll('#hdr button, #content button')]
        .filter((b) => !b.classList.contains('mo-btn'))
        .map((b) => b.textContent.trim()).filter((s) => s.length > 1),
      // Each row by the parts that print on one line: a long name may wrap.
      rows: [...document.querySelectorAll('.rec-item, tr, .mo-btn')].map((e) => {
        const parts = e.matches('.rec-item') ? e.querySelectorAll('.ri-amt, .ri-meta')
          : e.matches('tr') ? e.querySelectorAll('td, th') : e.children;
        return [...parts].map((p) => p.textContent.trim()).filter(Boolean).join(' ').replace(/\s+/g, ' ');
      }).filter(Boolean),
      fontSize: document.body.style.fontSize,
    }));
    rmSync(pdf, { force: true });
    // redrawFirst prints in the task that drew the page, before any of what
    // the page draws after its first frame.
    await inPage(app, async (again) => {
      if (again) (await import('/core/state.js')).redraw();
      window.print();
    }, redrawFirst);
    // The file is complete once its size stops changing.
    let last = -1;
    await waitFor(app, () => {
      if (!existsSync(pdf)) return false;
      const size = statSync(pdf).size;
      const done = size > 0 && size === last && readFileSync(pdf).includes('%%EOF');
      last = size;
      return done;
    }, 30000);
    return { pdf, page };
  } finally {
    await app.quit();
  }
}

const pagesOf = (pdf) => Number(/Pages:\s+(\d+)/.exec(run('pdfinfo', [pdf]))[1]);
const textOf = (pdf, n) => run('pdftotext', ['-f', String(n), '-l', String(n), '-layout', pdf, '-']);
const squash = (s) => s.replace(/\s+/g, ' ');
const MM = 72 / 25.4;

// Every word of the PDF as { page, text, x0, y0, x1, y1 } in points.
function wordsOf(pdf) {
  const out = [];
  const bbox = run('pdftotext', ['-bbox', pdf, '-']);
  let page = 0;
  for (const m of bbox.matchAll(/<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</g)) {
    if (m[0] === '<page ') { page++; continue; }
    const [x0, y0, x1, y1] = m.slice(1, 5).map(Number);
    out.push({ page, text: m[5], x0, y0, x1, y1 });
  }
  return out;
}

// Nothing runs into the margins: a row across a page break would reach past
// the bottom edge of the printable area (14 mm top and bottom, 16 mm sides).
function assertInsideMargins(pdf) {
  const pageH = 841.9;
  for (const w of wordsOf(pdf)) {
    assert.ok(w.y0 >= 14 * MM - 1 && w.y1 <= pageH - 14 * MM + 1 && w.x0 >= 16 * MM - 1 && w.x1 <= 595.3 - 16 * MM + 1,
      `"${w.text}" on page ${w.page} lies inside the margins (${w.x0}, ${w.y0}, ${w.x1}, ${w.y1})`);
  }
}

describe('print layout', () => {
  test('the dashboard prints on A4 with the header line, profile, year and card figures and no controls', async () => {
    const { pdf, page } = await printed({ activeProfile: 'template' });
    const info = run('pdfinfo', [pdf]);
    const [, w, h] = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(info);
    assert.ok(Math.abs(w - 595.3) < 2 && Math.abs(h - 841.9) < 2, `A4 pages, got ${w} x ${h}`);
    const all = squash(Array.from({ length: pagesOf(pdf) }, (_, i) => textOf(pdf, i + 1)).join('\n'));
    for (const want of ['Roční přehled', page.profile, page.year, ...page.cards]) {
      assert.ok(all.includes(squash(want)), `the printout holds "${want}"`);
    }
    for (const b of page.buttons) assert.ok(!all.includes(squash(b)), `no button text "${b}" on paper`);
  });

  test('the month view prints its name block, three cards and the items table without the category and action columns', async () => {
    const { pdf } = await printed({ activeProfile: 'template' }, {
      prepare: async (app) => {
        await inPage(app, async () => (await import('/toolkit/nav.js')).showMonth(2, { freshSort: true }));
        await waitFor(app, `document.querySelector('.it-table') !== null`);
      },
    });
    const month = await (async () => {
      const all = squash(Array.from({ length: pagesOf(pdf) }, (_, i) => textOf(pdf, i + 1)).join('\n'));
      return all;
    })();
    for (const want of ['Měsíční přehled', 'template', `Březen ${YEAR}`, 'NÁZEV', 'DEN', 'ČÁSTKA', 'TYP', 'nájem', '14 000 Kč']) {
      assert.ok(month.includes(want), `the printout holds "${want}"`);
    }
    for (const gone of ['KATEGORIE', 'Upravit', 'Smazat', 'Hledat položku', '+ přidat']) {
      assert.ok(!month.includes(gone), `"${gone}" is not printed`);
    }
  });

  test('dark theme and the largest font size print black on white at the same size as the defaults', async () => {
    const words = async (ps) => {
      const { pdf } = await printed({ activeProfile: 'template', ps_template: JSON.stringify(ps) });
      const bbox = run('pdftotext', ['-f', '1', '-l', '1', '-bbox', pdf, '-']);
      const m = /<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">template<\/word>/.exec(bbox);
      assert.ok(m, 'the profile name is on the first page');
      // The first page as a small picture: the paper must be white and the
      // ink dark, whatever the theme on screen.
      const png = join(makeHome().home, 'p');
      run('pdftoppm', ['-f', '1', '-l', '1', '-r', '30', '-gray', '-png', pdf, png]);
      const file = [`${png}-1.png`, `${png}-01.png`].find(existsSync);
      const mean = Number(run('convert', [file, '-format', '%[fx:mean]', 'info:']));
      const darkest = Number(run('convert', [file, '-format', '%[fx:minima]', 'info:']));
      return { height: Number(m[4]) - Number(m[2]), mean, darkest };
    };
    const plain = await words({ theme: 'light', fontSize: 16 });
    const dark = await words({ theme: 'dark', fontSize: 22 });
    assert.ok(dark.mean > 0.9, `white paper in the dark theme (mean ${dark.mean})`);
    assert.ok(dark.darkest < 0.3, `dark ink in the dark theme (darkest ${dark.darkest})`);
    assert.ok(Math.abs(dark.height - plain.height) < 0.5,
      `the font-size setting does not change the printout: ${plain.height} vs ${dark.height}`);
  });

  test('a long dashboard flows over pages without cutting a row in two', async () => {
    const { pdf, page } = await printed(largeProfileEntries(YEAR));
    const n = pagesOf(pdf);
    assert.ok(n >= 2, `the large year takes several pages (${n})`);
    const pages = Array.from({ length: n }, (_, i) => squash(textOf(pdf, i + 1)));
    // A row cut by a page break shows on both pages; a whole row on one.
    // Whole matches only: "500 Kč" must not count inside "1 500 Kč".
    const esc = (x) => x.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
    const count = (hay, needle) => (hay.match(new RegExp(`(?<!\\d)(?<!\\d )${esc(needle)}(?!\\d)`, 'g')) || []).length;
    const seen = new Map();
    for (const r of page.rows) seen.set(r, (seen.get(r) || 0) + 1);
    let checked = 0;
    for (const [row, times] of seen) {
      const onPaper = pages.reduce((a, p) => a + count(p, row), 0);
      if (onPaper === 0) continue; // laid out in columns, its parts are apart
      checked++;
      assert.ok(onPaper <= times, `"${row}" is printed ${onPaper} times for ${times} on screen`);
    }
    assert.ok(checked > 20, `enough rows were found on paper to judge (${checked})`);

    assertInsideMargins(pdf);
  });

  test('rows with names wrapped over two lines stay whole on one page in both views', async () => {
    // Every seventh name of the large year's accounts, recurring items and
    // one-time items of March runs to two lines or more, between a word that
    // opens it and one that closes it. A row cut by a page break shows its
    // two ends on two pages, or pushes the closing line into the margin.
    const entries = largeProfileEntries(YEAR);
    const key = `bgt4_${LARGE_PROFILE}_${YEAR}`;
    const doc = JSON.parse(entries[key]);
    const marked = [];
    const lengthen = (list, tag) => list.forEach((row, i) => {
      if (i % 7 !== 3) return;
      row.name = `Zacatek${tag}${i} ${row.name} s dlouhým dovětkem, který se v úzkém sloupci zalomí Konec${tag}${i}`;
      marked.push(`${tag}${i}`);
    });
    lengthen(doc.tekute, 'T');
    lengthen(doc.pevne, 'P');
    lengthen(doc.rec.dovnitr, 'D');
    lengthen(doc.rec.ven, 'V');
    lengthen(doc.ot['2'], 'O');
    // Overrides carry a name of their own, which the month would show instead.
    for (const m of Object.values(doc.recOverrides)) for (const o of Object.values(m)) delete o.name;
    entries[key] = JSON.stringify(doc);

    const views = {
      dashboard: { tags: ['T', 'P', 'D', 'V'] },
      month: {
        tags: ['O'],
        prepare: async (app) => {
          await inPage(app, async () => (await import('/toolkit/nav.js')).showMonth(2, { freshSort: true }));
          await waitFor(app, `document.querySelector('.it-table') !== null`);
        },
      },
    };
    for (const [view, { tags, prepare }] of Object.entries(views)) {
      const { pdf } = await printed(entries, { prepare });
      assert.ok(pagesOf(pdf) >= 3, `the ${view} takes several pages`);
      const words = wordsOf(pdf);
      const where = (w) => words.filter((x) => x.text === w);
      let wrapped = 0;
      for (const m of marked.filter((x) => tags.includes(x[0]))) {
        const [open] = where(`Zacatek${m}`);
        const closes = where(`Konec${m}`);
        assert.ok(open, `the ${view} prints the row "${m}"`);
        assert.equal(closes.length, 1, `the ${view} prints the end of "${m}" once`);
        assert.equal(closes[0].page, open.page, `the ${view} prints the row "${m}" on one page`);
        if (closes[0].y0 > open.y1) wrapped++;
      }
      assert.ok(wrapped > 10, `the names do wrap in the ${view} (${wrapped})`);
      assertInsideMargins(pdf);
    }
  });

  test('a month of many names wrapped over two or three lines keeps each row whole: its name, day, amount and note on one page', async () => {
    // January holds 70 one-time items whose names wrap, each with a note of
    // its own (one line) to find the rest of its row by. The engine moves a
    // table cell's lines to the next page one by one: a tall name went over
    // while the row's one-line cells stayed at the foot of the page before.
    const entries = largeProfileEntries(YEAR);
    const key = `bgt4_${LARGE_PROFILE}_${YEAR}`;
    const doc = JSON.parse(entries[key]);
    doc.rec.dovnitr = doc.rec.dovnitr.slice(0, 10);
    doc.rec.ven = doc.rec.ven.slice(0, 30);
    doc.ot['0'] = Array.from({ length: 70 }, (_, i) => ({
      id: `w${i}`, name: `Zacatek${i} ${'dlouhý název platby, který se zalomí '.repeat(1 + (i % 3))}Konec${i}`,
      amount: 1000 + i, type: 'ven', day: 1 + (i % 28), note: `Pozn${i}`,
    }));
    entries[key] = JSON.stringify(doc);
    const { pdf } = await printed(entries, {
      prepare: async (app) => {
        await inPage(app, async () => (await import('/toolkit/nav.js')).showMonth(0, { freshSort: true }));
        await waitFor(app, `document.querySelector('.it-table') !== null`);
      },
    });
    assert.ok(pagesOf(pdf) >= 4, 'the month takes several pages');
    const words = wordsOf(pdf);
    const pageOf = (w) => words.filter((x) => x.text === w).map((x) => x.page);
    const cut = [];
    for (let i = 0; i < 70; i++) {
      const pages = [...pageOf(`Zacatek${i}`), ...pageOf(`Konec${i}`), ...pageOf(`Pozn${i}`)];
      assert.equal(pages.length, 3, `row ${i} is printed once`);
      if (new Set(pages).size > 1) cut.push(`${i}: ${pages.join('/')}`);
    }
    assert.deepEqual(cut, [], 'no row is split across pages');
    assertInsideMargins(pdf);
    // Two pages as pictures, to look at the columns.
    mkdirSync(ARTIFACTS, { recursive: true });
    run('pdftoppm', ['-f', '1', '-l', '2', '-r', '60', '-png', pdf, join(ARTIFACTS, 'print-month-wrapped')]);
  });

  test('printing right after a draw prints every recurring row of a long year', async () => {
    const { pdf } = await printed(largeProfileEntries(YEAR), { redrawFirst: true });
    // A name may wrap in its column and its words land apart in the text, so
    // each word of the names is counted: the paper must hold every word at
    // least as often as the names of both lists do (their numbers left out,
    // as other figures share the digits).
    const onPaper = new Map();
    const words = (text) => text.match(/\p{L}+/gu) || [];
    for (const w of words(run('pdftotext', [pdf, '-']))) onPaper.set(w, (onPaper.get(w) || 0) + 1);
    const doc = JSON.parse(largeProfileEntries(YEAR)[`bgt4_${LARGE_PROFILE}_${YEAR}`]);
    const inNames = new Map();
    for (const it of [...doc.rec.dovnitr, ...doc.rec.ven]) {
      for (const w of words(it.name)) inNames.set(w, (inNames.get(w) || 0) + 1);
    }
    const short = [...inNames].filter(([w, n]) => (onPaper.get(w) || 0) < n).map(([w, n]) => `${w} ${onPaper.get(w) || 0}/${n}`);
    assert.ok(inNames.size > 10, 'the names have words to count');
    assert.deepEqual(short, [], 'every recurring item is on paper');
  });
});
