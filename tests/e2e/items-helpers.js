// Shared steps of the item and month-view tests: seeding a document, driving
// the dialogs as a user would (fields found by their labels) and reading back
// what was stored and what is shown.
import assert from 'node:assert/strict';
import { inPage, waitFor, seedStorage, readStorage } from './harness.js';

export const YEAR = new Date().getFullYear();
export const DOC_KEY = `bgt4_template_${YEAR}`;
const PROFILES = JSON.stringify([{ name: 'empty', pwd: '' }, { name: 'template', pwd: '' }]);

export const DASH = `document.querySelectorAll('.mo-btn').length === 12`;

// Starts over on the template profile; doc (an object) replaces the example.
export async function seed(app, { doc, settings, lang } = {}) {
  const entries = { profiles: PROFILES, activeProfile: 'template' };
  if (doc) entries[DOC_KEY] = JSON.stringify(doc);
  const ps = { ...(settings || {}) };
  if (lang) ps.lang = lang;
  if (Object.keys(ps).length) entries.ps_template = JSON.stringify(ps);
  await seedStorage(app, entries, { clear: true });
  await waitFor(app, DASH);
}

export async function stored(app) {
  const text = await readStorage(app, DOC_KEY);
  return text == null ? null : JSON.parse(text);
}

// The example document of this year, as the page builds it.
export function template(app) {
  return inPage(app, async (y) => (await import('/core/data.js')).freshTemplate(y), YEAR);
}

export async function openMonth(app, mi) {
  await inPage(app, (m) => document.querySelectorAll('.mo-btn')[m].click(), mi);
  await waitFor(app, `!!document.querySelector('.it-table')`);
}

export const dialogOpen = (app) => inPage(app, () => getComputedStyle(document.getElementById('modal')).display !== 'none');

// Clicks the first element matching css whose text (trimmed) equals or
// starts with `text`, inside the dialog when inDialog.
export function clickText(app, css, text, { inDialog = false } = {}) {
  return inPage(app, (c, tx, dlg) => {
    const root = dlg ? document.getElementById('modal-box') : document;
    const el = [...root.querySelectorAll(c)].find((e) => e.textContent.trim() === tx)
      || [...root.querySelectorAll(c)].find((e) => e.textContent.trim().startsWith(tx));
    if (!el) throw new Error(`no ${c} "${tx}"`);
    el.click();
  }, css, text, inDialog);
}

// Sets dialog controls by their row's label: text for inputs and lists.
export function fill(app, values) {
  return inPage(app, (vals) => {
    const rows = [...document.querySelectorAll('#modal-box .form-row')];
    for (const [label, v] of Object.entries(vals)) {
      const row = rows.find((r) => r.querySelector('label')?.textContent === label);
      if (!row) throw new Error(`no field "${label}"`);
      const ctl = row.querySelector('input, select');
      ctl.value = String(v);
      if (ctl.value !== String(v)) throw new Error(`"${label}" does not take ${v}`);
      ctl.dispatchEvent(new Event(ctl.tagName === 'SELECT' ? 'change' : 'input', { bubbles: true }));
    }
  }, values);
}

// The dialog as plain values: title, subtitle, visible fields with their
// values, buttons, month toggles chosen.
export function dialog(app) {
  return inPage(app, () => {
    const box = document.getElementById('modal-box');
    const visible = (el) => !el.closest('[hidden]');
    const fields = {};
    for (const r of box.querySelectorAll('.form-row')) {
      if (!visible(r)) continue;
      const label = r.querySelector('label')?.textContent ?? '';
      const ctl = r.querySelector('input, select, .cat-pick-btn');
      if (ctl) fields[label] = ctl.matches('.cat-pick-btn') ? ctl.textContent : ctl.value;
    }
    return {
      title: box.querySelector('.modal-title')?.textContent,
      subtitle: box.querySelector('.modal-subtitle')?.textContent ?? null,
      fields,
      buttons: [...box.querySelectorAll('.modal-actions button')].map((b) => b.textContent),
      choices: [...box.querySelectorAll('.choice-btn')].map((b) => b.textContent),
      months: [...box.querySelectorAll('.mo-grid-btn')].filter(visible).map((b) => b.classList.contains('active')),
      info: box.querySelector('.modal-info-block')?.textContent ?? null,
    };
  });
}

export const save = (app) => clickText(app, '.btn-ok', '', { inDialog: true });

// Picks a category in the picker of the button in the dialog (or of css).
export async function pickCategory(app, name, css = '#modal-box .cat-pick-btn') {
  await inPage(app, (c) => document.querySelector(c).click(), css);
  await clickText(app, '.cat-pick-option', name);
}

// The shown month: cards, and per row name, day, amount, direction and badge.
export function shownMonth(app) {
  return inPage(app, () => ({
    cards: [...document.querySelectorAll('.mo-bil-cards .bc-val')].map((e) => [e.textContent, e.classList[1]]),
    rows: [...document.querySelectorAll('.it-table tbody tr')].map((tr) => ({
      name: tr.querySelector('.row-name').childNodes[1]?.textContent ?? tr.querySelector('.row-name').textContent,
      day: tr.cells[1].textContent,
      amount: tr.cells[2].textContent,
      dir: tr.cells[3].textContent,
      cls: tr.className,
      badge: tr.querySelector('.ov-badge')?.textContent ?? null,
      italic: getComputedStyle(tr.cells[0]).fontStyle === 'italic',
      cells: tr.cells.length,
    })),
  }));
}

// The month's cards equal the page's moSaldo, income and expenses of the
// stored document (not only of the one in memory).
export async function assertFiguresFollow(app, mi) {
  const want = await inPage(app, async (m, key) => {
    const { moSaldo } = await import('/core/calc.js');
    const { monthRows, monthSums } = await import('/views/month-rows.js');
    const { fmt } = await import('/toolkit/i18n.js');
    const d = JSON.parse((await import('/core/state.js')).readItem(key));
    const s = monthSums(monthRows(d, m));
    const f = (v) => fmt(v) || '0';
    return { saldo: moSaldo(d, m), sums: s, cards: [[f(s.income), 'pos'], [f(s.expenses), 'neg'], [f(s.saldo), s.saldo >= 0 ? 'pos' : 'neg']] };
  }, mi, DOC_KEY);
  assert.equal(want.sums.saldo, want.saldo, 'month rows sum to moSaldo');
  assert.deepEqual((await shownMonth(app)).cards, want.cards);
}

// Pins the page's clock (it resets with every reload).
export function pinToday(app, iso) {
  return inPage(app, async (t) => (await import('/core/state.js')).setToday(new Date(t)), iso);
}
