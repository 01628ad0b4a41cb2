// The pieces the item and payment dialogs build their forms from, so that a
// row and a selector look and read the same in every dialog.

import { h } from '../toolkit/utils.js';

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
