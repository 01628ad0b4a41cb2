// Statement files of each kind, written by hand from the formats' published
// layouts (no bank's data): the account 19-2000145399/0800 of a person in
// Prague, March 2025. The same movements in every format:
//   03-01  +38 500,00  salary from "Zaměstnavatel s.r.o."
//   03-02  −14 000,00  rent to "Pronajímatel Řehoř", VS 2025031
//   03-15   −5 380,00  mortgage, VS 8801
//   03-20     −912,40  phone "Telefonní operátor"
//   03-22     +250,00  reversal of a card payment (money back)
//   03-31   −1 234,56  card "Žluťoučký kůň café" on the last day
// opening −1 000,00 (a negative balance), closing 16 223,04.
// Shared by the unit tests and the end-to-end test.

export const MOVES = [
  { date: '2025-03-01', cents: 3850000, party: 'Zaměstnavatel s.r.o.', msg: 'Mzda únor', vs: '', id: 'A1' },
  { date: '2025-03-02', cents: -1400000, party: 'Pronajímatel Řehoř', msg: 'Nájem březen', vs: '2025031', id: 'A2' },
  { date: '2025-03-15', cents: -538000, party: 'Banka hypotéky', msg: 'Splátka', vs: '8801', id: 'A3' },
  { date: '2025-03-20', cents: -91240, party: 'Telefonní operátor', msg: 'Faktura telefon', vs: '', id: 'A4' },
  { date: '2025-03-22', cents: 25000, party: 'Obchod u Čápa', msg: 'Storno platby kartou', vs: '', id: 'A5', reversal: true },
  { date: '2025-03-31', cents: -123456, party: 'Žluťoučký kůň café', msg: 'Platba kartou', vs: '', id: 'A6' },
];
export const OPENING = -100000;
export const CLOSING = OPENING + MOVES.reduce((a, m) => a + m.cents, 0);

// ---- Windows-1250 ----------------------------------------------------------------

const ENC = new Map();
{
  const dec = new TextDecoder('windows-1250');
  for (let b = 0; b < 256; b++) {
    const ch = dec.decode(Uint8Array.of(b));
    if (ch !== '\uFFFD' && !ENC.has(ch)) ENC.set(ch, b);
  }
}
export function win1250(text) {
  return Uint8Array.from([...text].map((c) => {
    const b = ENC.get(c);
    if (b === undefined) throw new Error(`not in Windows-1250: ${c}`);
    return b;
  }));
}
export const utf8 = (text) => new TextEncoder().encode(text);

// ---- GPC ----------------------------------------------------------------------------

const num = (v, w) => String(Math.abs(v)).padStart(w, '0');
const txt = (s, w) => String(s).slice(0, w).padEnd(w, ' ');
const ddmmyy = (iso) => `${iso.slice(8, 10)}${iso.slice(5, 7)}${iso.slice(2, 4)}`;
const sign = (v) => (v < 0 ? '-' : '+');

export function gpc074({ account = '0000192000145399', name = 'Jan Novák', oldDate = '2025-02-28', opening = OPENING,
  closing = CLOSING, debit = 0, credit = 0, seq = 3, date = '2025-03-31' } = {}) {
  const l = '074' + txt(account, 16) + txt(name, 20) + ddmmyy(oldDate) + num(opening, 14) + sign(opening)
    + num(closing, 14) + sign(closing) + num(debit, 14) + '0' + num(credit, 14) + '0' + num(seq, 3)
    + ddmmyy(date) + txt('', 14);
  if (l.length !== 128) throw new Error(`074 is ${l.length}`);
  return l;
}

export function gpc075({ account = '0000192000145399', counter = '0000000123456789', id, cents, code, vs = '',
  bank = '0100', ks = '0308', ss = '', date, name, currency = '00203' }) {
  const c = code ?? (cents < 0 ? '1' : '2');
  const l = '075' + txt(account, 16) + txt(counter, 16) + num(id, 13) + num(cents, 12) + c
    + num(vs || 0, 10) + '00' + bank + ks + num(ss || 0, 10) + ddmmyy(date) + txt(name, 20) + '0' + currency.slice(1)
    + ddmmyy(date);
  if (l.length !== 128) throw new Error(`075 is ${l.length}`);
  return l;
}

export function gpcText(moves = MOVES, head = {}) {
  const debit = moves.filter((m) => m.cents < 0).reduce((a, m) => a - m.cents, 0);
  const credit = moves.filter((m) => m.cents > 0).reduce((a, m) => a + m.cents, 0);
  const lines = [gpc074({ debit, credit, closing: OPENING + moves.reduce((a, m) => a + m.cents, 0), ...head })];
  moves.forEach((m, i) => {
    // The card payment given back is the reversal of a debit: code 4.
    lines.push(gpc075({ id: 1000 + i, cents: m.cents, code: m.reversal ? '4' : undefined, vs: m.vs,
      date: m.date, name: m.party }));
    if (m.msg) lines.push('078' + txt(m.msg, 125));
  });
  return lines.join('\r\n') + '\r\n';
}
export const gpcBytes = (moves, head) => win1250(gpcText(moves, head));

// ---- camt.053 ------------------------------------------------------------------------

const esc = (s) => String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;');
const dec = (c) => `${Math.floor(Math.abs(c) / 100)}.${String(Math.abs(c) % 100).padStart(2, '0')}`;

export function camtText({ version = '08', moves = MOVES, opening = OPENING } = {}) {
  const closing = opening + moves.reduce((a, m) => a + m.cents, 0);
  const bal = (code, c, date) => `<Bal><Tp><CdOrPrtry><Cd>${code}</Cd></CdOrPrtry></Tp>`
    + `<Amt Ccy="CZK">${dec(c)}</Amt><CdtDbtInd>${c < 0 ? 'DBIT' : 'CRDT'}</CdtDbtInd><Dt><Dt>${date}</Dt></Dt></Bal>`;
  const party = (m) => {
    const credit = m.cents > 0;
    const role = credit ? 'Dbtr' : 'Cdtr';
    const nm = Number(version) >= 8 ? `<${role}><Pty><Nm>${esc(m.party)}</Nm></Pty></${role}>` : `<${role}><Nm>${esc(m.party)}</Nm></${role}>`;
    return `<RltdPties>${nm}<${role}Acct><Id><Othr><Id>123456789/0100</Id></Othr></Id></${role}Acct></RltdPties>`;
  };
  const ntry = (m) => `<Ntry><NtryRef>${m.id}</NtryRef><Amt Ccy="CZK">${dec(m.cents)}</Amt>`
    + `<CdtDbtInd>${m.cents < 0 ? 'DBIT' : 'CRDT'}</CdtDbtInd>${m.reversal ? '<RvslInd>true</RvslInd>' : ''}`
    + `<Sts>${Number(version) >= 8 ? '<Cd>BOOK</Cd>' : 'BOOK'}</Sts>`
    + `<BookgDt><Dt>${m.date}</Dt></BookgDt><ValDt><Dt>${m.date}</Dt></ValDt><AcctSvcrRef>${m.id}</AcctSvcrRef>`
    + `<BkTxCd/><NtryDtls><TxDtls><Refs><EndToEndId>${m.vs ? `VS${m.vs}` : 'NOTPROVIDED'}</EndToEndId></Refs>`
    + `${party(m)}<RmtInf><Ustrd>${esc(m.msg)}</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>`;
  return `<?xml version="1.0" encoding="UTF-8"?>\n`
    + `<Document xmlns="urn:iso:std:iso:20022:tech:xsd:camt.053.001.${version}">\n<BkToCstmrStmt>`
    + '<GrpHdr><MsgId>STMT-2025-03</MsgId><CreDtTm>2025-04-01T06:00:00</CreDtTm></GrpHdr>\n'
    + '<Stmt><Id>2025-03</Id><FrToDt><FrDtTm>2025-03-01T00:00:00</FrDtTm><ToDtTm>2025-03-31T23:59:59</ToDtTm></FrToDt>'
    + '<Acct><Id><IBAN>CZ6508000000192000145399</IBAN></Id><Ccy>CZK</Ccy></Acct>\n'
    + bal('OPBD', opening, '2025-03-01') + bal('CLBD', closing, '2025-03-31') + '\n'
    + moves.map(ntry).join('\n')
    + '\n</Stmt></BkToCstmrStmt></Document>\n';
}

// ---- OFX --------------------------------------------------------------------------

const ofxTrn = (m, close) => {
  const e = (tag, v) => `<${tag}>${esc(v)}${close ? `</${tag}>` : ''}`;
  return ['<STMTTRN>', e('TRNTYPE', m.cents < 0 ? 'DEBIT' : 'CREDIT'), e('DTPOSTED', `${m.date.replace(/-/g, '')}120000.000[+1:CET]`),
    e('TRNAMT', (m.cents < 0 ? '-' : '') + dec(m.cents)), e('FITID', m.id), e('NAME', m.party),
    e('MEMO', m.vs ? `${m.msg} VS:${m.vs}` : m.msg), '</STMTTRN>'].join('\n');
};

function ofxBody(moves, close) {
  const e = (tag, v) => `<${tag}>${v}${close ? `</${tag}>` : ''}`;
  const closing = OPENING + moves.reduce((a, m) => a + m.cents, 0);
  return ['<OFX>', '<SIGNONMSGSRSV1><SONRS><STATUS>', e('CODE', '0'), e('SEVERITY', 'INFO'), '</STATUS>',
    e('DTSERVER', '20250401060000'), e('LANGUAGE', 'CES'), '</SONRS></SIGNONMSGSRSV1>',
    '<BANKMSGSRSV1><STMTTRNRS>', e('TRNUID', '1'), '<STATUS>', e('CODE', '0'), e('SEVERITY', 'INFO'), '</STATUS>',
    '<STMTRS>', e('CURDEF', 'CZK'), '<BANKACCTFROM>', e('BANKID', '0800'), e('ACCTID', '192000145399'), e('ACCTTYPE', 'CHECKING'),
    '</BANKACCTFROM>', '<BANKTRANLIST>', e('DTSTART', '20250301'), e('DTEND', '20250331'),
    ...moves.map((m) => ofxTrn(m, close)), '</BANKTRANLIST>',
    '<LEDGERBAL>', e('BALAMT', (closing < 0 ? '-' : '') + dec(closing)), e('DTASOF', '20250331'), '</LEDGERBAL>',
    '</STMTRS></STMTTRNRS></BANKMSGSRSV1>', '</OFX>'].join('\n');
}

// OFX 1.x: the SGML header, leaf tags without their closing tags, in
// Windows-1250 (CHARSET:1250).
export function ofx1Text(moves = MOVES) {
  return ['OFXHEADER:100', 'DATA:OFXSGML', 'VERSION:102', 'SECURITY:NONE', 'ENCODING:USASCII', 'CHARSET:1250',
    'COMPRESSION:NONE', 'OLDFILEUID:NONE', 'NEWFILEUID:NONE', '', ofxBody(moves, false)].join('\r\n') + '\r\n';
}
export const ofx1Bytes = (moves) => win1250(ofx1Text(moves));

export function ofx2Text(moves = MOVES) {
  return '<?xml version="1.0" encoding="UTF-8" standalone="no"?>\n'
    + '<?OFX OFXHEADER="200" VERSION="220" SECURITY="NONE" OLDFILEUID="NONE" NEWFILEUID="NONE"?>\n'
    + ofxBody(moves, true) + '\n';
}

// ---- CSV ---------------------------------------------------------------------------

// The kind of export a Czech bank's internet banking gives: the account
// above the header, day-first dates, decimal commas, ";" and quotes, in
// Windows-1250.
export function csvCzText(moves = MOVES) {
  const q = (s) => `"${String(s).replace(/"/g, '""')}"`;
  const amount = (c) => (c < 0 ? '-' : '') + dec(c).replace('.', ',');
  const lines = ['"Výpis z účtu";"19-2000145399/0800"', '"Období";"1.3.2025 - 31.3.2025"', '',
    ['ID pohybu', 'Datum', 'Objem', 'Měna', 'Protiúčet', 'Název protiúčtu', 'VS', 'Zpráva pro příjemce', 'Poznámka'].map(q).join(';')];
  for (const m of moves) {
    const [y, mo, d] = m.date.split('-');
    lines.push([m.id, `${Number(d)}.${mo}.${y}`, amount(m.cents), 'CZK', '123456789/0100', m.party, m.vs, m.msg, ''].map(q).join(';'));
  }
  return lines.join('\r\n') + '\r\n';
}
export const csvCzBytes = (moves) => win1250(csvCzText(moves));

// An English export: ISO dates, points, commas between fields, UTF-8.
export function csvEnText(moves = MOVES) {
  const lines = ['Date,Description,Amount,Currency'];
  for (const m of moves) {
    lines.push(`${m.date},"${m.party}, ${m.msg}",${(m.cents < 0 ? '-' : '') + dec(m.cents)},CZK`);
  }
  return lines.join('\n') + '\n';
}
