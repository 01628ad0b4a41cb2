// CSV files of a month and of a year: written for a spreadsheet, read back
// into the displayed document.
//
// The writers and readers at the top are pure: they take the document and a
// context { lang, cats, NM, when, newId } and return text, or a new document
// and a count; they never touch the document they are given. The bottom half
// binds them to the page: the header buttons, the save dialog, the file field
// and the message boxes.
//
// Byte rules of both files: UTF-8 with a byte-order mark, rows joined by a
// bare LF with none after the last row, fields joined by ";", every field in
// double quotes (a quote doubled inside), an empty row as a line of zero
// length, numbers as plain digits with a leading "-" when negative.

import { ui, now, today } from '../core/state.js';
import { uid, commit } from '../core/data.js';
import {
  calcBil, recActive, isRecSkipped, recAmtForMonth, recDayForMonth, getRecNote,
} from '../core/calc.js';
import { S, pN } from '../toolkit/i18n.js';
import { monthListsFor } from '../core/lists.js';

// ---- texts -------------------------------------------------------------------

const tx = (lang, key) => {
  const table = S[lang] || S.cs;
  return Object.hasOwn(table, key) ? table[key] : key;
};
const pair = (lang, cs, en) => (lang === 'en' ? en : cs);

const ONE_TIME_LABEL = { cs: 'Jednorázové položky', en: 'One-time items' };

// Section labels are recognised in both languages whatever the interface
// language, so a file keeps its accounts and recurring items across languages.
const SECTIONS = new Map([
  [S.cs.pevne, 'fixed'], [S.en.pevne, 'fixed'],
  [S.cs.tekute, 'liquid'], [S.en.tekute, 'liquid'],
  [S.cs.recSectionIn, 'dovnitr'], [S.en.recSectionIn, 'dovnitr'],
  [S.cs.recSectionOut, 'ven'], [S.en.recSectionOut, 'ven'],
  [ONE_TIME_LABEL.cs, 'ot'], [ONE_TIME_LABEL.en, 'ot'],
]);

// Header and summary rows inside a section: a row of that name is never an
// account or an item.
const SKIP_WORDS = [
  'Roční bilance', 'Annual balance', 'Příjmy', 'Income', 'Výdaje', 'Expenses',
  'Celkový majetek dnes', 'Total assets today',
  'Celkový majetek na konci roku', 'Total assets end of year',
  'Název', 'Name', 'Měsíc', 'Month', 'recurring',
];
const SKIP_KEYS = ['amount', 'fromMonth', 'toMonth', 'dayMonth', 'day', 'type', 'note'];

const typeLabel = (lang, type) => (type === 'dovnitr'
  ? pair(lang, 'Dovnitř', 'Income')
  : pair(lang, 'Ven', 'Expense'));

// The context of the page as it is now; tests build their own.
export function pageContext() {
  return { lang: ui.lang, cats: ui.advCategories || [], NM: ui.NM, when: today(), newId: uid };
}

// ---- writing -------------------------------------------------------------------

// Texts are single-line everywhere the program takes them, but a document
// edited by hand could hold a line break, which would split the row.
const q = (v) => '"' + String(v == null ? '' : v).replace(/\r\n|[\r\n]/g, ' ').replace(/"/g, '""') + '"';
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
  const lines = [row([tx(lang, 'name'), tx(lang, 'day'), tx(lang, 'amount'), tx(lang, 'type'),
    tx(lang, 'note'), tx(lang, 'category'), 'recurring'])];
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

// The value of the last month that holds one, looking from December back.
function latestLiquid(r) {
  const v = Array.isArray(r.v) ? r.v : [];
  for (let m = 11; m >= 0; m--) if (v[m] !== null && v[m] !== undefined) return v[m];
  return 0;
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
  const L = (key) => tx(lang, key);
  const lines = [row([L('item'), ...MS, pair(lang, 'Typ', 'Kind'),
    pair(lang, 'V čistém majetku', 'In net assets'), L('note')])];
  lines.push('', row([L('pevne')]));
  for (const r of d.pevne || []) {
    if (!r || typeof r !== 'object') continue;
    const v = Array.isArray(r.v) ? r.v : [];
    const snaps = [];
    for (let m = 0; m < 12; m++) snaps.push(yearNum(v[m]));
    const lia = r.kind === 'liability';
    lines.push(row([r.name, ...snaps,
      lia ? pair(lang, 'Závazek', 'Liability') : pair(lang, 'Aktivum', 'Asset'),
      r.inNetAssets === false ? 'ne' : 'ano', r.note || '']));
  }
  lines.push(row([L('tekute')]));
  for (const r of d.tekute || []) {
    if (!r || typeof r !== 'object') continue;
    lines.push(row([r.name, yearNum(latestLiquid(r)), r.note || '']));
  }
  const b = calcBil(d, ctx.when);
  lines.push('',
    row([L('annualBal'), yearNum(b.bilance)]),
    row([L('income'), yearNum(b.rp)]),
    row([L('expenses'), yearNum(b.rv)]),
    row([L('assetsNow'), yearNum(b.assetsNow)]),
    row([L('assetsEOY'), yearNum(b.assetsEOY)]));
  const recHeader = row([L('name'), L('amount'), L('fromMonth'), L('toMonth'), L('dayMonth'),
    L('category'), L('note'), 'overrides', 'skips']);
  for (const [dir, label] of [['dovnitr', 'recSectionIn'], ['ven', 'recSectionOut']]) {
    lines.push('', row([L(label)]), recHeader);
    for (const it of recList(d, dir)) lines.push(recRow(d, it, ctx));
  }
  lines.push('', row([ONE_TIME_LABEL[lang] || ONE_TIME_LABEL.cs]),
    row([L('name'), L('day'), L('amount'), L('type'), L('note'), L('category'), pair(lang, 'Měsíc', 'Month')]));
  for (let m = 0; m < 12; m++) {
    for (const o of otList(d, m)) {
      lines.push(row([o.name, yearNum(o.day), yearNum(o.amount), typeLabel(lang, o.type),
        o.note || '', catName(cats, o.cat), MO[m]]));
    }
  }
  return lines.join('\n');
}

const two = (n) => String(n).padStart(2, '0');

// "20250315-2025-03.csv" for a month, "20250315-2025-rocni.csv" for a year.
export function csvFileName(date, year, mi) {
  const stamp = `${date.getFullYear()}${two(date.getMonth() + 1)}${two(date.getDate())}`;
  return `${stamp}-${year}-${mi == null ? 'rocni' : two(mi + 1)}.csv`;
}

// ---- reading -------------------------------------------------------------------

// One line into its fields. Quotes may open and close anywhere in a field;
// a doubled quote inside quotes is one quote; nothing is trimmed.
export function parseCSVRow(line) {
  const fields = [];
  let cur = '';
  let inQ = false;
  for (let i = 0; i < line.length; i++) {
    const c = line[i];
    if (c === '"') {
      if (inQ && line[i + 1] === '"') {
        cur += '"';
        i++;
      } else {
        inQ = !inQ;
      }
    } else if (c === ';' && !inQ) {
      fields.push(cur);
      cur = '';
    } else {
      cur += c;
    }
  }
  fields.push(cur);
  return fields;
}

// The lines after the header, or null when the text has fewer than two lines.
// A CR before the LF (what a spreadsheet saves) belongs to the line end, not
// to the last field: left there it would spoil every last field ("yes\r")
// and every one-field section label.
export function csvLines(text) {
  const lines = String(text).trim().split('\n');
  if (lines.length < 2) return null;
  return lines.slice(1).map((l) => (l.endsWith('\r') ? l.slice(0, -1) : l));
}

// The leading integer of a field, or NaN. Digits too many for a number read
// as no number, never as Infinity.
export function intOf(s) {
  const m = /^\s*([+-]?\d+)/.exec(s == null ? '' : String(s));
  if (!m) return NaN;
  const n = Number(m[1]) + 0; // "-0" reads as 0
  return Number.isFinite(n) ? n : NaN;
}

const amountOf = (s) => {
  const n = pN(s);
  return Number.isFinite(n) ? n : 0;
};
const dayOf = (s) => {
  const n = intOf(s);
  return n ? n : 1; // 0 and NaN alike
};
const isIncome = (s) => {
  const low = String(s == null ? '' : s).toLowerCase();
  return low.includes('dovnit') || low === 'income';
};
const has = (f, i) => i < f.length && f[i] !== '';

function monthListOf(d, m) {
  const map = d.ot;
  if (!Array.isArray(map[m])) map[m] = [];
  return map[m];
}

// A map holding one entry per month; an entry of the wrong shape is replaced.
function monthEntry(map, m, kind) {
  const cur = map[m];
  const ok = kind === 'list' ? Array.isArray(cur) : cur !== null && typeof cur === 'object' && !Array.isArray(cur);
  if (!ok) map[m] = kind === 'list' ? [] : {};
  return map[m];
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

// Month file → new one-time items of month mi. Recurring rows ("yes") are
// never imported. Returns null for a text of fewer than two lines.
export function readMonthCSV(d, mi, text, ctx) {
  const lines = csvLines(text);
  if (!lines) return null;
  const doc = cloneDoc(d);
  let count = 0;
  for (const line of lines) {
    const f = parseCSVRow(line);
    if (f.length < 4) continue;
    const name = f[0];
    const amount = amountOf(f[2]);
    if (f[6] === 'yes' || name === '' || amount === 0) continue;
    monthListOf(doc, mi).push({
      id: ctx.newId(),
      name,
      amount,
      day: dayOf(f[1]),
      type: isIncome(f[3]) ? 'dovnitr' : 'ven',
      note: f[4] || '',
    });
    count++;
  }
  return { doc, count };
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

// Year file → the document with its accounts and recurring items merged by
// name and its one-time items added. Returns null for fewer than two lines.
export function readYearCSV(d, text, ctx) {
  const lines = csvLines(text);
  if (!lines) return null;
  const { lang, cats, NM } = ctx;
  const { MO } = monthListsFor(lang);
  const skip = new Set([...SKIP_WORDS, ...SKIP_KEYS.map((k) => tx(lang, k))]);
  const doc = cloneDoc(d);
  const idx = {
    fixed: nameIndex(doc.pevne),
    liquid: nameIndex(doc.tekute),
    dovnitr: nameIndex(doc.rec.dovnitr),
    ven: nameIndex(doc.rec.ven),
  };
  let section = null;
  let count = 0;

  const fixedRow = (f, name) => {
    let r = idx.fixed.get(name);
    if (!r) {
      r = { id: ctx.newId(), name, kind: 'asset', inNetAssets: true, v: new Array(12).fill(0),
        vday: {}, note: '', linkedRecId: null };
      doc.pevne.push(r);
      idx.fixed.set(name, r);
    }
    if (!Array.isArray(r.v)) r.v = new Array(12).fill(0);
    for (let m = 0; m < 12; m++) if (has(f, m + 1)) r.v[m] = amountOf(f[m + 1]);
    const kind = String(f[13] == null ? '' : f[13]).toLowerCase();
    r.kind = kind.includes('z') || kind === 'liability' ? 'liability' : 'asset';
    r.inNetAssets = !['ne', 'no', 'false'].includes(String(f[14] == null ? '' : f[14]).toLowerCase());
    if (has(f, 15)) r.note = f[15];
    count++;
  };

  const liquidRow = (f, name) => {
    let r = idx.liquid.get(name);
    if (!r) {
      r = { id: ctx.newId(), name, v: new Array(12).fill(null), note: '' };
      doc.tekute.push(r);
      idx.liquid.set(name, r);
    }
    r.v = new Array(12).fill(null);
    // The file holds one balance, the latest; it lands in today's month.
    if (!(f.length > 1 && f[1] === '')) r.v[NM] = amountOf(f[1]);
    if (has(f, 2)) r.note = f[2];
    count++;
  };

  const recRowIn = (f, name, dir) => {
    const amount = amountOf(f[1]);
    if (amount === 0) return;
    const day = dayOf(f[4]);
    let active;
    if (f[2] === 'months') {
      active = { months: monthsOf(f[3] == null ? '' : f[3]) };
    } else {
      const from = intOf(f[2]) || 0;
      // Our writer leaves a to-month of January empty; a to-month that is
      // missing or unreadable means through December.
      let to;
      if (f[3] === '') to = 0;
      else {
        to = intOf(f[3]);
        if (Number.isNaN(to)) to = 11;
      }
      active = { from, to };
    }
    let it = idx[dir].get(name);
    if (!it) {
      it = { id: ctx.newId(), name };
      doc.rec[dir].push(it);
      idx[dir].set(name, it);
    }
    it.amount = amount;
    it.day = day;
    if (active.months) {
      it.months = active.months;
      delete it.from;
      delete it.to;
    } else {
      it.from = active.from;
      it.to = active.to;
      delete it.months;
    }
    setOptional(it, 'cat', catKey(cats, f[5] == null ? '' : f[5]));
    setOptional(it, 'note', f[6] == null ? '' : f[6]);
    if (has(f, 7)) {
      for (const entry of f[7].split(',')) {
        const [m, a, dd] = entry.split(':').map(intOf);
        if (!(m >= 0 && m <= 11)) continue;
        monthEntry(doc.recOverrides, m, 'map')[it.id] = {
          name,
          // "2:5" has no day part at all: that is the row's day as well.
          amount: Number.isFinite(a) ? a : 0,
          day: Number.isFinite(dd) ? dd : day,
        };
      }
    }
    if (has(f, 8)) {
      for (const entry of f[8].split(',')) {
        const m = intOf(entry);
        if (!(m >= 0 && m <= 11)) continue;
        const list = monthEntry(doc.recSkip, m, 'list');
        if (!list.includes(it.id)) list.push(it.id);
      }
    }
    count++;
  };

  const otRow = (f, name) => {
    const amount = amountOf(f[2]);
    if (amount === 0) return;
    const m = MO.indexOf(f[6]);
    if (m < 0) return;
    const o = {
      id: ctx.newId(),
      name,
      amount,
      day: dayOf(f[1]),
      type: isIncome(f[3]) ? 'dovnitr' : 'ven',
      note: f[4] || '',
    };
    setOptional(o, 'cat', catKey(cats, f[5] == null ? '' : f[5]));
    monthListOf(doc, m).push(o);
    count++;
  };

  for (const line of lines) {
    const f = parseCSVRow(line);
    const name = f[0];
    if (name === '') continue;
    const next = SECTIONS.get(name);
    if (next) {
      section = next;
      continue;
    }
    if (!section || skip.has(name)) continue;
    if (section === 'fixed') fixedRow(f, name);
    else if (section === 'liquid') liquidRow(f, name);
    else if (section === 'ot') otRow(f, name);
    else recRowIn(f, name, section);
  }
  return { doc, count };
}

// ---- the page ------------------------------------------------------------------

const say = (msg) => globalThis.alert?.(msg);

// Replaces the document's contents in place: whoever holds ui.data keeps
// holding the displayed document.
function adopt(result) {
  for (const k of Object.keys(ui.data)) if (!Object.hasOwn(result.doc, k)) delete ui.data[k];
  Object.assign(ui.data, result.doc);
  commit();
}

export function importMonthCSV(mi, text) {
  const res = readMonthCSV(ui.data, mi, text, pageContext());
  if (!res) return;
  adopt(res);
  if (res.count > 0) {
    say(pair(ui.lang, `Importováno ${res.count} položek.`, `Imported ${res.count} items.`));
  }
}

export function importYearCSV(text) {
  const res = readYearCSV(ui.data, text, pageContext());
  if (!res) return;
  adopt(res);
  if (res.count > 0) {
    say(pair(ui.lang, `Importováno ${res.count} řádků.`, `Imported ${res.count} rows.`));
  }
}

function webDownload(body, name) {
  const url = URL.createObjectURL(new Blob([body], { type: 'text/csv;charset=utf-8;' }));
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
export async function downloadCSV(text, name) {
  const body = '\uFEFF' + text;
  const bridge = globalThis.hostBridge;
  if (bridge && bridge.dialog && typeof bridge.dialog.save === 'function'
    && bridge.fs && typeof bridge.fs.writeTextFile === 'function') {
    try {
      const path = await bridge.dialog.save({
        defaultPath: name, filters: [{ name: 'CSV', extensions: ['csv'] }],
      });
      if (path == null || path === '') return 'cancelled';
      await bridge.fs.writeTextFile(path, body);
      return 'saved';
    } catch (e) {
      console.error('CSV save failed, using a download instead:', e);
    }
  }
  webDownload(body, name);
  return 'downloaded';
}

export function exportMonthCSV(mi) {
  return downloadCSV(monthCSV(ui.data, mi, pageContext()), csvFileName(now(), ui.yr, mi));
}

export function exportYearCSV() {
  return downloadCSV(yearCSV(ui.data, pageContext()), csvFileName(now(), ui.yr));
}

const FILE_FIELD_ID = 'csv-file';

// Reads the picked file as UTF-8 (a byte-order mark dropped, invalid bytes as
// U+FFFD) and imports it into month mi, or as a year file without a month.
// The field stays in the page until the next pick, so it can be reached
// while its chooser is open; a pick without a file does nothing.
export function triggerFileImport(mi) {
  document.getElementById(FILE_FIELD_ID)?.remove();
  const input = document.createElement('input');
  input.type = 'file';
  input.accept = '.csv';
  input.id = FILE_FIELD_ID;
  input.hidden = true;
  const month = typeof mi === 'number' ? mi : null;
  input.addEventListener('change', async () => {
    const file = input.files && input.files[0];
    if (!file) return;
    input.remove();
    let text;
    try {
      text = await file.text();
    } catch (e) {
      say(pair(ui.lang,
        `Soubor „${file.name}“ se nepodařilo přečíst. Nic nebylo změněno.`,
        `The file “${file.name}” could not be read. Nothing was changed.`));
      return;
    }
    if (month === null) importYearCSV(text);
    else importMonthCSV(month, text);
  });
  document.body.append(input);
  input.click();
}
