// Choice dialogs: a list of full-width choices with a sub-line each, closed by
// a Cancel below. Every choice closes the dialog before it acts, so an action
// may open the next dialog.

import { h } from '../toolkit/utils.js';
import { t } from '../toolkit/i18n.js';
import { windowRows } from '../toolkit/row-window.js';
import { openModal, closeModal } from './modals-core.js';

// choices: [{ text, sub, danger, action }]; lead(body) may put a block above
// the list (a warning).
export function openChoiceModal(title, subtitle, choices, lead) {
  openModal(title, subtitle, (body) => {
    if (lead) lead(body);
    body.append(choiceList(choices));
  });
}

function choiceButton(c) {
  const btn = h('button', c.danger ? 'choice-btn danger' : 'choice-btn', {
    type: 'button',
    onclick: () => { closeModal(); c.action(); },
  });
  const main = c.main;
  if (main) btn.append(main);
  else btn.append(document.createTextNode(c.text));
  if (c.sub != null) btn.append(h('span', 'ch-sub', { textContent: c.sub }));
  return btn;
}

// Past this many choices (a search over a month of thousands of items) the
// list draws the ones in view of `scroller` and a margin (row-window.js).
const WINDOW_FROM = 200;

// choices: [{ text | main, sub, danger, action }]; scroller: the element the
// list scrolls in, for a long list (the dialog's box). A windowed list fills
// itself once it is in the page (its `update` there).
export function choiceList(choices, { scroller } = {}) {
  const list = h('div', 'choice-modal');
  if (scroller && choices.length > WINDOW_FROM) {
    const rows = h('div', 'choice-rows');
    const top = h('div');
    const bottom = h('div');
    list.append(top, rows, bottom);
    const win = windowRows({
      kind: 'choices', scroller, parent: rows, top, bottom, count: choices.length,
      drawRow: (i) => choiceButton(choices[i]),
    });
    queueMicrotask(() => win.update());
  } else {
    for (const c of choices) list.append(choiceButton(c));
  }
  list.append(h('button', 'btn-cc', { type: 'button', textContent: t('cancel'), onclick: closeModal }));
  return list;
}
