import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readStatement, statementErrorText, centsOf } from '../../src/io/statement-read.js';
import * as F from './statement-fixtures.js';

const FILES = [
  ['GPC in Windows-1250', 'gpc', () => F.gpcBytes(), { opening: -1000, closing: F.CLOSING / 100 }],
  ['camt.053.001.02', 'camt053', () => F.utf8(F.camtText({ version: '02' })), { opening: -1000, closing: F.CLOSING / 100 }],
  ['camt.053.001.08', 'camt053', () => F.utf8(F.camtText({ version: '08' })), { opening: -1000, closing: F.CLOSING / 100 }],
  ['OFX 1.x SGML in Windows-1250', 'ofx', () => F.ofx1Bytes(), { opening: null, closing: F.CLOSING / 100 }],
  ['OFX 2.x XML', 'ofx', () => F.utf8(F.ofx2Text()), { opening: null, closing: F.CLOSING / 100 }],
  ['bank CSV, Czech, Windows-1250', 'csv', () => F.csvCzBytes(), { opening: null, closing: null }],
];

test('every kind of file gives the same movements: signed, exact to the hundredth, with diacritics', () => {
  for (const [label, format, bytes, bal] of FILES) {
    const s = readStatement(bytes(), 'x');
    assert.equal(s.error, undefined, `${label}: ${JSON.stringify(s.error)}`);
    assert.equal(s.format, format, label);
    assert.equal(s.currency, 'CZK', label);
    assert.equal(s.opening, bal.opening, label);
    assert.equal(s.closing, bal.closing, label);
    assert.equal(s.from, '2025-03-01', label);
    assert.equal(s.to, '2025-03-31', label);
    assert.deepEqual(s.transactions.map((t) => [t.date, t.amount, t.cents, t.counterparty, t.vs]),
      F.MOVES.map((m) => [m.date, m.cents / 100, m.cents, m.party, m.vs]), label);
    for (const t of s.transactions) assert.match(t.message, new RegExp(F.MOVES.find((m) => m.date === t.date).msg), label);
  }
});

test('an English CSV with ISO dates, points and commas reads too; the description is the text', () => {
  const s = readStatement(F.utf8(F.csvEnText()), 'en.csv');
  assert.deepEqual(s.transactions.map((t) => t.cents), F.MOVES.map((m) => m.cents));
  assert.match(s.transactions[5].message, /Žluťoučký kůň café, Platba kartou/);
});

test('CSV dates: day first, month first when a date says so, ISO; debit and credit columns', () => {
  const cases = [
    ['Date;Amount\n03/15/2025;-10.50\n04/01/2025;3\n', ['2025-03-15', '2025-04-01'], [-1050, 300]],
    ['Datum;Částka\n15/03/2025;-10,50\n01/04/2025;3\n', ['2025-03-15', '2025-04-01'], [-1050, 300]],
    ['Datum zaúčtování;Datum splatnosti;Částka\n2025-03-02;2025-03-01;1 234,5\n', ['2025-03-02'], [123450]],
    ['Date,Description,Debit,Credit\n2025-03-02,Shop,12.30,\n2025-03-03,Pay,,100.00\n', ['2025-03-02', '2025-03-03'], [-1230, 10000]],
  ];
  for (const [text, dates, cents] of cases) {
    const s = readStatement(F.utf8(text), 'c.csv');
    assert.equal(s.error, undefined, text);
    assert.deepEqual(s.transactions.map((t) => t.date), dates, text);
    assert.deepEqual(s.transactions.map((t) => t.cents), cents, text);
  }
});

test('CSV whose columns cannot be told: refused with its header, read with the chosen columns', () => {
  const text = 'Kdy;Kolik;Co\n1.3.2025;-100,00;Chleba\n';
  const r = readStatement(F.utf8(text), 'x.csv');
  assert.equal(r.error.code, 'columns');
  assert.deepEqual(r.error.header, ['Kdy', 'Kolik', 'Co']);
  const s = readStatement(F.utf8(text), 'x.csv', { columns: { date: 0, amount: 1, message: 2 }, headerAt: r.error.headerAt });
  assert.deepEqual(s.transactions.map((t) => [t.date, t.cents, t.message]), [['2025-03-01', -10000, 'Chleba']]);
});

test('GPC reversals: code 4 gives money back, code 5 takes it back', () => {
  const moves = [
    { date: '2025-03-05', cents: 500, party: 'Storno debetu', msg: '', vs: '', reversal: true },
  ];
  const s = readStatement(F.gpcBytes(moves), 'r.gpc');
  assert.equal(s.transactions[0].cents, 500);
  const text = [F.gpc074({ opening: 0, closing: -700, debit: 700 }),
    F.gpc075({ id: 1, cents: 700, code: '5', date: '2025-03-06', name: 'Storno kreditu' })].join('\r\n');
  assert.equal(readStatement(F.win1250(text), 'r.gpc').transactions[0].cents, -700);
});

// A file cut anywhere, damaged or not a statement is refused whole.
test('cut, damaged and foreign files are refused whole, with a reason', () => {
  const gpc = F.gpcText();
  const gpcLines = gpc.split('\r\n');
  const camt = F.camtText();
  const ofx1 = F.ofx1Text();
  const ofx2 = F.ofx2Text();
  const csv = F.csvCzText();
  const cases = [
    ['GPC cut in a line', F.win1250(gpc.slice(0, gpc.length - 60)), 'cut'],
    ['GPC cut at a line end', F.win1250(gpcLines.slice(0, 7).join('\r\n')), 'totals'],
    ['GPC with a letter in an amount', F.win1250(gpc.replace(/^(075.{45})\d/m, '$1X')), 'damaged'],
    ['GPC with an unknown record', F.win1250(gpc.replace(/^078/m, '099')), 'damaged'],
    ['camt cut', F.utf8(camt.slice(0, camt.length - 40)), 'cut'],
    ['camt whose entries do not add up', F.utf8(camt.replace('<Amt Ccy="CZK">250.00', '<Amt Ccy="CZK">251.00')), 'totals'],
    ['camt.053.001.09', F.utf8(camt.replace(/camt\.053\.001\.08/, 'camt.053.001.09')), 'version'],
    ['camt.052 (an account report)', F.utf8(camt.replace(/camt\.053\.001\.08/, 'camt.052.001.08')), 'foreign'],
    ['OFX 1 cut', F.win1250(ofx1.slice(0, ofx1.indexOf('</BANKTRANLIST>'))), 'cut'],
    ['OFX 2 cut', F.utf8(ofx2.slice(0, ofx2.length - 30)), 'cut'],
    ['OFX with a bad amount', F.utf8(ofx2.replace('<TRNAMT>-912.40', '<TRNAMT>-9x2.40')), 'damaged'],
    ['CSV cut in its last line', F.win1250(csv.slice(0, csv.length - 40)), 'cut'],
    ['CSV with an unreadable date', F.win1250(csv.replace('20.03.2025', '20.13.2025')), 'damaged'],
    ['our own year file', F.utf8('"Položka";"led";"úno"\n"x";"1";"2"\n'), 'columns'],
    ['a picture', Uint8Array.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13]), 'foreign'],
    ['HTML', F.utf8('<!doctype html><html><body>hi</body></html>'), 'foreign'],
    ['empty', new Uint8Array(0), 'empty'],
  ];
  for (const [label, bytes, code] of cases) {
    const r = readStatement(bytes, 'f');
    assert.equal(r.error?.code, code, `${label}: ${JSON.stringify(r.error || r.transactions?.length)}`);
    assert.equal(r.transactions, undefined, label);
  }
  assert.match(statementErrorText({ code: 'cut', line: 7 }, 'cs', 'v.gpc'), /^„v\.gpc“: .*neúplný.*\(řádek 7\)\. Nic z něj/);
  assert.match(statementErrorText({ code: 'totals' }, 'en'), /do not add up.*Nothing was taken/);
});

test('amounts in hundredths from the texts banks write', () => {
  const cases = [['1234.5', '.', 123450], ['-1 234,56', ',', -123456], ['1.234,56', ',', 123456], ['+12', null, 1200],
    ['12,3', null, 1230], ['0,05', null, 5], ['12.345', ',', 1234500], ['abc', null, null], ['1,2,3', ',', null],
    ['250,00-', ',', -25000], ['−5,00', ',', -500]];
  for (const [text, mark, want] of cases) assert.equal(centsOf(text, mark), want, text);
});

test('a long file is read in steps that tell the share done', async () => {
  const { readStatementSteps } = await import('../../src/io/statement-read.js');
  const moves = Array.from({ length: 5000 }, (_, i) => ({ date: '2025-03-05', cents: -(100 + i), party: 'Obchod', msg: `n${i}`, vs: '', id: `x${i}` }));
  const steps = readStatementSteps(F.csvCzBytes(moves), 'big.csv');
  const shares = [];
  let r;
  while (!(r = steps.next()).done) shares.push(r.value);
  assert.ok(shares.length >= 2 && shares.every((v, i) => v > 0 && v <= 1 && (i === 0 || v >= shares[i - 1])));
  assert.equal(r.value.transactions.length, 5000);
});

test('a GPC file of two statements: both read, each checked against its own balances', () => {
  const feb = [{ date: '2025-02-27', cents: -5000, party: 'Pekárna', msg: '', vs: '' }];
  const mar = [{ date: '2025-03-03', cents: 20000, party: 'Vrácení', msg: '', vs: '' }];
  const head1 = F.gpc074({ opening: 10000, closing: 5000, debit: 5000, oldDate: '2025-01-31', date: '2025-02-28' });
  const head2 = F.gpc074({ opening: 5000, closing: 25000, credit: 20000, oldDate: '2025-02-28', date: '2025-03-31' });
  const line = (m, i) => F.gpc075({ id: i + 1, cents: m.cents, date: m.date, name: m.party });
  const text = [head1, ...feb.map(line), head2, ...mar.map(line)].join('\r\n') + '\r\n';
  const s = readStatement(F.win1250(text), 'two.gpc');
  assert.deepEqual([s.opening, s.closing, s.from, s.to], [100, 250, '2025-02-27', '2025-03-03']);
  assert.deepEqual(s.transactions.map((t) => t.cents), [-5000, 20000]);
  // The first statement's sum off by one crown: refused, whatever the second says.
  const bad = text.replace(head1, F.gpc074({ opening: 10000, closing: 5100, debit: 5000, oldDate: '2025-01-31', date: '2025-02-28' }));
  assert.equal(readStatement(F.win1250(bad), 'two.gpc').error.code, 'totals');
});

test('camt.053: the previous closing balance as opening, the variable symbol from the creditor reference', () => {
  const text = F.camtText({ version: '04' }).replace('<Cd>OPBD</Cd>', '<Cd>PRCD</Cd>')
    .replace('<EndToEndId>VS2025031</EndToEndId></Refs>', '<EndToEndId>NOTPROVIDED</EndToEndId></Refs>')
    .replace('<Ustrd>Nájem březen</Ustrd>', '<Strd><CdtrRefInf><Ref>0002025031</Ref></CdtrRefInf></Strd><Ustrd>Nájem březen</Ustrd>');
  const s = readStatement(F.utf8(text), 'c.xml');
  assert.equal(s.opening, -1000);
  assert.equal(s.transactions[1].vs, '2025031');
  assert.equal(s.transactions[1].message, 'Nájem březen');
});
