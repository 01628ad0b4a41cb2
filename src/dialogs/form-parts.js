// The pieces the item and payment dialogs build their forms from, so that a
// row and a selector look and read the same in every dialog.

import { h } from '../toolkit/utils.js';
import { pick, fmtNum } from '../toolkit/i18n.js';
import { readTypedAmount, MAX_AMOUNT } from '../core/amounts.js';

// A labelled row; a row without a label (a month grid) holds the control only.
export function formRow(label, control) {
  const row = h('div', 'form-row');
  if (label != null) row.append(h('label', null, { textContent: label }));
  row.append(control);
  return row;
}

// A selector of [value, label] pairs with `value` chosen. Values are compared
// as text, the way a select reports them back.
export function select(options, value) {
  const sel = h('select');
  const want = String(value);
  for (const [v, label] of options) {
    sel.append(h('option', null, { value: String(v), textContent: String(label), selected: String(v) === want }));
  }
  return sel;
}

let amountSeq = 0;

const AMOUNT_MESSAGES = {
  format: () => pick('Zadejte částku číslicemi, např. 1 234 nebo 12,50.', 'Enter the amount in digits, e.g. 1 234 or 12.50.'),
  unclear: () => pick('Tečka nebo čárka před třemi číslicemi není jasná: tisíce pište bez ní (1 234), desetinnou část nejvýše dvěma číslicemi (12,50).',
    'A point or comma before three digits is unclear: write thousands without it (1 234), a decimal part with at most two digits (12.50).'),
  range: () => pick(`Tak velká částka být nemůže: nejvýše ${fmtNum(MAX_AMOUNT)}.`, `An amount can be at most ${fmtNum(MAX_AMOUNT)}.`),
  sign: () => pick('Částka nemůže být záporná.', 'The amount cannot be negative.'),
};

// The one amount field of every dialog that takes an amount or a balance.
// A text field, not a number field: a number field hands an empty value to
// the page for "1 234" or "12,5", so what was typed would be lost without a
// word. The text is read by readTypedAmount; what it cannot read marks the
// field, shows under it what it expects, and read() returns null, so the
// dialog's Save waits. The mark goes as soon as the text reads.
// `value` is shown as it stands (a stored amount as plain digits; 0 and
// nothing as an empty field is the caller's choice).
export function amountField(value, { negative = true } = {}) {
  const id = `amount-msg-${++amountSeq}`;
  const input = h('input', 'amount-input', {
    type: 'text',
    inputMode: 'numeric',
    autocomplete: 'off',
    spellcheck: false,
    value: value == null ? '' : String(value),
  });
  const msg = h('div', 'field-msg', { id, hidden: true });
  msg.setAttribute('role', 'alert');
  const el = h('div', 'amount-field');
  el.append(input, msg);
  let marked = false;

  const check = () => {
    const r = readTypedAmount(input.value, { negative });
    marked = !r.ok;
    el.classList.toggle('invalid', marked);
    msg.hidden = !marked;
    msg.textContent = marked ? AMOUNT_MESSAGES[r.why]() : '';
    if (marked) {
      input.setAttribute('aria-invalid', 'true');
      input.setAttribute('aria-describedby', id);
    } else {
      input.removeAttribute('aria-invalid');
      input.removeAttribute('aria-describedby');
    }
    return r;
  };
  input.addEventListener('input', () => { if (marked) check(); });
  input.addEventListener('change', check);

  // The amount, or null (the field marked and focused) when it cannot be read.
  const read = () => {
    const r = check();
    if (r.ok) return r.value;
    input.focus();
    return null;
  };
  return { el, input, read };
}
