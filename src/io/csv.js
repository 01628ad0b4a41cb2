// CSV files of a month and of a year: written for a spreadsheet, read back
// into the displayed document.
//
// The writers and readers at the top are pure: they take the document and a
// context { lang, cats, NM, when, newId } and return text, or a new document
// and a count; they never touch the document they are given. The items,
// overrides and skips a read adds are made by the core's writers
// (core/items.js, data.js), as a dialog's are. The bottom half
// binds them to the page: the header buttons, the save dialog, the file field
// and the message boxes.
//
// Byte rules of both files: UTF-8 with a byte-order mark, rows joined by a
// bare LF with none after the last row, fields joined by ";", every field in
// double quotes (a quote doubled inside), an empty row as a line of zero
// length, numbers as plain digits with a leading "-" when negative.

import {
  ui, now, today, storageRoomSteps, storageRoomGuess,
} from '../core/state.js';
import { uid, commit, replaceDocument, sk, skipRecThisMonth } from '../core/data.js';
import { saveOtItem, saveRecItem, updateRecItem, setRecOverride, setOtNote } from '../core/items.js';
import {
  calcBil, recActive, isRecSkipped, recAmtForMonth, recDayForMonth, getRecNote, liqVal,
} from '../core/calc.js';
import { S, t, pick, countOf, fmtNum } from '../toolkit/i18n.js';
import { h } from '../toolkit/utils.js';
import { pushLayer, closeLayer, LEVEL } from '../toolkit/layers.js';
import { monthListsFor, MO_CS, MO_EN, MS_CS, MS_EN, MAX_NAME, MAX_NOTE } from '../core/lists.js';
import { readFileAmount, fileDecimalMark } from '../core/amounts.js';
import { jsonSteps } from '../core/json-steps.js';
import { monthTx } from '../core/bank.js';

// ---- texts -------------------------------------------------------------------


const ONE_TIME_LABEL = { cs: 'Jednorázové položky', en: 'One-time items' };
const BANK_LABEL = { cs: 'Pohyby z výpisů', en: 'Statement movements' };

// Section labels are recognised in both languages whatever the interface
// language, so a file keeps its accounts and recurring items across languages.
const SECTIONS = new Map([
  [S.cs.pevne, 'fixed'], [S.en.pevne, 'fixed'],
  [S.cs.tekute, 'liquid'], [S.en.tekute, 'liquid'],
  [S.cs.recSectionIn, 'dovnitr'], [S.en.recSectionIn, 'dovnitr'],
  [S.cs.recSectionOut, 'ven'], [S.en.recSectionOut, 'ven'],
  [ONE_TIME_LABEL.cs, 'ot'], [ONE_TIME_LABEL.en, 'ot'],
  [BANK_LABEL.cs, 'bank'], [BANK_LABEL.en, 'bank'],
]);

// Header and summary rows inside a section, in both languages: a row of that
// name is never an account or an item.
const SKIP_WORDS = [
  'Roční bilance', 'Annual balance', 'Příjmy', 'Income', 'Výdaje', 'Expenses',
  'Celkový majetek dnes', 'Total assets today',
  'Celkový majetek na konci roku', 'Total assets end of year',
  'Název', 'Name', 'Měsíc', 'Month', 'recurring',
];
const SKIP_KEYS = ['amount', 'fromMonth', 'toMonth', 'dayMonth', 'day', 'type', 'note'];
const SKIP = new Set([...SKIP_WORDS, ...SKIP_KEYS.flatMap((k) => [S.cs[k], S.en[k]])]);

const typeLabel = (lang, type) => (type === 'dovnitr'
  ? pick('Dovnitř', 'Income', lang)
  : pick('Ven', 'Expense', lang));

// The context of the page as it is now; tests build their own.
export function pageContext() {
  return { lang: ui.lang, cats: ui.advCategories || [], NM: ui.NM, when: today(), newId: uid };
}

// ---- writing -------------------------------------------------------------------

// Every field is quoted, so a line break (a note of several lines) stays
// inside its field; the readers keep it there.
const q = (v) => '"' + String(v == null ? '' : v).replace(/\r\n|\r/g, '\n').replace(/"/g, '""') + '"';
const row = (fields) => fields.map(q).join(';');

// Whole numbers without grouping or exponent; a value that is not a number
// is written as 0 rather than as "NaN".
export function numText(v) {
  const x = Math.round(Number(v));
  if (!Number.isFinite(x)) return '0';
  if (Math.abs(x) >= 1e21) return BigInt(x).toString();
  return String(x === 0 ? 0 : x);
}

// The year file writes every 0, empty or missing value as an empty field.
const yearNum = (v) => (Number(v) ? numText(v) : '');

export function catName(cats, key) {
  if (key == null || key === '') return '';
  const k = String(key);
  const c = (cats || []).find((x) => x && String(x.key) === k);
  return c && c.name != null ? String(c.name) : k;
}

function catKey(cats, name) {
  if (name === '') return '';
  const c = (cats || []).find((x) => x && x.name != null && String(x.name) === name);
  return c ? String(c.key) : '';
}

const otList = (d, m) => {
  const list = d.ot && d.ot[m];
  return Array.isArray(list) ? list.filter((o) => o && typeof o === 'object') : [];
};
const recList = (d, dir) => (d.rec && Array.isArray(d.rec[dir]) ? d.rec[dir] : [])
  .filter((it) => it && typeof it === 'object');

export function monthCSV(d, mi, ctx) {
  const { lang, cats } = ctx;
  const lines = [row([t('name', lang), t('day', lang), t('amount', lang), t('type', lang),
    t('note', lang), t('category', lang), 'recurring'])];
  for (const dir of ['dovnitr', 'ven']) {
    for (const it of recList(d, dir)) {
      if (!recActive(it, mi) || isRecSkipped(d, mi, it.id)) continue;
      lines.push(row([it.name, numText(recDayForMonth(d, it, mi)), numText(recAmtForMonth(d, it, mi)),
        typeLabel(lang, dir), getRecNote(d, mi, it.id), catName(cats, it.cat), 'yes']));
    }
  }
  for (const o of otList(d, mi)) {
    lines.push(row([o.name, numText(o.day), numText(o.amount), typeLabel(lang, o.type),
      o.note || '', catName(cats, o.cat), 'no']));
  }
  return lines.join('\n');
}


function recRow(d, it, ctx) {
  const custom = Array.isArray(it.months);
  const overrides = [];
  const skips = [];
  for (let m = 0; m < 12; m++) {
    const month = d.recOverrides && d.recOverrides[m];
    const ov = month && typeof month === 'object' && Object.hasOwn(month, it.id) ? month[it.id] : null;
    if (ov && typeof ov === 'object') {
      const day = ov.day != null ? ov.day : it.day;
      overrides.push(`${m}:${numText(ov.amount)}:${numText(day)}`);
    }
    if (isRecSkipped(d, m, it.id)) skips.push(String(m));
  }
  return row([
    it.name,
    yearNum(it.amount),
    custom ? 'months' : yearNum(it.from),
    custom ? it.months.map(numText).join(',') : yearNum(it.to == null ? 11 : it.to),
    yearNum(it.day),
    catName(ctx.cats, it.cat),
    it.note || '',
    overrides.join(','),
    skips.join(','),
  ]);
}

export function yearCSV(d, ctx) {
  const { lang, cats } = ctx;
  const { MO, MS } = monthListsFor(lang);
  const lines = [row([t('item', lang), ...MS, pick('Typ', 'Kind', lang),
    pick('V čistém majetku', 'In net assets', lang), t('note', lang)])];
  lines.push('', row([t('pevne', lang)]));
  for (const r of d.pevne || []) {
    if (!r || typeof r !== 'object') continue;
    const v = Array.isArray(r.v) ? r.v : [];
    const snaps = [];
    for (let m = 0; m < 12; m++) snaps.push(yearNum(v[m]));
    const lia = r.kind === 'liability';
    lines.push(row([r.name, ...snaps,
      lia ? pick('Závazek', 'Liability', lang) : pick('Aktivum', 'Asset', lang),
      r.inNetAssets === false ? 'ne' : 'ano', r.note || '']));
  }
  lines.push(row([t('tekute', lang)]));
  for (const r of d.tekute || []) {
    if (!r || typeof r !== 'object') continue;
    lines.push(row([r.name, yearNum(liqVal(r, 11)), r.note || '']));
  }
  const b = calcBil(d, ctx.when);
  lines.push('',
    row([t('annualBal', lang), yearNum(b.bilance)]),
    row([t('income', lang), yearNum(b.rp)]),
    row([t('expenses', lang), yearNum(b.rv)]),
    row([t('assetsNow', lang), yearNum(b.assetsNow)]),
    row([t('assetsEOY', lang), yearNum(b.assetsEOY)]));
  const recHeader = row([t('name', lang), t('amount', lang), t('fromMonth', lang), t('toMonth', lang), t('dayMonth', lang),
    t('category', lang), t('note', lang), 'overrides', 'skips']);
  for (const [dir, label] of [['dovnitr', 'recSectionIn'], ['ven', 'recSectionOut']]) {
    lines.push('', row([t(label, lang)]), recHeader);
    for (const it of recList(d, dir)) lines.push(recRow(d, it, ctx));
  }
  lines.push('', row([ONE_TIME_LABEL[lang] || ONE_TIME_LABEL.cs]),
    row([t('name', lang), t('day', lang), t('amount', lang), t('type', lang), t('note', lang), t('category', lang), pick('Měsíc', 'Month', lang)]));
  for (let m = 0; m < 12; m++) {
    for (const o of otList(d, m)) {
      lines.push(row([o.name, yearNum(o.day), yearNum(o.amount), typeLabel(lang, o.type),
        o.note || '', catName(cats, o.cat), MO[m]]));
    }
  }
  bankSection(d, lines, lang);
  return lines.join('\n');
}

// The movements taken in from bank statements, one row each, after the
// one-time items (only when the year holds any): the amount exact in
// hundredths with a point, the item it pays named by its kind and name (an
// id would mean nothing in another profile the file is read into).
const centsText = (c) => `${c < 0 ? '-' : ''}${Math.floor(Math.abs(c) / 100)}.${two(Math.abs(c) % 100)}`;

function bankSection(d, lines, lang) {
  const rowsOf = [];
  for (let m = 0; m < 12; m++) rowsOf.push(...monthTx(d, m).map((tx) => [m, tx]));
  if (!rowsOf.length) return;
  lines.push('', row([BANK_LABEL[lang] || BANK_LABEL.cs]),
    row([pick('Datum', 'Date', lang), t('amount', lang), pick('Protistrana', 'Counterparty', lang),
      pick('Zpráva', 'Message', lang), 'VS', 'ID', pick('Klíč', 'Key', lang), pick('Platí položku', 'Pays item', lang)]));
  for (const [m, tx] of rowsOf) {
    const item = tx.match ? paidItemName(d, m, tx.match) : null;
    lines.push(row([tx.date, centsText(tx.cents), tx.counterparty, tx.message, tx.vs, tx.id, tx.key,
      item === null ? '' : `${tx.match.kind}:${item}`]));
  }
}

function paidItemName(d, m, match) {
  const list = match.kind === 'rec' ? [...recList(d, 'dovnitr'), ...recList(d, 'ven')] : otList(d, m);
  const it = list.find((x) => x.id === match.id);
  return it ? it.name : null;
}

const two = (n) => String(n).padStart(2, '0');

// "20250315-2025-03.csv" for a month, "20250315-2025-rocni.csv" for a year
// ("…-2025-annual.csv" in English): the name is in the interface's language.
export function csvFileName(date, year, mi, lang) {
  const stamp = `${date.getFullYear()}${two(date.getMonth() + 1)}${two(date.getDate())}`;
  return `${stamp}-${year}-${mi == null ? pick('rocni', 'annual', lang) : two(mi + 1)}.csv`;
}

// ---- reading -------------------------------------------------------------------
//
// A file comes in as bytes (decodeCSV), is split into records (csvRecords),
// and is read by readMonthCSV / readYearCSV into a new document with what was
// added and what was skipped, line by line. Files written by this program
// read back exactly; files that a spreadsheet saved again, or that another
// program wrote, are read as meant where that is certain and reported where
// it is not.

const UTF8 = new TextDecoder('utf-8', { fatal: true });

// The text of a picked file. UTF-8, with or without the byte-order mark, is
// what this program writes and what most programs save; bytes that are not
// valid UTF-8 are Windows-1250, what Czech spreadsheet programs save by
// default (a file in ISO 8859-2 reads the same but for a few letters).
// UTF-16 with its byte-order mark is what a spreadsheet's "Unicode text"
// saves.
export function decodeCSV(bytes) {
  const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  if (b[0] === 0xFF && b[1] === 0xFE) return new TextDecoder('utf-16le').decode(b.subarray(2));
  if (b[0] === 0xFE && b[1] === 0xFF) return new TextDecoder('utf-16be').decode(b.subarray(2));
  const body = b[0] === 0xEF && b[1] === 0xBB && b[2] === 0xBF ? b.subarray(3) : b;
  try {
    return UTF8.decode(body);
  } catch {
    return new TextDecoder('windows-1250').decode(body);
  }
}

// One record from position i: fields split at sep, quoted as RFC 4180 has it.
// A field that starts with a double quote (spaces before it are dropped)
// runs to the closing quote, "" inside being one quote, and may hold the
// separator and line breaks; a run of line breaks inside quotes becomes one
// space, since every text of the program is a single line. What follows the
// closing quote up to the separator is kept as it stands, and a quote inside
// a field that did not start with one is an ordinary character. A line ends
// at LF, CR LF or a lone CR. With multiline off a line break always ends the
// record: the reading of a line whose quote never closes.
function readRecord(text, start, sep, multiline) {
  const n = text.length;
  const fields = [];
  let cur = '';
  let inQ = false;
  let quoted = false;
  let lines = 0;
  let i = start;
  const lineEnd = (at) => (text[at] === '\r' && text[at + 1] === '\n' ? 2 : 1);
  while (i < n) {
    const c = text[i];
    if (inQ) {
      if (c === '"') {
        if (text[i + 1] === '"') {
          cur += '"';
          i += 2;
        } else {
          inQ = false;
          i++;
        }
      } else if (c === '\n' || c === '\r') {
        if (!multiline) break;
        // A line break inside quotes belongs to the field, one per line end.
        i += lineEnd(i);
        lines++;
        cur += '\n';
      } else {
        // The run up to the next quote or line break in one piece.
        let j = i + 1;
        while (j < n && text[j] !== '"' && text[j] !== '\n' && text[j] !== '\r') j++;
        cur += text.slice(i, j);
        i = j;
      }
    } else if (c === sep) {
      fields.push(cur);
      cur = '';
      quoted = false;
      i++;
    } else if (c === '\n' || c === '\r') {
      break;
    } else if (c === '"' && !quoted && cur.trim() === '') {
      cur = '';
      inQ = true;
      quoted = true;
      i++;
    } else {
      let j = i + 1;
      while (j < n && text[j] !== sep && text[j] !== '"' && text[j] !== '\n' && text[j] !== '\r') j++;
      const run = text.slice(i, j);
      cur += run;
      i = j;
      if (!quoted && /\S/.test(run)) quoted = true; // no opening quote from here on
    }
  }
  fields.push(cur);
  const open = inQ && i >= n;
  if (i < n) {
    // The line end that closed the record.
    i += lineEnd(i);
    lines++;
  }
  return { fields, next: i, lines, open };
}

// One line into its fields (sep ";" unless told).
export function parseCSVRow(line, sep = ';') {
  return readRecord(String(line), 0, sep, false).fields;
}

// The separator a file uses: the one under which its first line (the
// header) has the most fields; ";" when they tie, as in a one-field header.
const SEPARATORS = [';', '\t', ','];
export function detectSeparator(text) {
  let best = ';';
  let most = 0;
  for (const sep of SEPARATORS) {
    const count = readRecord(text, 0, sep, false).fields.length;
    if (count > most) {
      best = sep;
      most = count;
    }
  }
  return best;
}

// Every record of the text with the line it starts on (1 = the first line):
// { fields, line }. A record whose quote never closes is read as its own
// line, so one stray quote cannot swallow the rest of the file. The
// byte-order mark goes; a record of one empty field (an empty line) is kept,
// the readers pass over it.
export function csvRecords(text, sep) {
  return runSteps(recordSteps(text, sep));
}

// A long read goes in steps: the generators below yield { done, total }
// every STEP_ROWS records or rows (the page draws a frame and its progress
// line in between, and may stop there) and return what the plain function
// returns; runSteps runs one to its end at once.
export const STEP_ROWS = 2000;

export function runSteps(steps) {
  for (;;) {
    const r = steps.next();
    if (r.done) return r.value;
  }
}

function* recordSteps(text, sep) {
  let s = String(text);
  if (s.charCodeAt(0) === 0xFEFF) s = s.slice(1);
  const use = sep || detectSeparator(s);
  const out = [];
  let i = 0;
  let line = 1;
  while (i < s.length) {
    let r = readRecord(s, i, use, true);
    if (r.open) r = readRecord(s, i, use, false);
    out.push({ fields: r.fields, line });
    line += r.lines;
    i = r.next;
    // Half the way is the scan, measured in characters.
    if (out.length % STEP_ROWS === 0) yield { done: i / s.length / 2, total: 1 };
  }
  return out;
}

const blank = (f) => f.every((x) => x.trim() === '');

// The header and the records to read, or null when there are none (an empty
// file, a header alone, white space). The first line is the header unless
// `isData` says it is a row already (a file saved without a header): then it
// is read like the others rather than lost. In steps (see runSteps).
function* fileRecordSteps(text, isData) {
  const all = (yield* recordSteps(text)).filter((r) => !blank(r.fields));
  if (all.length === 0) return null;
  const header = all[0].fields;
  const rows = isData(header) ? all : all.slice(1);
  return rows.length ? { header, rows } : null;
}

// A month file's line whose amount field holds an amount is an item, not a
// header: no header names its amount column with a number.
const monthRowFirst = (f) => {
  if (f.length < 4) return false;
  const r = readFileAmount(f[2]);
  return r.ok && !r.empty && r.value !== 0;
};

// The leading integer of a field, or NaN. Digits too many for a number read
// as no number, never as Infinity.
export function intOf(s) {
  const m = /^\s*([+-]?\d+)/.exec(s == null ? '' : String(s));
  if (!m) return NaN;
  const n = Number(m[1]) + 0; // "-0" reads as 0
  return Number.isFinite(n) ? n : NaN;
}

const dayOf = (s) => {
  const n = intOf(s);
  return n ? n : 1; // 0 and NaN alike
};
const isIncome = (s) => {
  const low = String(s == null ? '' : s).trim().toLowerCase();
  return low.includes('dovnit') || low === 'income';
};
const has = (f, i) => i < f.length && f[i] !== '';
const field = (f, i) => (f[i] == null ? '' : f[i]);

// Month names of both languages, full and short, in any letter case: a file
// written with one interface language reads with the other.
const MONTH_INDEX = new Map();
for (const list of [MO_CS, MO_EN, MS_CS, MS_EN]) list.forEach((name, m) => MONTH_INDEX.set(name.toLowerCase(), m));
export const monthOfName = (s) => {
  const m = MONTH_INDEX.get(String(s == null ? '' : s).trim().toLowerCase());
  return m === undefined ? -1 : m;
};

// How many skipped lines of one reason the message lists by number.
export const FIRST_LINES = 3;

// What a read adds up: the count of rows taken in, and per reason the lines
// left out. Reasons: 'fields' (too few fields), 'recurring' (a recurring row
// of a month file), 'name' (no name), 'amount' (an amount that cannot be
// read or is beyond the limit), 'zero' (an amount of 0), 'month' (no month
// of that name), 'section' (a row of a year file before its first section).
function tally() {
  const t = { count: 0, skipped: {}, ambiguous: { count: 0, lines: [], sample: null } };
  t.skip = (reason, line) => {
    const s = t.skipped[reason] || (t.skipped[reason] = { count: 0, lines: [] });
    s.count++;
    if (s.lines.length < FIRST_LINES) s.lines.push(line);
  };
  // A name or note longer than the program keeps is cut, and counted.
  t.cut = { count: 0, rows: 0, lines: [] };
  let cutLine = null;
  t.keep = (text, max, line) => {
    const s = text == null ? '' : String(text);
    if (s.length <= max) return s;
    t.cut.count++;
    if (line !== cutLine) {
      cutLine = line;
      t.cut.rows++;
      if (t.cut.lines.length < FIRST_LINES) t.cut.lines.push(line);
    }
    return s.slice(0, max);
  };
  t.unclear = (line, text, value) => {
    const a = t.ambiguous;
    a.count++;
    if (a.lines.length < FIRST_LINES && !a.lines.includes(line)) a.lines.push(line);
    if (!a.sample) a.sample = { text: String(text).trim(), value };
  };
  return t;
}

// The result without the tally's methods: plain data, safe to clone.
function result(doc, t, extra) {
  return { doc, count: t.count, skipped: t.skipped, ambiguous: t.ambiguous, cut: t.cut, ...extra };
}

// A name is one line: a line break a file put in it reads as a space.
const oneLine = (s) => String(s).replace(/\r\n|[\r\n]/g, ' ');

// Reads amount fields against the file's decimal mark, noting the ones the
// file leaves open. Returns the number, or null when it cannot be read.
function amountReader(texts, t) {
  const mark = fileDecimalMark(texts);
  return (text, line) => {
    const r = readFileAmount(text, mark);
    if (!r.ok) return null;
    if (r.ambiguous) t.unclear(line, text, r.value);
    return r.value;
  };
}

// A one-time item of month m with its note, by the dialogs' writer.
function addOt(doc, m, vals, note, ctx) {
  setOtNote(saveOtItem(doc, m, null, vals, ctx.newId()), note);
}

function cloneDoc(d) {
  const doc = structuredClone(d);
  const obj = (x) => x !== null && typeof x === 'object';
  if (!Array.isArray(doc.pevne)) doc.pevne = [];
  if (!Array.isArray(doc.tekute)) doc.tekute = [];
  if (!obj(doc.rec) || Array.isArray(doc.rec)) doc.rec = {};
  if (!Array.isArray(doc.rec.dovnitr)) doc.rec.dovnitr = [];
  if (!Array.isArray(doc.rec.ven)) doc.rec.ven = [];
  for (const k of ['ot', 'recNotes', 'recSkip', 'recOverrides']) if (!obj(doc[k])) doc[k] = {};
  return doc;
}

// Which kind of file a header is: our year file starts with "Položka"/"Item"
// and the short month names, our month file ends its header with "recurring".
function headerKind(header) {
  const first = field(header, 0).trim();
  if ((first === S.cs.item || first === S.en.item) && monthOfName(field(header, 1)) === 0) return 'year';
  if ((first === S.cs.name || first === S.en.name) && field(header, 6).trim() === 'recurring') return 'month';
  return null;
}

// Month file → new one-time items of month mi. Recurring rows ("yes") are
// never imported. Returns null for a file with no row after its header;
// a year file read here adds nothing and says { wrongKind: 'year' }.
export function readMonthCSV(d, mi, text, ctx) {
  return runSteps(readMonthSteps(d, mi, text, ctx));
}

// readMonthCSV in steps (see runSteps).
export function* readMonthSteps(d, mi, text, ctx) {
  const file = yield* fileRecordSteps(text, monthRowFirst);
  if (!file) return null;
  const doc = cloneDoc(d);
  const t = tally();
  if (headerKind(file.header) === 'year') return result(doc, t, { wrongKind: 'year' });
  const amountOf = amountReader(file.rows.map((r) => field(r.fields, 2)), t);
  let n = 0;
  for (const { fields: f, line } of file.rows) {
    if (++n % STEP_ROWS === 0) yield { done: 0.5 + n / file.rows.length / 2, total: 1 };
    if (f.length < 4) { t.skip('fields', line); continue; }
    if (f[6] === 'yes') { t.skip('recurring', line); continue; }
    const name = oneLine(f[0]);
    if (name === '') { t.skip('name', line); continue; }
    const amount = amountOf(f[2], line);
    if (amount === null) { t.skip('amount', line); continue; }
    if (amount === 0) { t.skip('zero', line); continue; }
    addOt(doc, mi, { name: t.keep(name, MAX_NAME, line), amount, day: dayOf(f[1]), type: isIncome(f[3]) ? 'dovnitr' : 'ven' },
      t.keep(f[4] || '', MAX_NOTE, line), ctx);
    t.count++;
  }
  // Nothing read under a header that is no month file's: the columns are
  // what is wrong, not each row's amount.
  if (t.count === 0 && headerKind(file.header) === null) return result(doc, t, { wrongKind: 'columns' });
  return result(doc, t);
}

// The first row of each name, kept current as rows are appended, so a file
// of thousands of rows does not search the list once per row.
function nameIndex(list) {
  const idx = new Map();
  for (const r of list) if (r && typeof r === 'object' && !idx.has(r.name)) idx.set(r.name, r);
  return idx;
}

function setOptional(obj, key, value) {
  if (value === '') delete obj[key];
  else obj[key] = value;
}

// Active months of a "months" row: an empty entry names no month, so the
// empty field our writer makes for an item without months reads back empty.
function monthsOf(s) {
  const out = new Set();
  for (const part of String(s).split(',')) {
    const e = part.trim();
    if (e === '') continue;
    const n = Number(e);
    if (Number.isInteger(n) && n >= 0 && n <= 11) out.add(n);
  }
  return [...out].sort((a, b) => a - b);
}

// The amount fields of a year file's rows, by their sections.
function* yearAmountFields(rows) {
  for (const { section, f } of rows) {
    if (section === 'fixed') {
      for (let i = 1; i < 13 && i < f.length; i++) yield f[i];
    } else if (section !== 'bank') {
      yield field(f, section === 'ot' ? 2 : 1);
    }
  }
}

const BANK_DATE = /^(\d{4})-(\d\d)-(\d\d)$/;

// The rows of a year file with their sections: a label row switches the
// section; empty rows and the header and summary rows inside a section are
// passed over; a row before the first label is skipped as 'section'.
function yearRows(rows, t) {
  const out = [];
  let section = null;
  for (const { fields: f, line } of rows) {
    const name = f[0];
    if (name === '') continue;
    const next = SECTIONS.get(name);
    if (next) {
      section = next;
      continue;
    }
    if (section === 'bank' && !BANK_DATE.test(name)) continue; // its header
    if (SKIP.has(name)) continue;
    if (!section) { t.skip('section', line); continue; }
    out.push({ section, f, name, line });
  }
  return out;
}

// A year file's rows are read one by one by the reader of their section.
// Each gets `rd`: the new document, the tally, the context, the file's
// amount reader (amountOf(text, line): the number, or null) and the first
// row or item of each name by section (idx), which a row of that name
// updates instead of adding another.

// A fixed row: its twelve snapshots, kind, inclusion in net assets and note.
function readFixedRow(rd, f, name, line) {
  // Every snapshot is read before the row changes: one that cannot be read
  // leaves the whole row out.
  const snaps = [];
  for (let m = 0; m < 12; m++) {
    if (!has(f, m + 1)) continue;
    const v = rd.amountOf(f[m + 1], line);
    if (v === null) return rd.t.skip('amount', line);
    snaps.push([m, v]);
  }
  let r = rd.idx.fixed.get(name);
  if (!r) {
    r = { id: rd.ctx.newId(), name, kind: 'asset', inNetAssets: true, v: new Array(12).fill(0),
      vday: {}, note: '', linkedRecId: null };
    rd.doc.pevne.push(r);
    rd.idx.fixed.set(name, r);
  }
  if (!Array.isArray(r.v)) r.v = new Array(12).fill(0);
  for (const [m, v] of snaps) r.v[m] = v;
  const kind = field(f, 13).toLowerCase();
  r.kind = kind.includes('z') || kind.trim() === 'liability' ? 'liability' : 'asset';
  r.inNetAssets = !['ne', 'no', 'false'].includes(field(f, 14).trim().toLowerCase());
  if (has(f, 15)) r.note = rd.t.keep(f[15], MAX_NOTE, line);
  rd.t.count++;
}

// A liquid row: the file holds one balance, the latest; it lands in today's
// month. An empty field is no balance; a row without the field is a balance
// of 0.
function readLiquidRow(rd, f, name, line) {
  const none = f.length > 1 && f[1] === '';
  const v = none ? null : rd.amountOf(field(f, 1), line);
  if (!none && v === null) return rd.t.skip('amount', line);
  let r = rd.idx.liquid.get(name);
  if (!r) {
    r = { id: rd.ctx.newId(), name, v: new Array(12).fill(null), note: '' };
    rd.doc.tekute.push(r);
    rd.idx.liquid.set(name, r);
  }
  r.v = new Array(12).fill(null);
  if (!none) r.v[rd.ctx.NM] = v;
  if (has(f, 2)) r.note = rd.t.keep(f[2], MAX_NOTE, line);
  rd.t.count++;
  rd.liquids++;
}

// When a recurring row is active, as saveRecItem takes it: the months of a
// "months" row, else the range. Our writer leaves a to-month of January
// empty; a to-month that is missing or unreadable means through December.
function recSchedule(f) {
  if (f[2] === 'months') return { mode: 'custom', months: monthsOf(field(f, 3)) };
  const from = intOf(f[2]) || 0;
  let to;
  if (f[3] === '') to = 0;
  else {
    to = intOf(f[3]);
    if (Number.isNaN(to)) to = 11;
  }
  return { mode: 'range', from, to };
}

// A recurring row of section `dir`: the item (updated when one of its name
// is there already), its note, then its overrides ("month:amount:day") and
// skipped months.
function readRecRow(rd, f, name, dir, line) {
  const amount = rd.amountOf(field(f, 1), line);
  if (amount === null) return rd.t.skip('amount', line);
  if (amount === 0) return rd.t.skip('zero', line);
  const day = dayOf(f[4]);
  const vals = { name, amount, day, cat: catKey(rd.ctx.cats, field(f, 5)), ...recSchedule(f) };
  let it = rd.idx[dir].get(name);
  if (it) {
    updateRecItem(it, vals);
  } else {
    it = saveRecItem(rd.doc, dir, null, vals, rd.ctx.newId());
    rd.idx[dir].set(name, it);
  }
  setOptional(it, 'note', rd.t.keep(field(f, 6), MAX_NOTE, line));
  if (has(f, 7)) {
    for (const entry of f[7].split(',')) {
      const [m, a, dd] = entry.split(':').map(intOf);
      if (!(m >= 0 && m <= 11)) continue;
      // "2:5" has no day part at all: that is the row's day as well.
      setRecOverride(rd.doc, m, it, { name, amount: Number.isFinite(a) ? a : 0, day: Number.isFinite(dd) ? dd : day });
    }
  }
  if (has(f, 8)) {
    for (const entry of f[8].split(',')) {
      const m = intOf(entry);
      if (m >= 0 && m <= 11) skipRecThisMonth(rd.doc, m, it.id);
    }
  }
  rd.t.count++;
}

// A one-time row, added to the month it names.
function readOtRow(rd, f, name, line) {
  const amount = rd.amountOf(field(f, 2), line);
  if (amount === null) return rd.t.skip('amount', line);
  if (amount === 0) return rd.t.skip('zero', line);
  const m = monthOfName(f[6]);
  if (m < 0) return rd.t.skip('month', line);
  addOt(rd.doc, m, {
    name, amount, day: dayOf(f[1]), type: isIncome(f[3]) ? 'dovnitr' : 'ven', cat: catKey(rd.ctx.cats, field(f, 5)),
  }, rd.t.keep(f[4] || '', MAX_NOTE, line), rd.ctx);
  rd.t.count++;
}

// Year file → the document with its accounts and recurring items merged by
// name and its one-time items added. Returns null for a file with no row
// after its header; a month file read here adds nothing and says
// { wrongKind: 'month' }.
export function readYearCSV(d, text, ctx) {
  return runSteps(readYearSteps(d, text, ctx));
}

// readYearCSV in steps (see runSteps).
export function* readYearSteps(d, text, ctx) {
  const file = yield* fileRecordSteps(text, (f) => SECTIONS.has(f[0]));
  if (!file) return null;
  const doc = cloneDoc(d);
  const t = tally();
  if (headerKind(file.header) === 'month') return result(doc, t, { wrongKind: 'month' });
  const rows = yearRows(file.rows, t);
  const rd = {
    doc, t, ctx,
    amountOf: amountReader(yearAmountFields(rows), t),
    idx: {
      fixed: nameIndex(doc.pevne),
      liquid: nameIndex(doc.tekute),
      dovnitr: nameIndex(doc.rec.dovnitr),
      ven: nameIndex(doc.rec.ven),
    },
    liquids: 0,
  };
  const bankRows = [];
  let n = 0;
  for (const { section, f, name: full, line } of rows) {
    if (++n % STEP_ROWS === 0) yield { done: 0.5 + n / rows.length / 2, total: 1 };
    const name = t.keep(oneLine(full), MAX_NAME, line);
    if (section === 'fixed') readFixedRow(rd, f, name, line);
    else if (section === 'liquid') readLiquidRow(rd, f, name, line);
    else if (section === 'ot') readOtRow(rd, f, name, line);
    else if (section === 'bank') readBankRow(rd, bankRows, f, name, line);
    else readRecRow(rd, f, name, section, line);
  }
  takeBankRows(doc, bankRows, t);
  // A year file holds each liquid account's latest balance only.
  return result(doc, t, rd.liquids ? { liquid: { count: rd.liquids, month: ctx.NM } } : {});
}

// A movement of a statement: kept aside until the file's own rows are read
// (takeBankRows finds the item it pays by name among them and passes over a
// movement the year holds already, as a statement read twice is).
function readBankRow({ doc, t }, bankRows, f, name, line) {
  const m = BANK_DATE.exec(name);
  const cents = /^-?\d+(\.\d{1,2})?$/.test(field(f, 1).trim()) ? Math.round(Number(field(f, 1)) * 100) : null;
  if (!m || Number(m[1]) !== doc.year || cents === null) return t.skip('amount', line);
  bankRows.push({ mi: Number(m[2]) - 1, f, tx: { key: field(f, 6) || `${name}|${cents}|${line}`, id: field(f, 5), date: name, cents,
    counterparty: field(f, 2), message: field(f, 3), vs: field(f, 4), match: null } });
}

function takeBankRows(doc, rows, t) {
  if (!rows.length) return;
  // The file carries each movement's key: the same one again is held.
  const held = new Set();
  const ids = new Set();
  for (let m = 0; m < 12; m++) {
    for (const tx of monthTx(doc, m)) {
      held.add(tx.key);
      if (tx.id) ids.add(tx.id);
    }
  }
  if (!doc.bank || typeof doc.bank !== 'object') doc.bank = { tx: {}, files: [] };
  if (!doc.bank.tx || typeof doc.bank.tx !== 'object') doc.bank.tx = {};
  if (!Array.isArray(doc.bank.files)) doc.bank.files = [];
  for (const { mi, f, tx } of rows) {
    if (held.has(tx.key) || (tx.id && ids.has(tx.id))) continue;
    held.add(tx.key);
    const [kind, ...rest] = field(f, 7).split(':');
    const nm = rest.join(':');
    const list = kind === 'rec' ? [...doc.rec.dovnitr, ...doc.rec.ven] : kind === 'ot' ? otList(doc, mi) : [];
    const it = nm && list.find((x) => x && x.name === nm);
    tx.match = it ? { kind, id: it.id } : null;
    if (!Array.isArray(doc.bank.tx[mi])) doc.bank.tx[mi] = [];
    doc.bank.tx[mi].push(tx);
    t.count++;
  }
}

// ---- the message -----------------------------------------------------------------

const REASONS = {
  fields: ['příliš málo polí', 'too few fields'],
  recurring: ['opakující se položka (ty se ze souboru měsíce nenačítají)', 'recurring item (not read from a month file)'],
  name: ['bez názvu', 'no name'],
  amount: ['částka, kterou nelze přečíst', 'amount that cannot be read'],
  zero: ['nulová částka', 'amount of 0'],
  month: ['neznámý měsíc', 'unknown month'],
  section: ['mimo oddíl ročního souboru', 'outside a section of a year file'],
};

// The word before a list of line numbers: in Czech a list takes "řádky"
// however long it is ("řádků 2, 3, 4" is the form after a count, not here).
const lineWords = (lang, n) => countOf(lang, n, ['řádek', 'řádky', 'řádky'], ['line', 'lines']).replace(/^\d+ /, '');

function lineList(lang, { count, lines }) {
  const more = count > lines.length ? ', …' : '';
  return `${lineWords(lang, count)} ${lines.join(', ')}${more}`;
}

// The columns a month file has, in order, as its header names them.
const monthColumns = (lang) => [t('name', lang), t('day', lang), t('amount', lang), t('type', lang),
  t('note', lang), t('category', lang)].join(', ');

// The message box after an import, from what the read returned: what was
// added, what was skipped and why with the first lines of each reason, and
// the amounts read as thousands that the file left open. `kind` is 'month'
// or 'year'; `name` the file's name. A read that added nothing says that
// nothing was changed.
export function importMessage(res, { lang, kind, name }) {
  const file = pick(`„${name}“`, `“${name}”`, lang);
  if (!res || res.wrongKind) {
    const why = !res
      ? pick(`Soubor ${file} neobsahuje žádné řádky s daty.`, `The file ${file} holds no rows of data.`, lang)
      : res.wrongKind === 'year'
        ? pick(`Soubor ${file} je roční soubor; načtěte ho v ročním přehledu.`, `The file ${file} is a year file; import it from the annual view.`, lang)
        : res.wrongKind === 'columns'
          ? pick(`Sloupce souboru ${file} nejsou sloupce souboru měsíce, proto se z něj nic nenačetlo. Soubor měsíce má sloupce ${monthColumns(lang)}.`,
            `The columns of the file ${file} are not those of a month file, so nothing was read from it. A month file has the columns ${monthColumns(lang)}.`, lang)
          : pick(`Soubor ${file} je soubor jednoho měsíce; načtěte ho v měsíčním přehledu.`, `The file ${file} is a month file; import it from the monthly view.`, lang);
    return `${why} ${pick('Nic nebylo změněno.', 'Nothing was changed.', lang)}`;
  }
  const parts = [];
  if (res.count > 0) {
    const what = kind === 'month'
      ? countOf(lang, res.count, ['položka', 'položky', 'položek'], ['item', 'items'])
      : countOf(lang, res.count, ['řádek', 'řádky', 'řádků'], ['row', 'rows']);
    parts.push(pick(`Importováno ${what}.`, `Imported ${what}.`, lang));
  } else {
    parts.push(pick(`Ze souboru ${file} se nepodařilo načíst nic. Nic nebylo změněno.`,
      `Nothing could be read from the file ${file}. Nothing was changed.`, lang));
  }
  const reasons = Object.entries(res.skipped || {});
  if (reasons.length) {
    const total = reasons.reduce((s, [, v]) => s + v.count, 0);
    const list = reasons.map(([r, v]) => `${lineList(lang, v)}: ${pick(...REASONS[r], lang)}`).join('; ');
    const lines = countOf(lang, total, ['řádek', 'řádky', 'řádků'], ['line', 'lines']);
    parts.push(pick(`Přeskočeno ${lines} — ${list}.`, `Skipped ${lines} — ${list}.`, lang));
  }
  const l = res.liquid;
  if (res.count > 0 && l && l.count > 0) {
    const month = monthListsFor(lang).MO[l.month] ?? '';
    parts.push(pick(`Roční soubor nese u každého tekutého účtu jen poslední stav. Ten byl načten jako hodnota dnešního měsíce (${month}) a ostatní měsíce zůstaly prázdné (tekutých účtů: ${l.count}), takže čistý majetek v jiných měsících se může lišit od původního.`,
      `A year file carries only the latest balance of each liquid account. It was read as the value of this month (${month}) and the other months were left empty (liquid accounts: ${l.count}), so the net assets of other months may differ from the original.`, lang));
  }
  const c = res.cut;
  if (res.count > 0 && c && c.count > 0) {
    parts.push(pick(`Zkrácená pole, delší, než program uchová (název ${MAX_NAME}, poznámka ${MAX_NOTE} znaků): ${c.count}, ${lineList(lang, { count: c.rows, lines: c.lines })}.`,
      `Fields cut, longer than the program keeps (a name ${MAX_NAME}, a note ${MAX_NOTE} characters): ${c.count}, ${lineList(lang, { count: c.rows, lines: c.lines })}.`, lang));
  }
  const a = res.ambiguous;
  if (res.count > 0 && a && a.count > 0) {
    const what = countOf(lang, a.count, ['částka', 'částky', 'částek'], ['amount', 'amounts']);
    const eg = `${a.sample.text} = ${fmtNum(a.sample.value)}`;
    parts.push(pick(`${what} s tečkou nebo čárkou před třemi číslicemi: čteno jako tisíce (např. ${eg}), ${lineList(lang, a)}. Zkontrolujte je.`,
      `${what} with a point or comma before three digits: read as thousands (e.g. ${eg}), ${lineList(lang, a)}. Please check them.`, lang));
  }
  return parts.join('\n');
}

// ---- the page ------------------------------------------------------------------

const say = (msg) => globalThis.alert?.(msg);

const sizeText = (b) => {
  const [n, unit] = b >= 1048576 ? [b / 1048576, 'MB'] : [Math.max(0.1, b / 1024), 'kB'];
  return `${n.toFixed(1).replace('.', pick(',', '.'))} ${unit}`;
};

export function sayTooLarge(room) {
  const over = sizeText(room.bytes - room.quota);
  say(pick(
    `Import je pro úložiště příliš velký: potřeboval by o ${over} víc, než úložiště pojme (${sizeText(room.quota)}). Nic nebylo změněno.`,
    `The import is too large for the storage: it needs ${over} more than the storage holds (${sizeText(room.quota)}). Nothing was changed.`));
}

// Past this size (some 25 000 rows) a file is read in slices that leave the
// page a frame between them, under a progress line with a Cancel; smaller
// ones are read at once (and the function answers at once, as before): each
// frame between slices costs as much as the slice, so slicing a file that
// reads in a few hundred ms only makes it slower. A file this large is also
// judged before it is read (tooLargeToRead).
export const SLICED_FROM_CHARS = 1000000;
const SLICE_MS = 40;

// A file of tens of megabytes takes seconds to read and to measure, only to
// be refused when it cannot fit. So the first SAMPLE_CHARS of it are read on
// their own first, into an empty document: what they add, in the stored
// form, times the file's length over theirs, is about what the whole file
// adds. Refused here only when it would not fit even at half that size
// (a file's first rows may be longer than the rest); anything nearer is
// read and measured exactly. Returns the estimate when it refuses.
const SAMPLE_CHARS = 1 << 18;
function tooLargeToRead(text, readPart) {
  if (text.length < SLICED_FROM_CHARS) return null;
  const cut = text.lastIndexOf('\n', SAMPLE_CHARS);
  if (cut <= 0) return null;
  const part = readPart(text.slice(0, cut));
  if (!part || part.wrongKind || part.count === 0) return null;
  const room = storageRoomGuess(sk(ui.data.year), JSON.stringify(part.doc), text.length / cut);
  return room.now + (room.bytes - room.now) / 2 > room.quota ? room : null;
}

// Shares of the progress line: the read, the new document's text, the size
// check.
const READ_SHARE = 0.75;
const TEXT_SHARE = 0.8;

function* scaled(steps, from, to) {
  let r;
  while (!(r = steps.next()).done) {
    const v = r.value;
    yield from + (to - from) * (typeof v === 'number' ? v : v.done / v.total);
  }
  return r.value;
}

// The read of a file, then, when it added anything, the size check on the
// document it made, in steps (see runSteps): the document stays as it is.
// Returns { res, text, room }: what the read returned, the new document's
// JSON and whether storage can keep it (storageRoom).
function* importSteps(read) {
  const res = yield* scaled(read, 0, READ_SHARE);
  if (!res || res.wrongKind || res.count === 0) return { res };
  const text = yield* scaled(jsonSteps(res.doc), READ_SHARE, TEXT_SHARE);
  const room = yield* scaled(storageRoomSteps(sk(ui.data.year), text), TEXT_SHARE, 1);
  return { res, text, room };
}

// An import that storage could not keep is refused before anything changes:
// adopted, it would stay in memory and make every later save of the session
// fail. One that added nothing changes nothing: no save, no redraw; the
// message says why. `name` is the file's name, for the message.
function finish({ res, text, room }, kind, name) {
  if (room && !room.fits) {
    sayTooLarge(room);
    return res;
  }
  if (room) {
    replaceDocument(ui.data, res.doc);
    commit({ text });
  }
  say(importMessage(res, { lang: ui.lang, kind, name }));
  return res;
}

// Runs `steps` (a generator yielding the share done, 0–1) a slice at a
// time. Resolves { value } when done, { error } when a step threw, or
// { cancelled: true } when the user stopped it; the read works on a copy, so
// a stop leaves the document as it was. The box covers the page while it
// reads: the copy must not miss an edit made meanwhile. `name`: the file's,
// for the progress line; `label`: the box's name for assistive technology;
// `abovePanels`: over the settings panels too (an import started there).
export function readInSlices(steps, name, { label = pick('Import CSV', 'CSV import'), abovePanels = false } = {}) {
  return new Promise((resolve) => {
    const overlay = h('div', abovePanels ? 'import-progress-overlay above-panels' : 'import-progress-overlay');
    const box = h('div', 'import-progress');
    box.setAttribute('role', 'dialog');
    box.setAttribute('aria-label', label);
    const line = h('div', 'import-progress-line', { role: 'status' });
    const bar = h('progress', null, { max: 100, value: 0 });
    let layer = null;
    let over = false;
    const end = (outcome) => {
      if (over) return;
      over = true;
      if (layer) closeLayer(layer);
      resolve(outcome);
    };
    // The box closes once the Cancel's click has gone its way: closed at once,
    // the click would seem to land outside every layer and close a panel
    // below (the settings panel, for a data folder's import). No slice runs
    // in between.
    let stopped = false;
    const stop = () => {
      stopped = true;
      setTimeout(() => end({ cancelled: true }), 0);
    };
    const cancel = h('button', 'btn-cc', { type: 'button', textContent: t('cancel'), onclick: stop });
    box.append(line, bar, cancel);
    overlay.append(box);
    const show = (part) => {
      const pct = Math.min(99, Math.floor(part * 100));
      bar.value = pct;
      line.textContent = pick(`Načítám „${name}“… ${pct} %`, `Reading “${name}”… ${pct} %`);
      if (layer) return;
      document.body.append(overlay);
      layer = pushLayer(overlay, {
        box, initialFocus: cancel, level: abovePanels ? LEVEL.picker : LEVEL.dialog,
        onClose: () => { overlay.remove(); end({ cancelled: true }); },
      });
    };
    const slice = () => {
      if (over || stopped) return;
      const until = performance.now() + SLICE_MS;
      let r;
      try {
        do { r = steps.next(); } while (!r.done && performance.now() < until);
      } catch (error) {
        end({ error }); // the caller says why
        return;
      }
      if (r.done) { end({ value: r.value }); return; }
      show(r.value);
      // A task queued from an animation frame runs after that frame's paint.
      requestAnimationFrame(() => setTimeout(slice, 0));
    };
    slice();
  });
}

// A month or year import: judged before the read when large, then read
// and checked at once or in slices, then adopted or refused.
function importFile(text, kind, name, read) {
  const s = String(text);
  const ctx = pageContext();
  const early = tooLargeToRead(s, (part) => runSteps(read({}, part, ctx)));
  if (early) {
    sayTooLarge(early);
    return Promise.resolve(null); // only a file read in slices is judged early
  }
  const steps = importSteps(read(ui.data, s, ctx));
  if (s.length < SLICED_FROM_CHARS) return finish(runSteps(steps), kind, name);
  return readInSlices(steps, name).then((r) => {
    if (r.error) throw r.error;
    return r.cancelled ? null : finish(r.value, kind, name);
  });
}

export function importMonthCSV(mi, text, name = '') {
  return importFile(text, 'month', name, (d, s, ctx) => readMonthSteps(d, mi, s, ctx));
}

export function importYearCSV(text, name = '') {
  return importFile(text, 'year', name, readYearSteps);
}

function webDownload(body, name, type) {
  const url = URL.createObjectURL(new Blob([body], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  a.style.display = 'none';
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

// The host's save dialog first; the web view's download (into the download
// folder, never over an existing file) when the host has no dialog or the
// dialog or the write fails. A cancelled dialog ends the export: the user
// said no, and a file turning up in the download folder anyway would be a
// surprise. Resolves with what happened: 'saved', 'cancelled', 'downloaded'.
// `filter` is the save dialog's one file kind ({ name, extensions }).
export async function saveTextFile(body, name, filter, type) {
  return (await saveTextFileWhere(body, name, filter, type)).how;
}

/**
 * saveTextFile, also telling where the file went: { how, path } with the
 * path the host wrote ('saved'), or the name offered to the download
 * folder ('downloaded', path '').
 */
export async function saveTextFileWhere(body, name, filter, type) {
  const bridge = globalThis.hostBridge;
  if (bridge && bridge.dialog && typeof bridge.dialog.save === 'function'
    && bridge.fs && typeof bridge.fs.writeTextFile === 'function') {
    try {
      const path = await bridge.dialog.save({ defaultPath: name, filters: [filter] });
      if (path == null || path === '') return { how: 'cancelled', path: '' };
      const written = await bridge.fs.writeTextFile(path, body);
      return { how: 'saved', path: typeof written === 'string' && written ? written : path };
    } catch (e) {
      console.error('Saving through the dialog failed, using a download instead:', e);
    }
  }
  webDownload(body, name, type);
  return { how: 'downloaded', path: '' };
}

export function downloadCSV(text, name) {
  return saveTextFile('\uFEFF' + text, name, { name: 'CSV', extensions: ['csv'] }, 'text/csv;charset=utf-8;');
}

export function exportMonthCSV(mi) {
  return downloadCSV(monthCSV(ui.data, mi, pageContext()), csvFileName(now(), ui.yr, mi, ui.lang));
}

export function exportYearCSV() {
  return downloadCSV(yearCSV(ui.data, pageContext()), csvFileName(now(), ui.yr, undefined, ui.lang));
}

const FILE_FIELD_ID = 'csv-file';

// Reads the picked file's bytes, turns them into text (decodeCSV) and imports
// it into month mi, or as a year file without a month.
// The field stays in the page until the next pick, so it can be reached
// while its chooser is open; a pick without a file does nothing.
export function triggerFileImport(mi) {
  document.getElementById(FILE_FIELD_ID)?.remove();
  const input = document.createElement('input');
  input.type = 'file';
  // Tab-separated text from a spreadsheet is often saved as .tsv or .txt.
  input.accept = '.csv,.tsv,.txt';
  input.id = FILE_FIELD_ID;
  input.hidden = true;
  const month = typeof mi === 'number' ? mi : null;
  input.addEventListener('change', async () => {
    const file = input.files && input.files[0];
    if (!file) return;
    input.remove();
    let text;
    try {
      text = decodeCSV(await file.arrayBuffer());
    } catch (e) {
      say(pick(`Soubor „${file.name}“ se nepodařilo přečíst. Nic nebylo změněno.`,
        `The file “${file.name}” could not be read. Nothing was changed.`));
      return;
    }
    if (month === null) importYearCSV(text, file.name);
    else importMonthCSV(month, text, file.name);
  });
  document.body.append(input);
  input.click();
}
