// Reading a bank statement file: GPC (ABO), camt.053, OFX 1.x and 2.x, and
// the CSV exports of banks. Pure: bytes in, one record out, nothing else
// read or changed (tested under Node).
//
// readStatement(bytes, name, opts) →
//   { format, account, currency, opening, closing, from, to, transactions }
// each transaction { id, date: 'YYYY-MM-DD', amount, cents, counterparty,
// message, vs }: `amount` signed (negative: money leaving the account) in
// the account's currency, `cents` the same in hundredths, exact; `id` the
// bank's own id of the movement or '' where the file gives none. `opening`
// and `closing` are null where the file does not state them.
// A file that is not a statement, is cut or damaged gives { error: { code,
// line, … } } instead and nothing of it is used (statementErrorText says
// why in words).
//
// readStatementSteps is the same in steps (a generator yielding the share
// done, 0–1), for a file of many thousand movements read under the
// progress line.

import { decodeCSV, csvRecords } from './csv.js';
import { parseMarkup, child, children, textOf, descendants } from './xml-read.js';
import { pick } from '../toolkit/i18n.js';
import { fold, vsInText } from '../core/bank.js';

export { fold, vsInText };

const STEP = 2000;

class Refusal extends Error {
  constructor(code, extra = {}) {
    super(code);
    this.code = code;
    this.extra = extra;
  }
}
const refuse = (code, extra) => { throw new Refusal(code, extra); };

const pad2 = (n) => String(n).padStart(2, '0');
const isoDate = (y, m, d) => `${y}-${pad2(m)}-${pad2(d)}`;

function validDate(y, m, d) {
  if (!(y >= 1900 && y <= 2200 && m >= 1 && m <= 12 && d >= 1)) return false;
  return d <= new Date(Date.UTC(y, m, 0)).getUTCDate();
}

// Hundredths from a decimal text ("1234.5", "-1 234,56", "+12"): the
// decimal mark is given or, when null, the last point or comma followed by
// one or two digits. Null when it is not an amount.
export function centsOf(text, mark = null) {
  let s = String(text).replace(/[\s\u00A0\u202F']/g, '').replace(/\u2212/g, '-');
  let neg = false;
  if (/^[+-]/.test(s)) {
    neg = s[0] === '-';
    s = s.slice(1);
  } else if (/-$/.test(s)) {
    neg = true;
    s = s.slice(0, -1);
  }
  s = s.replace(/^(?:CZK|EUR|USD|Kč)/i, '').replace(/(?:CZK|EUR|USD|Kč)$/i, '');
  let m = mark;
  if (m == null) {
    const d = /[.,](\d{1,2})$/.exec(s);
    m = d ? s[d.index] : null;
  }
  let int = s;
  let frac = '';
  if (m) {
    const at = s.lastIndexOf(m);
    if (at >= 0) {
      int = s.slice(0, at);
      frac = s.slice(at + 1);
    }
  }
  const group = m === ',' ? '.' : ',';
  int = int.split(group).join('');
  if (!/^\d+$/.test(int) || !/^\d{0,2}$/.test(frac)) {
    if (!(int === '' && /^\d{1,2}$/.test(frac))) return null;
  }
  const c = Number(int || '0') * 100 + Number((frac + '00').slice(0, 2));
  if (!Number.isSafeInteger(c)) return null;
  return neg && c !== 0 ? -c : c;
}

const fromCents = (c) => (c == null ? null : c / 100);

const cleanVs = (s) => {
  const d = String(s || '').trim();
  if (!/^\d{1,10}$/.test(d)) return '';
  const v = d.replace(/^0+/, '');
  return v;
};

function tx(id, date, cents, counterparty, message, vs) {
  return {
    id: String(id || '').trim(),
    date,
    amount: fromCents(cents),
    cents,
    counterparty: String(counterparty || '').replace(/\s+/g, ' ').trim(),
    message: String(message || '').replace(/\s+/g, ' ').trim(),
    vs: vs || vsInText(message),
  };
}

function span(list) {
  let from = null;
  let to = null;
  for (const t of list) {
    if (from === null || t.date < from) from = t.date;
    if (to === null || t.date > to) to = t.date;
  }
  return { from, to };
}

// ---- GPC (ABO) ----------------------------------------------------------------
//
// Fixed width, 128 characters a line, Windows-1250. Record 074 opens a
// statement (account, old and new balance with their signs, date), each 075
// is one movement. 076 to 079 carry more text of the movement before them
// (the message for the payee); other record types are refused.

const ISO_NUM = { 203: 'CZK', 978: 'EUR', 840: 'USD', 826: 'GBP', 985: 'PLN', 348: 'HUF', 756: 'CHF', 703: 'SKK' };

function gpcDate(s, line) {
  if (/^0{6}$/.test(s)) return null;
  const m = /^(\d\d)(\d\d)(\d\d)$/.exec(s);
  const y = m && 2000 + Number(m[3]);
  if (!m || !validDate(y, Number(m[2]), Number(m[1]))) refuse('damaged', { line });
  return isoDate(y, Number(m[2]), Number(m[1]));
}

function gpcNumber(s, line) {
  if (!/^\d+$/.test(s)) refuse('damaged', { line });
  return Number(s);
}

const gpcSigned = (digits, sign, line) => {
  const v = gpcNumber(digits, line);
  if (sign !== '+' && sign !== '-' && sign !== '0' && sign !== ' ') refuse('damaged', { line });
  return sign === '-' ? -v : v;
};

function* readGPC(text) {
  const lines = text.split(/\r\n|\n|\r/);
  // Every line is 128 characters; a shorter last line without its line
  // break is where a file was cut (a tool that trims the blanks at line
  // ends keeps the breaks).
  if (lines.length && lines[lines.length - 1] !== '' && lines[lines.length - 1].length < 128) refuse('cut', { line: lines.length });
  while (lines.length && lines[lines.length - 1].trim() === '') lines.pop();
  const all = [];
  let head = null;
  let first = null;
  let last = null;
  let sum = 0;
  let lastTx = null;
  const close = (line) => {
    if (head && head.opening + sum !== head.closing) refuse('totals', { line });
  };
  for (let i = 0; i < lines.length; i++) {
    const l = lines[i];
    const line = i + 1;
    const kind = l.slice(0, 3);
    if (kind === '074') {
      if (l.length < 114) refuse('cut', { line });
      close(line);
      const opening = gpcSigned(l.slice(45, 59), l[59], line);
      const closing = gpcSigned(l.slice(60, 74), l[74], line);
      head = { account: l.slice(3, 19).replace(/^0+/, ''), opening, closing, date: gpcDate(l.slice(108, 114), line),
        fromDate: gpcDate(l.slice(39, 45), line) };
      if (!first) first = head;
      last = head;
      sum = 0;
      lastTx = null;
    } else if (kind === '075') {
      if (!head) refuse('damaged', { line });
      if (l.length < 122) refuse('cut', { line });
      const cents = gpcNumber(l.slice(48, 60), line);
      const code = l[60];
      // 1 debit, 2 credit, 4 the reversal of a debit (money back), 5 the
      // reversal of a credit (money taken back).
      const sign = { 1: -1, 2: 1, 4: 1, 5: -1 }[code];
      if (!sign) refuse('damaged', { line });
      const signed = sign * cents;
      sum += signed;
      const date = gpcDate(l.slice(91, 97), line) || head.date;
      if (!date) refuse('damaged', { line });
      const counterAccount = l.slice(19, 35).replace(/^0+/, '');
      const bank = l.slice(73, 77).trim().replace(/^0+$/, '');
      const name = l.slice(97, 117).trim();
      const cur = ISO_NUM[Number(l.slice(118, 122))] || null;
      const t = tx(l.slice(35, 48).replace(/^0+/, ''), date, signed, name, '', cleanVs(l.slice(61, 71)));
      t.counterAccount = counterAccount ? (bank ? `${counterAccount}/${bank}` : counterAccount) : '';
      t.currency = cur;
      all.push(t);
      lastTx = t;
    } else if (/^07[6-9]$/.test(kind)) {
      if (!lastTx) refuse('damaged', { line });
      // 076: an extra id and date; 078 and 079: lines of the message.
      if (kind !== '076') {
        const more = l.slice(3).trim();
        if (more) lastTx.message = (lastTx.message ? lastTx.message + ' ' : '') + more.replace(/\s+/g, ' ');
        if (!lastTx.vs) lastTx.vs = vsInText(more);
      }
    } else {
      refuse(i === 0 ? 'foreign' : 'damaged', { line });
    }
    if (i % STEP === 0) yield i / lines.length;
  }
  if (!first) refuse('foreign', {});
  close(lines.length);
  const currency = all.find((t) => t.currency)?.currency || null;
  for (const t of all) delete t.currency;
  const s = span(all);
  return {
    format: 'gpc',
    account: first.account,
    currency,
    opening: fromCents(first.opening),
    closing: fromCents(last.closing),
    from: s.from || first.fromDate || first.date,
    to: s.to || last.date,
    transactions: all,
  };
}

// ---- camt.053 --------------------------------------------------------------------

const CAMT = /urn:iso:std:iso:20022:tech:xsd:camt\.053\.001\.(\d\d)/;

const camtDate = (el) => {
  const s = textOf(el, 'Dt') || textOf(el, 'DtTm');
  const m = /^(\d{4})-(\d\d)-(\d\d)/.exec(s);
  return m && validDate(+m[1], +m[2], +m[3]) ? `${m[1]}-${m[2]}-${m[3]}` : null;
};

function camtAmount(el, line) {
  const amt = child(el, 'Amt');
  // Hundredths at most: digits past them must be zeros.
  const m = amt && /^(\d+)(?:\.(\d{1,2})0*)?$/.exec(amt.text.trim());
  const c = m ? centsOf(m[2] ? `${m[1]}.${m[2]}` : m[1], '.') : null;
  if (c === null) refuse('damaged', { line });
  const dir = textOf(el, 'CdtDbtInd');
  if (dir !== 'CRDT' && dir !== 'DBIT') refuse('damaged', { line });
  return { cents: dir === 'DBIT' ? -c : c, currency: amt.attrs.Ccy || null };
}

const accountId = (acct) => textOf(acct, 'Id', 'IBAN') || textOf(acct, 'Id', 'Othr', 'Id');

// The party's name: <Nm> directly (up to 001.07) or under <Pty> (001.08).
const partyName = (p) => (p ? textOf(p, 'Nm') || textOf(p, 'Pty', 'Nm') : '');

function* readCamt(text, version) {
  const v = Number(version);
  if (v < 2 || v > 8) refuse('version', { version: `001.${version}` });
  const parsed = parseMarkup(text);
  if (parsed.error) refuse('cut', {});
  const doc = child(parsed.root, 'Document');
  const stmts = children(child(doc, 'BkToCstmrStmt'), 'Stmt');
  if (!stmts.length) refuse('foreign', {});
  const all = [];
  let account = null;
  let currency = null;
  let opening = null;
  let closing = null;
  let from = null;
  let to = null;
  let n = 0;
  const total = stmts.reduce((a, s) => a + children(s, 'Ntry').length, 0) || 1;
  for (const st of stmts) {
    const acct = child(st, 'Acct');
    account ??= accountId(acct);
    currency ??= textOf(acct, 'Ccy') || null;
    let op = null;
    let cl = null;
    for (const bal of children(st, 'Bal')) {
      const code = textOf(bal, 'Tp', 'CdOrPrtry', 'Cd');
      const a = camtAmount(bal, 0);
      currency ??= a.currency;
      if (code === 'OPBD' || (code === 'PRCD' && op === null)) op = a.cents;
      if (code === 'CLBD') cl = a.cents;
    }
    let sum = 0;
    const own = [];
    for (const e of children(st, 'Ntry')) {
      n++;
      const status = textOf(e, 'Sts') || textOf(e, 'Sts', 'Cd');
      if (status && status !== 'BOOK') continue;
      const a = camtAmount(e, 0);
      if (a.currency && currency && a.currency !== currency) refuse('mixed', {});
      const date = camtDate(child(e, 'BookgDt')) || camtDate(child(e, 'ValDt'));
      if (!date) refuse('damaged', {});
      const credit = a.cents > 0;
      const details = descendants(e, 'TxDtls')[0] || null;
      const parties = child(details, 'RltdPties');
      const other = credit ? 'Dbtr' : 'Cdtr';
      const name = partyName(child(parties, other)) || partyName(child(parties, credit ? 'UltmtDbtr' : 'UltmtCdtr'));
      const otherAcct = accountId(child(parties, `${other}Acct`));
      const remit = child(details, 'RmtInf');
      const ustrd = children(remit, 'Ustrd').map((u) => u.text.trim()).filter(Boolean).join(' ');
      const message = ustrd || textOf(details, 'AddtlTxInf') || textOf(e, 'AddtlNtryInf');
      const refs = child(details, 'Refs');
      // Czech banks put the variable symbol into the end-to-end reference
      // ("VS123" or the digits alone), some into the creditor's reference.
      const e2e = textOf(refs, 'EndToEndId');
      const vs = cleanVs(e2e) || vsInText(e2e) || cleanVs(textOf(remit, 'Strd', 'CdtrRefInf', 'Ref'))
        || vsInText(message) || vsInText(textOf(refs, 'InstrId'));
      const id = textOf(e, 'AcctSvcrRef') || textOf(refs, 'AcctSvcrRef') || textOf(e, 'NtryRef');
      const t = tx(id, date, a.cents, name, message, vs);
      t.counterAccount = otherAcct;
      own.push(t);
      sum += a.cents;
      if (n % STEP === 0) yield n / total;
    }
    if (op !== null && cl !== null && op + sum !== cl) refuse('totals', {});
    if (opening === null) opening = op;
    if (cl !== null) closing = cl;
    const fr = child(st, 'FrToDt');
    const f = (textOf(fr, 'FrDtTm') || textOf(fr, 'FrDt')).slice(0, 10);
    const tt = (textOf(fr, 'ToDtTm') || textOf(fr, 'ToDt')).slice(0, 10);
    if (/^\d{4}-\d\d-\d\d$/.test(f) && (from === null || f < from)) from = f;
    if (/^\d{4}-\d\d-\d\d$/.test(tt) && (to === null || tt > to)) to = tt;
    all.push(...own);
  }
  const s = span(all);
  return {
    format: 'camt053',
    account: account || '',
    currency,
    opening: fromCents(opening),
    closing: fromCents(closing),
    from: from || s.from,
    to: to || s.to,
    transactions: all,
  };
}

// ---- OFX -----------------------------------------------------------------------

function ofxDate(s) {
  const m = /^(\d{4})(\d\d)(\d\d)/.exec(String(s).trim());
  return m && validDate(+m[1], +m[2], +m[3]) ? `${m[1]}-${m[2]}-${m[3]}` : null;
}

function* readOFX(text) {
  const start = text.search(/<OFX>/i);
  if (start < 0) refuse('foreign', {});
  const parsed = parseMarkup(text.slice(start).replace(/<(\/?)([a-z0-9.]+)/gi, (m, s, n) => `<${s}${n.toUpperCase()}`), { sgml: true });
  if (parsed.error) refuse('cut', {});
  if (parsed.root.open.length) refuse('cut', {});
  const ofx = child(parsed.root, 'OFX');
  const rs = descendants(ofx, 'STMTRS')[0] || descendants(ofx, 'CCSTMTRS')[0];
  if (!rs) refuse('foreign', {});
  const list = child(rs, 'BANKTRANLIST');
  const items = children(list, 'STMTTRN');
  const all = [];
  let n = 0;
  for (const e of items) {
    const cents = centsOf(textOf(e, 'TRNAMT'), '.');
    const date = ofxDate(textOf(e, 'DTPOSTED'));
    if (cents === null || !date) refuse('damaged', {});
    const name = textOf(e, 'NAME') || textOf(e, 'PAYEE', 'NAME');
    const memo = textOf(e, 'MEMO');
    const t = tx(textOf(e, 'FITID'), date, cents, name, memo, vsInText(memo) || vsInText(name) || cleanVs(textOf(e, 'REFNUM')));
    all.push(t);
    if (++n % STEP === 0) yield n / items.length;
  }
  const acct = child(rs, 'BANKACCTFROM') || child(rs, 'CCACCTFROM');
  const bal = child(rs, 'LEDGERBAL');
  const closing = bal ? centsOf(textOf(bal, 'BALAMT'), '.') : null;
  if (bal && closing === null) refuse('damaged', {});
  const s = span(all);
  return {
    format: 'ofx',
    account: textOf(acct, 'ACCTID'),
    currency: textOf(rs, 'CURDEF') || null,
    opening: null,
    closing: fromCents(closing),
    from: ofxDate(textOf(list, 'DTSTART')) || s.from,
    to: ofxDate(textOf(list, 'DTEND')) || s.to,
    transactions: all,
  };
}

// ---- CSV -----------------------------------------------------------------------
//
// The columns are found by their names, compared without case, accents and
// punctuation; the first name of a list that a header holds wins (the
// booking date before the value date). A file whose columns cannot be told
// is refused with code 'columns' and its header, and read again with the
// user's choice in `opts.columns` ({ date, amount, counterparty, message,
// vs, id }: indexes into the header; -1 is none).

const NAMES = {
  date: ['datum zauctovani', 'datum zauctovani transakce', 'zauctovano', 'booking date', 'posting date', 'datum provedeni',
    'datum transakce', 'transaction date', 'datum', 'date', 'datum pohybu', 'datum splatnosti', 'value date'],
  amount: ['objem', 'castka', 'castka v mene uctu', 'zauctovana castka', 'amount', 'transaction amount', 'suma', 'value'],
  credit: ['prijem', 'pripsano', 'credit', 'kredit', 'money in', 'paid in'],
  debit: ['vydaj', 'odepsano', 'debit', 'money out', 'paid out'],
  counterparty: ['nazev protiuctu', 'nazev protistrany', 'protistrana', 'nazev uctu protistrany', 'counterparty',
    'counterparty name', 'payee', 'beneficiary', 'name', 'nazev', 'prijemce platce', 'obchodnik', 'merchant'],
  counterAccount: ['protiucet', 'cislo protiuctu', 'ucet protistrany', 'counter account', 'counterparty account', 'iban protiuctu'],
  message: ['zprava pro prijemce', 'zprava', 'poznamka', 'popis', 'popis transakce', 'informace k platbe', 'description',
    'message', 'memo', 'details', 'note', 'reference', 'zprava pro mne', 'vlastni poznamka'],
  vs: ['vs', 'variabilni symbol', 'variable symbol'],
  id: ['id pohybu', 'id transakce', 'id operace', 'transaction id', 'id', 'cislo transakce'],
  currency: ['mena', 'currency', 'mena uctu'],
};

export function findColumns(header) {
  const names = header.map(fold);
  const out = {};
  const used = new Set();
  for (const [key, list] of Object.entries(NAMES)) {
    out[key] = -1;
    for (const want of list) {
      const at = names.findIndex((nm, i) => nm === want && !used.has(i));
      if (at >= 0) {
        out[key] = at;
        used.add(at);
        break;
      }
    }
  }
  return out;
}

const hasAmount = (c) => c.amount >= 0 || (c.credit >= 0 && c.debit >= 0);

// The dates of a file: day first ("15.3.2025", "15/03/2025"), ISO
// ("2025-03-15") or month first ("03/15/2025"); a file with slashes is day
// first unless one of its dates can only be month first.
function dateReader(texts) {
  let monthFirst = false;
  for (const s of texts) {
    const m = /^\s*(\d{1,2})\/(\d{1,2})\/(\d{4})/.exec(s);
    if (m && Number(m[2]) > 12 && Number(m[1]) <= 12) monthFirst = true;
  }
  return (s) => {
    const t = String(s).trim();
    let m = /^(\d{4})-(\d{1,2})-(\d{1,2})(?:$|[T ])/.exec(t);
    if (m) return validDate(+m[1], +m[2], +m[3]) ? isoDate(+m[1], +m[2], +m[3]) : null;
    m = /^(\d{1,2})\.\s?(\d{1,2})\.\s?(\d{4})(?:$|\s)/.exec(t) || /^(\d{1,2})-(\d{1,2})-(\d{4})(?:$|\s)/.exec(t);
    if (m) return validDate(+m[3], +m[2], +m[1]) ? isoDate(+m[3], +m[2], +m[1]) : null;
    m = /^(\d{1,2})\/(\d{1,2})\/(\d{4})(?:$|\s)/.exec(t);
    if (m) {
      const [d, mo] = monthFirst ? [+m[2], +m[1]] : [+m[1], +m[2]];
      return validDate(+m[3], mo, d) ? isoDate(+m[3], mo, d) : null;
    }
    m = /^(\d{4})(\d\d)(\d\d)$/.exec(t);
    if (m) return validDate(+m[1], +m[2], +m[3]) ? isoDate(+m[1], +m[2], +m[3]) : null;
    return null;
  };
}

// The decimal mark of the amount column: the mark of the last group of one
// or two digits that any amount ends in; a comma where none does.
function decimalMark(texts) {
  for (const s of texts) {
    const m = /[.,](\d{1,2})\s*(?:[A-Za-zč€$]*)$/.exec(String(s).trim());
    if (m) return String(s).trim()[m.index];
  }
  for (const s of texts) if (/\d\.\d{3}(?:\D|$)/.test(s) && !/,/.test(s)) return ',';
  return ',';
}

// The header is the first of the first records that names a date and an
// amount column (banks write the account's details above it).
const HEADER_SEARCH = 30;

export function headerSignature(header) {
  return header.map(fold).join('|');
}

function* readCSV(text, opts) {
  const records = csvRecords(text).filter((r) => r.fields.some((f) => f.trim() !== ''));
  if (records.length === 0) refuse('empty', {});
  let at = -1;
  let cols = null;
  for (let i = 0; i < Math.min(HEADER_SEARCH, records.length); i++) {
    const c = findColumns(records[i].fields);
    if (c.date >= 0 && hasAmount(c)) {
      at = i;
      cols = c;
      break;
    }
  }
  if (opts.columns) {
    at = Math.max(0, opts.headerAt ?? (at >= 0 ? at : 0));
    cols = { ...(cols || findColumns(records[at].fields)), ...opts.columns };
  }
  if (at < 0 || !cols || cols.date < 0 || !hasAmount(cols)) {
    const first = records.find((r) => r.fields.length > 1) || records[0];
    refuse('columns', { header: first.fields, headerAt: records.indexOf(first) });
  }
  const header = records[at].fields;
  const rows = records.slice(at + 1);
  if (!rows.length) refuse('empty', {});
  const get = (f, i) => (i >= 0 && i < f.length ? f[i] : '');
  const dateOf = dateReader(rows.map((r) => get(r.fields, cols.date)));
  const amountTexts = cols.amount >= 0 ? rows.map((r) => get(r.fields, cols.amount))
    : rows.flatMap((r) => [get(r.fields, cols.credit), get(r.fields, cols.debit)]);
  const mark = decimalMark(amountTexts.filter((s) => s.trim() !== ''));
  const all = [];
  let currency = null;
  let n = 0;
  for (const { fields: f, line } of rows) {
    // A last line shorter than the header: the file was cut.
    const last = line === rows[rows.length - 1].line;
    if (f.length < (last ? header.length : Math.max(cols.date, cols.amount, cols.credit, cols.debit) + 1)) {
      refuse(last ? 'cut' : 'damaged', { line });
    }
    const date = dateOf(get(f, cols.date));
    let cents;
    if (cols.amount >= 0) cents = centsOf(get(f, cols.amount), mark);
    else {
      const cr = get(f, cols.credit).trim();
      const db = get(f, cols.debit).trim();
      const c = cr ? centsOf(cr, mark) : 0;
      const d = db ? centsOf(db, mark) : 0;
      cents = c === null || d === null ? null : Math.abs(c) - Math.abs(d);
    }
    if (!date || cents === null) refuse('damaged', { line });
    const cur = get(f, cols.currency).trim().toUpperCase();
    if (cur) {
      if (currency && cur !== currency) refuse('mixed', { line });
      currency = cur;
    }
    const msg = get(f, cols.message);
    let party = get(f, cols.counterparty);
    const counterAccount = get(f, cols.counterAccount).trim();
    if (!party && counterAccount) party = counterAccount;
    const t = tx(get(f, cols.id), date, cents, party, msg, cleanVs(get(f, cols.vs)));
    t.counterAccount = counterAccount;
    all.push(t);
    if (++n % STEP === 0) yield n / rows.length;
  }
  const s = span(all);
  return {
    format: 'csv',
    account: '',
    currency: /^[A-Z]{3}$/.test(currency || '') ? currency : null,
    opening: null,
    closing: null,
    from: s.from,
    to: s.to,
    transactions: all,
    header,
    headerAt: at,
    columns: cols,
  };
}

// ---- the file ------------------------------------------------------------------

// Which reader a file's text is for: by its content, never by its name alone.
export function statementFormat(text) {
  const head = text.slice(0, 4096);
  if (/^\uFEFF?074/.test(head)) return { format: 'gpc' };
  const camt = CAMT.exec(head);
  if (camt) return { format: 'camt053', version: camt[1] };
  if (/camt\.05[24]/.test(head)) return { format: 'foreign-camt' };
  if (/^\s*OFXHEADER\s*:/i.test(head) || /<\?OFX\b/i.test(head) || /<OFX>/i.test(head)) return { format: 'ofx' };
  if (/^\s*</.test(head)) return { format: 'foreign' };
  return { format: 'csv' };
}

// GPC is Windows-1250 by definition; OFX 1.x says its character set in its
// header; everything else is UTF-8, else Windows-1250 (decodeCSV).
function textOfBytes(b) {
  const ascii = new TextDecoder('latin1').decode(b.subarray(0, 512));
  if (/^074/.test(ascii)) return new TextDecoder('windows-1250').decode(b);
  const cs = /CHARSET\s*:\s*(\d{4})/i.exec(ascii);
  if (/OFXHEADER\s*:/i.test(ascii) && cs && /^12[05]\d$/.test(cs[1])) {
    try {
      return new TextDecoder(`windows-${cs[1]}`).decode(b);
    } catch { /* an unknown code page reads as the others do */ }
  }
  const enc = /<\?xml[^>]*encoding\s*=\s*["']([\w-]+)["']/i.exec(ascii);
  if (enc && !/^utf-?8$/i.test(enc[1])) {
    try {
      return new TextDecoder(enc[1]).decode(b);
    } catch { refuse('damaged', {}); }
  }
  return decodeCSV(b);
}

export function* readStatementSteps(bytes, name = '', opts = {}) {
  try {
    const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
    if (b.length === 0) refuse('empty', {});
    if (b.subarray(0, 4096).includes(0) && !(b[0] === 0xFF || b[0] === 0xFE)) refuse('foreign', {});
    const text = textOfBytes(b);
    const kind = statementFormat(text);
    let res;
    if (kind.format === 'gpc') res = yield* readGPC(text.replace(/^\uFEFF/, ''));
    else if (kind.format === 'camt053') res = yield* readCamt(text, kind.version);
    else if (kind.format === 'ofx') res = yield* readOFX(text);
    else if (kind.format === 'csv') res = yield* readCSV(text, opts);
    else refuse('foreign', {});
    if (!res.transactions.length && res.opening === null && res.closing === null) refuse('empty', {});
    res.name = String(name || '');
    return res;
  } catch (e) {
    if (e instanceof Refusal) return { error: { code: e.code, ...e.extra } };
    throw e;
  }
}

export function readStatement(bytes, name = '', opts = {}) {
  const steps = readStatementSteps(bytes, name, opts);
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
  }
}

const REASON = {
  foreign: ['Soubor není výpis z účtu v žádném ze známých formátů (GPC/ABO, camt.053, OFX, CSV banky).',
    'The file is not a bank statement in any known format (GPC/ABO, camt.053, OFX, bank CSV).'],
  cut: ['Soubor je neúplný (useknutý): chybí jeho konec.', 'The file is incomplete (cut off): its end is missing.'],
  damaged: ['Soubor je poškozený: údaj nelze přečíst.', 'The file is damaged: a field cannot be read.'],
  totals: ['Součet pohybů nesouhlasí s počátečním a konečným zůstatkem: soubor je neúplný nebo poškozený.',
    'The movements do not add up to the opening and closing balance: the file is incomplete or damaged.'],
  version: ['Tuto verzi camt.053 program nezná.', 'This version of camt.053 is not known to the program.'],
  mixed: ['Výpis obsahuje pohyby v různých měnách.', 'The statement holds movements in different currencies.'],
  empty: ['Ve výpisu nejsou žádné pohyby.', 'The statement holds no movements.'],
  columns: ['Nepodařilo se poznat sloupce s datem a částkou.', 'The date and amount columns could not be told.'],
};

// Why a file was refused, in the language given ('cs' or 'en').
export function statementErrorText(error, lang, name = '') {
  const [cs, en] = REASON[error.code] || REASON.damaged;
  const where = error.line ? pick(` (řádek ${error.line})`, ` (line ${error.line})`, lang) : '';
  const ver = error.version ? ` (${error.version})` : '';
  const file = name ? pick(`„${name}“: `, `“${name}”: `, lang) : '';
  return file + pick(cs, en, lang).replace(/\.$/, `${where}${ver}.`) + pick(' Nic z něj nebylo načteno.', ' Nothing was taken from it.', lang);
}
