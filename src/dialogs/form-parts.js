// The pieces the item and payment dialogs build their forms from, so that a
// row and a selector look and read the same in every dialog.

import { h } from '../toolkit/utils.js';
import { pick, fmtNum, fmt, getCur } from '../toolkit/i18n.js';
import { readTypedAmount, MAX_AMOUNT } from '../core/amounts.js';
import { ui } from '../core/state.js';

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
  format: () => pick('Zadejte částku v celých korunách číslicemi, např. 1 234 nebo 12 500.',
    'Enter the amount in whole units, in digits, e.g. 1,234 or 12 500.'),
  unclear: () => pick('Čárka a tečka v tomto pořadí nejsou jasné: v češtině je čárka desetinná a tisíce se oddělují mezerou (1 234).',
    'A comma and a point in this order are unclear: in English the point is the decimal mark and thousands are grouped by a comma or a space (1,234).'),
  range: () => pick(`Tak velká částka být nemůže: nejvýše ${fmtNum(MAX_AMOUNT)}.`, `An amount can be at most ${fmtNum(MAX_AMOUNT)}.`),
  sign: () => pick('Částka nemůže být záporná.', 'The amount cannot be negative.'),
};

// The whole units of each currency, for the note after a rounding.
const UNITS_CS = { CZK: 'korunách', EUR: 'eurech', USD: 'dolarech' };

// What a field with a decimal part stored: the figure as the interface's
// language writes it.
export function roundedNote(value, lang = ui.lang, code = getCur().code) {
  const en = Math.abs(value).toString().replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  return pick(`Uloženo jako ${fmt(value)}: částky jsou v celých ${UNITS_CS[code] || 'jednotkách'}.`,
    `Stored as ${value < 0 ? '-' : ''}${en}: amounts are whole units.`, lang);
}

// Whether a pointer is held down on a button: a note that a press on Save
// made appear by taking the focus from the field has not been read when
// that press's click arrives, so Save then waits once with it shown. A
// press into another field leaves the note to be read.
let pointerHeld = false;
let watching = false;
function watchPointer() {
  if (watching) return;
  watching = true;
  document.addEventListener('pointerdown', (e) => { pointerHeld = !!e.target?.closest?.('button'); }, true);
  for (const type of ['pointerup', 'pointercancel']) {
    // After the click that follows the release.
    document.addEventListener(type, () => { setTimeout(() => { pointerHeld = false; }, 0); }, true);
  }
}

// The one amount field of every dialog that takes an amount or a balance.
// A text field, not a number field: a number field hands an empty value to
// the page for "1 234" or "12,5", so what was typed would be lost without a
// word. The text is read by readTypedAmount; what it cannot read marks the
// field, shows under it what it expects, and read() returns null, so the
// dialog's Save waits. The mark goes as soon as the text reads. A decimal
// part is rounded to whole units, and once the field is left the note
// under it says what is stored; a Save before the note could be read
// waits once with it shown.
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
  let noted = null; // { text, unread }: the rounding note shown, for that text
  watchPointer();

  const check = () => {
    const r = readTypedAmount(input.value, { negative, lang: ui.lang });
    marked = !r.ok;
    const rounded = r.ok && r.rounded;
    el.classList.toggle('invalid', marked);
    el.classList.toggle('rounded', rounded);
    msg.hidden = !marked && !rounded;
    msg.setAttribute('role', marked ? 'alert' : 'status');
    msg.textContent = marked ? AMOUNT_MESSAGES[r.why]() : rounded ? roundedNote(r.value) : '';
    if (rounded && (!noted || noted.text !== input.value)) noted = { text: input.value, unread: pointerHeld };
    if (!rounded) noted = null;
    if (marked) input.setAttribute('aria-invalid', 'true');
    else input.removeAttribute('aria-invalid');
    if (marked || rounded) input.setAttribute('aria-describedby', id);
    else input.removeAttribute('aria-describedby');
    return r;
  };
  // While typing, a mark or note of an earlier text goes once it no longer fits.
  input.addEventListener('input', () => { if (marked || noted) check(); });
  input.addEventListener('change', check);

  // The amount, or null (the field marked and focused) when it cannot be
  // read, or when its rounding note has not been seen yet.
  const read = () => {
    const seen = noted && noted.text === input.value && !noted.unread;
    if (noted) noted.unread = false;
    const r = check();
    if (r.ok && (!r.rounded || seen)) return r.value;
    input.focus();
    return null;
  };
  return { el, input, read };
}
