// Reading amounts that come from outside the program: what a person types
// into an amount field, and the amount fields of CSV files that other
// programs wrote. Both are pure functions of the text.
//
// Amounts are whole units of the currency. A decimal part is accepted and
// rounded to the nearest whole unit, half away from zero: 12,50 is 13,
// 12,49 is 12 and -12,50 is -13. A typed amount says that it was rounded
// (`rounded`), so the field can tell what was stored.
//
// pN (toolkit/i18n.js) stays what it is: the lenient reader of stored text.
// These readers are strict instead: what they cannot read is reported, so the
// caller can ask again or say which line it skipped.

// Past this a figure is a typing error, and sums of a year of such amounts
// no longer fit the 53 bits of a number without losing their last digits.
export const MAX_AMOUNT = 999_999_999_999;

// The white space pN drops, no-break and narrow no-break spaces included.
const WS = /[\t\n\v\f\r \u00A0\u1680\u2000-\u200A\u2028\u2029\u202F\u205F\u3000\uFEFF]/g;
const WS_RUN = /[\t\n\v\f\r \u00A0\u1680\u2000-\u200A\u2028\u2029\u202F\u205F\u3000\uFEFF]+/g;

// The program's three currencies by sign or code, in any letter case:
// 1 234 Kč, CZK 1234, $ 12, 12 USD, 5 €.
const CURRENCY = /^(?:kč|czk|€|eur|\$|usd)/i;
const CURRENCY_END = /(?:kč|czk|€|eur|\$|usd)$/i;

// U+2212 is the minus the program itself shows (fmtS, fmtAbs), so a figure
// copied from the screen reads back with its sign.
const SIGN = /^[+\-\u2212]/;

// The whole digits and the decimal ones (may be empty) as one whole amount,
// rounded half away from zero: on the digits, so no binary fraction moves a
// half.
function whole(digits, negative, frac = '') {
  const up = /^[5-9]/.test(frac) ? 1 : 0;
  const n = Number(digits) + up;
  if (!Number.isFinite(n) || n > MAX_AMOUNT) return { ok: false, why: 'range' };
  return { ok: true, value: negative && n !== 0 ? -n : n };
}

// The marks of each language: the decimal mark, and the one that groups
// thousands besides a space.
const MARKS = { cs: { dec: ',', group: '.' }, en: { dec: '.', group: ',' } };
const esc = (c) => (c === '.' ? '\\.' : c);

// What one language reads: whole digits, optionally grouped by threes with
// a space or its grouping mark (one kind in a figure), then its decimal mark
// with digits or the Czech price dash.
function typedPattern({ dec, group }) {
  const g = `[ ${esc(group)}]`;
  return new RegExp(`^(\\d{1,3}(${g})\\d{3}(?:\\2\\d{3})*|\\d+)?(?:${esc(dec)}(\\d*|-))?$`);
}
const TYPED = { cs: typedPattern(MARKS.cs), en: typedPattern(MARKS.en) };

// Peels a sign and a currency off both ends: "-$ 12", "$ -12" (how fmt
// writes a negative dollar amount), "−1 234 Kč". One sign at most.
function peel(text) {
  let s = text;
  let negative = false;
  let signs = 0;
  const takeSign = () => {
    const m = SIGN.exec(s);
    if (!m) return;
    signs++;
    negative = m[0] !== '+';
    s = s.slice(1).trimStart();
  };
  takeSign();
  const cur = CURRENCY.exec(s);
  if (cur) s = s.slice(cur[0].length).trimStart();
  takeSign();
  const end = CURRENCY_END.exec(s);
  if (end) s = s.slice(0, end.index).trimEnd();
  return { s, negative, signs };
}

// What a person types into an amount field, read as people write in the
// interface's language `lang`: in Czech a comma is the decimal mark and a
// space or a point groups thousands (1.234,50); in English a point is the
// decimal mark and a comma or a space groups them (1,234.50). Accepted
// besides: the other language's decimal mark where it cannot group (12.5 in
// Czech, 12,5 in English: not three digits after it), the Czech price dash
// (1 234,-), a currency sign or code before or after, a leading plus or
// minus (the minus unless { negative: false }). Empty is 0. A decimal part
// is rounded half away from zero, and `rounded` says so.
// Refused: letters (abc, 12a5, 1e9), marks in an order the language does
// not write (1,234.5 in Czech, 1.234,5 in English, 1,2,3), groups that are
// not of three (12 34), and anything beyond MAX_AMOUNT; refused as unclear:
// both marks in the other language's order (1,234.50 in Czech), which the
// person is asked to write again rather than have it guessed.
// Returns { ok: true, value, rounded } or
// { ok: false, why: 'format' | 'unclear' | 'range' | 'sign' }.
export function readTypedAmount(text, { negative: allowNegative = true, lang = 'cs' } = {}) {
  const trimmed = String(text == null ? '' : text).replace(WS_RUN, ' ').trim();
  if (trimmed === '') return { ok: true, value: 0, rounded: false };
  const { s, negative, signs } = peel(trimmed);
  if (signs > 1) return { ok: false, why: 'format' };
  const own = Object.hasOwn(MARKS, lang) ? lang : 'cs';
  const other = Object.keys(MARKS).find((l) => l !== own);
  let int;
  let frac;
  const m = TYPED[own].exec(s);
  if (m && (m[1] !== undefined || (m[3] && /\d/.test(m[3])))) {
    int = m[1] || '0';
    frac = m[3] && m[3] !== '-' ? m[3] : '';
  } else {
    // The other language's decimal mark, where it cannot be grouping.
    const f = new RegExp(`^(\\d{1,3}(?: \\d{3})+|\\d+)?${esc(MARKS[own].group)}(\\d+)$`).exec(s);
    if (f && f[2].length !== 3) {
      int = f[1] || '0';
      frac = f[2];
    } else {
      const o = TYPED[other].exec(s);
      const both = s.includes(',') && s.includes('.');
      return { ok: false, why: o && both ? 'unclear' : 'format' };
    }
  }
  if (negative && !allowNegative) return { ok: false, why: 'sign' };
  const r = whole(int.replace(/[ .,]/g, ''), negative, frac);
  return r.ok ? { ...r, rounded: frac !== '' } : r;
}

// ---- amounts in CSV files ---------------------------------------------------------

// A file's amount field as digits and marks: white space dropped (as pN drops
// it), a sign and a currency peeled off; null when anything else is left.
function fileToken(text) {
  const { s, negative, signs } = peel(String(text == null ? '' : text).replace(WS, ''));
  const t = s.replace(/[.,]-$/, '');
  if (signs > 1 || !/^\d[\d.,]*$/.test(t) || /[.,]$/.test(t)) return null;
  return { t, negative };
}

// How a token's marks split it: the kinds of mark used and the digit runs.
function shape(t) {
  const runs = t.split(/[.,]/);
  const marks = t.replace(/\d/g, '');
  return { runs, marks, kinds: new Set(marks) };
}

const groupsOfThree = (runs) => runs[0].length >= 1 && runs[0].length <= 3
  && runs.slice(1).every((r) => r.length === 3);

// What one field says about the file's decimal mark: "12,50" and "1.234,5"
// say comma, "12.5" and "1,234.00" say point; "1.234" says nothing (it may be
// 1234 with a grouping point or 1.234 with a decimal one) and neither does a
// whole number.
// Plain digits, what this program writes: the common case, read at once.
const PLAIN = /^-?\d{1,15}$/;

export function decimalMarkOf(text) {
  if (PLAIN.test(text)) return null;
  const tok = fileToken(text);
  if (!tok) return null;
  const { runs, marks, kinds } = shape(tok.t);
  if (marks.length === 0) return null;
  if (kinds.size === 2) return marks.at(-1);
  if (marks.length > 1) return groupsOfThree(runs) ? (marks[0] === '.' ? ',' : '.') : null;
  const [int, frac] = runs;
  if (frac.length !== 3 || int.length > 3 || int === '0') return marks;
  return null;
}

// The decimal mark a file uses, from all its amount fields: the one they
// agree on, or null when none tells or they disagree.
export function fileDecimalMark(texts) {
  let found = null;
  for (const text of texts) {
    const m = decimalMarkOf(text);
    if (!m) continue;
    if (found && found !== m) return null;
    found = m;
  }
  return found;
}

// An amount field of a file from elsewhere, read as the amount meant:
// grouping by space, point or comma (1 234, 1.234, 1,234.00, 1.234.567,89),
// a decimal part after the last mark rounded half away from zero (as a
// typed one), a currency at either end.
// `mark` is the file's decimal mark (fileDecimalMark) or null. A single point
// or comma before exactly three digits ("1.234") is grouping unless the file
// shows that mark as its decimal mark; when the file does not tell, the
// field is read as grouping and reported { ambiguous: true }.
// Returns { ok: true, value, ambiguous } or { ok: false, why: 'format' | 'range' }.
// An empty field is { ok: true, value: 0, empty: true }.
export function readFileAmount(text, mark = null) {
  if (typeof text === 'string' && PLAIN.test(text)) {
    const n = Number(text) + 0; // "-0" reads as 0
    return Math.abs(n) > MAX_AMOUNT ? { ok: false, why: 'range' } : { ok: true, value: n, ambiguous: false };
  }
  if (String(text == null ? '' : text).replace(WS, '') === '') return { ok: true, value: 0, ambiguous: false, empty: true };
  const tok = fileToken(text);
  if (!tok) return { ok: false, why: 'format' };
  const { runs, marks, kinds } = shape(tok.t);
  const done = (digits, ambiguous = false, frac = '') => {
    const r = whole(digits, tok.negative, frac);
    return r.ok ? { ...r, ambiguous } : r;
  };
  if (marks.length === 0) return done(tok.t);
  if (kinds.size === 2) {
    // The last mark is the decimal one; every mark before it groups.
    const dec = marks.at(-1);
    if (marks.slice(0, -1).includes(dec) || !groupsOfThree(runs.slice(0, -1))) return { ok: false, why: 'format' };
    return done(runs.slice(0, -1).join(''), false, runs.at(-1));
  }
  if (marks.length > 1) return groupsOfThree(runs) ? done(runs.join('')) : { ok: false, why: 'format' };
  const [int, frac] = runs;
  if (frac.length !== 3 || int.length > 3 || int === '0') return done(int, false, frac);
  if (mark === marks) return done(int, false, frac);
  if (mark) return done(int + frac);
  return done(int + frac, true);
}
