// Dialogs of the recurring items: create and edit, this month's override,
// skipping and deleting. Each action changes ui.data through the writers of
// core/items.js and ends with commit().

import { ui, now } from '../core/state.js';
import { commit, uid, skipRecThisMonth } from '../core/data.js';
import { recOvGet } from '../core/calc.js';
import {
  saveRecItem, setRecOverride, deleteRecOverride, skipRecFrom,
  linkedFixedRows, deleteRecEverywhere,
} from '../core/items.js';
import { t, curLabel, pick } from '../toolkit/i18n.js';
import { removedText } from '../toolkit/removed.js';
import { DAY_OPTIONS, MO_GEN_CS, MO_LOC_CS, MO_EN } from '../core/lists.js';
import { h } from '../toolkit/utils.js';
import { openModal, closeModal, buildFormModal, makeCatBtn } from './modals-core.js';
import { openChoiceModal } from './modals-choice.js';
import { formRow, select, amountField } from './form-parts.js';

export const amountLabel = () => `${t('currencyLabel')} (${curLabel()})`;

const has = (o, f) => o != null && o[f] != null;

// The initial values of the item dialog: the edited item's own, else the
// prefill's (a converted one-time item), else the defaults. An amount of 0
// shows as an empty field only when it comes from a prefill or is missing.
export function recFormInit(item, prefill, defaultMi, { ND, advDefaultDay }) {
  const from = (f, dflt) => (has(item, f) ? item[f] : has(prefill, f) ? prefill[f] : dflt);
  let amount = '';
  if (has(item, 'amount')) amount = String(item.amount);
  else if (has(prefill, 'amount') && Number(prefill.amount) !== 0) amount = String(prefill.amount);
  const custom = !!item && Array.isArray(item.months);
  return {
    name: from('name', ''),
    amount,
    day: from('day', advDefaultDay === 'current' ? ND : 1),
    cat: from('cat', '') || '',
    mode: custom ? 'custom' : 'range',
    from: from('from', defaultMi != null ? defaultMi : 0),
    to: from('to', 11),
    months: custom ? [...item.months] : [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11],
  };
}

const monthOptions = () => ui.MO.map((name, i) => [i, name]);

// type: 'dovnitr' | 'ven', or none for a direction list (preset to expense).
// afterSave(d) runs on the document after the item is stored and before the
// one commit, so a caller can make its own change part of the same save (a
// converted one-time item leaves its month only when this dialog saves).
export function openRecModalFull(type, item, defaultMi, prefill, afterSave) {
  const init = recFormInit(item, prefill, defaultMi, ui);
  const editing = item || null;
  const title = editing ? t('editRec') : t('newRec');
  openModal(title, editing ? editing.name : '', (body) => {
    let cat = init.cat;
    let mode = init.mode;
    const chosen = new Set(init.months);

    const dirSel = type ? null : select([['dovnitr', t('into2')], ['ven', t('out2')]], 'ven');
    const nameInp = h('input', null, { type: 'text', value: init.name });
    const amt = amountField(init.amount);
    const daySel = select(DAY_OPTIONS, init.day);
    const catRow = formRow(t('category'), makeCatBtn(cat, (k) => { cat = k; }));
    const direction = () => (dirSel ? dirSel.value : type);
    const showCat = () => { catRow.hidden = direction() === 'dovnitr'; };

    const rangeBtn = h('button', 'mode-btn', { type: 'button', textContent: pick('Rozsah', 'Range') });
    const customBtn = h('button', 'mode-btn', { type: 'button', textContent: pick('Vlastní', 'Custom') });
    const fromSel = select(monthOptions(), init.from);
    const toSel = select(monthOptions(), init.to);
    const fromRow = formRow(t('fromMonth'), fromSel);
    const toRow = formRow(t('toMonth'), toSel);
    const grid = h('div', 'mo-grid');
    ui.MS.forEach((label, m) => {
      const b = h('button', chosen.has(m) ? 'mo-grid-btn active' : 'mo-grid-btn', {
        type: 'button',
        textContent: label,
        onclick: () => {
          if (chosen.has(m)) chosen.delete(m); else chosen.add(m);
          b.classList.toggle('active', chosen.has(m));
        },
      });
      grid.append(b);
    });
    const gridRow = formRow(null, grid);
    const showMode = () => {
      rangeBtn.classList.toggle('active', mode === 'range');
      customBtn.classList.toggle('active', mode === 'custom');
      fromRow.hidden = mode !== 'range';
      toRow.hidden = mode !== 'range';
      gridRow.hidden = mode !== 'custom';
    };
    rangeBtn.onclick = () => { mode = 'range'; showMode(); };
    customBtn.onclick = () => { mode = 'custom'; showMode(); };
    const modes = h('div', 'mode-btns');
    modes.append(rangeBtn, customBtn);

    if (dirSel) {
      body.append(formRow(t('dir'), dirSel));
      dirSel.onchange = showCat;
    }
    body.append(
      formRow(t('name'), nameInp),
      formRow(amountLabel(), amt.el),
      formRow(t('dayMonth'), daySel),
      catRow,
      formRow(pick('Opakování', 'Repeat'), modes),
      fromRow, toRow, gridRow,
    );
    showCat();
    showMode();

    const save = () => {
      const amount = amt.read();
      if (amount === null) return;
      const dir = direction() === 'dovnitr' ? 'dovnitr' : 'ven';
      const vals = {
        name: nameInp.value,
        amount,
        day: daySel.value,
        cat,
        mode,
        from: fromSel.value,
        to: toSel.value,
        months: [...chosen],
      };
      closeModal();
      const d = ui.data;
      const stored = saveRecItem(d, editing ? type : dir, editing, vals, editing ? null : uid());
      if (stored && afterSave) afterSave(d, stored);
      commit();
    };

    const actions = h('div', 'modal-actions');
    if (editing) {
      actions.append(h('button', 'btn-del', {
        type: 'button',
        textContent: t('del'),
        onclick: () => { closeModal(); openDelRecFromDashModal(type, editing); },
      }));
    }
    actions.append(
      h('button', 'btn-cc', { type: 'button', textContent: t('cancel'), onclick: closeModal }),
      h('button', 'btn-ok', { type: 'button', textContent: t('save'), onclick: save }),
    );
    body.append(actions);
  });
}

export function openRecModal(type, item) {
  openRecModalFull(type, item || null, null, null);
}

export function openRecModalWithType(defaultMi) {
  openRecModalFull(null, null, defaultMi, null);
}

export function openEditRecFromMonthModal(type, item, mi) {
  openChoiceModal(t('editRec'), item.name, [
    { text: t('editRecAllYear'), sub: t('editRecAllYearSub'), action: () => openRecModal(type, item) },
    { text: t('editRecThisMonth'), sub: t('editRecThisMonthSub'), action: () => openRecOverrideModal(type, item, mi) },
  ]);
}

export function openRecOverrideModal(type, item, mi) {
  const ov = recOvGet(ui.data, mi, item.id);
  const val = (f) => (ov && ov[f] != null ? ov[f] : item[f]);
  const onDel = ov
    ? () => { deleteRecOverride(ui.data, mi, item.id); commit({ removed: removedText.override(item.name, mi) }); }
    : undefined;
  buildFormModal(
    pick(`Upravit v ${MO_LOC_CS[mi]}`, `Edit for ${MO_EN[mi]}`),
    item.name,
    [
      { key: 'name', label: t('name'), value: val('name') },
      { key: 'amount', label: amountLabel(), type: 'amount', value: val('amount') },
      { key: 'day', label: t('dayMonth'), type: 'select', options: DAY_OPTIONS, value: val('day') },
    ],
    (v) => {
      setRecOverride(ui.data, mi, item, { name: v.name, amount: v.amount, day: v.day });
      commit();
    },
    onDel,
  );
}

// The warning that leads both delete choices when fixed accounts move with
// the item: deleting it everywhere removes those links.
function linkedWarning(rows) {
  if (rows.length === 0) return undefined;
  return (body) => {
    const block = h('div', 'modal-info-block danger');
    const p = h('p');
    p.append(
      h('b', null, { textContent: pick('Propojeno s pevnými účty', 'Linked to fixed accounts') + ':' }),
      document.createTextNode(' ' + rows.map((r) => r.name).join(', ')),
    );
    block.append(p, h('p', 'modal-link-sub', {
      textContent: pick('Mazání v celém roce odstraní propojení.', 'Deleting from entire year will remove the link.'),
    }));
    body.append(block);
  };
}

const deleteAllChoice = (type, item) => ({
  text: t('delRecAll'),
  sub: t('delRecAllSub'),
  danger: true,
  action: () => { deleteRecEverywhere(ui.data, type, item.id); commit({ removed: removedText.itemInYear(item.name) }); },
});

export function openDelRecModal(type, item, mi) {
  const rows = linkedFixedRows(ui.data, item.id);
  openChoiceModal(t('delRecTitle'), item.name, [
    {
      text: t('delRecThisMonth'),
      sub: t('delRecThisMonthSub'),
      action: () => { skipRecThisMonth(ui.data, mi, item.id); commit({ removed: removedText.itemInMonth(item.name, mi) }); },
    },
    deleteAllChoice(type, item),
  ], linkedWarning(rows));
}

// "From this month onwards" means today's calendar month, read when the
// dialog opens, whatever year is displayed.
export function openDelRecFromDashModal(type, item) {
  const rows = linkedFixedRows(ui.data, item.id);
  const cur = now().getMonth();
  openChoiceModal(t('delRecTitle'), item.name, [
    {
      text: pick(`Od ${MO_GEN_CS[cur]} dále`, `From ${MO_EN[cur]} onwards`),
      sub: pick('Přeskočí zbývající měsíce tohoto roku', 'Skips remaining months this year'),
      action: () => { skipRecFrom(ui.data, cur, item.id); commit({ removed: removedText.itemFromMonth(item.name, cur) }); },
    },
    deleteAllChoice(type, item),
  ], linkedWarning(rows));
}
