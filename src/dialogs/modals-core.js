import { h } from '../toolkit/utils.js';
import { t, fmt, pick } from '../toolkit/i18n.js';
import { ui } from '../core/state.js';
import { findRecById } from '../core/calc.js';
import { pushLayer, closeLayer, layerOf, openLayers, topLayer, LEVEL } from '../toolkit/layers.js';
import { amountField } from './form-parts.js';
import { MAX_NOTE } from '../core/lists.js';

// The page has a single dialog layer (#modal with #modal-bg and #modal-box).
// Every dialog is drawn into it, so opening one replaces whatever was shown
// and none of the replaced dialog's callbacks run. Nothing is drawn with
// markup strings: names and notes from the document go in as text nodes.
// Escape, Tab and giving the focus back are the layer stack's (layers.js).

const FOCUS_DELAY_MS = 50;

const el = (id) => document.getElementById(id);

let dialog = null; // the shown dialog's layer

export function openModal(title, subtitle, bodyFn) {
  const modal = el('modal');
  const bg = el('modal-bg');
  const box = el('modal-box');

  // A dialog opened over another replaces it; the focus still goes back, in
  // the end, to the control that opened the first one.
  let returnFocusTo;
  if (dialog && dialog.open) {
    returnFocusTo = dialog.returnFocusTo;
    closeLayer(dialog, { reason: 'replaced', restoreFocus: false });
  }

  modal.style.display = 'flex';
  box.replaceChildren();
  box.style.top = '';

  // A screen reader announces the box as a modal dialog named by its title,
  // and the page behind it as out of reach.
  box.setAttribute('role', 'dialog');
  box.setAttribute('aria-modal', 'true');
  box.setAttribute('aria-labelledby', 'modal-title');
  box.removeAttribute('aria-describedby');
  const header = h('div', 'modal-header');
  header.append(h('div', 'modal-title', { id: 'modal-title', textContent: title == null ? '' : String(title) }));
  if (subtitle != null && subtitle !== '') {
    header.append(h('div', 'modal-subtitle', { id: 'modal-subtitle', textContent: String(subtitle) }));
    box.setAttribute('aria-describedby', 'modal-subtitle');
  }
  box.append(header);
  enterPressesDefault(box);

  // Bound before the body builder runs, so a builder can clear or replace it
  // for a dialog that must not close on a stray click (the password prompt).
  bg.onclick = closeModal;

  // On the stack before the builder runs: the focus is in the dialog from
  // the start, and a builder's own layers (the category picker) find it.
  dialog = pushLayer(modal, {
    level: LEVEL.dialog,
    box,
    returnFocusTo,
    onClose: () => { modal.style.display = 'none'; },
  });

  const body = h('div', 'modal-body');
  if (bodyFn) bodyFn(body, box);
  box.append(body);
  nameFields(body);

  // Looked up when the timer fires, not now: if this dialog's callback opened
  // another one in the meantime, the focus belongs in the newer dialog. A
  // dialog closed before then gets no focus at all.
  setTimeout(() => {
    // Nor does one with a layer over it by then (its category picker).
    if (!dialog || !dialog.open || topLayer() !== dialog) return;
    const first = box.querySelector('input, select');
    if (first) first.focus();
  }, FOCUS_DELAY_MS);
}

// Enter in a one-line field presses the dialog's default button (its Save or
// OK), as in the desktop's own dialogs; not in a multi-line field (a
// textarea, where Enter is a new line), a list, a button or a box, and not when the field
// used the key itself (a password field's own Enter, a composing input
// method). Bound once on the one dialog box, which every dialog is drawn into.
const ONE_LINE = new Set(['text', 'search', 'number', 'email', 'url', 'tel', 'password', 'date', 'month']);
function enterPressesDefault(box) {
  if (box.dataset.enterDefault) return;
  box.dataset.enterDefault = '1';
  box.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter' || e.defaultPrevented || e.isComposing) return;
    if (e.altKey || e.ctrlKey || e.metaKey || e.shiftKey) return;
    const field = e.target;
    if (!(field instanceof HTMLInputElement) || !ONE_LINE.has(field.type)) return;
    const ok = box.querySelector('.modal-actions .btn-ok');
    if (!ok || ok.disabled) return;
    e.preventDefault();
    ok.click();
  });
}

// A label that stands beside its field instead of around it names nothing;
// tie each row's label to the row's first field, so a screen reader says what
// the field is for (and a click on the label focuses it).
let fieldSeq = 0;
function nameFields(body) {
  for (const label of body.querySelectorAll('label')) {
    if (label.htmlFor || label.querySelector('input, select, textarea')) continue;
    const field = label.parentElement && label.parentElement.querySelector('input, select, textarea');
    if (!field || field.labels?.length) continue;
    if (!field.id) field.id = `mf-${++fieldSeq}`;
    label.htmlFor = field.id;
  }
}

/**
 * Runs change (which shows or hides rows of the shown dialog) with the
 * dialog's top edge kept where it is: the box is centred, so a row more
 * would move it up by half a row, and a second click at the same spot would
 * miss. Only a growth that would push its foot off the window moves it up.
 */
export function keepingTop(change) {
  const box = el('modal-box');
  const before = box.getBoundingClientRect().top;
  change();
  const shift = parseFloat(box.style.top) || 0;
  const now = box.getBoundingClientRect();
  let next = shift + (before - now.top);
  const over = now.bottom + (next - shift) - (window.innerHeight - 8);
  if (over > 0) next -= over;
  box.style.top = next ? `${next}px` : '';
}

export function closeModal() {
  if (dialog && dialog.open) {
    closeLayer(dialog);
    return;
  }
  const modal = el('modal');
  if (modal) modal.style.display = 'none';
}

function actionRow(...buttons) {
  const row = h('div', 'modal-actions');
  row.append(...buttons);
  return row;
}

// Every action closes the dialog before it calls back, so the callback is
// free to open the next dialog without it being hidden again afterwards.
function button(cls, text, action) {
  return h('button', cls, {
    type: 'button',
    textContent: text,
    onclick: () => { closeModal(); if (action) action(); },
  });
}

function optionPair(o) {
  return Array.isArray(o) ? { value: o[0], label: o[1] } : o;
}

// A control and how its value is read: a list or an input as text, an
// amount (type 'amount') as a number, or null when it cannot be read.
function buildControl(f) {
  if (f.type === 'amount') {
    const field = amountField(f.value);
    return { el: field.el, read: field.read };
  }
  const el = buildPlainControl(f);
  return { el, read: () => el.value };
}

function buildPlainControl(f) {
  if (f.type === 'select') {
    const sel = h('select');
    const want = f.value == null ? '' : String(f.value);
    for (const raw of f.options || []) {
      const o = optionPair(raw);
      const value = o.value == null ? '' : String(o.value);
      // Only a matching option is marked; with no match the list falls back
      // to its first option instead of showing an empty selection.
      sel.append(h('option', null, {
        value,
        textContent: o.label == null ? value : String(o.label),
        selected: value === want,
      }));
    }
    return sel;
  }
  const inp = h('input', null, { type: f.type || 'text' });
  // A text field holds at most what the program keeps of a name or a note.
  if (inp.type === 'text') inp.maxLength = f.maxLength ?? MAX_NOTE;
  if (f.min != null) inp.min = String(f.min);
  if (f.max != null) inp.max = String(f.max);
  inp.value = f.value == null ? '' : String(f.value);
  return inp;
}

export function buildFormModal(title, subtitle, fields, onSave, onDel) {
  openModal(title, subtitle, (body) => {
    const controls = [];
    for (const f of fields || []) {
      const row = h('div', 'form-row');
      const ctl = buildControl(f);
      row.append(h('label', null, { textContent: f.label == null ? '' : String(f.label) }), ctl.el);
      body.append(row);
      controls.push([f.key, ctl]);
    }
    const buttons = [];
    if (onDel) buttons.push(button('btn-del', t('del'), onDel));
    buttons.push(button('btn-cc', t('cancel')));
    // Read before closing: the values are the controls' text exactly as held
    // (a number field with unparsable text reports ''), callers convert; an
    // amount is its number. An amount that cannot be read keeps the dialog
    // open with the field marked.
    buttons.push(h('button', 'btn-ok', {
      type: 'button',
      textContent: t('save'),
      onclick: () => {
        const vals = {};
        let unread = false;
        for (const [key, ctl] of controls) {
          vals[key] = ctl.read();
          if (vals[key] === null) unread = true;
        }
        if (unread) {
          body.querySelector('.amount-field.invalid input')?.focus();
          return;
        }
        closeModal();
        if (onSave) onSave(vals);
      },
    }));
    body.append(actionRow(...buttons));
  });
}

function findCategory(key) {
  if (key == null || key === '') return null;
  const k = String(key);
  return (ui.advCategories || []).find((c) => c && String(c.key) === k) || null;
}

function showCatOnButton(btn, cat) {
  btn.textContent = cat ? cat.name : '—';
  btn.classList.toggle('has-cat', !!cat);
  // "—" alone would be read out as a dash.
  btn.setAttribute('aria-label', `${t('category')}: ${cat ? cat.name : pick('bez kategorie', 'none')}`);
}

// A picker left over from anywhere (the month view has its own) goes before
// the next one opens.
function removeCatPickers() {
  for (const l of openLayers()) if (l.element.classList.contains('cat-picker-overlay')) closeLayer(l, { restoreFocus: false });
  for (const o of document.querySelectorAll('.cat-picker-overlay')) o.remove();
}

// The button only mirrors the choice; dialogs keep the category value
// themselves and change it in onSelect, so a key whose category has since
// been deleted is shown as "—" but written back untouched unless the user picks.
export function makeCatBtn(currentVal, onSelect) {
  const btn = h('button', 'cat-pick-btn', { type: 'button' });
  let cat = findCategory(currentVal);
  let state = cat ? cat.key : '';
  showCatOnButton(btn, cat);

  btn.onclick = () => {
    removeCatPickers();

    const overlay = h('div', 'cat-picker-overlay');
    const box = h('div', 'cat-picker-box');
    // A list of options to a screen reader, and moved through as one: the
    // arrow keys go up and down it, Home and End to its ends, and Enter or
    // Space chooses.
    const grid = h('div', 'cat-picker-grid', { role: 'listbox' });
    grid.setAttribute('aria-labelledby', 'cat-picker-title');
    box.append(h('div', 'cat-picker-title', { id: 'cat-picker-title', textContent: pick('Vybrat kategorii', 'Select category') }), grid);
    box.setAttribute('role', 'dialog');
    box.setAttribute('aria-modal', 'true');
    box.setAttribute('aria-labelledby', 'cat-picker-title');
    overlay.append(box);
    let layer = null;

    // The picker goes first, handing the focus back to the button; then the
    // choice is taken, whose redraw may put a new button in its place, which
    // the redraw then hands the focus to.
    const choose = (chosen) => {
      cat = chosen;
      state = chosen ? chosen.key : '';
      showCatOnButton(btn, chosen);
      closeLayer(layer);
      if (onSelect) onSelect(state);
    };

    let selected = null;
    const option = (label, chosen) => {
      const key = chosen ? String(chosen.key) : '';
      const opt = h('button', 'cat-pick-option', { type: 'button', role: 'option', onclick: () => choose(chosen) });
      if (chosen && chosen.color) opt.style.setProperty('--cat-col', chosen.color);
      const isSelected = key === String(state);
      opt.setAttribute('aria-selected', String(isSelected));
      if (isSelected) {
        opt.classList.add('selected');
        selected = opt;
      }
      opt.append(h('span', 'cat-pick-dot'), h('span', 'cat-pick-name', { textContent: label }));
      return opt;
    };

    grid.append(option(pick('— bez kategorie', '— none'), null));
    for (const c of ui.advCategories || []) grid.append(option(c.name == null ? '' : String(c.name), c));
    grid.addEventListener('keydown', (ev) => {
      if (ev.altKey || ev.ctrlKey || ev.metaKey || ev.shiftKey) return;
      const opts = [...grid.children];
      const at = opts.indexOf(document.activeElement);
      const to = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: opts.length - 1 }[ev.key];
      if (to === undefined) return;
      ev.preventDefault();
      opts[Math.max(0, Math.min(opts.length - 1, to))].focus();
    });

    // Clicks inside the box stay there; one on the dimmed area around it is
    // an outside click, which closes the picker alone.
    box.onclick = (ev) => ev.stopPropagation();
    document.body.append(overlay);
    layer = pushLayer(overlay, {
      level: LEVEL.picker,
      box,
      closeOnOutsideClick: true,
      initialFocus: selected,
      returnFocusTo: btn,
      // Opened from a dialog, it closes with it.
      owner: layerOf(btn),
      onClose: () => overlay.remove(),
    });
  };
  return btn;
}

function confirmActions(onConfirm) {
  return actionRow(button('btn-cc', t('cancel')), button('btn-del', t('del'), onConfirm));
}

export function confirmDelOtModal(name, onConfirm) {
  openModal(t('confirmDelOt'), name, (body) => {
    body.append(h('p', 'modal-msg', { textContent: t('confirmDelOtSub') }), confirmActions(onConfirm));
  });
}

export function confirmDelLiquidModal(row, onConfirm) {
  openModal(t('confirmDelAcc'), row && row.name, (body) => {
    body.append(h('div', 'modal-info-block danger', { textContent: t('confirmDelAccSub') }), confirmActions(onConfirm));
  });
}

export function confirmDelFixedModal(row, onConfirm) {
  const linked = row && row.linkedRecId ? findRecById(ui.data, row.linkedRecId) : null;
  openModal(t('confirmDelAcc'), row && row.name, (body) => {
    const block = h('div', 'modal-info-block danger');
    block.append(h('p', null, { textContent: t('confirmDelAccSub') }));
    if (linked) {
      const arrow = linked.dir === 'dovnitr' ? '↑' : '↓';
      const warn = h('p', 'modal-link-warn');
      block.append(warn);
      warn.append(
        h('b', null, { textContent: t('linkedWarning') + ':' }),
        document.createTextNode(' ' + arrow + ' ' + (linked.name == null ? '' : linked.name) + ' (' + fmt(linked.amount) + ')'),
        h('br'),
        h('span', 'modal-msg', { textContent: t('linkedWarningRemoved') }),
      );
    }
    body.append(block, confirmActions(onConfirm));
  });
}
