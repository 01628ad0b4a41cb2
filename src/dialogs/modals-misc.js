// Dialogs that act on more than one item or are reached from the header:
// the quick new payment, carrying the previous year over, the import choice,
// and emptying a month or the whole year. Each confirmed action changes
// ui.data through a writer of core/year-edits.js and ends with commit().

import { h } from '../toolkit/utils.js';
import { t, pN, curLabel, pick } from '../toolkit/i18n.js';
import { removedText } from '../toolkit/removed.js';
import { DAY_OPTIONS, MO_LOWER_CS } from '../core/lists.js';
import { showMonth } from '../toolkit/nav.js';
import { focusItemRow } from '../toolkit/a11y.js';
import { ui } from '../core/state.js';
import { load, commit, freshEmpty, replaceDocument } from '../core/data.js';
import {
  addOneTimePayment, addRecurringPayment, transferFromPrev, clearMonth,
} from '../core/year-edits.js';
import { openModal, closeModal, makeCatBtn, keepingTop } from './modals-core.js';
import { triggerFileImport } from '../io/csv.js';
import { triggerStatementImport } from './modals-statement.js';
import { formRow, select, amountField } from './form-parts.js';

const NAME_FOCUS_DELAY_MS = 60;

// ---- pure part -------------------------------------------------------------

// Initial values of the new-payment form for the UI state `s`: the day by the
// default-day setting, the direction by the default type (expense unless the
// setting says income), the month the one the user is looking at.
export function newPaymentDefaults(s) {
  const mo = s.view === 'month' ? s.viewMo : s.NM;
  return {
    mode: 'ot',
    name: '',
    amount: '',
    day: s.advDefaultDay === 'current' ? s.ND : 1,
    dir: s.advOtType === 'dovnitr' ? 'dovnitr' : 'ven',
    month: mo,
    cat: '',
    from: mo,
    to: 11,
  };
}

// The form's values as the payment record the writers take.
export function paymentFromForm(v) {
  return {
    name: v.name,
    amount: pN(v.amount),
    day: parseInt(v.day, 10) || 1,
    dir: v.dir === 'dovnitr' ? 'dovnitr' : 'ven',
    cat: v.cat || '',
    month: Number(v.month),
    from: Number(v.from),
    to: Number(v.to),
  };
}

const monthOptions = () => ui.MO.map((name, i) => [i, name]);

function actions(...buttons) {
  const row = h('div', 'modal-actions');
  row.append(...buttons);
  return row;
}

// Every action button closes its dialog before acting, so the action may
// open the next dialog.
function actionBtn(cls, text, action) {
  return h('button', cls, {
    type: 'button',
    textContent: text,
    onclick: () => { closeModal(); if (action) action(); },
  });
}

// A paragraph made of plain and bold pieces; every piece goes in as text.
function para(cls, ...pieces) {
  const p = h('p', cls);
  for (const piece of pieces) {
    if (typeof piece === 'string') p.append(document.createTextNode(piece));
    else p.append(h('b', null, { textContent: piece.b }));
  }
  return p;
}

function infoBlock(cls, ...paras) {
  const block = h('div', cls);
  block.append(...paras);
  return block;
}

// ---- new payment -----------------------------------------------------------

export function openNewPaymentModal() {
  const v = newPaymentDefaults(ui);
  openModal(pick('Nová platba', 'New payment'), '', (body) => {
    const modeBtns = h('div', 'mode-btns');
    const otBtn = h('button', 'mode-btn', { type: 'button', textContent: pick('Jednorázová', 'One-time') });
    const recBtn = h('button', 'mode-btn', { type: 'button', textContent: pick('Pravidelná', 'Recurring') });
    modeBtns.append(otBtn, recBtn);

    const name = h('input', null, { type: 'text', value: '' });
    const amount = amountField('');
    const day = select(DAY_OPTIONS, v.day);
    const dir = select([['ven', t('out2')], ['dovnitr', t('into2')]], v.dir);
    const month = select(monthOptions(), v.month);
    const from = select(monthOptions(), v.from);
    const to = select(monthOptions(), v.to);
    const catBtn = makeCatBtn(v.cat, (key) => { v.cat = key; });

    const monthRow = formRow(pick('Měsíc', 'Month'), month);
    const catRow = formRow(t('category'), catBtn);
    const fromRow = formRow(t('fromMonth'), from);
    const toRow = formRow(t('toMonth'), to);

    // Switching only shows and hides rows; a hidden row keeps its value.
    const sync = () => {
      const rec = v.mode === 'rec';
      otBtn.classList.toggle('active', !rec);
      recBtn.classList.toggle('active', rec);
      otBtn.setAttribute('aria-pressed', String(!rec));
      recBtn.setAttribute('aria-pressed', String(rec));
      monthRow.hidden = rec;
      fromRow.hidden = !rec;
      toRow.hidden = !rec;
      catRow.hidden = dir.value !== 'ven';
    };
    // The rows change, the dialog's top edge stays (keepingTop).
    otBtn.onclick = () => keepingTop(() => { v.mode = 'ot'; sync(); });
    recBtn.onclick = () => keepingTop(() => { v.mode = 'rec'; sync(); });
    dir.onchange = () => keepingTop(sync);

    body.append(
      formRow(pick('Typ platby', 'Payment type'), modeBtns),
      formRow(t('name'), name),
      formRow(`${t('currencyLabel')} (${curLabel()})`, amount.el),
      formRow(t('dayMonth'), day),
      formRow(t('dir'), dir),
      monthRow,
      catRow,
      fromRow,
      toRow,
    );
    sync();

    const saveBtn = h('button', 'btn-ok', {
      type: 'button',
      textContent: t('save'),
      onclick: () => {
        const typed = amount.read();
        if (typed === null) return;
        const p = paymentFromForm({
          name: name.value, amount: typed, day: day.value, dir: dir.value, cat: v.cat,
          month: month.value, from: from.value, to: to.value,
        });
        closeModal();
        let item;
        if (v.mode === 'rec') {
          item = addRecurringPayment(ui.data, p);
          commit();
        } else {
          item = addOneTimePayment(ui.data, p.month, p);
          // From the annual overview the user follows the payment to its
          // month; the month view stays on the shown month, wherever the
          // payment went. The sort the month view had is kept.
          if (ui.view === 'month') commit();
          else showMonth(p.month, { changed: true });
        }
        // The view was drawn anew: the focus goes to the new row (where it
        // is shown), not back to the top of the page.
        focusItemRow(item.id);
      },
    });
    body.append(actions(actionBtn('btn-cc', t('cancel')), saveBtn));
    // A field the user has already clicked into keeps the focus.
    setTimeout(() => {
      const at = document.activeElement;
      if (!(at && body.contains(at) && at.matches('input, select') && at !== name)) name.focus();
    }, NAME_FOCUS_DELAY_MS);
  });
}

// ---- transfer from the previous year ---------------------------------------

export function openTransferFromModal() {
  const year = ui.yr;
  const prev = year - 1;
  openModal(`${t('transferFrom')} ${prev}`, '', (body) => {
    const block = pick(
      infoBlock('modal-info-block',
        para(null, 'Opakující se položky z roku ', { b: String(prev) }, ' budou zkopírovány do tohoto roku.'),
        para(null, `Poslední zadané zůstatky účtů z roku ${prev} budou přeneseny jako hodnoty ledna ${year}.`),
        para('modal-info-sub', 'Existující opakující se položky tohoto roku budou nahrazeny. Jednorázové položky zůstanou zachovány.')),
      infoBlock('modal-info-block',
        para(null, 'Recurring items from ', { b: String(prev) }, ' will be copied to this year.'),
        para(null, `Last known account balances from ${prev} will be set as January ${year} values.`),
        para('modal-info-sub', 'Existing recurring items for this year will be replaced. One-time items will be preserved.')),
    );
    body.append(block, actions(
      actionBtn('btn-cc', t('cancel')),
      actionBtn('btn-ok', pick('Převést', 'Transfer'), () => {
        // load() never writes: a year that was never stored yields its
        // fallback (the example document for "template") in memory only.
        transferFromPrev(ui.data, load(prev));
        commit({ removed: removedText.transfer(prev) });
      }),
    ));
  });
}

// ---- import choice ---------------------------------------------------------

export function openImportChoiceModal() {
  openModal(t('importFrom'), '', (body) => {
    const list = h('div', 'choice-modal');
    const choice = (text, action) => {
      const btn = h('button', 'choice-btn', { type: 'button', onclick: () => { closeModal(); action(); } });
      btn.append(document.createTextNode(text));
      return btn;
    };
    // Without a month, the picked file is read as a year file.
    list.append(choice(t('importFile'), () => triggerFileImport()));
    list.append(choice(`${t('importPrev')} ${ui.yr - 1}`, openTransferFromModal));
    list.append(choice(pick('Výpis z účtu (GPC, camt.053, OFX, CSV banky)', 'Bank statement (GPC, camt.053, OFX, bank CSV)'), triggerStatementImport));
    body.append(list, actionBtn('btn-cc', t('cancel')));
  });
}

// ---- deletions -------------------------------------------------------------

export function openDeleteYearModal() {
  const year = ui.yr;
  openModal(`${t('deleteYear')} ${year}`, '', (body) => {
    const block = pick(
      infoBlock('modal-info-block danger',
        para(null, { b: 'Smazání lze vrátit zpět (Zpět, Ctrl+Z) jen do zavření programu.' }),
        para(null, `Všechna data roku ${year} budou trvale smazána.`),
        para('modal-info-sub', '💡 Tip: Pro oddělená data raději vytvořte nový profil (tlačítko s ikonou postavy vlevo nahoře, vedle loga).')),
      infoBlock('modal-info-block danger',
        para(null, { b: 'It can be undone (Undo, Ctrl+Z) only until the program is closed.' }),
        para(null, `All data for ${year} will be permanently deleted.`),
        para('modal-info-sub', '💡 Tip: To keep data separate, create a new profile (the button with the person icon at the top left, next to the logo).')),
    );
    body.append(block, actions(
      actionBtn('btn-cc', t('cancel')),
      actionBtn('btn-del', pick(`Smazat rok ${year}`, `Delete ${year}`), () => {
        // Stored over the year at once, also for "template": an emptied year
        // must not come back as the example document at the next start.
        replaceDocument(ui.data, freshEmpty(year));
        commit({ removed: removedText.year(year) });
      }),
    ));
  });
}

export function openDeleteMonthModal() {
  const year = ui.yr;
  const mi = ui.viewMo;
  const mname = ui.MO[mi];
  openModal(`${t('deleteMonth')} — ${mname} ${year}`, '', (body) => {
    const block = pick(
      infoBlock('modal-info-block danger',
        para(null, { b: 'Smazání lze vrátit zpět (Zpět, Ctrl+Z) jen do zavření programu.' }),
        para(null, 'Smaže se: jednorázové položky, přeskočení a úpravy opakujících se položek pro měsíc ', { b: `${MO_LOWER_CS[mi]} ${year}` }, '.'),
        para('modal-info-sub', 'Opakující se položky samotné zůstanou zachovány (pokud nezaškrtnete možnost níže).')),
      infoBlock('modal-info-block danger',
        para(null, { b: 'It can be undone (Undo, Ctrl+Z) only until the program is closed.' }),
        para(null, 'Deletes: one-time items, skips and overrides for recurring items in ', { b: `${mname} ${year}` }, '.'),
        para('modal-info-sub', 'Recurring items themselves are preserved (unless you check the option below).')),
    );
    // The label wraps the box, so a click on the text toggles it.
    const box = h('input', null, { type: 'checkbox', checked: false });
    const option = h('label', 'del-month-opt');
    option.append(box, h('span', null, {
      textContent: pick('Smazat i opakující se položky aktivní v tomto měsíci', 'Also permanently delete recurring items active this month'),
    }));
    body.append(block, option, actions(
      actionBtn('btn-cc', t('cancel')),
      // Read before the close: the action runs after the dialog is hidden.
      h('button', 'btn-del', {
        type: 'button',
        textContent: pick('Smazat měsíc', 'Delete month'),
        onclick: () => {
          const withRec = box.checked;
          closeModal();
          clearMonth(ui.data, mi, withRec);
          commit({ removed: removedText.month(mi, year) });
        },
      }),
    ));
  });
}
