// The liquid and fixed account tables of the dashboard. Each row shows its
// value for one reference month and edits it, its name, note, kind, inclusion
// in net assets and link in place. The pure helpers at the top carry the
// rules and are tested in Node; renderAccTables draws them.

import { ui, today, redraw } from '../core/state.js';
import { liqVal, fixedBase, fixedAutoAdj, fixedSetDay, findRecById } from '../core/calc.js';
import { commit } from '../core/data.js';
import {
  removeRowById, setAccValue, renameAccount, setAccountNote, setFixedKind,
} from '../core/accounts.js';
import { t, fmt, pick } from '../toolkit/i18n.js';
import { removedText } from '../toolkit/removed.js';
import { NET_ASSETS_ICON, TRASH_ICON } from '../toolkit/icons.js';
import { h, inlineText } from '../toolkit/utils.js';
import { confirmDelLiquidModal, confirmDelFixedModal } from '../dialogs/modals-core.js';
import {
  openAccValModal, openNoteModal, openNewFixedModal, openNewLiquidModal,
  openFixedNetAssetsModal, openLinkedPickerModal,
} from '../dialogs/modals-accounts.js';
import { setupRowDrag } from './drag.js';
import { windowRows, spacerRow } from '../toolkit/row-window.js';
import { reachClickables } from '../toolkit/a11y.js';
import { serialOf } from './row-keys.js';

// The one month the tables show and edit: today's month in the current year,
// December in any other. It does not follow the month view.
export function accRefMonth(when) {
  return when.current ? when.NM : 11;
}

// What a fixed row shows: its base value plus the linked payment of the month
// that fell after the value was entered (current year only).
export function fixedShown(d, row, mo, when) {
  const base = fixedBase(row, mo);
  return base + fixedAutoAdj(d, row, mo, fixedSetDay(row, mo, when), when);
}

// The link button's content, or null when the row has no link or its item is
// gone (shown as no link).
export function linkView(d, row) {
  if (!row || row.linkedRecId == null || row.linkedRecId === '') return null;
  const it = findRecById(d, row.linkedRecId);
  if (!it) return null;
  const inc = it.dir === 'dovnitr';
  return { cls: inc ? 'd' : 'v', arrow: inc ? '↑' : '↓', name: it.name, amount: it.amount };
}

const fmt0 = (v) => fmt(v) || '0';

function head(cells) {
  const tr = h('tr');
  for (const [cls, text] of cells) tr.append(h('th', cls, { textContent: text }));
  const thead = h('thead');
  thead.append(tr);
  return thead;
}

function handleCell() {
  const td = h('td', 'drag-col');
  td.append(h('span', 'drag-handle', { textContent: '⠿' }));
  return td;
}

function nameCell(row) {
  const td = h('td', 'name-col');
  // A long name ends in an ellipsis inside its column; the tooltip has it whole.
  const span = h('span', 'row-name-edit', { textContent: row.name, title: row.name == null ? '' : String(row.name) });
  span.onclick = () => inlineText(span, row.name, (val) => {
    if (renameAccount(row, val)) commit();
    else {
      // Nothing changed: the table may stay as it is, so the field goes here.
      span.textContent = row.name;
      redraw();
    }
  });
  td.append(span);
  return td;
}

function valueCell(value, onClick) {
  return h('td', 'r val-cell narrow-col', { textContent: fmt0(value), onclick: onClick });
}

function noteCell(row) {
  const note = row.note == null ? '' : String(row.note);
  return h('td', note ? 'note-cell' : 'note-cell empty', {
    textContent: note || '—',
    title: note,
    onclick: () => openNoteModal(note, (txt) => { setAccountNote(row, txt); commit(); }),
  });
}

function delCell(onClick) {
  const td = h('td', 'del-col');
  const b = h('button', 'del-btn', { type: 'button', title: t('del'), onclick: onClick });
  b.innerHTML = TRASH_ICON; // our own constant icon
  td.append(b);
  return td;
}

function section(lblKey, onAdd, table) {
  const sec = h('div', 'acc-simple-sec');
  const hd = h('div', 'acc-simple-head');
  hd.append(
    h('span', 'acc-simple-lbl', { textContent: t(lblKey) }),
    h('button', 'add-btn', { type: 'button', textContent: t('add'), onclick: onAdd }),
  );
  // A narrow window scrolls the table sideways instead of cutting off its
  // last columns.
  const scroll = h('div', 'acc-simple-scroll');
  scroll.append(table);
  sec.append(hd, scroll);
  return sec;
}

function liquidTable(curMo, valHead, windows) {
  const list = ui.data.tekute;
  const table = h('table', 'acc-simple-table acc-liquid');
  table.append(head([['drag-col', ''], ['name-col', t('name')], ['r narrow-col', valHead], [null, t('note')], ['del-col', '']]));
  const keyOf = (row, i) => JSON.stringify([serialOf(row), i, row.id, row.name, row.note, liqVal(row, curMo)]);
  windows.push(windowBody(table, 5, 'liquid', list, keyOf, (row) => {
    const tr = h('tr');
    const shown = liqVal(row, curMo);
    tr.append(
      handleCell(),
      nameCell(row),
      valueCell(shown, () => openAccValModal(row.name, ui.MS[curMo], shown, (n) => {
        setAccValue(row, curMo, n);
        commit();
      })),
      noteCell(row),
      delCell(() => confirmDelLiquidModal(row, () => { removeRowById(list, row.id); commit({ removed: removedText.account(row.name) }); })),
    );
    return tr;
  }));
  return section('liquidAccounts', () => openNewLiquidModal(curMo), table);
}

// A table can run to hundreds of rows: its body holds the rows in view and a
// margin (row-window.js), the rest is drawn as the user scrolls or tabs on;
// print draws every row. The spacers stand in the head and the foot, so the
// body holds only rows. Returns the window, to be placed once the table is in
// the page.
function windowBody(table, columns, kind, list, keyOf, drawRow) {
  const top = spacerRow(columns);
  const bottom = spacerRow(columns);
  table.tHead.append(top);
  const body = h('tbody');
  body.dataset.dragList = kind;
  const foot = h('tfoot');
  foot.append(bottom);
  table.append(body, foot);
  const drag = setupRowDrag([], list);
  return windowRows({
    kind,
    scroller: document.getElementById('content'),
    parent: body,
    top,
    bottom,
    count: list.length,
    idOf: (i) => list[i] && list[i].id,
    // What row i shows, with the row object its handlers hold and its place
    // (the drag and the arrow keys hold it): a drawn row of the same key
    // stays when the table is kept (refreshAccTables).
    keyOf: (i) => keyOf(list[i], i),
    drawRow: (i) => {
      const tr = drawRow(list[i]);
      // Striped by the row's place in the table, not among the drawn rows.
      if (i % 2) tr.dataset.alt = '';
      drag.add(tr, i);
      return tr;
    },
    onDrawn: () => reachClickables(body),
  });
}

function kindCell(row) {
  const asset = row.kind !== 'liability';
  const td = h('td', 'tc');
  td.append(h('button', asset ? 'kind-badge kind-ast' : 'kind-badge kind-lia', {
    type: 'button',
    textContent: asset ? 'A' : 'Z',
    title: t(asset ? 'asset' : 'liability'),
    onclick: () => { setFixedKind(row, asset ? 'liability' : 'asset'); commit(); },
  }));
  return td;
}

function netCell(row) {
  const td = h('td', 'net-col');
  if (row.kind === 'liability') return td;
  const on = row.inNetAssets !== false;
  const b = h('button', on ? 'net-asset-btn' : 'net-asset-btn net-asset-off', {
    type: 'button',
    title: on ? pick('Zahrnuto v celkovém majetku', 'Included in net assets')
      : pick('Nezahrnuto v celkovém majetku', 'Excluded from net assets'),
    onclick: () => openFixedNetAssetsModal(row),
  });
  b.innerHTML = NET_ASSETS_ICON; // our own constant icon
  td.append(b);
  return td;
}

function linkCell(row) {
  const td = h('td', 'link-col');
  const lv = linkView(ui.data, row);
  const open = () => openLinkedPickerModal(row);
  if (lv) {
    const name = lv.name == null ? '' : String(lv.name);
    const b = h('button', 'linked-btn', { type: 'button', onclick: open, title: `${name} ${fmt(lv.amount)}` });
    b.append(
      h('span', `linked-arr ${lv.cls}`, { textContent: lv.arrow }),
      h('span', 'linked-name', { textContent: name }),
      // Not drawn between flex items, but read out: "name 5 000 Kč".
      document.createTextNode(' '),
      h('span', 'linked-amt', { textContent: fmt(lv.amount) }),
    );
    td.append(b);
  } else {
    td.append(h('button', 'linked-empty', { type: 'button', textContent: `+ ${pick('propojit', 'link')}`, onclick: open }));
  }
  return td;
}

function fixedTable(curMo, valHead, when, windows) {
  const list = ui.data.pevne;
  const table = h('table', 'acc-simple-table acc-fixed');
  table.append(head([
    ['drag-col', ''], ['name-col', t('name')], ['tc', t('kindCol')], ['net-col', ''],
    ['r narrow-col', valHead], [null, t('linked')], [null, t('note')], ['del-col', ''],
  ]));
  const keyOf = (row, i) => {
    const lv = linkView(ui.data, row);
    return JSON.stringify([serialOf(row), i, row.id, row.name, row.note, row.kind, row.inNetAssets,
      fixedShown(ui.data, row, curMo, when), lv && [lv.cls, lv.name, lv.amount]]);
  };
  windows.push(windowBody(table, 8, 'fixed', list, keyOf, (row) => {
    const tr = h('tr');
    tr.append(
      handleCell(),
      nameCell(row),
      kindCell(row),
      netCell(row),
      // The editor gets the row's own value: the automatic part is never stored.
      valueCell(fixedShown(ui.data, row, curMo, when), () => openAccValModal(
        row.name, ui.MS[curMo], fixedBase(row, curMo),
        (n) => { setAccValue(row, curMo, n, ui.ND); commit(); },
      )),
      linkCell(row),
      noteCell(row),
      delCell(() => confirmDelFixedModal(row, () => { removeRowById(list, row.id); commit({ removed: removedText.account(row.name) }); })),
    );
    return tr;
  }));
  return section('fixedAccounts', () => openNewFixedModal(curMo), table);
}

// The two tables in their frame, and their row windows, which the caller
// updates once the page around them is drawn, where their places are known.
export function accTables() {
  const when = today();
  const curMo = accRefMonth(when);
  const valHead = `${t('currentValue')} (${ui.MS[curMo]})`;
  const node = h('div', 'acc-simple-wrap');
  const windows = [];
  node.append(liquidTable(curMo, valHead, windows), fixedTable(curMo, valHead, when, windows));
  return { node, windows };
}

// The tables drawn by accTables may stay while the document holds the same
// two lists (and the caller's reference month, language and settings are
// unchanged): refreshAccTables then redraws the rows whose key changed, and
// the added and removed ones.
export function accTablesKey() {
  return { text: '', refs: [ui.data.tekute, ui.data.pevne] };
}

export function refreshAccTables(windows) {
  windows[0].reset({ count: ui.data.tekute.length });
  windows[1].reset({ count: ui.data.pevne.length });
}
