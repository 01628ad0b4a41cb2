import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { freshEmpty, freshTemplate } from '../../src/core/data.js';
import {
  monthCSV, yearCSV, readMonthCSV, readYearCSV, parseCSVRow, csvFileName, numText,
  csvRecords, detectSeparator, decodeCSV, importMessage,
} from '../../src/io/csv.js';
import { MAX_NAME, MAX_NOTE } from '../../src/core/lists.js';

const fixture = (name) => readFileSync(new URL(`./fixtures/${name}`, import.meta.url), 'utf8');

const CATS = [{ key: 'bydleni', name: 'Bydlení' }, { key: 'jidlo', name: 'Jídlo' }];
const ids = () => {
  let n = 0;
  return () => `n${++n}`;
};
const ctx = (over = {}) => ({
  lang: 'cs', cats: CATS, NM: 2, when: { current: false, NM: 2, ND: 15 }, newId: ids(), ...over,
});

// Small enough to check by hand: quotes and semicolons in texts, a month
// override with a note, a custom-months item skipped once, a January-only
// item (its to-month 0 is written as an empty field), an unknown category
// key, an amount of 0, a liability without snapshots.
function smallDoc() {
  return {
    year: 2025,
    pevne: [
      { id: 'f1', name: 'Spoření "A"', kind: 'asset', inNetAssets: false, v: [100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 250], vday: {}, note: '4 %; ročně', linkedRecId: null },
      { id: 'f2', name: 'Hypotéka', kind: 'liability', inNetAssets: true, v: new Array(12).fill(0), vday: {}, note: '', linkedRecId: null },
    ],
    tekute: [{ id: 'l1', name: 'Účet', v: [500, null, -20, null, null, null, null, null, null, null, null, null], note: '' }],
    rec: {
      dovnitr: [{ id: 'r1', name: 'Mzda', amount: 30000, day: 10, from: 0, to: 11 }],
      ven: [
        { id: 'r2', name: 'Nájem', amount: 12000, day: 1, months: [2, 5], cat: 'bydleni' },
        { id: 'r3', name: 'Leden', amount: -50, day: 5, from: 0, to: 0 },
      ],
    },
    ot: {
      2: [
        { id: 'o1', name: 'Kolo; servis', amount: 890, day: 18, type: 'ven', note: '', cat: 'x-unknown' },
        { id: 'o2', name: 'Bonus "Q1"', amount: 0, day: 3, type: 'dovnitr' },
      ],
    },
    recNotes: { 2: { r1: 'přesčas' } },
    recSkip: { 5: ['r2'] },
    recOverrides: { 2: { r1: { name: 'Mzda+', amount: 31000, day: 12 } } },
  };
}

describe('writing', () => {
  test('month and year files match the fixtures byte for byte', () => {
    assert.equal('\uFEFF' + monthCSV(smallDoc(), 2, ctx()), fixture('month-cs.csv'));
    assert.equal('\uFEFF' + yearCSV(smallDoc(), ctx()), fixture('year-cs.csv'));
  });

  test('byte rules: no CR, no final line end, empty rows unquoted, every other field quoted', () => {
    for (const text of [monthCSV(freshTemplate(2025), 0, ctx()), yearCSV(freshTemplate(2025), ctx({ lang: 'en' }))]) {
      assert.ok(!text.includes('\r'));
      assert.ok(!text.endsWith('\n'));
      for (const line of text.split('\n')) {
        if (line === '') continue;
        assert.match(line, /^"([^"]|"")*"(;"([^"]|"")*")*$/, line);
      }
    }
  });

  test('English labels, type words and month names; the fixed words stay', () => {
    const y = yearCSV(smallDoc(), ctx({ lang: 'en' })).split('\n');
    assert.ok(y[0].startsWith('"Item";"Jan";"Feb"') && y[0].endsWith('"Kind";"In net assets";"Note"'));
    assert.ok(y.includes('"Spoření ""A""";"100";"";"";"";"";"";"";"";"";"";"";"250";"Asset";"ne";"4 %; ročně"'));
    assert.ok(y.includes('"Hypotéka";"";"";"";"";"";"";"";"";"";"";"";"";"Liability";"ano";""'));
    assert.ok(y.includes('"One-time items"'));
    assert.equal(y.at(-1), '"Bonus ""Q1""";"3";"";"Income";"";"";"March"');
    const m = monthCSV(smallDoc(), 2, ctx({ lang: 'en' })).split('\n');
    assert.equal(m[0], '"Name";"Day";"Amount";"Type";"Note";"Category";"recurring"');
    assert.equal(m[2], '"Nájem";"1";"12000";"Expense";"";"Bydlení";"yes"');
  });

  test('numbers: plain digits, never grouping, fraction or exponent', () => {
    const cases = [[0, '0'], [-0, '0'], [1234567, '1234567'], [-5, '-5'], [2.6, '3'],
      [1e21, '1000000000000000000000'], [null, '0'], ['x', '0'], [Infinity, '0']];
    for (const [v, want] of cases) assert.equal(numText(v), want, String(v));
  });

  test('file names', () => {
    const d = new Date(2025, 2, 5);
    assert.equal(csvFileName(d, 2025, 2), '20250305-2025-03.csv');
    assert.equal(csvFileName(d, 2024, 11), '20250305-2024-12.csv');
    assert.equal(csvFileName(d, 2025, undefined, 'cs'), '20250305-2025-rocni.csv');
    assert.equal(csvFileName(d, 2025, undefined, 'en'), '20250305-2025-annual.csv');
    assert.equal(csvFileName(d, 2025, 0, 'en'), '20250305-2025-01.csv');
  });
});

describe('parseCSVRow', () => {
  test('quotes, semicolons and white space', () => {
    const cases = [
      ['', ['']],
      ['"a";"b"', ['a', 'b']],
      ['"a;b";c', ['a;b', 'c']],
      ['"say ""hi""";x', ['say "hi"', 'x']],
      // A quote opens a quoted field only at its start; after the closing
      // quote the rest of the field is kept as it stands.
      ['ab"c;d"e;f', ['ab"c', 'd"e', 'f']],
      ['"ab"c;  "d;e" ;f', ['abc', 'd;e ', 'f']],
      ['"";;" x "', ['', '', ' x ']],
      ['"unclosed;still one', ['unclosed;still one']],
      ['a;b\r\nc', ['a', 'b']],
    ];
    for (const [line, want] of cases) assert.deepEqual(parseCSVRow(line), want, line);
    assert.deepEqual(parseCSVRow('a,"b,c",d', ','), ['a', 'b,c', 'd']);
    assert.deepEqual(parseCSVRow('a\t"b\tc"\td', '\t'), ['a', 'b\tc', 'd']);
  });

  test('records: line breaks inside quotes belong to the field; a quote that never closes stays on its line', () => {
    const text = '\uFEFFh1;h2\r\n"a";"one\r\ntwo\n\nthree"\r\n\r\n"b";x\r"c";"open\nd;e\n';
    assert.deepEqual(csvRecords(text).map((r) => [r.line, r.fields]), [
      [1, ['h1', 'h2']], [2, ['a', 'one\ntwo\n\nthree']], [6, ['']], [7, ['b', 'x']],
      [8, ['c', 'open']], [9, ['d', 'e']],
    ]);
  });

  test('the separator is the one under which the header has the most fields', () => {
    const cases = [['"Název";"Den";"Částka"', ';'], ['Name,Day,Amount', ','], ['Name\tDay\tAmount', '\t'],
      ['"Částka, Kč";"Den"', ';'], ['"a,b,c"', ';'], ['Položka', ';'], ['a;b,c,d', ',']];
    for (const [header, want] of cases) assert.equal(detectSeparator(header + '\nx'), want, header);
  });
});

// What a year file carries of a document: names instead of ids, the latest
// liquid balance, override amounts and days (not their names).
function carried(d) {
  const recOf = (it) => {
    const r = { name: it.name, amount: it.amount, day: it.day, cat: it.cat || '', note: it.note || '' };
    if (Array.isArray(it.months)) r.months = it.months;
    else { r.from = it.from || 0; r.to = it.to == null ? 11 : it.to; }
    r.ov = [];
    r.skip = [];
    for (let m = 0; m < 12; m++) {
      const ov = d.recOverrides[m] && d.recOverrides[m][it.id];
      if (ov) r.ov.push([m, ov.amount, ov.day ?? it.day]);
      if ((d.recSkip[m] || []).includes(it.id)) r.skip.push(m);
    }
    return r;
  };
  const latest = (v) => [...v].reverse().find((x) => x != null) ?? 0;
  const ot = [];
  for (let m = 0; m < 12; m++) {
    for (const o of d.ot[m] || []) ot.push([m, o.name, o.amount, o.day, o.type, o.note || '', o.cat || '']);
  }
  return {
    pevne: d.pevne.map((r) => [r.name, r.v.map((x) => x || 0), r.kind, r.inNetAssets !== false, r.note]),
    tekute: d.tekute.map((r) => [r.name, latest(r.v) || 0, r.note]),
    dovnitr: d.rec.dovnitr.map(recOf),
    ven: d.rec.ven.map(recOf),
    ot,
  };
}

// The example document with what the year file must carry besides: overrides
// (one without a day), skips, categories, notes, custom months including
// none at all, and a January-only item.
function richTemplate() {
  const d = freshTemplate(2025);
  d.rec.ven[0].cat = 'bydleni';
  d.rec.ven[1].months = [0, 3, 6];
  delete d.rec.ven[1].from;
  delete d.rec.ven[1].to;
  d.rec.ven[2].months = [];
  delete d.rec.ven[2].from;
  delete d.rec.ven[2].to;
  d.rec.ven[3].to = 0;
  d.rec.ven[4].from = 3;
  d.rec.dovnitr[1].note = 'faktury; "různé"';
  d.recOverrides = { 2: { rdm1: { name: 'mzda březen', amount: 40000, day: 12 } }, 7: { rvn1: { name: 'x', amount: 0 } } };
  d.recSkip = { 4: ['rvj1'], 9: ['rvj1', 'rdf1'] };
  d.ot[1][0].cat = 'jidlo';
  return d;
}

describe('round trip', () => {
  const variants = [
    ['Czech, LF', 'cs', (s) => s],
    ['Czech, CR LF as a spreadsheet saves it', 'cs', (s) => s.replace(/\n/g, '\r\n')],
    ['English, CR LF', 'en', (s) => s.replace(/\n/g, '\r\n')],
  ];

  test('the year file brings the document back into an empty year', () => {
    const src = richTemplate();
    for (const [label, lang, mangle] of variants) {
      const text = mangle('\uFEFF' + yearCSV(src, ctx({ lang })));
      const res = readYearCSV(freshEmpty(2025), text, ctx({ lang }));
      const want = carried(src);
      // The liquid balance lands in today's month, the only month it holds.
      want.tekute.forEach((r) => { r[1] = r[1] || 0; });
      assert.deepEqual(carried(res.doc), want, label);
      for (const r of res.doc.tekute) assert.deepEqual(r.v.map((x, m) => (x == null ? null : m)).filter((m) => m != null), [2], label);
      const otCount = Object.values(src.ot).flat().length;
      assert.equal(res.count, src.pevne.length + src.tekute.length + src.rec.dovnitr.length + src.rec.ven.length + otCount, label);
    }
  });

  test('reading a year file twice matches accounts and items by name and adds one-time items again', () => {
    const src = richTemplate();
    const text = yearCSV(src, ctx());
    const once = readYearCSV(freshEmpty(2025), text, ctx()).doc;
    const twice = readYearCSV(once, text, ctx()).doc;
    const a = carried(once);
    const b = carried(twice);
    assert.deepEqual(b.pevne, a.pevne);
    assert.deepEqual(b.dovnitr, a.dovnitr);
    assert.deepEqual(b.ven, a.ven);
    assert.deepEqual(twice.rec.ven.map((x) => x.id), once.rec.ven.map((x) => x.id), 'ids stay');
    assert.equal(b.ot.length, 2 * a.ot.length);
  });

  test('the given document is left untouched', () => {
    const d = richTemplate();
    const before = structuredClone(d);
    readYearCSV(d, yearCSV(d, ctx()), ctx());
    readMonthCSV(d, 3, monthCSV(d, 3, ctx()), ctx());
    assert.deepEqual(d, before);
  });

  test('a year or month file written in one language reads the same in the other', () => {
    const src = richTemplate();
    for (const [write, read] of [['cs', 'en'], ['en', 'cs']]) {
      const same = readYearCSV(freshEmpty(2025), yearCSV(src, ctx({ lang: write })), ctx({ lang: write }));
      const other = readYearCSV(freshEmpty(2025), yearCSV(src, ctx({ lang: write })), ctx({ lang: read }));
      assert.deepEqual(other.doc, same.doc, `${write} → ${read}`);
      assert.equal(other.count, same.count);
      assert.deepEqual(other.skipped, {});
      const m1 = readMonthCSV(src, 3, monthCSV(src, 3, ctx({ lang: write })), ctx({ lang: read }));
      assert.deepEqual(m1.doc.ot[3].slice(2).map((o) => o.type), src.ot[3].map((o) => o.type));
    }
  });

  test('a month file adds its one-time items (again) and never its recurring rows, LF or CR LF', () => {
    const src = richTemplate();
    for (const [label, lang, mangle] of variants) {
      const text = mangle('\uFEFF' + monthCSV(src, 3, ctx({ lang })));
      const res = readMonthCSV(src, 3, text, ctx({ lang }));
      const want = src.ot[3].map((o) => [o.name, o.amount, o.day, o.type, o.note]);
      assert.deepEqual(res.doc.ot[3].map((o) => [o.name, o.amount, o.day, o.type, o.note]), [...want, ...want], label);
      assert.equal(res.count, want.length, label);
      assert.deepEqual(res.doc.rec, src.rec, label);
      assert.ok(res.doc.ot[3].slice(2).every((o) => o.id.startsWith('n') && o.cat === ''), label);
    }
  });
});

// A year file from the header, a section label and rows.
const yearText = (label, ...rows) => ['"Položka"', label, ...rows].join('\n');
const readY = (doc, label, ...rows) => readYearCSV(doc, yearText(label, ...rows), ctx());

describe('year file rules', () => {
  test('rows', () => {
    const base = () => {
      const d = freshEmpty(2025);
      d.pevne.push({ id: 'f1', name: 'Byt', kind: 'liability', inNetAssets: false, v: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12], vday: {}, note: 'n', linkedRecId: 'r1' });
      d.tekute.push({ id: 'l1', name: 'Účet', v: [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12], note: 'pozn' });
      d.rec.ven.push({ id: 'r1', name: 'Nájem', amount: 1, day: 1, months: [4], cat: 'jidlo', note: 'stará' });
      return d;
    };
    const cases = [
      ['a fixed row with empty snapshots keeps them; kind and inclusion are replaced',
        ['Pevné — snapshot stavu', '"Byt";"";"";"";"";"";"";"";"";"";"";"";"";"Aktivum";"ano"'],
        (d) => assert.deepEqual([d.pevne.length, d.pevne[0].v[11], d.pevne[0].kind, d.pevne[0].inNetAssets, d.pevne[0].note, d.pevne[0].linkedRecId], [1, 12, 'asset', true, 'n', 'r1'])],
      ['kind and inclusion words',
        ['Fixed — status snapshot', '"A";"5";"";"";"";"";"";"";"";"";"";"";"";"liability";"NO"', '"B";"";"";"";"";"";"";"";"";"";"";"";"";"zz";"false"', '"C"'],
        (d) => assert.deepEqual(d.pevne.slice(1).map((r) => [r.name, r.v[0], r.kind, r.inNetAssets]),
          [['A', 5, 'liability', false], ['B', 0, 'liability', false], ['C', 0, 'asset', true]])],
      ['a liquid row keeps one value, in today\'s month',
        ['Tekuté — aktuální zůstatek', '"Účet";"1 500 Kč"'],
        (d) => assert.deepEqual([d.tekute[0].v, d.tekute[0].note], [[null, null, 1500, null, null, null, null, null, null, null, null, null], 'pozn'])],
      ['a liquid row with an empty value keeps none; one without the field gets 0',
        ['Tekuté — aktuální zůstatek', '"Účet";""', '"Nový"'],
        (d) => assert.deepEqual(d.tekute.map((r) => r.v.filter((x) => x !== null)), [[], [0]])],
      ['a to-month left empty (January) reads as January; a missing or unreadable one as December',
        ['Opakující se — Ven', '"Nájem";"900";"";"";"3"', '"B";"5";"2"', '"C";"5";"x";"zz"'],
        (d) => assert.deepEqual(d.rec.ven.map((r) => [r.name, r.from, r.to, 'months' in r, r.day]),
          [['Nájem', 0, 0, false, 3], ['B', 2, 11, false, 1], ['C', 0, 11, false, 1]])],
      ['an empty month list is no months; odd entries are dropped',
        ['Recurring — Expenses', '"Nájem";"900";"months";"";"1"', '"B";"5";"months";" 3, x,12,1.5,-1, 3 ,0";"1"'],
        (d) => assert.deepEqual(d.rec.ven.map((r) => [r.months, 'from' in r, r.cat, r.note]),
          [[[], false, '', undefined], [[0, 3], false, '', undefined]])],
      ['category by name, an unknown name is none; note replaced',
        ['Opakující se — Ven', '"Nájem";"900";"1";"2";"1";"Bydlení";"nová"', '"B";"5";"1";"2";"1";"bydleni"'],
        (d) => assert.deepEqual(d.rec.ven.map((r) => [r.cat, r.note, r.id]), [['bydleni', 'nová', 'r1'], ['', undefined, 'n1']])],
      ['days: 0 and text read as 1, 45 stays 45',
        ['Opakující se — Dovnitř', '"A";"1";"";"";"0"', '"B";"1";"";"";"den"', '"C";"1";"";"";"45."'],
        (d) => assert.deepEqual(d.rec.dovnitr.map((r) => r.day), [1, 1, 45])],
      ['overrides and skips: unreadable parts take defaults, months outside 0-11 are ignored',
        ['Opakující se — Ven', '"Nájem";"900";"";"";"7";"";"";"3:abc:x,12:100:1,,2:-5:9,6:8";"12,a,4,4"'],
        (d) => {
          assert.deepEqual(d.recOverrides, { 3: { r1: { name: 'Nájem', amount: 0, day: 7 } }, 2: { r1: { name: 'Nájem', amount: -5, day: 9 } }, 6: { r1: { name: 'Nájem', amount: 8, day: 7 } } });
          assert.deepEqual(d.recSkip, { 4: ['r1'] });
        }],
      ['amount 0 and unknown month names skip the row; text amounts read as 0',
        ['Jednorázové položky', '"A";"1";"0";"Ven";"";"";"Leden"', '"B";"1";"abc";"Ven";"";"";"Leden"', '"C";"1";"5";"Ven";"";"";"Únor"', '"D";"0";"-7";"DOVNITŘ";"p";"Jídlo";"Prosinec"', '"E";"2";"3";"Income";"";"";" jan "', '"F";"2";"3";"Ven";"";"";"Smarch"'],
        (d) => assert.deepEqual(d.ot, {
          1: [{ id: 'n1', name: 'C', amount: 5, day: 1, type: 'ven', note: '', cat: '' }],
          11: [{ id: 'n2', name: 'D', amount: -7, day: 1, type: 'dovnitr', note: 'p', cat: 'jidlo' }],
          0: [{ id: 'n3', name: 'E', amount: 3, day: 2, type: 'dovnitr', note: '', cat: '' }],
        })],
      ['names like header and summary words of either language are skipped, also as accounts',
        ['Opakující se — Ven', '"Income";"5"', '"Příjmy";"5"', '"Name";"5"', '"Month";"5"', '"recurring";"5"', '"Částka";"5"', '"Amount";"5"'],
        (d) => assert.deepEqual(d.rec.ven.map((r) => r.name), ['Nájem'])],
      ['labels match only exactly; rows outside a section are ignored',
        ['"pevné — snapshot stavu"', '"X";"5"', '"Fixed — status snapshot "', '"Y";"5"'],
        (d) => assert.deepEqual([d.pevne.length, d.rec.ven.length], [1, 1])],
    ];
    for (const [label, [section, ...rows], check] of cases) {
      const res = readY(base(), section.startsWith('"') ? section : `"${section}"`, ...rows);
      assert.ok(res, label);
      check(res.doc);
    }
  });

  test('a text of fewer than two lines is no file', () => {
    for (const text of ['', '\uFEFF', ' \r\n\r\n ', '"Položka";"Led"', '"Položka"\r\n']) {
      assert.equal(readYearCSV(freshEmpty(2025), text, ctx()), null, JSON.stringify(text));
      assert.equal(readMonthCSV(freshEmpty(2025), 0, text, ctx()), null, JSON.stringify(text));
    }
  });
});

describe('month file rules', () => {
  test('rows', () => {
    const text = [
      '"Název";"Den";"Částka";"Typ";"Poznámka";"Kategorie";"recurring"',
      '"Mzda";"10";"100";"Dovnitř";"";"";"yes"',
      '"Mzda";"10";"100";"Dovnitř";"";"";"Yes"',
      '"a";"1";"2"',
      '"";"1";"5";"Ven"',
      '"Nula";"1";"0";"Ven"',
      '"D1";"0";"5";"DOVNITŘ"',
      '"D2";"x";"5";"dovnitr";"n";"Jídlo";"no"',
      '"D3";"45";"-5";"Income"',
      '"V";"3";"1 200,50 Kč";"Výdaj"',
    ].join('\r\n');
    const res = readMonthCSV(freshEmpty(2025), 4, text, ctx());
    assert.deepEqual(res.doc.ot[4].map((o) => [o.name, o.day, o.amount, o.type, o.note]), [
      ['Mzda', 10, 100, 'dovnitr', ''],
      ['D1', 1, 5, 'dovnitr', ''],
      ['D2', 1, 5, 'dovnitr', 'n'],
      ['D3', 45, -5, 'dovnitr', ''],
      ['V', 3, 1201, 'ven', ''],
    ]);
    assert.equal(res.count, 5);
  });
});

// ---- files as other programs save them --------------------------------------------

// The bytes of a text in Windows-1250, what Czech spreadsheet programs save.
const CP1250 = new Map();
{
  const dec = new TextDecoder('windows-1250');
  for (let b = 0; b < 256; b++) CP1250.set(dec.decode(new Uint8Array([b])), b);
}
const win1250 = (text) => Uint8Array.from([...text], (c) => {
  if (!CP1250.has(c)) throw new Error(`no ${c} in Windows-1250`);
  return CP1250.get(c);
});
const utf8 = (text) => new TextEncoder().encode(text);
const utf16le = (text) => {
  const out = new Uint8Array(2 + text.length * 2);
  out.set([0xFF, 0xFE]);
  for (let i = 0; i < text.length; i++) out.set([text.charCodeAt(i) & 0xFF, text.charCodeAt(i) >> 8], 2 + 2 * i);
  return out;
};

// One of our files as a spreadsheet writes it back: its own separator, quotes
// only where a field needs them, its own line ends, a line end after the last row.
function resave(text, { sep, eol }) {
  const needs = (f) => f.includes(sep) || /["\r\n]/.test(f) || f !== f.trim();
  return csvRecords(text, ';')
    .map((r) => r.fields.map((f) => (needs(f) ? `"${f.replace(/"/g, '""')}"` : f)).join(sep))
    .join(eol) + eol;
}

describe('files as spreadsheet programs save them', () => {
  // Names and notes with the separators and quotes in them.
  const src = () => {
    const d = richTemplate();
    d.ot[3] = [{ id: 'x1', name: 'Kolo, servis; "velký"', amount: 1890, day: 4, type: 'ven', note: 'tab\there', cat: 'jidlo' },
      ...(d.ot[3] || [])];
    return d;
  };
  const saves = [
    ['LibreOffice: comma, UTF-8 without the mark, LF', (t) => utf8(resave(t, { sep: ',', eol: '\n' }))],
    ['Czech spreadsheet: semicolon, Windows-1250, CR LF', (t) => win1250(resave(t, { sep: ';', eol: '\r\n' }))],
    ['"CSV UTF-8": comma, the byte-order mark, CR LF', (t) => utf8('\uFEFF' + resave(t, { sep: ',', eol: '\r\n' }))],
    ['"Unicode text": tab, UTF-16 LE, CR LF', (t) => utf16le(resave(t, { sep: '\t', eol: '\r\n' }))],
    ['our own file, byte for byte', (t) => utf8('\uFEFF' + t)],
  ];

  test('our month and year files in either language read as before after any of them', () => {
    for (const lang of ['cs', 'en']) {
      const year = yearCSV(src(), ctx({ lang }));
      const month = monthCSV(src(), 3, ctx({ lang }));
      const wantY = readYearCSV(freshEmpty(2025), year, ctx({ lang }));
      const wantM = readMonthCSV(src(), 3, month, ctx({ lang }));
      for (const [label, save] of saves) {
        for (const readLang of ['cs', 'en']) {
          const what = `${label}, written in ${lang}, read in ${readLang}`;
          const y = readYearCSV(freshEmpty(2025), decodeCSV(save(year)), ctx({ lang: readLang }));
          assert.deepEqual(y.doc, wantY.doc, what);
          assert.deepEqual([y.count, y.skipped, y.ambiguous.count], [wantY.count, {}, 0], what);
          const m = readMonthCSV(src(), 3, decodeCSV(save(month)), ctx({ lang: readLang }));
          assert.deepEqual(m.doc, wantM.doc, what);
          assert.deepEqual([m.count, m.ambiguous.count], [wantM.count, 0], what);
        }
      }
    }
  });

  test('files written elsewhere: what lands in the month', () => {
    const row = (o) => [o.name, o.day, o.amount, o.type, o.note];
    const cases = [
      ['Windows-1250, semicolons, CR LF, nothing quoted, amounts as shown',
        win1250('Název;Den;Částka;Typ;Poznámka;Kategorie;recurring\r\nŘízek;5;1 234,50 Kč;Ven;žluťoučký kůň;;no\r\n'
          + 'Příjem;10;-15,00 Kč;Dovnitř;;;no\r\nNájem;1;12 000 Kč;Ven;;;yes\r\n'),
        [['Řízek', 5, 1235, 'ven', 'žluťoučký kůň'], ['Příjem', 10, -15, 'dovnitr', '']],
        { recurring: { count: 1, lines: [4] } }, 0],
      ['commas, English grouping, a note over two lines',
        utf8('Name,Day,Amount,Type,Note,Category,recurring\nBooks,3,"1,234.00",Expense,"first line\nsecond line",,no\n'
          + 'Rent,1,"12,000",Expense,,,no\nGift,2,"$ 50",Income\n'),
        [['Books', 3, 1234, 'ven', 'first line\nsecond line'], ['Rent', 1, 12000, 'ven', ''], ['Gift', 2, 50, 'dovnitr', '']],
        {}, 0],
      ['tabs; a grouping point the file does not explain',
        utf8('Name\tDay\tAmount\tType\nA\t1\t1.234\tExpense\nB\t2\t2.500\tExpense\nC\t3\t99\tExpense\n'),
        [['A', 1, 1234, 'ven', ''], ['B', 2, 2500, 'ven', ''], ['C', 3, 99, 'ven', '']], {}, 2],
      ['the same points beside a decimal comma are grouping, beside a decimal point decimals',
        utf8('N;D;A;T\nA;1;1.234;Ven\nB;1;7,50;Ven\n'), [['A', 1, 1234, 'ven', ''], ['B', 1, 8, 'ven', '']], {}, 0],
      ['every reason to skip a line, counted with its lines',
        utf8('N;D;A;T;P;K;recurring\nok;1;5;Ven\nshort;1\n;1;5;Ven\nx;1;abc;Ven\ny;1;12a5;Ven\nz;1;0;Ven\n'
          + 'big;1;1 000 000 000 000;Ven\nr;1;5;Ven;;;yes\n"quote never closes;1;5;Ven\nlast;2;6;Ven'),
        [['ok', 1, 5, 'ven', ''], ['last', 2, 6, 'ven', '']],
        { fields: { count: 2, lines: [3, 10] }, name: { count: 1, lines: [4] }, amount: { count: 3, lines: [5, 6, 8] },
          zero: { count: 1, lines: [7] }, recurring: { count: 1, lines: [9] } }, 0],
    ];
    for (const [label, bytes, want, skipped, ambiguous] of cases) {
      const res = readMonthCSV(freshEmpty(2025), 6, decodeCSV(bytes), ctx());
      assert.deepEqual((res.doc.ot[6] || []).map(row), want, label);
      assert.equal(res.count, want.length, label);
      assert.deepEqual(res.skipped, skipped, label);
      assert.equal(res.ambiguous.count, ambiguous, label);
    }
  });

  test('a file saved without its header loses no line', () => {
    const m = readMonthCSV(freshEmpty(2025), 0, 'Řízek;5;120;Ven\nPivo;6;45;Ven', ctx());
    assert.deepEqual(m.doc.ot[0].map((o) => o.name), ['Řízek', 'Pivo']);
    const y = readYearCSV(freshEmpty(2025), '"Opakující se — Ven"\n"Nájem";"900"', ctx());
    assert.deepEqual(y.doc.rec.ven.map((r) => [r.name, r.amount]), [['Nájem', 900]]);
    assert.equal(readMonthCSV(freshEmpty(2025), 0, 'Name;Day;Amount;Type', ctx()), null, 'a header alone');
  });

  test('a year file in the month import and a month file in the year import change nothing', () => {
    const d = richTemplate();
    const m = readMonthCSV(d, 1, yearCSV(d, ctx({ lang: 'en' })), ctx());
    assert.equal(m.wrongKind, 'year');
    assert.deepEqual([m.count, m.doc], [0, d]);
    const y = readYearCSV(d, monthCSV(d, 1, ctx()), ctx({ lang: 'en' }));
    assert.equal(y.wrongKind, 'month');
    assert.deepEqual([y.count, y.doc], [0, d]);
  });

  test('decodeCSV: UTF-8 with or without the mark, else Windows-1250; UTF-16 by its mark', () => {
    const text = 'Název;Částka\n"Řízek";"5"';
    for (const bytes of [utf8(text), utf8('\uFEFF' + text), win1250(text), utf16le(text)]) assert.equal(decodeCSV(bytes), text);
    assert.equal(decodeCSV(win1250('Kč').buffer), 'Kč', 'an ArrayBuffer as the file field gives it');
  });
});

describe('the import message', () => {
  const res = (count, skipped = {}, ambiguous = { count: 0, lines: [], sample: null }) => ({ count, skipped, ambiguous });
  test('counts in the plural forms of each language', () => {
    const cases = [
      [1, 'month', 'cs', 'Importováno 1 položka.'], [2, 'month', 'cs', 'Importováno 2 položky.'],
      [5, 'month', 'cs', 'Importováno 5 položek.'], [22, 'month', 'cs', 'Importováno 22 položek.'],
      [1, 'month', 'en', 'Imported 1 item.'], [2, 'month', 'en', 'Imported 2 items.'],
      [1, 'year', 'cs', 'Importováno 1 řádek.'], [3, 'year', 'cs', 'Importováno 3 řádky.'],
      [38, 'year', 'cs', 'Importováno 38 řádků.'], [1, 'year', 'en', 'Imported 1 row.'], [38, 'year', 'en', 'Imported 38 rows.'],
    ];
    for (const [n, kind, lang, want] of cases) assert.equal(importMessage(res(n), { lang, kind, name: 'a.csv' }), want);
  });

  test('skipped lines with their reasons, ambiguous amounts, nothing read', () => {
    const skipped = { recurring: { count: 4, lines: [2, 3, 5] }, amount: { count: 1, lines: [9] } };
    const amb = { count: 2, lines: [4, 7], sample: { text: '1.234', value: 1234 } };
    assert.equal(importMessage(res(2, skipped, amb), { lang: 'cs', kind: 'month', name: 'a.csv' }), [
      'Importováno 2 položky.',
      'Přeskočeno 5 řádků — řádky 2, 3, 5, …: opakující se položka (ty se ze souboru měsíce nenačítají); řádek 9: částka, kterou nelze přečíst.',
      '2 částky s tečkou nebo čárkou před třemi číslicemi: čteno jako tisíce (např. 1.234 = 1\u00A0234), řádky 4, 7. Zkontrolujte je.',
    ].join('\n'));
    // A list of many lines is "řádky" too, never the counted "řádků".
    assert.equal(importMessage(res(0, { name: { count: 9, lines: [2, 3, 4] } }), { lang: 'cs', kind: 'month', name: 'a.csv' }),
      'Ze souboru „a.csv“ se nepodařilo načíst nic. Nic nebylo změněno.\nPřeskočeno 9 řádků — řádky 2, 3, 4, …: bez názvu.');
    assert.equal(importMessage(res(0, { zero: { count: 1, lines: [2] } }), { lang: 'en', kind: 'month', name: 'b.csv' }),
      'Nothing could be read from the file “b.csv”. Nothing was changed.\nSkipped 1 line — line 2: amount of 0.');
    assert.equal(importMessage(null, { lang: 'cs', kind: 'year', name: 'c.csv' }),
      'Soubor „c.csv“ neobsahuje žádné řádky s daty. Nic nebylo změněno.');
    assert.equal(importMessage({ ...res(0), wrongKind: 'year' }, { lang: 'en', kind: 'month', name: 'd.csv' }),
      'The file “d.csv” is a year file; import it from the annual view. Nothing was changed.');
  });
});

// ---- fuzz ----------------------------------------------------------------------

function rng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6D2B79F5) >>> 0;
    let x = a;
    x = Math.imul(x ^ (x >>> 15), x | 1);
    x ^= x + Math.imul(x ^ (x >>> 7), x | 61);
    return ((x ^ (x >>> 14)) >>> 0) / 4294967296;
  };
}

const isInt = (x) => Number.isInteger(x);
function assertShape(d, what) {
  const fail = (msg) => assert.fail(`${what}: ${msg}`);
  assert.deepEqual(JSON.parse(JSON.stringify(d)), d, `${what}: survives JSON`);
  for (const r of d.pevne) {
    if (typeof r.name !== 'string' || typeof r.id !== 'string') fail('fixed name/id');
    if (!Array.isArray(r.v) || r.v.length !== 12 || !r.v.every(isInt)) fail('fixed values');
    if (!['asset', 'liability'].includes(r.kind) || typeof r.inNetAssets !== 'boolean') fail('fixed kind');
  }
  for (const r of d.tekute) {
    if (typeof r.name !== 'string' || r.v.length !== 12 || !r.v.every((x) => x === null || isInt(x))) fail('liquid');
  }
  for (const dir of ['dovnitr', 'ven']) {
    for (const it of d.rec[dir]) {
      if (typeof it.name !== 'string' || !isInt(it.amount) || !isInt(it.day)) fail('recurring');
      if (Array.isArray(it.months) ? !it.months.every((m) => isInt(m) && m >= 0 && m <= 11) : !(isInt(it.from) && isInt(it.to))) fail('recurring months');
    }
  }
  for (const [m, list] of Object.entries(d.ot)) {
    if (!(Number(m) >= 0 && Number(m) <= 11) || !Array.isArray(list)) fail('ot month');
    for (const o of list) if (!isInt(o.amount) || !isInt(o.day) || !['dovnitr', 'ven'].includes(o.type)) fail('ot item');
  }
  for (const [m, map] of Object.entries(d.recOverrides)) {
    if (!(Number(m) >= 0 && Number(m) <= 11)) fail('override month');
    for (const ov of Object.values(map)) if (!isInt(ov.amount) || !(ov.day === undefined || isInt(ov.day))) fail('override');
  }
  for (const list of Object.values(d.recSkip)) if (!Array.isArray(list)) fail('skips');
}

test('random and damaged files never throw and always leave a document of the right shape', () => {
  const rand = rng(20260321);
  const pick = (arr) => arr[Math.floor(rand() * arr.length)];
  const junk = ['"', '""', ';', ';;', '\0', '\uFFFD', '\r', ',', ':', '9'.repeat(400), '-', 'months',
    'Pevné — snapshot stavu', 'Recurring — Income', 'Jednorázové položky', 'Leden', '12:1:1', ' ', 'yes'];
  const seeds = [yearCSV(richTemplate(), ctx()), yearCSV(smallDoc(), ctx({ lang: 'en' })),
    monthCSV(richTemplate(), 1, ctx()), fixture('year-cs.csv')];
  const mutate = (text) => {
    let lines = text.split('\n');
    const n = 1 + Math.floor(rand() * 6);
    for (let i = 0; i < n; i++) {
      const li = Math.floor(rand() * lines.length);
      const line = lines[li] || '';
      const at = Math.floor(rand() * (line.length + 1));
      switch (Math.floor(rand() * 6)) {
        case 0: lines[li] = line.slice(0, at); break; // cut
        case 1: lines[li] = line.slice(0, at) + pick(junk) + line.slice(at); break;
        case 2: lines.splice(li, 1); break;
        case 3: lines.splice(li, 0, pick(lines)); break;
        case 4: lines[li] = line.split(';').slice(0, Math.floor(rand() * 20)).join(';'); break;
        default: lines = lines.slice(0, li); break;
      }
    }
    return lines.join(rand() < 0.3 ? '\r\n' : '\n');
  };
  const randomText = () => {
    let s = '';
    const len = Math.floor(rand() * 300);
    for (let i = 0; i < len; i++) s += rand() < 0.5 ? pick(junk) : String.fromCharCode(Math.floor(rand() * 0x3000));
    return s;
  };
  for (let i = 0; i < 3000; i++) {
    const text = i % 4 === 0 ? randomText() : mutate(pick(seeds));
    const base = i % 2 ? richTemplate() : freshEmpty(2025);
    const lang = i % 3 ? 'cs' : 'en';
    const y = readYearCSV(base, text, ctx({ lang }));
    if (y) assertShape(y.doc, `year #${i}`);
    const m = readMonthCSV(base, i % 12, text, ctx({ lang }));
    if (m) assertShape(m.doc, `month #${i}`);
  }
});

test('a name or note longer than the program keeps is cut, and the message says where', () => {
  const long = 'x'.repeat(1_000_000);
  const month = `Název;Den;Částka;Typ;Poznámka\n${long};1;5;Výdaj;${long}\nkrátký;2;6;Výdaj;ok\n`;
  const res = readMonthCSV(freshEmpty(2025), 4, month, ctx());
  assert.deepEqual(res.doc.ot[4].map((o) => [o.name.length, o.note.length]), [[MAX_NAME, MAX_NOTE], [6, 2]]);
  assert.deepEqual(res.cut, { count: 2, rows: 1, lines: [2] });
  assert.match(importMessage(res, { lang: 'cs', kind: 'month', name: 'a.csv' }), /Zkrácená pole, delší, než program uchová \(název 200, poznámka 2000 znaků\): 2, řádek 2\./);
  const year = readYearCSV(freshEmpty(2025), yearCSV({ ...freshEmpty(2025), tekute: [{ id: 't', name: long, v: Array(12).fill(1), note: long }] }, ctx()), ctx());
  assert.equal(year.doc.tekute[0].name.length, MAX_NAME);
  assert.equal(year.doc.tekute[0].note.length, MAX_NOTE);
  assert.equal(year.cut.count, 2);
});

test('a note of several lines keeps its line breaks through a month and a year file; a name stays one line', () => {
  const doc = freshEmpty(2025);
  doc.ot[4] = [{ id: 'a', name: 'Kniha', amount: 5, day: 2, type: 'ven', note: 'první\ndruhý\r\ntřetí' }];
  doc.tekute = [{ id: 't', name: 'Účet', v: Array(12).fill(1), note: 'a\nb' }];
  const month = readMonthCSV(freshEmpty(2025), 4, monthCSV(doc, 4, ctx()), ctx());
  assert.equal(month.doc.ot[4][0].note, 'první\ndruhý\ntřetí');
  const year = readYearCSV(freshEmpty(2025), yearCSV(doc, ctx()), ctx());
  assert.equal(year.doc.tekute[0].note, 'a\nb');
  assert.equal(year.doc.ot[4][0].note, 'první\ndruhý\ntřetí');
  const named = readMonthCSV(freshEmpty(2025), 4, 'Název;Den;Částka;Typ\n"dva\nřádky";1;5;Výdaj\n', ctx());
  assert.equal(named.doc.ot[4][0].name, 'dva řádky');
});

test('a file whose columns are no month file\'s is refused for its columns, not row by row', () => {
  const res = readMonthCSV(freshEmpty(2025), 4, 'Datum;Popis;Kurz\n1.1.;káva;abc\n2.1.;čaj;x\n', ctx());
  assert.equal(res.wrongKind, 'columns');
  assert.equal(importMessage(res, { lang: 'cs', kind: 'month', name: 'b.csv' }),
    'Sloupce souboru „b.csv“ nejsou sloupce souboru měsíce, proto se z něj nic nenačetlo. '
    + 'Soubor měsíce má sloupce Název, Den, Částka, Typ, Poznámka, Kategorie. Nic nebylo změněno.');
  assert.match(importMessage(res, { lang: 'en', kind: 'month', name: 'b.csv' }), /A month file has the columns Name, Day, Amount, Type, Note, Category\. Nothing was changed\.$/);
});

test('a year file\'s import says that the liquid balances came in as one value for this month', () => {
  const doc = freshEmpty(2025);
  doc.tekute = [{ id: 't', name: 'Účet', v: [1, 2, 3, null, null, null, null, null, null, null, null, null], note: '' }];
  const res = readYearCSV(freshEmpty(2025), yearCSV(doc, ctx()), ctx());
  assert.deepEqual(res.liquid, { count: 1, month: 2 });
  assert.match(importMessage(res, { lang: 'cs', kind: 'year', name: 'r.csv' }), /jen poslední stav\. Ten byl načten jako hodnota dnešního měsíce \(Březen\)/);
  assert.match(importMessage(res, { lang: 'en', kind: 'year', name: 'r.csv' }), /as the value of this month \(March\)/);
});
