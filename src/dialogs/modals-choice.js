// Choice dialogs: a list of full-width choices with a sub-line each, closed by
// a Cancel below. Every choice closes the dialog before it acts, so an action
// may open the next dialog.

import { h } from '../toolkit/utils.js';
import { t } from '../toolkit/i18n.js';
import { openModal, closeModal } from './modals-core.js';

// choices: [{ text, sub, danger, action }]; lead(body) may put a block above
// the list (a warning).
export function openChoiceModal(title, subtitle, choices, lead) {
  openModal(title, subtitle, (body) => {
    if (lead) lead(body);
    body.append(choiceList(choices));
  });
}

export function choiceList(choices) {
  const list = h('div', 'choice-modal');
  for (const c of choices) {
    const btn = h('button', c.danger ? 'choice-btn danger' : 'choice-btn', {
      type: 'button',
      onclick: () => { closeModal(); c.action(); },
    });
    if (c.main) btn.append(c.main);
    else btn.append(document.createTextNode(c.text));
    if (c.sub != null) btn.append(h('span', 'ch-sub', { textContent: c.sub }));
    list.append(btn);
  }
  list.append(h('button', 'btn-cc', { type: 'button', textContent: t('cancel'), onclick: closeModal }));
  return list;
}
