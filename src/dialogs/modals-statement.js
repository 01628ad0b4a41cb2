// Importing a bank statement: the file is picked and read
// (io/statement-read.js; a large one in slices under the progress line,
// with Cancel), a CSV whose columns cannot be told asks for them once (the
// choice is kept for files of the same header), and the preview shows what
// was found and how it pairs with the plan before anything changes. The
// pairings and the account that takes the closing balance are chosen there;
// "Take in" is one change through commit().

import { h } from '../toolkit/utils.js';
import { fmt, fmtNum, pick, curLabel } from '../toolkit/i18n.js';
import { ui, now, readJSON, writeItem, storageRoomSteps } from '../core/state.js';
import { commit, replaceDocument, sk } from '../core/data.js';
import { jsonSteps } from '../core/json-steps.js';
import { BANK_CSV_COLUMNS_KEY } from '../core/keys.js';
import { showMonth } from '../toolkit/nav.js';
import { statementPlan, takeStatement, plannedOf } from '../core/bank.js';
import { readStatement, readStatementSteps, statementErrorText, headerSignature } from '../io/statement-read.js';
import { readInSlices, runSteps, sayTooLarge } from '../io/csv.js';
import { openModal, closeModal } from './modals-core.js';
import { formRow, select } from './form-parts.js';

const say = (msg) => globalThis.alert?.(msg);

// A file larger than this is read in slices under the progress line.
const SLICED_FROM_BYTES = 1 << 20;
// The preview lists this many movements with their pairing; the rest keep
// the proposed one (and are all counted).
const SHOWN_ROWS = 400;

const FILE_FIELD_ID = 'statement-file';

const two = (n) => String(n).padStart(2, '0');
const isoToday = () => {
  const d = now();
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
};
export const dateText = (iso) => (iso ? `${Number(iso.slice(8, 10))}. ${Number(iso.slice(5, 7))}. ${iso.slice(0, 4)}` : '');
// Actual amounts keep their hundredths but are shown rounded, as every
// other amount is.
export const centsFmt = (c) => fmt(Math.round(c / 100));
const unitsFmt = (v) => fmt(Math.round(v));

const FORMAT_NAMES = { gpc: 'GPC (ABO)', camt053: 'camt.053', ofx: 'OFX', csv: 'CSV' };

// ---- picking and reading ---------------------------------------------------------

export function triggerStatementImport() {
  document.getElementById(FILE_FIELD_ID)?.remove();
  const input = document.createElement('input');
  input.type = 'file';
  input.accept = '.gpc,.abo,.xml,.ofx,.qfx,.csv,.txt,.tsv,.sta';
  input.id = FILE_FIELD_ID;
  input.hidden = true;
  input.addEventListener('change', async () => {
    const file = input.files && input.files[0];
    if (!file) return;
    input.remove();
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch {
      say(pick(`Soubor „${file.name}“ se nepodařilo přečíst. Nic nebylo změněno.`,
        `The file “${file.name}” could not be read. Nothing was changed.`));
      return;
    }
    importStatementBytes(bytes, file.name);
  });
  document.body.append(input);
  input.click();
}

function storedColumns() {
  const v = readJSON(BANK_CSV_COLUMNS_KEY);
  return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
}

// Reads the bytes of a statement (the tests hand them in directly) and
// opens the preview, or says why the file was refused. Resolves with the
// statement read, or null.
export async function importStatementBytes(bytes, name, opts = {}) {
  let res;
  const { remember = null, remembered = null, ...readOpts } = opts;
  if (bytes.length > SLICED_FROM_BYTES) {
    const r = await readInSlices(readStatementSteps(bytes, name, readOpts), name, { label: pick('Import výpisu', 'Statement import') });
    if (r.cancelled) return null;
    if (r.error) throw r.error;
    res = r.value;
  } else {
    res = readStatement(bytes, name, readOpts);
  }
  if (res.error && res.error.code === 'columns' && !readOpts.columns) {
    const sig = headerSignature(res.error.header);
    const known = storedColumns()[sig];
    if (known) return importStatementBytes(bytes, name, { columns: known, headerAt: res.error.headerAt, remembered: sig });
    openColumnsModal(res.error, name, (columns) => {
      importStatementBytes(bytes, name, { columns, headerAt: res.error.headerAt, remember: sig });
    });
    return null;
  }
  // A choice of columns is kept once a file has been read with it; one that
  // no longer reads a file of its header is forgotten, so the next file of
  // that header asks again.
  const all = storedColumns();
  if (res.error && remembered && Object.hasOwn(all, remembered)) {
    delete all[remembered];
    writeItem(BANK_CSV_COLUMNS_KEY, JSON.stringify(all));
  }
  if (!res.error && remember) {
    all[remember] = readOpts.columns;
    writeItem(BANK_CSV_COLUMNS_KEY, JSON.stringify(all));
  }
  if (res.error) {
    say(statementErrorText(res.error, ui.lang, name));
    return null;
  }
  openStatementPreview(res);
  return res;
}

// The columns of a CSV the reader could not tell, chosen once.
function openColumnsModal(error, name, onChosen) {
  const none = [-1, '—'];
  const opts = [none, ...error.header.map((c, i) => [i, c || `${i + 1}.`])];
  openModal(pick('Sloupce výpisu', 'Statement columns'), name, (body) => {
    body.append(h('p', 'modal-info-sub', {
      textContent: pick('Vyberte, ve kterém sloupci je datum, částka a text pohybu. Volba se zapamatuje pro soubory se stejnou hlavičkou.',
        'Choose the columns of the date, the amount and the text. The choice is remembered for files with the same header.'),
    }));
    const sel = {
      date: select(opts, -1), amount: select(opts, -1), counterparty: select(opts, -1), message: select(opts, -1),
    };
    body.append(
      formRow(pick('Datum', 'Date'), sel.date),
      formRow(pick('Částka', 'Amount'), sel.amount),
      formRow(pick('Protistrana', 'Counterparty'), sel.counterparty),
      formRow(pick('Zpráva', 'Message'), sel.message),
    );
    const msg = h('div', 'field-msg', { hidden: true });
    const ok = h('button', 'btn-ok', {
      type: 'button', textContent: pick('Načíst', 'Read'),
      onclick: () => {
        const c = Object.fromEntries(Object.entries(sel).map(([k, s]) => [k, Number(s.value)]));
        if (c.date < 0 || c.amount < 0) {
          msg.hidden = false;
          msg.textContent = pick('Datum a částka jsou potřeba.', 'The date and the amount are needed.');
          return;
        }
        closeModal();
        onChosen(c);
      },
    });
    const row = h('div', 'modal-actions');
    row.append(h('button', 'btn-cc', { type: 'button', textContent: pick('Zrušit', 'Cancel'), onclick: closeModal }), ok);
    body.append(msg, row);
  });
}

// ---- the preview -------------------------------------------------------------------

// The options of a movement's pairing: none, or an item of its month in
// its direction.
export function pairOptions(d, mi, cents) {
  const type = cents < 0 ? 'ven' : 'dovnitr';
  return [['', pick('— neplánováno', '— not planned')],
    ...plannedOf(d, mi).filter((it) => it.type === type)
      .map((it) => [`${it.kind}:${it.id}`, `${it.name} (${fmt(it.amount)}, ${it.day}.)`])];
}

export const matchValue = (m) => (m ? `${m.kind}:${m.id}` : '');
export function matchOf(value) {
  if (!value) return null;
  const at = value.indexOf(':');
  return { kind: value.slice(0, at), id: value.slice(at + 1) };
}

// A statement in another currency shows its amounts with its own code:
// the profile's sign would call them what they are not.
function moneyOf(stmt, plan) {
  if (plan.currencyOk) return { cents: centsFmt, units: unitsFmt };
  const units = (v) => `${fmtNum(Math.round(v))}\u00A0${stmt.currency}`;
  return { cents: (c) => units(c / 100), units };
}

function summaryLines(stmt, plan) {
  const money = moneyOf(stmt, plan);
  const lines = [];
  const period = stmt.from ? `${dateText(stmt.from)} – ${dateText(stmt.to)}` : '';
  lines.push(`${FORMAT_NAMES[stmt.format] || stmt.format}${stmt.account ? ` · ${stmt.account}` : ''}${period ? ` · ${period}` : ''}`);
  const bal = [];
  if (stmt.opening != null) bal.push(`${pick('Počáteční zůstatek', 'Opening balance')} ${money.units(stmt.opening)}`);
  if (stmt.closing != null) {
    const label = stmt.opening != null ? pick('konečný', 'closing') : pick('Konečný zůstatek', 'Closing balance');
    bal.push(`${label} ${money.units(stmt.closing)}`);
  }
  if (bal.length) lines.push(bal.join(', '));
  const counts = [pick(`${plan.fresh} nových pohybů`, `${plan.fresh} new movements`)];
  if (plan.duplicates) counts.push(pick(`${plan.duplicates} už načtených (nezapočítají se znovu)`, `${plan.duplicates} taken in before (not counted again)`));
  if (plan.otherYear) counts.push(pick(`${plan.otherYear} z jiného roku než ${ui.data.year} (vynechány)`, `${plan.otherYear} of another year than ${ui.data.year} (left out)`));
  lines.push(counts.join(' · '));
  return lines;
}

function previewRow(plan, r, money) {
  const tr = h('tr', r.duplicate ? 'stmt-dup' : r.mi === null ? 'stmt-other' : '');
  const t = r.tx;
  const text = [t.counterparty, t.message].filter(Boolean).join(' · ');
  tr.append(
    h('td', 'stmt-date', { textContent: dateText(t.date) }),
    h('td', `r stmt-amt ${t.cents < 0 ? 'neg' : 'pos'}`, { textContent: money.cents(t.cents) }),
    h('td', 'stmt-text', { textContent: text, title: text }),
  );
  const cell = h('td', 'stmt-pair');
  if (r.duplicate) cell.textContent = pick('už načteno', 'taken in before');
  else if (r.mi === null) cell.textContent = pick('jiný rok', 'another year');
  else if (!plan.currencyOk) cell.textContent = '—';
  else {
    const sel = select(pairOptions(ui.data, r.mi, t.cents), matchValue(r.match));
    sel.setAttribute('aria-label', `${pick('Platí položku', 'Pays item')}: ${dateText(t.date)} ${centsFmt(t.cents)}`);
    sel.onchange = () => {
      const m = matchOf(sel.value);
      // One movement per item and month: another that held it lets go.
      if (m) {
        for (const o of plan.rows) {
          if (o !== r && o.mi === r.mi && o.match && o.match.kind === m.kind && o.match.id === m.id) {
            o.match = null;
            if (o.select) o.select.value = '';
          }
        }
      }
      r.match = m;
    };
    r.select = sel;
    cell.append(sel);
  }
  tr.append(cell);
  return tr;
}

export function openStatementPreview(stmt) {
  const plan = statementPlan(ui.data, stmt, curLabel());
  const title = pick('Výpis z účtu', 'Bank statement');
  openModal(title, stmt.name || '', (body) => {
    const wrap = h('div', 'stmt-preview');
    for (const line of summaryLines(stmt, plan)) wrap.append(h('p', 'stmt-line', { textContent: line }));
    if (!plan.currencyOk) {
      wrap.append(h('p', 'stmt-refused', {
        role: 'alert',
        textContent: pick(`Výpis je v měně ${stmt.currency}, profil počítá v ${curLabel()}: pohyby se nedají porovnat s plánem ani převzít.`,
          `The statement is in ${stmt.currency}, the profile counts in ${curLabel()}: its movements cannot be held against the plan or taken in.`),
      }));
    }
    const table = h('table', 'stmt-table');
    const head = h('tr');
    // The head's cells carry the columns' widths (the table's layout is fixed).
    for (const [cs, en, cls] of [['Datum', 'Date', 'stmt-date'], ['Částka', 'Amount', 'r stmt-amt'],
      ['Protistrana a zpráva', 'Counterparty and message', 'stmt-text'], ['Platí položku', 'Pays item', 'stmt-pair']]) {
      head.append(h('th', cls, { textContent: pick(cs, en), scope: 'col' }));
    }
    const thead = h('thead');
    thead.append(head);
    const tbody = h('tbody');
    const money = moneyOf(stmt, plan);
    for (const r of plan.rows.slice(0, SHOWN_ROWS)) tbody.append(previewRow(plan, r, money));
    table.append(thead, tbody);
    const scroller = h('div', 'stmt-table-wrap');
    scroller.append(table);
    wrap.append(scroller);
    if (plan.rows.length > SHOWN_ROWS) {
      wrap.append(h('p', 'stmt-line', {
        textContent: pick(`… a dalších ${plan.rows.length - SHOWN_ROWS} pohybů s navrženým spárováním.`,
          `… and ${plan.rows.length - SHOWN_ROWS} more movements with the proposed pairing.`),
      }));
    }
    let balanceSel = null;
    const liquid = (ui.data.tekute || []).filter((r) => r && r.id);
    if (plan.currencyOk && plan.closingMonth !== null && liquid.length) {
      balanceSel = select([['', pick('— nenastavovat', '— do not set')], ...liquid.map((r) => [r.id, r.name])], '');
      wrap.append(formRow(pick(`Konečný zůstatek ${unitsFmt(stmt.closing)} jako zůstatek účtu za ${ui.MO[plan.closingMonth]}`,
        `Closing balance ${unitsFmt(stmt.closing)} as the ${ui.MO[plan.closingMonth]} balance of`), balanceSel));
    }
    body.append(wrap);
    const row = h('div', 'modal-actions');
    const cancel = h('button', 'btn-cc', { type: 'button', textContent: pick('Zrušit', 'Cancel'), onclick: closeModal });
    row.append(cancel);
    if (plan.currencyOk && plan.fresh + (balanceSel ? 1 : 0) > 0) {
      const take = h('button', 'btn-ok stmt-take', {
        type: 'button',
        textContent: pick('Převzít', 'Take in'),
        onclick: () => {
          const balance = balanceSel && balanceSel.value ? balanceSel.value : null;
          closeModal();
          takeStatementIn(stmt, plan, balance);
        },
      });
      // Nothing new: there is something to take only once a balance is chosen.
      if (plan.fresh === 0) {
        take.disabled = true;
        balanceSel.addEventListener('change', () => { take.disabled = balanceSel.value === ''; });
      }
      row.append(take);
    }
    body.append(row);
  });
}

// The month the statement is about: the one its closing balance is of, else
// the one most of its new movements are in.
function statementMonth(plan) {
  if (plan.closingMonth !== null) return plan.closingMonth;
  const count = Array(12).fill(0);
  for (const r of plan.rows) if (r.mi !== null && !r.duplicate) count[r.mi]++;
  const most = Math.max(...count);
  return most > 0 ? count.indexOf(most) : null;
}

// The year with the statement taken in is made on a copy and measured
// first: one storage could not keep is refused before anything changes
// (adopted, it would stay in memory and every later save would fail). A
// statement of many thousand movements is measured in slices under the
// progress line, with a Cancel that changes nothing.
const SLICED_FROM_MOVES = 20000;

function* measured(next) {
  const text = yield* jsonSteps(next);
  const room = yield* storageRoomSteps(sk(next.year), text);
  return { text, room };
}

async function takeStatementIn(stmt, plan, balance) {
  const next = structuredClone(ui.data);
  takeStatement(next, stmt, plan, { balance, taken: isoToday() });
  let out;
  if (plan.fresh > SLICED_FROM_MOVES) {
    const r = await readInSlices(measured(next), stmt.name || '', { label: pick('Import výpisu', 'Statement import') });
    if (r.cancelled) return;
    if (r.error) throw r.error;
    out = r.value;
  } else {
    out = runSteps(measured(next));
  }
  if (!out.room.fits) {
    sayTooLarge(out.room);
    return;
  }
  replaceDocument(ui.data, next);
  commit({ text: out.text });
  // Then shown in its month, with what was paid, what is late and what was
  // not planned.
  const mi = statementMonth(plan);
  if (mi !== null && (ui.view !== 'month' || ui.viewMo !== mi)) showMonth(mi, { freshSort: true });
}
