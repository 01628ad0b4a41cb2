// The years view in the real program, tried as a new user would: a profile
// of five stored years, opened from the header, each row against the
// figures its own annual overview shows, the keyboard through the rows, the
// charts and the categories, nothing stored by looking, the printout, and
// screenshots in both themes and languages at two window sizes.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, statSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { useApp, startApp, makeHome, inPage, waitFor, screenshot, wm, readStorage, ARTIFACTS } from './harness.js';
import { pinToday } from './items-helpers.js';

const THIS_YEAR = 2026;
const YEARS = [2023, 2024, 2025, 2026, 2027];
const PROFILE = 'Domácnost';
const PROFILES = JSON.stringify([{ name: PROFILE, pwd: '' }, { name: 'template', pwd: '' }]);
const DASH = `document.querySelectorAll('.mo-btn').length === 12`;

const rec = (id, name, amount, cat, extra = {}) => ({ id, name, amount, day: 12, from: 0, to: 11, cat, ...extra });
const ot = (id, name, amount, type, cat) => ({ id, name, amount, day: 20, type, cat, note: '' });

// Each year a little different: rising rent and food, a holiday that comes
// and goes, a mortgage paid down by a linked payment, savings that grow.
function docOf(y, i) {
  return {
    year: y,
    pevne: [
      { id: 'f1', name: 'Spoření', kind: 'asset', inNetAssets: true, note: '', linkedRecId: 'v3', v: [0, 0, 0, 0, 0, 60000 + 30000 * i, 0, 0, 0, 0, 0, 0], vday: {} },
      { id: 'f2', name: 'Hypotéka', kind: 'liability', note: '', linkedRecId: 'v1', v: [900000 - 90000 * i, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0], vday: {} },
    ],
    tekute: [{ id: 't1', name: 'Účet', note: '', v: [40000 + 5000 * i, null, null, null, null, null, null, null, null, null, null, 52000 + 9000 * i] }],
    rec: {
      dovnitr: [rec('in1', 'mzda', 42000 + 1500 * i, undefined)],
      ven: [
        rec('v1', 'splátka hypotéky', 14000, '30'),
        rec('v2', 'jídlo', 8000 + 700 * i, '40'),
        rec('v3', 'spoření', 3000, '20'),
        rec('v4', 'rezerva', 1500, '10', { months: [0, 6] }),
      ],
    },
    ot: {
      2: [ot('o1', 'pojistka', 7800, 'ven', '40')],
      6: i % 2 ? [ot('o2', 'dovolená', 30000 + 4000 * i, 'ven', '40')] : [ot('o3', 'prémie', 20000, 'dovnitr')],
      10: [ot('o4', 'oprava', 2500 * (i + 1), 'ven', '')],
    },
    recNotes: {},
    recSkip: { 7: ['v2'] },
    recOverrides: { 11: { in1: { name: 'mzda + 13.', amount: 80000 } } },
  };
}

// A statement taken in for January to March of STATEMENT_YEAR: the
// movements as the statement import stores them, amounts with hundredths
// that round either way.
const STATEMENT_YEAR = 2025;
function bankOf(y) {
  const tx = (mi, day, cents, counterparty) => ({
    key: `${y}-${mi}-${day}-${cents}`, id: '', date: `${y}-0${mi + 1}-${String(day).padStart(2, '0')}`, cents,
    counterparty, message: '', vs: '', match: null,
  });
  return {
    tx: {
      0: [tx(0, 12, 4200000, 'Zaměstnavatel'), tx(0, 12, -1400000, 'Banka'), tx(0, 20, -123456, 'Obchod')],
      1: [tx(1, 12, 4200000, 'Zaměstnavatel'), tx(1, 14, -870040, 'Obchod')],
      2: [tx(2, 12, -1500025, 'Banka'), tx(2, 31, 50000, 'Vratka')],
    },
    files: [],
  };
}

function entries(settings = {}, { statement = false } = {}) {
  const out = {
    profiles: PROFILES,
    activeProfile: PROFILE,
    globalSettings: JSON.stringify({ theme: 'light', ...settings }),
  };
  YEARS.forEach((y, i) => {
    const d = docOf(y, i);
    if (statement && y === STATEMENT_YEAR) d.bank = bankOf(y);
    out[`bgt4_${PROFILE}_${y}`] = JSON.stringify(d);
  });
  return out;
}

const storedKeys = async (app) => Object.keys(await readStorage(app)).sort();

// Seeds, pins the page's clock into the middle of THIS_YEAR and draws the
// dashboard of that year again, as if the program had been started then.
async function seed(app, settings, opts) {
  await app.seed(entries(settings, opts), { clear: true });
  await pinToday(app, `${THIS_YEAR}-06-15T12:00:00`);
  await inPage(app, async (y) => (await import('/toolkit/nav.js')).goYear(y), THIS_YEAR);
  await waitFor(app, DASH);
}

// The table as the user sees it: the year and every figure cell's text.
function readTable(app) {
  return inPage(app, () => [...document.querySelectorAll('.yrs-table:not(.yrs-cat-table) tbody tr')].map((tr) => ({
    year: tr.dataset.year,
    cells: [...tr.children].map((c) => c.textContent),
  })));
}

const shownYears = `document.querySelectorAll('.yrs-row').length`;

describe('years view', () => {
  const app = useApp({ seed: entries(), ready: DASH });

  test('five stored years side by side, each row as its own overview shows it, opened by click and by keyboard', async () => {
    await seed(app);
    const before = await storedKeys(app);
    await app.driver.findElement(By.css('.bc-years-btn')).click();
    await waitFor(app, `${shownYears} === 5`);
    const head = await inPage(app, () => ({
      pill: document.querySelector('#breadcrumb .bc-view-active').textContent,
      label: document.getElementById('yr').textContent,
      title: document.querySelector('.yrs-title').textContent,
      heads: [...document.querySelectorAll('.yrs-table:not(.yrs-cat-table) thead th')].map((t) => t.textContent),
      actions: [...document.querySelectorAll('#hdr-actions button')].map((b) => b.getAttribute('aria-label') || b.textContent),
      arrows: [document.getElementById('py').disabled, document.getElementById('ny').disabled],
    }));
    assert.equal(head.pill, 'Roky');
    assert.equal(head.label, '2023–2027');
    assert.equal(head.title, 'Roky 2023–2027');
    assert.deepEqual(head.heads, ['Rok', 'Příjmy', 'Výdaje', 'Roční bilance', 'Tekuté k 31. 12.', 'Majetek k 31. 12.', 'Majetek: bez závazků']);
    assert.deepEqual(head.actions, ['Tisk'], 'the view of no single year only prints');
    assert.deepEqual(head.arrows, [true, true]);
    const rows = await readTable(app);
    assert.deepEqual(rows.map((r) => r.year), YEARS.map(String), 'oldest first');
    assert.deepEqual(rows.map((r) => r.cells[0]), ['2023', '2024', '2025', '2026letos', '2027plán']);

    // Each row against the cards of its year's overview, reached by a click
    // on the row (the first ones) or by Tab and the arrow keys (the rest).
    for (const [i, y] of YEARS.entries()) {
      if (i < 2) {
        await app.driver.findElement(By.css(`.yrs-row[data-year="${y}"] td:nth-child(3)`)).click();
      } else {
        let onRow = false;
        for (let n = 0; n < 40 && !onRow; n++) {
          await app.driver.actions().sendKeys(Key.TAB).perform();
          onRow = await inPage(app, () => document.activeElement?.classList.contains('yrs-open'));
        }
        assert.ok(onRow, 'Tab reaches the first row');
        for (let k = 0; k < i; k++) await app.driver.switchTo().activeElement().sendKeys(Key.ARROW_DOWN);
        assert.equal(await inPage(app, () => document.activeElement.textContent), String(y), 'the arrows walk the rows');
        await app.driver.switchTo().activeElement().sendKeys(Key.ENTER);
      }
      await waitFor(app, `${DASH} && document.querySelector('.bil-yr-label').textContent === '${y}'`);
      const cards = await inPage(app, () => [...document.querySelectorAll('.bil-card')].map((c) => ({
        val: c.querySelector('.bc-val').textContent,
        sub: c.querySelector('.bc-sub')?.textContent ?? null,
      })));
      const row = rows[i].cells;
      assert.equal(row[5], cards[2].val, `${y}: net assets at the end of the year`);
      assert.equal(`bez závazků: ${row[6]}`, cards[2].sub, `${y}: the other way of counting`);
      assert.equal(row[3], cards[3].val, `${y}: annual balance`);
      assert.equal(`Příjmy ${row[1].replace(/ Kč$/, '')} / Výdaje ${row[2].replace(/ Kč$/, '')}`.replace(/\u00a0Kč/g, ''),
        cards[3].sub.replace(/\u00a0Kč/g, ''), `${y}: income and expenses`);
      if (y !== THIS_YEAR) assert.equal(row[4], cards[0].val, `${y}: the liquid balance at 31 December`);
      // Back with Escape, where the view is drawn again from what it kept.
      await app.driver.findElement(By.css('body')).sendKeys(Key.ESCAPE);
      await waitFor(app, `document.querySelector('.yrs-wrap') === null`);
      await app.driver.findElement(By.css('.bc-years-btn')).click();
      await waitFor(app, `${shownYears} === 5`);
    }
    assert.deepEqual(await readTable(app), rows, 'the same figures every time');
    assert.deepEqual(await storedKeys(app), before, 'looking stores nothing');
  });

  test('a year with a statement shows its actual saldo beside the plan: the month summaries summed, its months marked', async () => {
    await seed(app, {}, { statement: true });
    const num = (text) => Number(text.replace(/\u2212/g, '-').replace(/[^\d-]/g, ''));
    // The month view's plan against actual, month by month.
    await inPage(app, async (y) => (await import('/toolkit/nav.js')).goYear(y), STATEMENT_YEAR);
    await waitFor(app, `${DASH} && document.querySelector('.bil-yr-label').textContent === '${STATEMENT_YEAR}'`);
    const months = [];
    for (const mi of [0, 1, 2, 3]) {
      months.push(await inPage(app, async (m) => {
        (await import('/toolkit/nav.js')).showMonth(m, { freshSort: true });
        if (!document.querySelector('.it-table')) return 'no month view';
        const saldo = document.querySelector('.stmt-compare tbody tr:nth-child(3) td:nth-child(3)');
        return saldo ? saldo.textContent : null;
      }, mi));
    }
    assert.equal(months[3], null, 'April holds no statement');
    const sum = months.slice(0, 3).reduce((a, t) => a + num(t), 0);
    assert.equal(sum, 45565);

    await inPage(app, async () => (await import('/toolkit/nav.js')).showYears());
    await waitFor(app, `${shownYears} === 5`);
    const got = await inPage(app, () => ({
      heads: [...document.querySelectorAll('.yrs-table:not(.yrs-cat-table) thead th')].map((t) => t.textContent),
      foot: document.querySelectorAll('.yrs-table:not(.yrs-cat-table) tfoot td').length,
    }));
    assert.deepEqual(got.heads, ['Rok', 'Příjmy', 'Výdaje', 'Roční bilance', 'Skutečné saldo', 'Tekuté k 31. 12.',
      'Majetek k 31. 12.', 'Majetek: bez závazků']);
    assert.equal(got.foot, got.heads.length - 1);
    const rows = await readTable(app);
    for (const r of rows) if (r.year !== String(STATEMENT_YEAR)) assert.equal(r.cells[4], '', `${r.year} has no statement`);
    const cell = rows.find((r) => r.year === String(STATEMENT_YEAR)).cells[4];
    assert.match(cell, / \(3 měsíce\)$/);
    assert.equal(num(cell.replace(/\(.*\)/, '')), sum, cell);

    await inPage(app, async () => {
      (await import('/core/state.js')).ui.lang = 'en';
      (await import('/core/state.js')).redraw();
    });
    await waitFor(app, `document.querySelector('.yrs-actual .yrs-part')?.textContent === ' (3 months)'`);
  });

  test('charts named for screen readers with their figures in tables, the categories largest first with their change', async () => {
    await seed(app, { lang: 'en' });
    await inPage(app, async () => (await import('/toolkit/nav.js')).showYears());
    await waitFor(app, `${shownYears} === 5`);
    const got = await inPage(app, () => {
      const charts = [...document.querySelectorAll('.yrs-chart')].map((s) => ({
        title: s.querySelector('.an-title').textContent,
        role: s.querySelector('svg').getAttribute('role'),
        label: s.querySelector('svg').getAttribute('aria-label'),
        marks: s.querySelectorAll('svg circle, svg rect').length,
        figures: [...s.querySelectorAll('table.sr-only tbody tr')].map((tr) => tr.textContent),
      }));
      const cat = document.querySelector('.yrs-cat-table');
      return {
        charts,
        netCells: [...document.querySelectorAll('.yrs-row .yrs-net')].map((c) => c.textContent),
        balCells: [...document.querySelectorAll('.yrs-row td:nth-child(4)')].map((c) => c.textContent),
        catHeads: [...cat.querySelectorAll('thead th')].map((t) => t.textContent),
        cat2024: [...cat.querySelectorAll('tbody tr')][1].textContent,
        changes2024: [...cat.querySelectorAll('tbody tr:nth-child(2) .yrs-change')].map((c) => c.textContent),
      };
    });
    const [net, bal] = got.charts;
    assert.equal(net.title, 'Net assets at the end of each year (Assets & liabilities)');
    assert.equal(bal.title, 'Annual balance');
    for (const c of got.charts) {
      assert.equal(c.role, 'img');
      assert.equal(c.marks, 5, `${c.title}: a mark a year`);
      assert.equal(c.figures.length, 5);
    }
    assert.deepEqual(net.figures, YEARS.map((y, i) => `${y}${got.netCells[i]}`));
    assert.deepEqual(bal.figures, YEARS.map((y, i) => `${y}${got.balCells[i]}`));
    assert.ok(net.label.startsWith('Net assets at the end of each year (Assets & liabilities): 2023 '), net.label);
    // Housing (30) is the largest over the years, then consumption (40).
    assert.deepEqual(got.catHeads, ['Year', 'Náklady na bydlení', 'Spotřeba', 'Dlouhodobé zajištění', 'Uncategorized', 'Krátkodobá rezerva']);
    // Consumption: 95 800 in 2023, 137 500 in 2024 (food, insurance and the holiday).
    assert.deepEqual(got.changes2024, ['0%', '+44%', '0%', '+100%', '0%']);
    assert.ok(got.cat2024.startsWith('2024'), got.cat2024);
  });

  test('a profile without a stored year says so, and stores none', async () => {
    await app.seed({ profiles: PROFILES, activeProfile: PROFILE, globalSettings: '{"lang":"en"}' }, { clear: true });
    const before = await storedKeys(app);
    await app.driver.findElement(By.css('.bc-years-btn')).click();
    await waitFor(app, `document.querySelector('.yrs-empty') !== null`);
    assert.match(await inPage(app, () => document.querySelector('.yrs-empty').textContent), /no stored year/);
    assert.deepEqual(await storedKeys(app), before);
  });

  test('screenshots: both themes and languages, large and small window', async () => {
    for (const [w, hgt] of [[1600, 1000], [640, 900]]) {
      wm(app, '-e', `0,-1,-1,${w},${hgt}`);
      await waitFor(app, `innerWidth <= ${w}`);
      for (const [theme, lang] of [['light', 'cs'], ['dark', 'en']]) {
        await seed(app, { theme, lang }, { statement: true });
        await inPage(app, async () => (await import('/toolkit/nav.js')).showYears());
        await waitFor(app, `${shownYears} === 5`);
        // Nothing of the table runs out of its cells at either size.
        const clipped = await inPage(app, () => [...document.querySelectorAll('.yrs-table td, .yrs-table th')]
          .filter((c) => c.scrollWidth > c.clientWidth + 0.5).map((c) => c.textContent));
        assert.deepEqual(clipped, [], `cells at ${w} px`);
        await new Promise((r) => setTimeout(r, 300));
        await screenshot(app, `years-${theme}-${lang}-${w}.png`);
        await inPage(app, () => document.querySelector('.yrs-cats').scrollIntoView());
        await new Promise((r) => setTimeout(r, 300));
        await screenshot(app, `years-${theme}-${lang}-${w}-charts.png`);
      }
    }
  });
});

function run(cmd, args) {
  const r = spawnSync(cmd, args, { encoding: 'utf8', maxBuffer: 64 << 20 });
  if (r.status !== 0) throw new Error(`${cmd} ${args.join(' ')}: ${r.stderr}`);
  return r.stdout;
}

describe('years view on paper', () => {
  test('prints on A4 with the years, their figures and the charts, no controls, inside the margins', async () => {
    const pdf = join(makeHome().home, 'years.pdf');
    const app = await startApp({ seed: entries({}, { statement: true }), env: { ZORVANTA_TEST_PRINT_PDF: pdf } });
    try {
      await waitFor(app, DASH);
      await inPage(app, async () => (await import('/toolkit/nav.js')).showYears());
      await waitFor(app, `${shownYears} === 5`);
      const net = await inPage(app, () => [...document.querySelectorAll('.yrs-row .yrs-net')].map((c) => c.textContent));
      await inPage(app, () => { window.print(); });
      let last = -1;
      await waitFor(app, () => {
        if (!existsSync(pdf)) return false;
        const size = statSync(pdf).size;
        const done = size > 0 && size === last && readFileSync(pdf).includes('%%EOF');
        last = size;
        return done;
      }, 20000);
      mkdirSync(ARTIFACTS, { recursive: true });
      // The sheets as pictures beside the screenshots, to look at.
      run('pdftoppm', ['-r', '60', '-png', pdf, join(ARTIFACTS, 'years-print')]);
      const info = run('pdfinfo', [pdf]);
      const [, w, h] = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(info);
      assert.ok(Math.abs(w - 595.3) < 2 && Math.abs(h - 841.9) < 2, `A4 pages, got ${w} x ${h}`);
      assert.equal(Number(/Pages:\s+(\d+)/.exec(info)[1]), 1, 'five years fit on one sheet, with no empty one after');
      const text = run('pdftotext', ['-layout', pdf, '-']).replace(/\s+/g, ' ');
      // Section titles print in capitals.
      for (const want of ['Roky 2023–2027', PROFILE, 'VÝDAJE PODLE KATEGORIÍ A ROKŮ', ...YEARS.map(String), ...net]) {
        assert.ok(text.includes(want.replace(/\s+/g, ' ')), `the printout holds "${want}"`);
      }
      for (const gone of ['Tisk', '+ Nová platba', 'tento měsíc']) assert.ok(!text.includes(gone), `no "${gone}" on paper`);
      const MM = 72 / 25.4;
      const bbox = run('pdftotext', ['-bbox', pdf, '-']);
      for (const m of bbox.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</g)) {
        const [x0, y0, x1, y1] = m.slice(1, 5).map(Number);
        assert.ok(y0 >= 14 * MM - 1 && y1 <= 841.9 - 14 * MM + 1 && x0 >= 16 * MM - 1 && x1 <= 595.3 - 16 * MM + 1,
          `"${m[5]}" lies inside the margins`);
      }
    } finally {
      await app.quit();
    }
  });
});

describe('years view on 30 large years', () => {
  const NOW = new Date().getFullYear();
  const app = useApp(async () => {
    const { yearsEntries } = await import('../../bench/years.mjs');
    return { seed: yearsEntries(NOW), ready: DASH };
  });

  test('opened at once after the start, every year comes, and each row is its overview', async () => {
    const before = await storedKeys(app);
    await app.driver.findElement(By.css('.bc-years-btn')).click();
    await screenshot(app, 'years-30-large-opening.png');
    // Right after the start some years may still be being read: they come
    // without anything else being done.
    await waitFor(app, `${shownYears} === 30 && !document.querySelector('.yrs-pending, .yrs-reading')`, 30000);
    await inPage(app, () => document.querySelector('.yrs-chart').scrollIntoView());
    await new Promise((r) => setTimeout(r, 300));
    await screenshot(app, 'years-30-large-charts.png');
    const rows = await readTable(app);
    assert.deepEqual(rows.map((r) => Number(r.year)), Array.from({ length: 30 }, (_, i) => NOW - 29 + i));
    const y = NOW - 10;
    await app.driver.findElement(By.css(`.yrs-row[data-year="${y}"] .yrs-open`)).click();
    await waitFor(app, `${DASH} && document.querySelector('.bil-yr-label').textContent === '${y}'`, 15000);
    const cards = await inPage(app, () => [...document.querySelectorAll('.bil-card .bc-val')].map((c) => c.textContent));
    const row = rows.find((r) => r.year === String(y)).cells;
    assert.deepEqual([row[4], row[5], row[3]], [cards[0], cards[2], cards[3]]);
    assert.deepEqual(await storedKeys(app), before, 'looking stores nothing');
  });
});
