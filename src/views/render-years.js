// The years view: every stored year of the active profile side by side,
// oldest first (the figures of years-figures.js), the two charts of
// years-charts.js and the expense categories by year. A year's row opens
// that year's annual overview.

import { ui, redraw, listKeys } from '../core/state.js';
import { getActiveProfile } from '../core/profiles-core.js';
import { t, fmt, fmtS, pick } from '../toolkit/i18n.js';
import { h } from '../toolkit/utils.js';
import { catColor, catLabel } from '../toolkit/categories.js';
import { openYear } from '../toolkit/nav.js';
import { signCls } from './render-dash.js';
import { asImage, chartLabel, figureTable, section } from './render-analytics.js';
import {
  profileYearsWithin, storedYears, warmYears, yearRows, yearTotals, catTable, assetMode,
} from './years-figures.js';
import { drawYearsLine, drawYearsBars } from './years-charts.js';

// "3 měsíce" / "3 months".
export function monthsText(n) {
  if (n === 1) return pick('1 měsíc', '1 month');
  return pick(`${n} ${n >= 2 && n <= 4 ? 'měsíce' : 'měsíců'}`, `${n} months`);
}

// The actual saldo of a year from its bank statements (the sum of the
// month view's actual figures over the months that hold movements), with
// the number of those months where they are not all twelve.
function actualCell(r) {
  const td = h('td', 'r yrs-actual');
  if (!r.actual) return td;
  const { saldo, months } = r.actual;
  td.append(h('span', signCls(saldo), { textContent: saldo !== 0 ? fmtS(saldo) : '0' }));
  if (months < 12) td.append(h('span', 'yrs-part', { textContent: ` (${monthsText(months)})` }));
  td.title = pick(`Skutečné saldo podle výpisů z účtu za ${monthsText(months)}`,
    `Actual balance from the bank statements of ${monthsText(months)}`);
  return td;
}

// Further columns of the years table, drawn beside the planned annual
// balance, for figures that other parts of the program take in besides the
// plan. Each entry: { head(): text, shown(rows): whether the table has the
// column, cell(row): its td }. A year without the figure leaves its cell
// empty; a column no year has a figure for is left out.
export const yearColumns = [
  {
    head: () => pick('Skutečné saldo', 'Actual balance'),
    shown: (rows) => rows.some((r) => r.actual),
    cell: actualCell,
  },
];

// How long an open may spend reading years whose figures are not kept (the
// first moments after a start or a profile switch, before the background
// pass took them): the rest are drawn as being read and come in a moment.
const OPEN_BUDGET_MS = 80;

const fmt0 = (v) => fmt(v) || '0';

// "2024", with "letos" / "this year" or "plán" / "plan" for the current and
// later years, whose end-of-year figures are what is planned.
function whenTag(when) {
  if (when === 'current') return pick('letos', 'this year');
  if (when === 'plan') return pick('plán', 'plan');
  return '';
}

const cap = (s) => s.charAt(0).toUpperCase() + s.slice(1);

function numCell(v, signed = false, cls = '') {
  const text = signed ? fmtS(v) : fmt0(v);
  return h('td', ['r', signed ? signCls(v) : '', cls].filter(Boolean).join(' '), { textContent: text });
}

function moveFocusIn(body) {
  body.addEventListener('keydown', (e) => {
    if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp' && e.key !== 'Home' && e.key !== 'End') return;
    if (e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
    const btns = [...body.querySelectorAll('.yrs-open')];
    const i = btns.indexOf(e.target);
    if (i < 0) return;
    const at = { ArrowDown: i + 1, ArrowUp: i - 1, Home: 0, End: btns.length - 1 }[e.key];
    if (at < 0 || at >= btns.length) return;
    e.preventDefault();
    btns[at].focus();
  });
}

function yearsTable(rows) {
  const m = assetMode();
  const extra = yearColumns.filter((c) => c.shown(rows));
  const table = h('table', 'yrs-table');
  table.append(h('caption', 'sr-only', { textContent: pick('Roky vedle sebe', 'Years side by side') }));
  const heads = [
    pick('Rok', 'Year'),
    t('income'),
    t('expenses'),
    t('annualBal'),
    ...extra.map((c) => c.head()),
    pick('Tekuté k 31. 12.', 'Liquid at 31 Dec'),
    pick('Majetek k 31. 12.', 'Net assets at 31 Dec'),
    `${pick('Majetek', 'Net assets')}: ${m.sub()}`,
  ];
  const hr = h('tr');
  heads.forEach((x, i) => hr.append(h('th', i === 0 ? '' : 'r', { textContent: x, scope: 'col' })));
  const thead = h('thead');
  thead.append(hr);
  const body = h('tbody');
  rows.forEach((r, i) => {
    if (r.pending) {
      const tr = h('tr', 'yrs-pending');
      tr.dataset.year = String(r.year);
      if (i % 2) tr.dataset.alt = '1';
      tr.append(h('th', 'yrs-year', { scope: 'row', textContent: String(r.year) }),
        ...Array.from({ length: heads.length - 1 }, () => h('td', 'r', { textContent: '…' })));
      body.append(tr);
      return;
    }
    const open = h('button', 'yrs-open', {
      type: 'button',
      textContent: String(r.year),
      title: pick(`Otevřít roční přehled ${r.year}`, `Open the annual overview of ${r.year}`),
    });
    const yc = h('th', 'yrs-year', { scope: 'row' });
    yc.append(open);
    const tag = whenTag(r.when);
    if (tag) yc.append(h('span', 'yrs-tag', { textContent: tag }));
    // The row takes the pointer anywhere; the keyboard reaches it by its
    // year's button (the row itself stays out of the Tab order).
    const tr = h('tr', `yrs-row yrs-${r.when}`, { onclick: () => openYear(r.year), tabIndex: -1 });
    tr.dataset.year = String(r.year);
    if (i % 2) tr.dataset.alt = '1';
    tr.append(
      yc,
      numCell(r.rp),
      numCell(r.rv),
      numCell(r.bilance, true),
      ...extra.map((c) => c.cell(r)),
      numCell(r.liquid, true),
      numCell(r.net, true, 'yrs-net'),
      numCell(r.netOther, true, 'yrs-net-other'),
    );
    body.append(tr);
  });
  moveFocusIn(body);
  const tot = yearTotals(rows.filter((r) => !r.pending));
  const fr = h('tr', 'yrs-total');
  fr.append(
    h('th', null, { textContent: pick('Celkem', 'Total'), scope: 'row' }),
    numCell(tot.rp),
    numCell(tot.rv),
    numCell(tot.bilance, true),
    ...Array.from({ length: 3 + extra.length }, () => h('td')),
  );
  const tfoot = h('tfoot');
  tfoot.append(fr);
  table.append(thead, body, tfoot);
  const wrap = h('div', 'yrs-scroll');
  wrap.append(table);
  return wrap;
}

function chartSection(title, svg, valueHead, entries) {
  const sec = section(title);
  sec.classList.add('yrs-chart');
  sec.append(asImage(svg, chartLabel(title, entries)), figureTable(title, [pick('Rok', 'Year'), valueHead], entries));
  return sec;
}

function catSection(years) {
  const title = pick('Výdaje podle kategorií a roků', 'Expenses by category and year');
  const sec = section(title);
  sec.classList.add('yrs-cats');
  const tab = catTable(years);
  if (!tab.keys.length) {
    sec.append(h('div', 'an-empty', { textContent: pick('Žádné výdaje.', 'No expenses.') }));
    return sec;
  }
  const table = h('table', 'yrs-table yrs-cat-table');
  table.append(h('caption', 'sr-only', { textContent: title }));
  const hr = h('tr');
  hr.append(h('th', null, { textContent: pick('Rok', 'Year'), scope: 'col' }));
  for (const k of tab.keys) {
    const th = h('th', 'r', { scope: 'col' });
    const dot = h('span', 'cat-leg-dot');
    dot.style.background = catColor(k);
    dot.setAttribute('aria-hidden', 'true');
    th.append(dot, h('span', 'yrs-cat-name', { textContent: catLabel(k), title: catLabel(k) }));
    hr.append(th);
  }
  const thead = h('thead');
  thead.append(hr);
  const body = h('tbody');
  tab.rows.forEach((r, i) => {
    const tr = h('tr');
    if (i % 2) tr.dataset.alt = '1';
    tr.append(h('th', 'yrs-year', { textContent: String(r.year), scope: 'row' }));
    for (const c of r.cells) {
      const td = h('td', 'r');
      td.append(h('span', 'yrs-cat-amt', { textContent: fmt0(c.v) }));
      if (i > 0) {
        const change = c.change ?? '—';
        // A rise of an expense is drawn as a loss, a fall as a gain.
        const cls = c.change == null || c.change === '0%' ? 'neu' : c.change.startsWith('+') ? 'neg' : 'pos';
        const ch = h('span', `yrs-change ${cls}`, { textContent: change });
        ch.setAttribute('aria-label', c.change == null
          ? pick('bez srovnání s předchozím rokem', 'nothing to compare with the year before')
          : pick(`${change} proti předchozímu roku`, `${change} against the year before`));
        td.append(ch);
      }
      tr.append(td);
    }
    body.append(tr);
  });
  const fr = h('tr', 'yrs-total');
  fr.append(h('th', null, { textContent: pick('Celkem', 'Total'), scope: 'row' }));
  for (const v of tab.totals) fr.append(h('td', 'r', { textContent: fmt0(v) }));
  const tfoot = h('tfoot');
  tfoot.append(fr);
  table.append(thead, body, tfoot);
  const wrap = h('div', 'yrs-scroll');
  wrap.append(table);
  sec.append(wrap);
  return sec;
}

// The text of the header's year label in this view: the first and the last
// stored year.
export function yearsSpan(years) {
  if (!years.length) return '';
  const a = years[0].year;
  const b = years[years.length - 1].year;
  return a === b ? String(a) : `${a}–${b}`;
}

// The header's label in this view: the span of the stored years.
export function yearsHeader() {
  return yearsSpan(storedYears(getActiveProfile(), listKeys()).map((year) => ({ year }))) || t('yearsView');
}

export function renderYears(el) {
  const { years, pending } = profileYearsWithin(getActiveProfile(), { budgetMs: OPEN_BUDGET_MS });
  const wrap = h('div', 'yrs-wrap');
  const head = h('div', 'yrs-head');
  const all = [...years, ...pending.map((year) => ({ year }))].sort((a, b) => a.year - b.year);
  head.append(
    h('div', 'bil-user-name', { textContent: getActiveProfile() }),
    h('h1', 'yrs-title', { textContent: `${pick('Roky', 'Years')} ${yearsSpan(all)}`.trim() }),
  );
  wrap.append(head);
  if (!all.length) {
    wrap.append(h('div', 'an-empty yrs-empty', {
      textContent: pick(
        'Tento profil zatím nemá uložený žádný rok. Rok se uloží první změnou v jeho ročním přehledu.',
        'This profile has no stored year yet. A year is stored with the first change in its annual overview.',
      ),
    }));
    el.append(wrap);
    return;
  }
  wrap.append(h('p', 'yrs-note', {
    textContent: pick(
      'Každý rok s čísly svého ročního přehledu ke 31. 12.; letošní a budoucí roky podle plánu. Řádek otevře roční přehled roku.',
      'Each year with the figures of its annual overview at 31 December; this year and later ones as planned. A row opens the year’s annual overview.',
    ),
  }));
  const rows = yearRows(years);
  if (pending.length) {
    // The years still being read are drawn in their places; the charts and
    // the categories, which need every year, come with them.
    const byYear = [...rows, ...pending.map((year) => ({ year, pending: true }))].sort((a, b) => a.year - b.year);
    const table = yearsTable(byYear);
    table.querySelector('table').setAttribute('aria-busy', 'true');
    wrap.append(table, h('div', 'an-empty yrs-reading', {
      role: 'status',
      textContent: pick(`Čtu další roky (${pending.length})…`, `Reading more years (${pending.length})…`),
    }));
    el.append(wrap);
    const profile = getActiveProfile();
    warmYears({ then: () => { if (ui.view === 'years' && getActiveProfile() === profile) redraw(); } });
    return;
  }
  wrap.append(yearsTable(rows));

  const list = rows.map((r) => r.year);
  const netTitle = `${pick('Majetek na konci roku', 'Net assets at the end of each year')} (${cap(assetModeText())})`;
  wrap.append(chartSection(netTitle, drawYearsLine(rows.map((r) => r.net), list),
    pick('Majetek', 'Net assets'), rows.map((r) => [String(r.year), fmtS(r.net)])));
  const balTitle = t('annualBal');
  wrap.append(chartSection(balTitle, drawYearsBars(rows.map((r) => r.bilance), list),
    t('annualBal'), rows.map((r) => [String(r.year), fmtS(r.bilance)])));
  wrap.append(catSection(years));
  el.append(wrap);
}

// How the settings count net assets, in the words of the advanced settings.
function assetModeText() {
  switch (ui.advAssetsMode) {
    case 'noFixed': return pick('bez aktiv, se závazky', 'no assets, with liab.');
    case 'noLia': return pick('bez závazků, s aktivy', 'no liab., with assets');
    case 'noFixedNoLia': return pick('bez aktiv a závazků', 'no assets & liab.');
    default: return pick('s aktivy a závazky', 'assets & liabilities');
  }
}
