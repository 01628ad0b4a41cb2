// The bank statement held against the month's plan: the records a
// statement leaves in the year document, the matching of its movements to
// the planned items, and the writers that take a statement in. Pure but for
// the writers, which change the document they are given (commit() is the
// caller's).
//
// In the document (docs/glossary.md, "bank"):
//   bank.tx[mi]  the month's movements taken in, in the order taken:
//                { key, id, date, cents, counterparty, message, vs, match }
//                cents signed (negative: money out), exact; match
//                { kind: 'rec' | 'ot', id } or null (unplanned).
//   bank.files   one entry per statement taken in: { name, format, account,
//                currency, from, to, opening, closing, taken } (balances in
//                hundredths or null).

import { recActive, skippedIn, recOvGet, getRecNote } from './calc.js';

// ---- texts -------------------------------------------------------------------------

// Compared without case, accents and punctuation.
export const fold = (s) => String(s ?? '').normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase()
  .replace(/[^a-z0-9]+/g, ' ').trim();

// A variable symbol in a text: "VS:123", "VS 123", "/VS/123", "VS123";
// leading zeros dropped.
export function vsInText(text) {
  const m = /(?:^|[^A-Za-z])VS[\s:./-]*(\d{1,10})(?!\d)/i.exec(String(text ?? ''));
  return m ? m[1].replace(/^0+(?=\d)/, '') : '';
}

const isObj = (x) => x !== null && typeof x === 'object' && !Array.isArray(x);
const str = (v) => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
const DATE = /^\d{4}-\d\d-\d\d$/;

// ---- the stored records ---------------------------------------------------------------

// What withDefaults makes of the field: only readable records stay, each
// with its fields in their types; a document without the field has none
// (nothing is added to it).
export function bankRules(doc) {
  if (doc.bank === undefined) return;
  if (!isObj(doc.bank)) {
    delete doc.bank;
    return;
  }
  const b = doc.bank;
  if (!isObj(b.tx)) b.tx = {};
  for (const m of Object.keys(b.tx)) {
    const mi = Number(m);
    if (!(Number.isInteger(mi) && mi >= 0 && mi <= 11) || !Array.isArray(b.tx[m])) {
      delete b.tx[m];
      continue;
    }
    b.tx[m] = b.tx[m].filter((t) => isObj(t) && DATE.test(t.date) && Number.isSafeInteger(t.cents) && str(t.key) !== '');
    for (const t of b.tx[m]) {
      for (const f of ['key', 'id', 'counterparty', 'message', 'vs']) t[f] = str(t[f]);
      if (!(isObj(t.match) && (t.match.kind === 'rec' || t.match.kind === 'ot') && str(t.match.id) !== '')) t.match = null;
    }
  }
  if (!Array.isArray(b.files)) b.files = [];
  b.files = b.files.filter(isObj);
}

export function monthTx(d, mi) {
  const list = d.bank && d.bank.tx && d.bank.tx[mi];
  return Array.isArray(list) ? list : [];
}

export const hasBank = (d, mi) => monthTx(d, mi).length > 0;

function txListOf(d, mi) {
  if (!isObj(d.bank)) d.bank = { tx: {}, files: [] };
  if (!isObj(d.bank.tx)) d.bank.tx = {};
  if (!Array.isArray(d.bank.files)) d.bank.files = [];
  if (!Array.isArray(d.bank.tx[mi])) d.bank.tx[mi] = [];
  return d.bank.tx[mi];
}

// ---- the planned items of a month ----------------------------------------------------

const TYPE_OF = (cents) => (cents < 0 ? 'ven' : 'dovnitr');
const lastDay = (y, mi) => new Date(Date.UTC(y, mi + 1, 0)).getUTCDate();

// Every item planned in month mi that a movement can pay: the recurring
// items active and not skipped (with the month's overrides), then the
// one-time items, in the month view's order. `vs`: a variable symbol the
// item's note names ("VS 2025031").
export function plannedOf(d, mi) {
  const out = [];
  const skipped = skippedIn(d, mi);
  for (const type of ['dovnitr', 'ven']) {
    for (const it of (d.rec && d.rec[type]) || []) {
      if (!it || !recActive(it, mi) || skipped.has(it.id)) continue;
      const ov = recOvGet(d, mi, it.id);
      out.push({
        kind: 'rec', id: it.id, type,
        name: ov && ov.name != null ? ov.name : it.name,
        amount: ov && ov.amount != null ? ov.amount : it.amount,
        day: ov && ov.day != null ? ov.day : it.day,
        vs: vsInText(getRecNote(d, mi, it.id)),
      });
    }
  }
  const ots = (d.ot && d.ot[mi]) || [];
  for (const o of Array.isArray(ots) ? ots : []) {
    if (!o) continue;
    out.push({ kind: 'ot', id: o.id, type: o.type === 'dovnitr' ? 'dovnitr' : 'ven', name: o.name, amount: o.amount,
      day: o.day, vs: vsInText(o.note) });
  }
  return out;
}

// ---- matching --------------------------------------------------------------------------

const NEAR = 0.1;
const MIN_NAME = 3;

const centsOfTx = (t) => (Number.isSafeInteger(t.cents) ? t.cents : Math.round(Number(t.amount) * 100));
const dayOfTx = (t) => Number(String(t.date).slice(8, 10));

// Whether a planned item may be what the movement paid: the same direction,
// and amounts within 10 % of the plan, or the item's name (three letters at
// least, as a whole word or words) or variable symbol in the movement's texts.
// `item` as prepared by matchStatement: `planned` in hundredths, `word` its
// folded name between blanks (or null when too short); `texts` the folded
// texts of the movement between blanks.
function candidate(item, vs, cents, texts) {
  if (cents === 0 || item.type !== TYPE_OF(cents)) return false;
  if (Math.abs(Math.abs(cents) - item.planned) <= NEAR * item.planned) return true;
  if (item.word !== null && texts.includes(item.word)) return true;
  return item.vs !== '' && (item.vs === vs || texts.includes(` ${item.vs} `));
}

// matchStatement(doc, mi, transactions) → one entry per movement, in their
// order, { tx, match } with match { kind, id } or null. Every pair that may
// match is ranked by the difference of the amounts, then of the days, then
// by the movements' and the items' order, and taken in that order while
// both are free: each planned item is paid at most once a month, counting
// the movements of the month already taken in. Changes nothing.
export function matchStatement(doc, mi, transactions) {
  const paid = new Set(monthTx(doc, mi).filter((t) => t.match).map((t) => `${t.match.kind}:${t.match.id}`));
  const items = plannedOf(doc, mi);
  const open = [];
  items.forEach((it, ii) => {
    if (paid.has(`${it.kind}:${it.id}`)) return;
    const name = fold(it.name);
    open.push({ ...it, ii, planned: Math.abs(it.amount) * 100, word: name.length >= MIN_NAME ? ` ${name} ` : null });
  });
  const pairs = [];
  transactions.forEach((t, ti) => {
    const cents = centsOfTx(t);
    const texts = ` ${fold(`${t.counterparty || ''} ${t.message || ''}`)} `;
    const vs = String(t.vs || '').replace(/^0+(?=\d)/, '');
    const day = dayOfTx(t);
    for (const it of open) {
      if (!candidate(it, vs, cents, texts)) continue;
      pairs.push({ ti, ii: it.ii, amount: Math.abs(Math.abs(cents) - it.planned), day: Math.abs(day - it.day) });
    }
  });
  pairs.sort((a, b) => a.amount - b.amount || a.day - b.day || a.ti - b.ti || a.ii - b.ii);
  const out = transactions.map((tx) => ({ tx, match: null }));
  const itemTaken = new Set();
  for (const p of pairs) {
    if (out[p.ti].match || itemTaken.has(p.ii)) continue;
    itemTaken.add(p.ii);
    out[p.ti].match = { kind: items[p.ii].kind, id: items[p.ii].id };
  }
  return out;
}

// ---- duplicates ------------------------------------------------------------------------

// A movement's text key: date, amount and texts; the nth equal movement of
// one statement gets "#n", so two equal coffees on one day are two
// movements, and the same statement read again gives the same keys.
export function contentKeys(transactions) {
  const seen = new Map();
  return transactions.map((t) => {
    const base = `${t.date}|${centsOfTx(t)}|${fold(t.counterparty)}|${fold(t.message)}|${String(t.vs || '')}`;
    const n = (seen.get(base) || 0) + 1;
    seen.set(base, n);
    return `${base}#${n}`;
  });
}

// Which of the movements the document holds already, in any month of the
// year: one with the bank's id is the same as a stored one with that id;
// one without (or whose match stored has no id) by its text key.
export function duplicatesOf(d, transactions) {
  const ids = new Set();
  const keysWithoutId = new Set();
  const keys = new Set();
  for (let m = 0; m < 12; m++) {
    for (const t of monthTx(d, m)) {
      if (t.id) ids.add(t.id);
      else keysWithoutId.add(t.key);
      keys.add(t.key);
    }
  }
  const ck = contentKeys(transactions);
  return transactions.map((t, i) => (t.id ? ids.has(t.id) || keysWithoutId.has(ck[i]) : keys.has(ck[i])));
}

// ---- the preview ------------------------------------------------------------------------

// What a statement would bring into year d: per movement its month (or null
// when it is of another year), whether it is held already, and its
// proposed pairing; `currencyOk` false when the statement's currency is not
// the profile's (it is then shown, never matched or taken in).
export function statementPlan(d, stmt, currency) {
  const year = d.year;
  const keys = contentKeys(stmt.transactions);
  const dup = duplicatesOf(d, stmt.transactions);
  const currencyOk = !stmt.currency || !currency || stmt.currency === currency;
  const rows = stmt.transactions.map((tx, i) => {
    const y = Number(tx.date.slice(0, 4));
    const mi = y === year ? Number(tx.date.slice(5, 7)) - 1 : null;
    return { tx, key: keys[i], mi, duplicate: dup[i], match: null };
  });
  if (currencyOk) {
    for (let mi = 0; mi < 12; mi++) {
      const month = rows.filter((r) => r.mi === mi && !r.duplicate);
      if (!month.length) continue;
      matchStatement(d, mi, month.map((r) => r.tx)).forEach((m, i) => { month[i].match = m.match; });
    }
  }
  const closingMonth = stmt.closing != null && stmt.to && Number(stmt.to.slice(0, 4)) === year
    ? Number(stmt.to.slice(5, 7)) - 1 : null;
  return {
    rows,
    currencyOk,
    closingMonth,
    fresh: rows.filter((r) => r.mi !== null && !r.duplicate).length,
    duplicates: rows.filter((r) => r.duplicate).length,
    otherYear: rows.filter((r) => r.mi === null).length,
  };
}

// ---- the writers -------------------------------------------------------------------------

// Takes the plan's movements into d (those of d's year not held already,
// with the pairings as the plan now has them), notes the file, and, when
// `balance` names a liquid row, sets that row's balance of the closing
// month to the closing balance (whole units, as every balance). Returns the
// number of movements taken in.
export function takeStatement(d, stmt, plan, { balance = null, taken = '' } = {}) {
  if (!plan.currencyOk) return 0;
  let n = 0;
  for (const r of plan.rows) {
    if (r.mi === null || r.duplicate) continue;
    const t = r.tx;
    txListOf(d, r.mi).push({
      key: r.key, id: String(t.id || ''), date: t.date, cents: centsOfTx(t),
      counterparty: String(t.counterparty || ''), message: String(t.message || ''), vs: String(t.vs || ''),
      match: r.match ? { kind: r.match.kind, id: r.match.id } : null,
    });
    n++;
  }
  if (!isObj(d.bank)) d.bank = { tx: {}, files: [] };
  const cents = (v) => (v == null ? null : Math.round(v * 100));
  d.bank.files.push({ name: String(stmt.name || ''), format: stmt.format, account: String(stmt.account || ''),
    currency: stmt.currency || '', from: stmt.from || '', to: stmt.to || '', opening: cents(stmt.opening),
    closing: cents(stmt.closing), taken });
  if (balance && plan.closingMonth !== null) setClosingBalance(d, balance, plan.closingMonth, stmt.closing);
  return n;
}

export function setClosingBalance(d, rowId, mi, closing) {
  const row = (d.tekute || []).find((r) => r && r.id === rowId);
  if (!row || closing == null) return false;
  if (!Array.isArray(row.v)) row.v = Array(12).fill(null);
  row.v[mi] = Math.round(closing);
  return true;
}

export function findTx(d, mi, key) {
  return monthTx(d, mi).find((t) => t.key === key) || null;
}

// A movement's pairing changed by hand: `match` { kind, id } or null. An
// item another movement of the month paid is taken from it: each planned
// item is paid at most once a month.
export function setTxMatch(d, mi, key, match) {
  const t = findTx(d, mi, key);
  if (!t) return false;
  if (match) {
    for (const o of monthTx(d, mi)) if (o !== t && o.match && o.match.kind === match.kind && o.match.id === match.id) o.match = null;
  }
  t.match = match ? { kind: match.kind, id: match.id } : null;
  return true;
}

// An unplanned movement becomes a one-time item of its month: name, amount
// (whole units, rounded), day and direction from the movement, the category
// chosen; the movement then pays it.
export function txToOneTime(d, mi, key, cat, newId) {
  const t = findTx(d, mi, key);
  if (!t) return null;
  if (!isObj(d.ot)) d.ot = {};
  if (!Array.isArray(d.ot[mi])) d.ot[mi] = [];
  const name = (t.counterparty || t.message || '').trim() || 'položka';
  const o = {
    id: newId, name, amount: Math.max(1, Math.round(Math.abs(t.cents) / 100)), day: dayOfTx(t),
    type: TYPE_OF(t.cents), cat: t.cents < 0 ? String(cat || '') : '', note: t.message && t.message !== name ? t.message : '',
  };
  d.ot[mi].push(o);
  t.match = { kind: 'ot', id: o.id };
  return o;
}

// ---- what the views show -------------------------------------------------------------------

// The state of each planned item of month mi, by `${kind}:${id}`:
// { state: 'paid', date, cents, diff } (diff: paid minus planned, in
// hundredths, by magnitude), or 'late' (its day, clamped to the month, is
// before `todayIso` and nothing paid it) or 'due'. Empty while the month
// holds no statement: without one, nothing can be said.
export function rowStates(d, mi, todayIso) {
  const out = new Map();
  const list = monthTx(d, mi);
  if (!list.length) return out;
  const paidBy = new Map();
  for (const t of list) if (t.match) paidBy.set(`${t.match.kind}:${t.match.id}`, t);
  const mm = String(mi + 1).padStart(2, '0');
  for (const it of plannedOf(d, mi)) {
    const k = `${it.kind}:${it.id}`;
    const t = paidBy.get(k);
    if (t) {
      out.set(k, { state: 'paid', date: t.date, cents: t.cents, diff: Math.abs(t.cents) - Math.abs(it.amount) * 100 });
      continue;
    }
    const due = `${d.year}-${mm}-${String(Math.min(it.day, lastDay(d.year, mi))).padStart(2, '0')}`;
    out.set(k, { state: due < todayIso ? 'late' : 'due' });
  }
  return out;
}

// The month's actual figures from its movements, in hundredths.
export function actualSums(d, mi) {
  let income = 0;
  let expenses = 0;
  for (const t of monthTx(d, mi)) {
    if (t.cents > 0) income += t.cents;
    else expenses -= t.cents;
  }
  return { income, expenses, saldo: income - expenses };
}

// The movements no planned item of the month pays (or whose item is gone).
export function unplannedTx(d, mi) {
  const ids = new Set(plannedOf(d, mi).map((it) => `${it.kind}:${it.id}`));
  return monthTx(d, mi).filter((t) => !t.match || !ids.has(`${t.match.kind}:${t.match.id}`));
}

// The actual saldo (whole units, rounded) of each month that has ended
// (`ended(mi)`) and holds movements from a statement; null for the others.
export function actualSaldos(d, ended) {
  return Array.from({ length: 12 }, (_, mi) => (ended(mi) && hasBank(d, mi) ? Math.round(actualSums(d, mi).saldo / 100) : null));
}
