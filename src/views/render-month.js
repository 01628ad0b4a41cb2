// The month view: the month's figures, the add bar and one sortable table of
// every money movement of the month. Rows, figures, sort and search come from
// month-rows.js; this module draws them and binds the controls.

import { ui } from '../core/state.js';
import { commit, skipRecThisMonth, setRecNote, documentVersion } from '../core/data.js';
import { getActiveProfile } from '../core/profiles-core.js';
import { deleteRecEverywhere, deleteOt, setItemCat, setOtNote } from '../core/items.js';
import { t, fmt, pick } from '../toolkit/i18n.js';
import { removedText } from '../toolkit/removed.js';
import { h } from '../toolkit/utils.js';
import { sortMonth } from '../toolkit/nav.js';
import { openModal, makeCatBtn, confirmDelOtModal } from '../dialogs/modals-core.js';
import { choiceList } from '../dialogs/modals-choice.js';
import {
  openRecModal, openRecModalWithType, openEditRecFromMonthModal,
  openRecOverrideModal, openDelRecModal,
} from '../dialogs/modals-rec.js';
import { openOtModal } from '../dialogs/modals-ot.js';
import { openNoteModal } from '../dialogs/modals-accounts.js';
import { catColor, catLabel } from '../toolkit/categories.js';
import {
  renderMonthAnalytics, renderCatChartMonth, renderExpenseStructureMonth,
} from './render-analytics.js';
import {
  monthRows, monthSums, sortRows, nextSort, searchRows, rowNote, catBtnColors,
} from './month-rows.js';
import { serialOf } from './row-keys.js';
import { windowRows, spacerRow } from '../toolkit/row-window.js';
import { reachClickables, focusItemRow } from '../toolkit/a11y.js';
import { withShortcut } from '../toolkit/shortcuts.js';
import { monthStates, stateBadge, stateText, importStatementButton, renderBankSection } from './render-bank.js';

const fmt0 = (v) => fmt(v) || '0';

const SEARCH_FOCUS_MS = 60;

const MAGNIFIER =
  '<svg width="12" height="12" viewBox="0 0 24 24" fill="none" stroke="currentColor" ' +
  'stroke-width="2.5" stroke-linecap="round" stroke-linejoin="round" aria-hidden="true">' +
  '<circle cx="11" cy="11" r="7"/><path d="M20 20l-4-4"/></svg>';

// The three figures of the summary, returned to be patched in place.
function renderSummary(el, mi, sums) {
  const main = h('div', 'bil-main');
  const user = h('div', 'bil-user');
  user.append(
    h('div', 'bil-user-name', { textContent: getActiveProfile() }),
    h('div', 'bil-yr-label', { textContent: `${ui.MO[mi]} ${ui.yr}` }),
  );
  const cards = h('div', 'bil-cards mo-bil-cards');
  const card = (label, value, cls) => {
    const c = h('div', 'bil-card');
    c.append(
      h('div', 'bc-lbl', { textContent: label, title: label }),
      h('div', `bc-val ${cls}`, { textContent: fmt0(value) }),
    );
    return c;
  };
  const figures = [
    card(t('income'), sums.income, 'pos'),
    card(t('expenses'), sums.expenses, 'neg'),
    card(t('saldo'), sums.saldo, saldoClass(sums)),
  ];
  cards.append(...figures);
  main.append(user, cards);
  el.append(main);
  return figures.map((c) => c.lastChild);
}

const saldoClass = (sums) => (sums.saldo >= 0 ? 'pos' : 'neg');

// Only what differs is written: a text set again, even to itself, is laid
// out again.
function patchSummary(vals, sums) {
  const set = (el, value, cls) => {
    const text = fmt0(value);
    if (el.textContent !== text) el.textContent = text;
    const c = `bc-val ${cls}`;
    if (el.className !== c) el.className = c;
  };
  set(vals[0], sums.income, 'pos');
  set(vals[1], sums.expenses, 'neg');
  set(vals[2], sums.saldo, saldoClass(sums));
}

// shown.rows: the rows of the latest render or patch.
function renderAddBar(el, mi, shown) {
  const bar = h('div', 'mo-add-bar');
  const search = h('button', 'mo-search-btn', {
    type: 'button', title: withShortcut(t('searchItems'), 'search'), onclick: () => openSearch(mi, shown.rows),
  });
  search.innerHTML = MAGNIFIER; // our own constant icon
  search.append(h('span', null, { textContent: t('searchItems') }));
  bar.append(
    h('button', 'add-btn', { type: 'button', textContent: t('addRecurring'), onclick: () => openRecModalWithType(mi) }),
    h('button', 'add-btn', { type: 'button', textContent: t('addOt'), onclick: () => openOtModal(mi, null) }),
    importStatementButton(),
    search,
  );
  el.append(bar);
}

const COLUMNS = [
  { label: 'name', key: 'name', cls: '' },
  { label: 'day', key: 'day', cls: 'r col-day' },
  { label: 'amount', key: 'amount', cls: 'r col-amt' },
  { label: 'type', key: 'type', cls: 'tc col-dir' },
  { label: 'note', key: null, cls: 'note-cell', shown: () => ui.advShowNote },
  { label: 'category', key: null, cls: 'cat-col', shown: () => ui.advShowCat },
  { label: null, key: null, cls: 'acts-col' },
];

// The redraw replaces the head; a head sorted from the keyboard gets the
// focus back so the next key press still reaches it.
let refocusSort = null;

function headRow() {
  const tr = h('tr');
  for (const c of COLUMNS) {
    if (c.shown && !c.shown()) continue;
    let label = c.label ? t(c.label) : '';
    const cls = [c.cls];
    if (c.key) {
      cls.push('th-sort');
      if (ui.sortKey === c.key) {
        cls.push('sort-active');
        label += ui.sortDir === -1 ? ' ↓' : ' ↑';
      }
    }
    const th = h('th', cls.filter(Boolean).join(' '), { textContent: label });
    th.scope = 'col';
    if (c.key) {
      th.setAttribute('aria-sort', ui.sortKey !== c.key ? 'none' : ui.sortDir === -1 ? 'descending' : 'ascending');
      const sortBy = () => {
        sortMonth(nextSort(ui.sortKey, ui.sortDir, c.key));
      };
      // Reachable from the keyboard as well as by the pointer.
      th.tabIndex = 0;
      th.onclick = sortBy;
      th.dataset.sort = c.key;
      th.onkeydown = (e) => {
        if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); refocusSort = c.key; sortBy(); }
      };
    }
    tr.append(th);
  }
  return tr;
}

// The stored item behind a row: the recurring item itself (the category is
// the item's, so it shows in every month) or the one-time item.
function storeCat(row, key) {
  const list = row.isRec ? (ui.data.rec[row.recType] || []) : [];
  const target = row.isRec ? list.find((it) => it && it.id === row.id) : row.item;
  if (!target) return;
  setItemCat(target, key);
  const hadFocus = document.activeElement?.matches('.cat-assign-btn');
  commit();
  // The row is drawn anew with its new category (and may move with a sort by
  // category): the focus stays on its category control.
  if (hadFocus) focusItemRow(row.id, document, '.cat-assign-btn');
}

function catCell(row) {
  const td = h('td', 'cat-col');
  if (row.type === 'dovnitr') {
    const inert = h('button', 'cat-assign-btn cat-inert', { type: 'button', textContent: '—', disabled: true, tabIndex: -1 });
    // Income has no category: a placeholder, nothing to read out.
    inert.setAttribute('aria-hidden', 'true');
    td.append(inert);
    return td;
  }
  const btn = makeCatBtn(row.cat, (key) => storeCat(row, key));
  btn.className = 'cat-assign-btn';
  if (row.cat) {
    const c = catBtnColors(catColor(row.cat));
    btn.textContent = catLabel(row.cat);
    btn.style.background = c.bg;
    btn.style.borderColor = c.border;
    btn.style.color = c.color;
  } else {
    btn.textContent = '—';
  }
  btn.title = btn.textContent;
  btn.setAttribute('aria-label', `${t('category')}: ${btn.textContent}`);
  // The table behind must not see the click that opens the picker.
  btn.addEventListener('click', (e) => e.stopPropagation());
  td.append(btn);
  return td;
}

// A recurring item's note belongs to this month only; a one-time item has one.
function storeNote(mi, row, text) {
  if (row.isRec) setRecNote(ui.data, mi, row.id, text);
  else setOtNote(row.item, text);
  commit();
}

function noteCell(mi, row) {
  const note = rowNote(ui.data, mi, row);
  return h('td', note ? 'note-cell editable' : 'note-cell editable empty', {
    textContent: note || '—',
    title: note,
    onclick: () => openNoteModal(note, (text) => storeNote(mi, row, text)),
  });
}

// A row's state against the month's statement (none without one).
const stateOf = (states, row) => states && states.get(`${row.isRec ? 'rec' : 'ot'}:${row.id}`);

function renderRow(mi, row, states) {
  const cls = row.isRec ? (row.hasOv ? 'rec-row ov-row' : 'rec-row') : '';
  const tr = h('tr', cls);
  tr.dataset.id = row.id;
  const nameTd = h('td');
  const name = h('span', 'row-name');
  if (ui.advShowSymbols) {
    const sym = row.isRec
      ? h('span', 'item-sym item-sym-rec', { textContent: '🗘' })
      : h('span', 'item-sym item-sym-ot', { textContent: '→' });
    sym.setAttribute('role', 'img');
    sym.setAttribute('aria-label', t(row.isRec ? 'a11yRecItem' : 'a11yOtItem'));
    name.append(sym);
  }
  name.append(document.createTextNode(row.name == null ? '' : String(row.name)));
  if (row.hasOv) name.append(h('span', 'ov-badge', { textContent: ` *${t('overrideLabel')}` }));
  nameTd.append(name);
  const badge = stateBadge(stateOf(states, row));
  if (badge) nameTd.append(badge);

  const isIn = row.type === 'dovnitr';
  const dirTd = h('td', 'tc');
  const arrow = h('span', isIn ? 'arrow d' : 'arrow v', { textContent: isIn ? '↑' : '↓' });
  // Read out as the direction, not as an arrow.
  arrow.setAttribute('role', 'img');
  arrow.setAttribute('aria-label', t(isIn ? 'income' : 'expenses'));
  dirTd.append(arrow);

  tr.append(
    nameTd,
    h('td', 'r day-cell', { textContent: `${row.day}.` }),
    h('td', 'r', { textContent: fmt(row.amount) }),
    dirTd,
  );
  if (ui.advShowNote) tr.append(noteCell(mi, row));
  if (ui.advShowCat) tr.append(catCell(row));

  const acts = h('td', 'acts-col');
  const edit = h('button', 'act-btn act-edit', { type: 'button', textContent: t('edit') });
  const del = h('button', 'act-btn act-del', { type: 'button', textContent: t('del') });
  if (row.isRec) {
    edit.onclick = () => openEditRecFromMonthModal(row.recType, row.recObj, mi);
    del.onclick = () => openDelRecModal(row.recType, row.recObj, mi);
  } else {
    edit.onclick = () => openOtModal(mi, row.item);
    del.onclick = () => confirmDelOtModal(row.name, () => { deleteOt(ui.data, mi, row.id); commit({ removed: removedText.item(row.name) }); });
  }
  // Every row has the same two buttons; a screen reader names the row too.
  edit.setAttribute('aria-label', `${t('edit')}: ${row.name}`);
  del.setAttribute('aria-label', `${t('del')}: ${row.name}`);
  acts.append(edit, del);
  tr.append(acts);
  return tr;
}

// What a drawn row shows and what its handlers use: equal keys, the same
// row. The stored item is named by its serial number (row-keys.js), so a
// writer that puts a new object in place of an old one redraws the row even
// when every shown field is the same; the row's statement state too.
// Settings and language are not in it: a change of those draws the view
// anew. Computed for the rows in reach only.
function rowKey(mi, row, states) {
  return JSON.stringify([stateText(stateOf(states, row)),
    row.id, serialOf(row.isRec ? row.recObj : row.item), row.isRec, row.recType, row.type,
    row.name, row.day, row.amount, row.hasOv, row.cat, ui.advShowNote ? rowNote(ui.data, mi, row) : '',
  ]);
}

// Striped by the row's place in the month, not among the drawn rows.
function stripe(tr, i) {
  if (i % 2) tr.dataset.alt = '';
  else delete tr.dataset.alt;
}

// The table's rows as the window over them needs them.
function tableRows(mi, rows, states) {
  return {
    count: rows.length,
    idOf: (i) => rows[i].id,
    keyOf: (i) => rowKey(mi, rows[i], states),
    drawRow: (i) => {
      const tr = renderRow(mi, rows[i], states);
      stripe(tr, i);
      return tr;
    },
    placeRow: stripe,
  };
}

// A month can hold thousands of items: the table draws the rows in view and
// a margin (row-window.js); print, sums, sort and search see every row.
// Returns the window and the head's row.
function renderTable(el, mi, rows, states) {
  const wrap = h('div', 'it-wrap');
  const table = h('table', 'it-table');
  table.setAttribute('aria-label', `${t('monthlyView')} ${(ui.MO || ui.MS)[mi]}`);
  const head = headRow();
  const thead = h('thead');
  thead.append(head);
  table.append(thead);
  const columns = COLUMNS.filter((c) => !c.shown || c.shown()).length;
  // The spacers in the head and the foot: the body holds only rows.
  const top = spacerRow(columns);
  const bottom = spacerRow(columns);
  thead.append(top);
  const tbody = h('tbody');
  const tfoot = h('tfoot');
  tfoot.append(bottom);
  table.append(tbody, tfoot);
  wrap.append(table);
  el.append(wrap);
  const win = windowRows({
    kind: 'month',
    scroller: document.getElementById('content'),
    parent: tbody,
    top,
    bottom,
    ...tableRows(mi, rows, states),
    // Rows drawn after the view's own render get the keyboard's way in too.
    onDrawn: () => reachClickables(tbody),
  });
  return { win, head };
}

// The charts are drawn when the switch first shows them (in a month of
// thousands of items they cost as much as the drawn rows of the table); a
// change of the document draws them again while they are shown, and only
// marks them out of date while they are hidden.
function drawCharts(c1, c2, mi) {
  c1.textContent = '';
  c2.textContent = '';
  renderMonthAnalytics(c1, mi);
  renderCatChartMonth(c2, mi);
  renderExpenseStructureMonth(c2, mi);
}

function renderChartsSwitch(el, mi) {
  const toggle = h('button', 'analytics-toggle-btn', { type: 'button', textContent: t('showComparison') });
  const row = h('div', 'mo-charts-row', { hidden: true });
  const c1 = h('div', 'mo-chart-col');
  const c2 = h('div', 'mo-chart-col');
  row.append(c1, c2);
  const charts = { stale: true, changed: () => {} };
  charts.changed = () => {
    if (row.hidden) charts.stale = true;
    else drawCharts(c1, c2, mi);
  };
  toggle.onclick = () => {
    if (row.hidden && charts.stale) {
      charts.stale = false;
      drawCharts(c1, c2, mi);
    }
    row.hidden = !row.hidden;
    toggle.textContent = t(row.hidden ? 'showComparison' : 'hideDetails');
  };
  el.append(toggle, row);
  return charts;
}

function searchButtonContent(r) {
  const isIn = r.type === 'dovnitr';
  const main = h('span', 'search-hit');
  main.append(
    h('span', isIn ? 'pos' : 'neg', { textContent: isIn ? '↑' : '↓' }),
    ' ',
    h('b', null, { textContent: r.name == null ? '' : String(r.name) }),
    ' ',
    h('span', 'search-meta', { textContent: `${fmt(r.amount)}, ${r.day}.` }),
  );
  return main;
}

function rowActions(mi, r) {
  if (r.isRec) {
    return [
      { text: pick('Upravit v celém roce', 'Edit entire year'), sub: pick('Změna se projeví ve všech měsících', 'Change applies to all months'), action: () => openRecModal(r.recType, r.recObj) },
      { text: pick('Upravit pouze tento měsíc', 'Edit this month only'), sub: pick('Originál zůstane zachován', 'Original remains unchanged'), action: () => openRecOverrideModal(r.recType, r.recObj, mi) },
      { text: pick('Smazat tento měsíc', 'Delete this month'), sub: pick('Přeskočit v tomto měsíci, položka zůstane aktivní', 'Skip this month only'), action: () => { skipRecThisMonth(ui.data, mi, r.id); commit({ removed: removedText.itemInMonth(r.name, mi) }); } },
      { text: pick('Smazat v celém roce', 'Delete entire year'), sub: pick('Trvale odstranit ze všech měsíců', 'Permanently remove from all months'), danger: true, action: () => { deleteRecEverywhere(ui.data, r.recType, r.id); commit({ removed: removedText.itemInYear(r.name) }); } },
    ];
  }
  return [
    { text: pick('Upravit', 'Edit'), sub: pick('Upravit jednorázovou položku', 'Edit one-time item'), action: () => openOtModal(mi, r.item) },
    { text: pick('Smazat', 'Delete'), sub: pick('Trvale odstranit', 'Permanently remove'), danger: true, action: () => { deleteOt(ui.data, mi, r.id); commit({ removed: removedText.item(r.name) }); } },
  ];
}

function openRowChoice(mi, r) {
  openModal(r.name == null ? '' : String(r.name), '', (body) => body.append(choiceList(rowActions(mi, r))));
}

// rows: the table's rows in their shown order, as they were when drawn.
function openSearch(mi, rows) {
  openModal(t('searchItems'), '', (body, box) => {
    const input = h('input', 'search-input', { type: 'text', placeholder: pick('Hledat…', 'Search…') });
    const holder = h('div');
    // A hit's button is made when it comes into view: a month of thousands
    // of items matches all of them before the first letter.
    const fill = () => {
      const hits = searchRows(rows, input.value).map((r) => ({
        get main() { return searchButtonContent(r); },
        action: () => openRowChoice(mi, r),
      }));
      holder.replaceChildren(choiceList(hits, { scroller: box }));
    };
    input.oninput = fill;
    fill();
    body.append(input, holder);
    setTimeout(() => input.focus(), SEARCH_FOCUS_MS);
  });
}

/** Opens the search of the month the view shows (Ctrl+F). */
export function openShownMonthSearch() {
  if (shown && shown.wrap.isConnected) openSearch(shown.mi, shown.rows);
}

// What the month view drew last, for patchMonth: its element, month, the
// rows in their shown order and the records they came from, the sort, the
// table's window and head, the summary's figures and the charts.
let shown = null;

export function renderMonth(el, mi) {
  const base = monthRows(ui.data, mi);
  const rows = sortRows(base, ui.sortKey, ui.sortDir);
  const wrap = h('div', 'month-wrap');
  const s = { wrap, mi, base, rows, sortKey: ui.sortKey, sortDir: ui.sortDir, version: documentVersion() };
  s.sums = renderSummary(wrap, mi, monthSums(rows));
  renderAddBar(wrap, mi, s);
  s.states = monthStates(mi);
  ({ win: s.win, head: s.head } = renderTable(wrap, mi, rows, s.states));
  s.bank = renderBankSection(mi);
  wrap.append(s.bank);
  s.charts = renderChartsSwitch(wrap, mi);
  el.append(wrap);
  shown = s;
  s.win.update();
  focusSortedHead(wrap);
}

function focusSortedHead(wrap) {
  if (!refocusSort) return;
  const th = wrap.querySelector(`th[data-sort="${refocusSort}"]`);
  refocusSort = null;
  if (th) th.focus();
}

// After a commit or a sort, with the same document, month, language and
// settings (render() makes sure): the sums and charts are updated by their
// place, the table's rows by their ids (a changed row is drawn anew, the
// others stay, the window keeps its scroll position), the head when the
// sort changed; the rest stays as it is. False when this month is not
// what is shown: then it is drawn anew.
export function patchMonth(el, mi) {
  const s = shown;
  if (!s || s.mi !== mi || s.wrap.parentNode !== el) return false;
  const changed = s.version !== documentVersion();
  const resorted = s.sortKey !== ui.sortKey || s.sortDir !== ui.sortDir;
  if (!changed && !resorted) return true;
  if (changed) {
    s.base = monthRows(ui.data, mi);
    s.version = documentVersion();
    s.states = monthStates(mi);
    const bank = renderBankSection(mi);
    s.bank.replaceWith(bank);
    s.bank = bank;
  }
  s.rows = sortRows(s.base, ui.sortKey, ui.sortDir);
  if (resorted) {
    const head = headRow();
    s.head.replaceWith(head);
    s.head = head;
    s.sortKey = ui.sortKey;
    s.sortDir = ui.sortDir;
  }
  if (changed) {
    patchSummary(s.sums, monthSums(s.rows));
    s.charts.changed();
  }
  s.win.reset(tableRows(mi, s.rows, s.states));
  focusSortedHead(s.wrap);
  return true;
}
