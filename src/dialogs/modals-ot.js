// Dialogs of the one-time items: create and edit, delete, and turning one
// into a recurring item.

import { ui } from '../core/state.js';
import { commit, uid } from '../core/data.js';
import { saveOtItem, deleteOt, otToRecPrefill } from '../core/items.js';
import { t, pick } from '../toolkit/i18n.js';
import { removedText } from '../toolkit/removed.js';
import { DAY_OPTIONS } from '../core/lists.js';
import { h } from '../toolkit/utils.js';
import { openModal, closeModal, makeCatBtn } from './modals-core.js';
import { openChoiceModal } from './modals-choice.js';
import { openRecModalFull, amountLabel } from './modals-rec.js';
import { formRow, select, amountField } from './form-parts.js';

// Initial values: the item's own, else today's day (not the default-day
// setting, which is for recurring items) and the default direction.
export function otFormInit(item, { ND, advOtType }) {
  if (item) {
    const amt = Number(item.amount);
    return {
      name: item.name ?? '',
      amount: item.amount == null || amt === 0 ? '' : String(item.amount),
      day: item.day ?? ND,
      type: item.type === 'dovnitr' ? 'dovnitr' : 'ven',
      cat: item.cat || '',
    };
  }
  return { name: '', amount: '', day: ND, type: advOtType === 'dovnitr' ? 'dovnitr' : 'ven', cat: '' };
}

export function openOtModal(mi, item) {
  const editing = item || null;
  const init = otFormInit(editing, ui);
  openModal(editing ? t('editOt') : t('newOt'), '', (body) => {
    let cat = init.cat;
    const nameInp = h('input', null, { type: 'text', value: init.name });
    const amt = amountField(init.amount);
    const daySel = select(DAY_OPTIONS, init.day);
    const dirSel = select([['dovnitr', t('into2')], ['ven', t('out2')]], init.type);
    const catRow = formRow(t('category'), makeCatBtn(cat, (k) => { cat = k; }));
    const showCat = () => { catRow.hidden = dirSel.value === 'dovnitr'; };
    dirSel.onchange = showCat;
    body.append(
      formRow(t('name'), nameInp),
      formRow(amountLabel(), amt.el),
      formRow(t('dayMonth'), daySel),
      formRow(t('dir'), dirSel),
      catRow,
    );
    showCat();

    // null while the amount cannot be read: the dialog then stays open.
    const values = () => {
      const amount = amt.read();
      if (amount === null) return null;
      return { name: nameInp.value, amount, day: daySel.value, type: dirSel.value, cat };
    };
    const save = () => {
      const vals = values();
      if (!vals) return;
      closeModal();
      saveOtItem(ui.data, mi, editing, vals, editing ? null : uid());
      commit();
    };
    // The item leaves its month only when the recurring item is saved: a
    // recurring dialog closed any other way leaves the document as it was.
    const convert = () => {
      const vals = values();
      if (!vals) return;
      const prefill = otToRecPrefill(editing, vals, mi);
      const type = vals.type === 'dovnitr' ? 'dovnitr' : 'ven';
      closeModal();
      openRecModalFull(type, null, null, prefill, (d) => deleteOt(d, mi, editing.id));
    };

    const actions = h('div', 'modal-actions');
    if (editing) {
      actions.append(
        h('button', 'btn-del', {
          type: 'button',
          textContent: t('del'),
          onclick: () => { closeModal(); openOtDeleteOrConvertModal(mi, editing); },
        }),
        h('button', 'btn-cc ot-convert-btn', { type: 'button', textContent: pick('→ Pravidelná', '→ Recurring'), onclick: convert }),
      );
    }
    actions.append(
      h('button', 'btn-cc', { type: 'button', textContent: t('cancel'), onclick: closeModal }),
      h('button', 'btn-ok', { type: 'button', textContent: t('save'), onclick: save }),
    );
    body.append(actions);
  });
}

export function openOtDeleteOrConvertModal(mi, item) {
  openChoiceModal(pick('Smazat položku', 'Delete item'), item.name, [{
    text: t('del'),
    sub: t('confirmDelOtSub'),
    danger: true,
    action: () => { deleteOt(ui.data, mi, item.id); commit({ removed: removedText.item(item.name) }); },
  }]);
}
