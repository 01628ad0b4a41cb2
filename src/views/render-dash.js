// The annual dashboard: balance cards, month grid, recurring lists and the
// switch of the year charts. Every figure is recomputed from ui.data on each
// draw. The pure helpers at the top carry the rules and are tested in Node.

import { ui, isCurrentYear, today, now, redraw } from '../core/state.js';
import { calcYear } from '../core/calc.js';
import { actualSaldos } from '../core/bank.js';
import { getActiveProfile } from '../core/profiles-core.js';
import { replacements } from '../core/data.js';
import { SETTINGS } from '../core/settings-table.js';
import { setRecCollapsed } from '../core/settings-io.js';
import { t, fmt, fmtS, pick } from '../toolkit/i18n.js';
import { EYE_OPEN, EYE_CLOSED } from '../toolkit/icons.js';
import { h, placeChildren } from '../toolkit/utils.js';
import { showMonth } from '../toolkit/nav.js';
import { reachClickables } from '../toolkit/a11y.js';
import { accTables, accTablesKey, refreshAccTables } from './render-accounts.js';
import { serialOf } from './row-keys.js';
import { setupRecDrag } from './drag.js';
import { windowRows } from '../toolkit/row-window.js';
import { openRecModal } from '../dialogs/modals-rec.js';
import { renderCatChartYear, renderExpenseStructureYear } from './render-analytics.js';
import { bindGridArrows } from '../toolkit/shortcuts.js';

// A year with no rows and no items: the dashboard then points the way on.
export function isYearEmpty(d) {
  if (!d) return true;
  const len = (a) => (Array.isArray(a) ? a.length : 0);
  if (len(d.pevne) || len(d.tekute)) return false;
  if (d.rec && (len(d.rec.dovnitr) || len(d.rec.ven))) return false;
  return !Object.values(d.ot || {}).some((m) => len(m) > 0);
}

export function emptyYearText(lang) {
  return pick(
    'Tento rok je zatím prázdný. Ukázkový rozpočet najdete v profilu „template“ pod tlačítkem profilu vlevo nahoře, nebo začněte tlačítky „+ Nová platba“ a „+ přidat“.',
    'This year is still empty. The example budget is in the profile “template” under the profile button at the top left; or start with “+ New payment” and the “+ add” buttons.',
    lang,
  );
}

export function signCls(v) {
  if (v > 0) return 'pos';
  if (v < 0) return 'neg';
  return 'neu';
}

// fmt gives an empty text for a value that is not a number; the dashboard
// always shows something.
const fmt0 = (v) => fmt(v) || '0';

// Which BalanceSummary fields the two net-asset cards show, and what their
// sub-line compares them with. Unknown modes read as 'all'.
export const ASSET_MODES = {
  all: { now: 'assetsNow', eoy: 'assetsEOY', subNow: 'assetsNowNoLia', subEoy: 'assetsEOYNoLia', sub: () => t('noLia') },
  noFixed: { now: 'assetsNowNoAssets', eoy: 'assetsEOYNoAssets', subNow: 'assetsNow', subEoy: 'assetsEOY', sub: () => pick('Vše', 'All') },
  noLia: { now: 'assetsNowNoLia', eoy: 'assetsEOYNoLia', subNow: 'assetsNow', subEoy: 'assetsEOY', sub: () => t('withLia') },
  noFixedNoLia: { now: 'assetsNowLiquid', eoy: 'assetsEOYLiquid', subNow: 'assetsNow', subEoy: 'assetsEOY', sub: () => pick('Vše', 'All') },
};

// The first card: the liquid balance today in the current year. Any other
// year is taken whole, so the card holds the balance its accounts have at the
// end of December (the latest entered, carried on): what was there for a past
// year, what is planned for a future one.
function statusLabel() {
  if (isCurrentYear()) return `${t('curStatus')} ${ui.ND}. ${ui.MS[ui.NM]}`;
  return ui.yr < now().getFullYear()
    ? pick(`Stav k 31. 12. ${ui.yr}`, `Status at 31 Dec ${ui.yr}`)
    : pick(`Plán k 31. 12. ${ui.yr}`, `Planned at 31 Dec ${ui.yr}`);
}

// The four balance cards as plain records: { label, value, sub, highlight }.
// `value` is the number; the caller formats it with fmtS and colours it.
export function dashCards(b) {
  const m = Object.hasOwn(ASSET_MODES, ui.advAssetsMode) ? ASSET_MODES[ui.advAssetsMode] : ASSET_MODES.all;
  return [
    { label: statusLabel(), value: b.ted, sub: null, highlight: false },
    { label: t('assetsNow'), value: b[m.now], sub: `${m.sub()}: ${fmtS(b[m.subNow])}`, highlight: true },
    { label: t('assetsEOY'), value: b[m.eoy], sub: `${m.sub()}: ${fmtS(b[m.subEoy])}`, highlight: true },
    {
      label: t('annualBal'),
      value: b.bilance,
      sub: `${pick('Příjmy', 'Inc')} ${fmt0(b.rp)} / ${pick('Výdaje', 'Exp')} ${fmt0(b.rv)}`,
      highlight: true,
    },
  ];
}

// When a recurring item is paid, in the short month names of `MS`.
export function scheduleText(it, MS, lang) {
  if (Array.isArray(it.months)) {
    return `${it.months.map((m) => MS[m]).join(' ')} ${it.day}.`;
  }
  let s = `${pick('od', 'from', lang)} ${MS[it.from ?? 0]}`;
  if (it.to != null && it.to !== 11) s += ` → ${MS[it.to]}`;
  return `${s}, ${it.day}.`;
}

// Column totals are the items' own amounts: activity, skips and one-month
// overrides do not enter them.
export function recTotals(rec) {
  const sum = (list) => (list || []).reduce((a, it) => a + (Number(it.amount) || 0), 0);
  const totalIn = sum(rec && rec.dovnitr);
  const totalOut = sum(rec && rec.ven);
  return { totalIn, totalOut, diff: totalIn - totalOut };
}

function renderBalance(cards) {
  const sec = h('section', 'bil-section');
  const main = h('div', 'bil-main');
  const user = h('div', 'bil-user');
  user.append(
    h('div', 'bil-user-name', { textContent: getActiveProfile() }),
    h('div', 'bil-yr-label', { textContent: String(ui.yr) }),
  );
  const box = h('div', 'bil-cards');
  for (const c of cards) {
    const card = h('div', c.highlight ? 'bil-card highlight' : 'bil-card');
    card.append(
      h('div', 'bc-lbl', { textContent: c.label, title: c.label }),
      h('div', `bc-val ${signCls(c.value)}`, { textContent: fmtS(c.value) }),
    );
    if (c.sub != null) card.appendChild(h('div', 'bc-sub', { textContent: c.sub }));
    box.appendChild(card);
  }
  main.append(user, box);
  sec.appendChild(main);
  return sec;
}

// The twelve month tiles from the year's saldos (calcYear): the saldo, its
// text ("—" for a month that comes out even) and its colour class.
export function monthTiles(saldos) {
  return saldos.map((s) => ({ saldo: s, text: s !== 0 ? fmtS(s) : '—', cls: signCls(s) }));
}

// A month that has ended: before today's in the current year, every month
// of a past year.
function monthEnded(mi) {
  return isCurrentYear() ? mi < ui.NM : ui.yr < now().getFullYear();
}

function renderMonthGrid(saldos, actual) {
  const grid = h('div', 'months-grid');
  const cur = isCurrentYear();
  const tiles = monthTiles(saldos);
  for (let mi = 0; mi < 12; mi++) {
    const tile = tiles[mi];
    const btn = h('button', cur && mi === ui.NM ? 'mo-btn cur' : 'mo-btn', {
      type: 'button',
      // A month opened from here always starts in the default sort.
      onclick: () => showMonth(mi, { freshSort: true }),
    });
    btn.append(
      h('span', 'mo-name', { textContent: ui.MS[mi] }),
      h('span', `mo-sal ${tile.cls}`, { textContent: tile.text }),
    );
    // Beside the plan, what the month's statement says happened.
    if (actual[mi] !== null) {
      const a = actual[mi];
      const act = h('span', `mo-act ${signCls(a)}`, { textContent: `${pick('skut.', 'actual')} ${a !== 0 ? fmtS(a) : '0'}` });
      act.title = pick('Skutečné saldo podle výpisu z účtu', 'Actual saldo from the bank statement');
      btn.append(act);
    }
    grid.appendChild(btn);
  }
  grid.setAttribute('role', 'group');
  grid.setAttribute('aria-label', t('a11yMonths'));
  bindGridArrows(grid, '.mo-btn');
  return grid;
}

const recList = (type) => (ui.data.rec && ui.data.rec[type]) || [];

// A column's head: its label and total (the expense column's with the
// difference), and as a text, to tell when it changed.
function recHeadText(type, totals) {
  return type === 'dovnitr' ? fmt0(totals.totalIn) : `${fmt0(totals.totalOut)} ${fmtS(totals.diff)}`;
}

function recHead(type, totals) {
  const isIn = type === 'dovnitr';
  const head = h('div', 'rec-col-head');
  const tot = h('span', 'rec-tot-wrap');
  tot.appendChild(h('span', `rec-total ${isIn ? 'pos' : 'neg'}`, {
    textContent: fmt0(isIn ? totals.totalIn : totals.totalOut),
  }));
  if (!isIn && ui.showRecDiff) {
    tot.append(' ', h('span', `rec-diff ${totals.diff >= 0 ? 'pos' : 'neg'}`, {
      textContent: `(${fmtS(totals.diff)})`,
    }));
  }
  head.append(h('span', 'rec-col-lbl', { textContent: t(isIn ? 'into' : 'out') }), tot);
  return head;
}

// What a recurring row shows, with the item it was drawn from and its place
// (the drag and the arrow keys hold the place): a drawn row with the same
// key may stay.
function recRowKey(list, i) {
  const it = list[i];
  return `${serialOf(it)}|${i}|${it.id}|${it.name}|${it.amount}|${scheduleText(it, ui.MS, ui.lang)}`;
}

function renderRecCol(type, totals) {
  const isIn = type === 'dovnitr';
  const list = recList(type);
  const collapsed = !!(ui.recCollapsed && ui.recCollapsed[type]);
  const col = h('div', `rec-col ${isIn ? 'rec-col-in' : 'rec-col-out'}`);
  col.appendChild(recHead(type, totals));

  const bar = h('div', 'rec-btn-bar');
  bar.appendChild(h('button', 'add-btn', {
    type: 'button',
    textContent: t('add'),
    onclick: () => openRecModal(type, null),
  }));
  const eye = h('button', 'add-btn rec-eye-btn', {
    type: 'button',
    title: t(collapsed ? 'expand_' : 'collapse'),
    onclick: () => {
      setRecCollapsed(type, !collapsed);
      redraw();
    },
  });
  eye.setAttribute('aria-label', eye.title);
  eye.setAttribute('aria-expanded', String(!collapsed));
  eye.innerHTML = collapsed ? EYE_CLOSED : EYE_OPEN; // our own constant icons
  bar.appendChild(eye);
  col.appendChild(bar);

  // A list can run to thousands of rows: it draws the ones in view and a
  // margin (row-window.js), the rest as the user scrolls; print draws all.
  if (!collapsed) {
    const drag = setupRecDrag([], list);
    const box = h('div', 'rec-rows');
    box.dataset.dragList = type;
    const top = h('div', 'rec-spacer');
    const bottom = h('div', 'rec-spacer');
    col.append(top, box, bottom);
    windows.push(windowRows({
      kind: 'recurring',
      scroller: document.getElementById('content'),
      parent: box,
      top,
      bottom,
      count: list.length,
      idOf: (i) => list[i] && list[i].id,
      keyOf: (i) => recRowKey(list, i),
      drawRow: (i) => {
        const it = list[i];
        // The row holds two controls, side by side: the drag handle and the
        // rest of the row, which opens the item's dialog and is named by what
        // it shows and does. (A row that was itself the button would fold the
        // handle into its name.) A click on the row's padding opens it too.
        const open = () => openRecModal(type, it);
        const row = h('div', 'rec-item');
        row.addEventListener('click', (e) => { if (e.target === row) open(); });
        if (it && it.id != null) row.dataset.id = it.id;
        const sched = scheduleText(it, ui.MS, ui.lang);
        const name = it.name == null ? '' : String(it.name);
        const main = h('span', 'ri-open', { onclick: open });
        main.setAttribute('aria-label', `${name}, ${fmt(it.amount)}, ${sched} — ${pick('upravit', 'edit')}`);
        main.append(
          h('span', 'ri-name', { textContent: name, title: name }),
          h('span', 'ri-amt', { textContent: fmt(it.amount) }),
          h('span', 'ri-meta', { textContent: sched, title: sched }),
        );
        row.append(h('span', 'drag-handle', { textContent: '⠿', onclick: (e) => e.stopPropagation() }), main);
        drag.add(row, i);
        return row;
      },
      onDrawn: () => reachClickables(box),
    }));
  }
  return col;
}

// The row windows of the part being drawn; placed once it is in the page,
// where the rows' places are known.
let windows = [];

// The switch of the year charts and their row. The charts are drawn only
// when opened (they walk all twelve months) and from the document as it is
// then.
function renderChartsSwitch() {
  const toggle = h('button', 'analytics-toggle-btn', { type: 'button', textContent: t('catChartYear') });
  const row = h('div', 'mo-charts-row', { hidden: true });
  const c1 = h('div', 'mo-chart-col');
  const c2 = h('div', 'mo-chart-col');
  row.append(c1, c2);
  toggle.onclick = () => {
    if (row.hidden) {
      c1.textContent = '';
      c2.textContent = '';
      renderCatChartYear(c1);
      renderExpenseStructureYear(c2);
      row.hidden = false;
      toggle.textContent = t('hideDetails');
    } else {
      row.hidden = true;
      toggle.textContent = t('catChartYear');
    }
  };
  return [toggle, row];
}

// ---- keeping what did not change --------------------------------------------
//
// A change redraws only the parts of the dashboard whose inputs changed; the
// others keep their nodes, and with them the focus, the scroll of the tables
// and the rows the windows have drawn. A part is kept when its key is what it
// was: a text of what it shows and the objects its handlers hold on to (the
// element factory sets handlers that close over the rows of the document
// they were drawn from, and a replaced document, after an undo, an import or
// a cleared year, has new ones). Anything the whole dashboard hangs on (the
// document, the year, today, the language, the profile, any setting) drops
// every kept part.

// name → { text, refs, nodes, windows, keep }
const kept = new Map();
let keptContext = '';
let keptDoc = null;

function sameRefs(a, b) {
  if (a.length !== b.length) return false;
  for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
  return true;
}

// The part `name`'s nodes: the kept ones when its key is unchanged (and
// `keep`, if given, still agrees), else new ones from build(), which returns
// a node or a list of them; the windows it opens are the part's.
function part(name, { text = '', refs = [] }, build, keep = null) {
  const old = kept.get(name);
  if (old && old.text === text && sameRefs(old.refs, refs) && (!old.keep || old.keep())) {
    old.kept = true;
    return old;
  }
  windows = [];
  const made = build();
  const nodes = Array.isArray(made) ? made : [made];
  const fresh = { text, refs, nodes, windows, keep: keep && keep(nodes), kept: false };
  windows = [];
  kept.set(name, fresh);
  return fresh;
}


function dashContext() {
  const when = today();
  return JSON.stringify([
    replacements(), ui.yr, when.current, when.NM, when.ND, now().getFullYear(), getActiveProfile(),
    SETTINGS.map((s) => ui[s.field]),
  ]);
}

export function renderDash(el) {
  const context = dashContext();
  // A kept part is only worth keeping where it still stands: another view
  // drawn in between took the dashboard away.
  const first = kept.get('balance');
  if (context !== keptContext || ui.data !== keptDoc || !first || first.nodes[0].parentNode !== el) kept.clear();
  keptContext = context;
  keptDoc = ui.data;

  // The cards and the month grid from one pass over the year.
  const year = calcYear(ui.data, today());
  const actual = actualSaldos(ui.data, monthEnded);
  const cards = dashCards(year.bil);
  const totals = recTotals(ui.data.rec);
  const empty = isYearEmpty(ui.data);
  const accounts = part('accounts', accTablesKey(), () => {
    const acc = accTables();
    windows = acc.windows;
    return acc.node;
  });
  // Kept: its rows are keyed, and those whose key changed are drawn anew.
  if (accounts.kept) refreshAccTables(accounts.windows);
  const parts = [
    part('empty', { text: String(empty) }, () => (empty ? h('p', 'empty-state', { textContent: emptyYearText(ui.lang) }) : [])),
    part('balance', { text: JSON.stringify(cards) }, () => renderBalance(cards)),
    accounts,
    part('months', { text: `${year.saldos.join()}|${actual.join()}` }, () => renderMonthGrid(year.saldos, actual)),
  ];
  const sec = part('recurring', {}, () => {
    const s = h('section', 'rec-section');
    s.append(h('div', 'rec-title', { textContent: t('recurring') }), h('div', 'rec-wrap'));
    return s;
  }).nodes[0];
  // A recurring column stays while its list is the same array: its head is
  // drawn anew when its total changed, and its rows are keyed (recRowKey),
  // so a change of one item draws that row alone.
  const cols = ['dovnitr', 'ven'].map((type) => {
    const list = recList(type);
    const col = part(type, { text: String(!!(ui.recCollapsed && ui.recCollapsed[type])), refs: [list] },
      () => renderRecCol(type, totals));
    const head = recHeadText(type, totals);
    if (col.kept) {
      if (col.head !== head) col.nodes[0].replaceChild(recHead(type, totals), col.nodes[0].firstChild);
      for (const w of col.windows) w.reset({ count: list.length });
    }
    col.head = head;
    return col;
  });
  // Kept while closed: open, it shows the charts of the document it was
  // opened on.
  const charts = part('charts', {}, renderChartsSwitch, (nodes) => () => nodes[1].hidden);
  placeChildren(sec.children[1], cols.flatMap((p) => p.nodes));
  placeChildren(sec, [sec.children[0], sec.children[1], ...charts.nodes]);
  placeChildren(el, [...parts.flatMap((p) => p.nodes), sec]);
  // `el` is in the page by now: the lists know where they stand (a part
  // drawn anew above a kept list moves it too).
  for (const p of [...parts, ...cols]) for (const w of p.windows) w.update();
}
