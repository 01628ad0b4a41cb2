// The dialogs of the account tables: the value and note editors (the note
// editor serves the month view too), the two creation forms, the net-assets
// choice and the link picker. The pure helpers at the top build the new rows
// and the picker's list and are tested in Node.

import { ui } from '../core/state.js';
import { commit, uid } from '../core/data.js';
import { addAccountRow, setInNetAssets, linkFixedRow } from '../core/accounts.js';
import { nameOr } from '../core/items.js';
import { t, fmt, pN, curLabel, pick } from '../toolkit/i18n.js';
import { h } from '../toolkit/utils.js';
import { openModal, closeModal, buildFormModal } from './modals-core.js';

const SEARCH_FOCUS_DELAY_MS = 60;

const text = (v) => (v == null ? '' : String(v));

// A fixed month value of 0 means "nothing entered", so the new row starts with
// twelve zeros. Only an asset carries inNetAssets; a liability never counts.
export function newFixedRow(vals, curMo, id) {
  const kind = vals.kind === 'liability' ? 'liability' : 'asset';
  const row = {
    id,
    name: nameOr(vals.name, 'položka'),
    kind,
    v: new Array(12).fill(0),
    note: text(vals.note),
    linkedRecId: null,
  };
  if (kind === 'asset') row.inNetAssets = vals.inNetAssets !== 'false';
  row.v[curMo] = pN(vals.val);
  return row;
}

// A liquid month without a value is null and takes the balance of the months
// before it; the chosen month gets an entered value, 0 when left empty.
export function newLiquidRow(vals, curMo, id) {
  const row = { id, name: nameOr(vals.name, 'účet'), v: new Array(12).fill(null), note: text(vals.note) };
  row.v[curMo] = pN(vals.val);
  return row;
}

// Every recurring item as a picker entry: incomes first, then expenses, each
// in list order.
export function pickerEntries(d) {
  const out = [];
  for (const dir of ['dovnitr', 'ven']) {
    for (const it of (d.rec && d.rec[dir]) || []) {
      out.push({ id: it.id, dir, name: text(it.name), amount: it.amount, day: it.day });
    }
  }
  return out;
}

// What the picker lists for the search text q: whether the none entry shows,
// whether a separator line follows it, and the matching items. The separator
// only ever separates the none entry (or the full list) from the items.
export function filterPicker(entries, q, noneText) {
  const s = text(q).trim().toLowerCase();
  const showNone = s === '' || text(noneText).toLowerCase().includes(s);
  const items = entries.filter((e) => e.name.toLowerCase().includes(s));
  return { showNone, sep: items.length > 0 && (s === '' || showNone), items };
}

function valLabel(curMo) {
  return `${t('currentValue')} (${ui.MS[curMo]})`;
}

export function openNoteModal(cur, cb) {
  buildFormModal(t('editNote'), '', [
    { key: 'note', label: t('note'), value: text(cur) },
  ], (vals) => cb(vals.note));
}

export function openAccValModal(rowName, monthLabel, cur, cb) {
  buildFormModal(text(rowName), monthLabel, [{
    key: 'val',
    label: `${t('currencyLabel')} (${curLabel()})`,
    type: 'amount',
    // 0 and no value both show an empty field, ready for typing.
    value: cur ? cur : '',
  }], (vals) => cb(vals.val));
}

export function openNewFixedModal(curMo) {
  buildFormModal(t('newFixed'), '', [
    { key: 'name', label: t('name') },
    { key: 'kind', label: t('kindCol'), type: 'select', value: 'asset', options: [['asset', t('asset')], ['liability', t('liability')]] },
    { key: 'val', label: valLabel(curMo), type: 'amount' },
    { key: 'inNetAssets', label: t('inNetAssets'), type: 'select', value: 'true', options: [['true', t('inNetAssetsYes')], ['false', t('inNetAssetsNo')]] },
    { key: 'note', label: t('note') },
  ], (vals) => {
    addAccountRow(ui.data, 'pevne', newFixedRow(vals, curMo, uid()));
    commit();
  });
}

export function openNewLiquidModal(curMo) {
  buildFormModal(t('newLiquid'), '', [
    { key: 'name', label: t('name') },
    { key: 'val', label: valLabel(curMo), type: 'amount' },
    { key: 'note', label: t('note') },
  ], (vals) => {
    addAccountRow(ui.data, 'tekute', newLiquidRow(vals, curMo, uid()));
    commit();
  });
}

function choiceBtn(main, sub, active, action) {
  const b = h('button', active ? 'choice-btn active' : 'choice-btn', {
    type: 'button',
    onclick: () => { closeModal(); action(); },
  });
  b.append(document.createTextNode(main));
  if (sub) b.append(h('span', 'ch-sub', { textContent: sub }));
  return b;
}

export function openFixedNetAssetsModal(row) {
  const on = row.inNetAssets !== false;
  const set = (v) => () => { setInNetAssets(row, v); commit(); };
  openModal(t('inNetAssets'), text(row.name), (body) => {
    const list = h('div', 'choice-modal');
    list.append(
      choiceBtn(t('inNetAssetsYes'), t('inNetAssetsYesSub'), on, set(true)),
      choiceBtn(t('inNetAssetsNo'), t('inNetAssetsNoSub'), !on, set(false)),
      h('button', 'btn-cc', { type: 'button', textContent: t('cancel'), onclick: closeModal }),
    );
    body.append(list);
  });
}

function pickerEntryBtn(e, active, choose) {
  const b = h('button', active ? 'choice-btn link-pick active' : 'choice-btn link-pick', {
    type: 'button',
    onclick: () => choose(e.id),
  });
  const inc = e.dir === 'dovnitr';
  b.append(
    h('span', `link-pick-arr ${inc ? 'pos' : 'neg'}`, { textContent: inc ? '↑' : '↓' }),
    h('span', 'link-pick-name', { textContent: e.name }),
    h('span', 'link-pick-meta', { textContent: `${fmt(e.amount)}, ${e.day}.` }),
  );
  return b;
}

export function openLinkedPickerModal(row) {
  const entries = pickerEntries(ui.data);
  const cur = row.linkedRecId == null ? null : row.linkedRecId;
  const noneText = t('noLinked');
  const choose = (id) => {
    linkFixedRow(row, id);
    closeModal();
    commit();
  };
  // Built once; the filter only chooses which of them to show.
  const noneBtn = h('button', cur === null ? 'choice-btn active' : 'choice-btn', {
    type: 'button',
    textContent: noneText,
    onclick: () => choose(null),
  });
  const btns = new Map(entries.map((e) => [e, pickerEntryBtn(e, cur !== null && e.id === cur, choose)]));

  openModal(t('linked'), text(row.name), (body) => {
    const search = h('input', 'link-search', { type: 'text', placeholder: pick('Hledat…', 'Search…') });
    const list = h('div', 'choice-modal');
    const apply = () => {
      const f = filterPicker(entries, search.value, noneText);
      list.replaceChildren();
      if (f.showNone) list.append(noneBtn);
      if (f.sep) list.append(h('div', 'link-pick-sep'));
      for (const e of f.items) list.append(btns.get(e));
    };
    search.oninput = apply;
    apply();
    body.append(search, list);
    setTimeout(() => search.focus(), SEARCH_FOCUS_DELAY_MS);
  });
}
