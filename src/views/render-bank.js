// The month held against its bank statement, in the month view: the state
// of each planned row (paid, not yet due, late), the plan against the
// actual figures, the movements no item pays (each can become a one-time
// item), and every movement's pairing, which can be changed. Figures and
// states come from core/bank.js; this module draws them.

import { ui, now } from '../core/state.js';
import { commit, uid } from '../core/data.js';
import { rowStates, actualSums, unplannedTx, monthTx, setTxMatch, txToOneTime } from '../core/bank.js';
import { t, fmt, fmtS, pick } from '../toolkit/i18n.js';
import { h } from '../toolkit/utils.js';
import { makeCatBtn } from '../dialogs/modals-core.js';
import { select } from '../dialogs/form-parts.js';
import { pairOptions, matchValue, matchOf, dateText, centsFmt, triggerStatementImport } from '../dialogs/modals-statement.js';
import { monthRows, monthSums } from './month-rows.js';

const two = (n) => String(n).padStart(2, '0');
export function todayIso() {
  const d = now();
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

// The states of the shown month's planned rows (empty without a statement).
export const monthStates = (mi) => rowStates(ui.data, mi, todayIso());

// What a row's state says, for its badge and its key.
export function stateText(st) {
  if (!st) return '';
  if (st.state === 'late') return pick('po splatnosti', 'late');
  if (st.state === 'due') return pick('čeká', 'not yet due');
  const d = Math.round(st.diff / 100);
  const diff = d === 0 ? '' : ` (${fmtS(d)})`;
  return `${pick('zaplaceno', 'paid')} ${dateText(st.date)} · ${centsFmt(Math.abs(st.cents))}${diff}`;
}

export function stateBadge(st) {
  if (!st) return null;
  return h('span', `pay-state pay-${st.state}`, { textContent: stateText(st) });
}

export function importStatementButton() {
  return h('button', 'add-btn stmt-import-btn', {
    type: 'button', textContent: pick('Importovat výpis', 'Import statement'), onclick: () => triggerStatementImport(),
  });
}

function compareTable(mi) {
  const plan = monthSums(monthRows(ui.data, mi));
  const act = actualSums(ui.data, mi);
  const table = h('table', 'stmt-compare');
  table.setAttribute('aria-label', pick('Plán a skutečnost', 'Plan and actual'));
  const head = h('tr');
  for (const [cs, en] of [['', ''], ['Plán', 'Plan'], ['Skutečnost', 'Actual'], ['Rozdíl', 'Difference']]) {
    head.append(h('th', cs ? 'r' : '', { textContent: pick(cs, en), scope: 'col' }));
  }
  const thead = h('thead');
  thead.append(head);
  const tbody = h('tbody');
  const line = (key, planned, cents, sign) => {
    const tr = h('tr');
    const actual = cents / 100;
    tr.append(
      h('th', null, { textContent: t(key), scope: 'row' }),
      h('td', 'r', { textContent: fmt(planned) || fmt(0) }),
      h('td', `r ${sign(actual)}`, { textContent: fmt(Math.round(actual)) || fmt(0) }),
      h('td', 'r', { textContent: fmtS(Math.round(actual - planned)) }),
    );
    tbody.append(tr);
  };
  const bySign = (v) => (v >= 0 ? 'pos' : 'neg');
  line('income', plan.income, act.income, () => 'pos');
  line('expenses', plan.expenses, act.expenses, () => 'neg');
  line('saldo', plan.saldo, act.saldo, bySign);
  table.append(thead, tbody);
  return table;
}

function txText(t) {
  return [t.counterparty, t.message].filter(Boolean).join(' · ');
}

function makeItem(mi, t, cat) {
  txToOneTime(ui.data, mi, t.key, cat, uid());
  commit();
}

function unplannedRow(mi, t) {
  const li = h('li', 'stmt-unplanned-row');
  li.dataset.key = t.key;
  li.append(
    h('span', 'stmt-date', { textContent: dateText(t.date) }),
    h('span', `stmt-amt ${t.cents < 0 ? 'neg' : 'pos'}`, { textContent: centsFmt(t.cents) }),
    h('span', 'stmt-text', { textContent: txText(t), title: txText(t) }),
  );
  const label = pick('Vytvořit položku', 'Make an item');
  let btn;
  if (t.cents < 0) {
    // An expense takes a category: the picker opens, the choice makes it.
    btn = makeCatBtn('', (cat) => makeItem(mi, t, cat));
    btn.className = 'act-btn stmt-make';
    btn.textContent = `${label}…`;
  } else {
    btn = h('button', 'act-btn stmt-make', { type: 'button', textContent: label, onclick: () => makeItem(mi, t, '') });
  }
  btn.setAttribute('aria-label', `${label}: ${txText(t)} ${centsFmt(t.cents)}`);
  li.append(btn);
  return li;
}

function pairingRow(mi, t) {
  const tr = h('tr');
  tr.dataset.key = t.key;
  tr.append(
    h('td', 'stmt-date', { textContent: dateText(t.date) }),
    h('td', `r stmt-amt ${t.cents < 0 ? 'neg' : 'pos'}`, { textContent: centsFmt(t.cents) }),
    h('td', 'stmt-text', { textContent: txText(t), title: txText(t) }),
  );
  const sel = select(pairOptions(ui.data, mi, t.cents), matchValue(t.match));
  sel.setAttribute('aria-label', `${pick('Platí položku', 'Pays item')}: ${dateText(t.date)} ${centsFmt(t.cents)}`);
  sel.onchange = () => {
    // Changed inside the list: it is open (its toggle event may not have
    // come yet), and stays open across the redraw.
    allOpen = true;
    setTxMatch(ui.data, mi, t.key, matchOf(sel.value));
    commit();
  };
  const td = h('td', 'stmt-pair');
  td.append(sel);
  tr.append(td);
  return tr;
}

let allOpen = false;

// The section under the month's table; an empty one (and no space) while
// the month holds no statement.
export function renderBankSection(mi) {
  const sec = h('section', 'stmt-section');
  const all = monthTx(ui.data, mi);
  if (!all.length) {
    sec.hidden = true;
    return sec;
  }
  sec.setAttribute('aria-label', pick('Výpis z účtu', 'Bank statement'));
  sec.append(h('h2', 'stmt-title', { textContent: pick('Plán a skutečnost', 'Plan and actual') }), compareTable(mi));
  const open = unplannedTx(ui.data, mi);
  sec.append(h('h3', 'stmt-sub', {
    textContent: open.length ? pick(`Neplánované pohyby (${open.length})`, `Unplanned movements (${open.length})`)
      : pick('Všechny pohyby platí plánované položky.', 'Every movement pays a planned item.'),
  }));
  if (open.length) {
    const list = h('ul', 'stmt-unplanned');
    for (const t of open) list.append(unplannedRow(mi, t));
    sec.append(list);
  }
  const details = h('details', 'stmt-all');
  // Open or closed as the user left it, across the redraw a change makes.
  details.open = allOpen;
  details.ontoggle = () => { allOpen = details.open; };
  details.append(h('summary', null, { textContent: pick(`Všechny pohyby měsíce (${all.length}) a jejich spárování`, `All movements of the month (${all.length}) and their pairing`) }));
  const table = h('table', 'stmt-table');
  const tbody = h('tbody');
  for (const t of all) tbody.append(pairingRow(mi, t));
  table.append(tbody);
  details.append(table);
  sec.append(details);
  return sec;
}
