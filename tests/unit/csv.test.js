import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { freshEmpty, freshTemplate } from '../../src/core/data.js';
import {
  monthCSV, yearCSV, readMonthCSV, readYearCSV, parseCSVRow, csvFileName, numText,
} from '../../src/io/csv.js';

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
    assert.equal(csvFileName(d, 2025), '20250305-2025-rocni.csv');
  });
});

describe('parseCSVRow', () => {
  test('quotes, semicolons and white space', () => {
    const cases = [
      ['', ['']],
      ['"a";"b"', ['a', 'b']],
      ['"a;b";c', ['a;b', 'c']],
      ['"say ""hi""";x', ['say "hi"', 'x']],
      ['ab"c;d"e;f', ['abc;de', 'f']],
      ['"";;" x "', ['', '', ' x ']],
      ['"unclosed;still one', ['unclosed;still one']],
      ['a;b\r', ['a', 'b\r']],
    ];
    for (const [line, want] of cases) assert.deepEqual(parseCSVRow(line), want, line);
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

  test('a Czech year file read in English brings accounts and recurring items, no one-time items', () => {
    const src = richTemplate();
    const res = readYearCSV(freshEmpty(2025), yearCSV(src, ctx({ lang: 'cs' })), ctx({ lang: 'en' }));
    const got = carried(res.doc);
    assert.deepEqual(got.ven, carried(src).ven);
    assert.equal(got.pevne.length, 3);
    assert.deepEqual(got.ot, []);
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
      assert.ok(res.doc.ot[3].slice(2).every((o) => o.id.startsWith('n') && !('cat' in o)), label);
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
          [[[], false, undefined, undefined], [[0, 3], false, undefined, undefined]])],
      ['category by name, an unknown name is none; note replaced',
        ['Opakující se — Ven', '"Nájem";"900";"1";"2";"1";"Bydlení";"nová"', '"B";"5";"1";"2";"1";"bydleni"'],
        (d) => assert.deepEqual(d.rec.ven.map((r) => [r.cat, r.note, r.id]), [['bydleni', 'nová', 'r1'], [undefined, undefined, 'n1']])],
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
        ['Jednorázové položky', '"A";"1";"0";"Ven";"";"";"Leden"', '"B";"1";"abc";"Ven";"";"";"Leden"', '"C";"1";"5";"Ven";"";"";"January"', '"D";"0";"-7";"DOVNITŘ";"p";"Jídlo";"Prosinec"'],
        (d) => assert.deepEqual(d.ot, { 11: [{ id: 'n1', name: 'D', amount: -7, day: 1, type: 'dovnitr', note: 'p', cat: 'jidlo' }] })],
      ['names like header and summary words are skipped, also as accounts',
        ['Opakující se — Ven', '"Income";"5"', '"Příjmy";"5"', '"Name";"5"', '"Month";"5"', '"recurring";"5"', '"Částka";"5"', '"Amount";"5"'],
        (d) => assert.deepEqual(d.rec.ven.map((r) => r.name), ['Nájem', 'Amount'])],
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
      ['V', 3, 1200, 'ven', ''],
    ]);
    assert.equal(res.count, 5);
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
