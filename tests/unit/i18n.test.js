import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { ui, hooks, setStorage } from '../../src/core/state.js';
import { S, t, setLang, getCur, curLabel, fmtNum, fmt, fmtS, fmtAbs, pN } from '../../src/toolkit/i18n.js';
import { CURRENCIES, DAY_OPTIONS, MO_CS, MO_EN, MS_CS, MS_EN, MO_GEN_CS } from '../../src/core/lists.js';
import { EYE_OPEN, EYE_CLOSED, TRASH_ICON } from '../../src/toolkit/icons.js';
import { memStorage } from './memstore.js';

// Written with escapes so the test shows which space and which minus it means.
const NB = '\u00A0';
const MINUS = '\u2212';

beforeEach(() => {
  setStorage(memStorage());
  ui.lang = 'cs';
  ui.currency = 'CZK';
});

describe('number formats', () => {
  test('fmt, fmtS and fmtAbs for all three currencies', () => {
    // [value, currency, fmt, fmtS, fmtAbs]
    const cases = [
      [1234567, 'CZK', `1${NB}234${NB}567${NB}Kč`, `+1${NB}234${NB}567${NB}Kč`, `1${NB}234${NB}567${NB}Kč`],
      [-1234, 'CZK', `-1${NB}234${NB}Kč`, `${MINUS}1${NB}234${NB}Kč`, `${MINUS}1${NB}234${NB}Kč`],
      [0, 'CZK', `0${NB}Kč`, '0', `0${NB}Kč`],
      [-500, 'CZK', `-500${NB}Kč`, `${MINUS}500${NB}Kč`, `${MINUS}500${NB}Kč`],
      [950, 'EUR', `950${NB}€`, `+950${NB}€`, `950${NB}€`],
      [-20000, 'EUR', `-20${NB}000${NB}€`, `${MINUS}20${NB}000${NB}€`, `${MINUS}20${NB}000${NB}€`],
      [1234, 'USD', `$${NB}1${NB}234`, `+$${NB}1${NB}234`, `$${NB}1${NB}234`],
      [-1234, 'USD', `$${NB}-1${NB}234`, `${MINUS}$${NB}1${NB}234`, `${MINUS}$${NB}1${NB}234`],
      [0, 'USD', `$${NB}0`, '0', `$${NB}0`],
      [1234, 'GBP', `1${NB}234${NB}Kč`, `+1${NB}234${NB}Kč`, `1${NB}234${NB}Kč`], // unknown code: CZK
      // A sum past what a number holds is never drawn as "Infinity".
      [Infinity, 'CZK', '', '—', '—'],
      [-Infinity, 'CZK', '', '—', '—'],
    ];
    for (const [v, cur, f, fs, fa] of cases) {
      ui.currency = cur;
      assert.equal(fmt(v), f, `fmt ${v} ${cur}`);
      assert.equal(fmtS(v), fs, `fmtS ${v} ${cur}`);
      assert.equal(fmtAbs(v), fa, `fmtAbs ${v} ${cur}`);
    }
  });

  test('fmt of a missing value is empty, not 0', () => {
    for (const v of [undefined, null, '', NaN, false]) assert.equal(fmt(v), '', String(v));
  });

  test('fmtNum: grouping from four digits, decimal comma, three rounded fraction digits', () => {
    const cases = [
      [999, '999'], [1000, `1${NB}000`], [12345, `12${NB}345`], [1234567, `1${NB}234${NB}567`],
      [-1234, `-1${NB}234`], [1.5, '1,5'], [1234.5678, `1${NB}234,568`], [0.0001, '0'], [-0.0001, '0'],
      [2.0005, '2,001'], [-2.0625, '-2,063'], [0, '0'], [-0, '0'], [1e21, `1${NB}000${NB}000${NB}000${NB}000${NB}000${NB}000${NB}000`],
    ];
    for (const [v, want] of cases) assert.equal(fmtNum(v), want, String(v));
  });

  test('the English interface keeps Czech notation', () => {
    ui.lang = 'en';
    assert.equal(fmt(1234567), `1${NB}234${NB}567${NB}Kč`);
  });

  test('pN reads the leading whole number after removing every white space', () => {
    const cases = [
      [undefined, 0], [null, 0], ['', 0], [0, 0],
      ['1 234', 1234], [`1${NB}234${NB}Kč`, 1234], ['1\u2009234\u202F567', 1234567], ['\uFEFF\t 42\n', 42],
      ['$ 12', 0], ['$1234', 0], ['abc', 0], ['-', 0], [`${MINUS}5`, 0],
      ['12,50', 12], ['12.50', 12], ['1.234', 1], ['12,9', 12],
      ['-7', -7], ['+8', 8], ['- 7', -7], ['-0', 0], [12.9, 12], [-3, -3], ['007', 7],
    ];
    for (const [v, want] of cases) assert.equal(pN(v), want, JSON.stringify(v));
    assert.ok(Object.is(pN('-0'), 0));
  });
});

describe('texts', () => {
  test('both languages have the same keys and only non-empty text values', () => {
    const cs = Object.keys(S.cs);
    assert.ok(cs.length > 0);
    assert.deepEqual(Object.keys(S.en).sort(), cs.sort());
    for (const lang of ['cs', 'en']) {
      for (const [k, v] of Object.entries(S[lang])) assert.ok(typeof v === 'string' && v.trim().length > 0, `${lang}.${k}`);
    }
  });

  test('every key the page asks t for by name is in the table', async () => {
    // t shows the bare key for a missing one, which a typo would put on screen.
    const { readdir, readFile } = await import('node:fs/promises');
    const src = new URL('../../src/', import.meta.url);
    const files = (await readdir(src, { recursive: true })).filter((f) => f.endsWith('.js'));
    const asked = new Set();
    for (const f of files) {
      const code = await readFile(new URL(f, src), 'utf8');
      // Literal keys, also those chosen inside the call: t(isIn ? 'into' : 'out').
      for (const [, args] of code.matchAll(/\bt\(([^()]*)\)/g)) {
        for (const m of args.matchAll(/'([^']*)'|"([^"]*)"/g)) asked.add(m[1] ?? m[2]);
      }
    }
    assert.ok(asked.size > 10, `only ${asked.size} keys found: the pattern no longer matches the calls`);
    const missing = [...asked].filter((k) => !Object.hasOwn(S.cs, k));
    assert.deepEqual(missing, []);
  });

  test('texts with arrows, dashes, signs and symbols are written exactly', () => {
    // Escaped where a look-alike character would pass unnoticed.
    const EM = '\u2014';
    const UP = '\u2191';
    const DOWN = '\u2193';
    // [key, Czech, English]
    const cases = [
      ['into', `${UP} Dovnitř`, `${UP} Income`],
      ['out', `${DOWN} Ven`, `${DOWN} Expenses`],
      ['into2', `${UP} Dovnitř`, `${UP} Income`],
      ['out2', `${DOWN} Ven`, `${DOWN} Expense`],
      ['noLinked', `${EM} žádná ${EM}`, `${EM} none ${EM}`],
      ['pevne', `Pevné ${EM} snapshot stavu`, `Fixed ${EM} status snapshot`],
      ['tekute', `Tekuté ${EM} aktuální zůstatek`, `Liquid ${EM} current balance`],
      ['recSectionIn', `Opakující se ${EM} Dovnitř`, `Recurring ${EM} Income`],
      ['recSectionOut', `Opakující se ${EM} Ven`, `Recurring ${EM} Expenses`],
      ['inNetAssetsNoSub', `Aktivum nebude započítáno ${EM} vhodné pro penzijní připojištění, dlouhodobé investice apod.`,
        `Asset will not be counted ${EM} suitable for pensions, long-term investments, etc.`],
      ['add', '+ přidat', '+ add'],
      ['addRec', '+ opakující se', '+ recurring'],
      ['locked', '\u{1F512}', '\u{1F512}'],
      ['version', 'verze', 'version'],
      ['kofiText', 'Můžete mu koupit kafe:', 'Buy him a coffee:'],
      ['catChartYear', 'Poměr výdajů (rok)', 'Expense ratio (year)'],
      ['expand_', 'rozbalit', 'expand'],
    ];
    for (const [key, cs, en] of cases) {
      assert.equal(S.cs[key], cs, `cs.${key}`);
      assert.equal(S.en[key], en, `en.${key}`);
    }
    // Czech texts are stored composed, so a search or comparison of typed
    // text finds them.
    for (const lang of ['cs', 'en']) {
      for (const [k, v] of Object.entries(S[lang])) assert.equal(v, v.normalize('NFC'), `${lang}.${k}`);
    }
  });

  test('shared texts differ where the languages tell them apart', () => {
    assert.equal(S.cs.out, S.cs.out2);
    assert.notEqual(S.en.out, S.en.out2);
    assert.equal(S.en.currentValue, S.en.saldo);
    assert.notEqual(S.cs.currentValue, S.cs.saldo);
  });

  test('t follows the language and returns an unknown key unchanged', () => {
    assert.equal(t('back'), 'Roční přehled');
    ui.lang = 'en';
    assert.equal(t('back'), 'Annual view');
    for (const k of ['noSuchKey', 'constructor', '']) assert.equal(t(k), k);
  });

  test('setLang switches texts and months, saves the profile record and redraws', () => {
    const st = memStorage();
    setStorage(st);
    let drawn = 0;
    const old = hooks.render;
    hooks.render = () => { drawn++; };
    try {
      setLang('en');
      assert.equal(ui.lang, 'en');
      assert.equal(ui.MO, MO_EN);
      assert.equal(ui.MS, MS_EN);
      assert.equal(JSON.parse(st.getItem('ps_empty')).lang, 'en');
      assert.equal(Object.keys(JSON.parse(st.getItem('ps_empty'))).length, 16);
      setLang('cs');
      assert.equal(ui.MO, MO_CS);
      assert.equal(ui.MS, MS_CS);
      assert.equal(drawn, 2);
      // A code this program never writes falls back to Czech, texts and months.
      setLang('en');
      setLang('de');
      assert.deepEqual([ui.lang, ui.MO, ui.MS, t('back')], ['cs', MO_CS, MS_CS, 'Roční přehled']);
      assert.equal(JSON.parse(st.getItem('ps_empty')).lang, 'cs');
    } finally {
      hooks.render = old;
    }
  });
});

describe('constants', () => {
  test('currencies, labels and day choices', () => {
    assert.deepEqual(CURRENCIES.map((c) => [c.code, c.symbol, c.pos]),
      [['CZK', 'Kč', 'after'], ['EUR', '€', 'after'], ['USD', '$', 'before']]);
    ui.currency = 'EUR';
    assert.equal(getCur().symbol, '€');
    assert.equal(curLabel(), 'EUR');
    ui.currency = 'XYZ';
    assert.equal(getCur(), CURRENCIES[0]);
    assert.equal(DAY_OPTIONS.length, 31);
    assert.deepEqual([DAY_OPTIONS[0], DAY_OPTIONS[30]], [[1, '1.'], [31, '31.']]);
  });

  test('month lists: June and July apart in Czech short names', () => {
    for (const l of [MO_CS, MO_EN, MS_CS, MS_EN]) assert.equal(l.length, 12);
    assert.deepEqual([MS_CS[5], MS_CS[6]], ['Čvn', 'Čvc']);
    assert.equal(new Set(MS_CS).size, 12);
  });

  test('icons: 24x24 line drawings in the text colour, at their sizes', () => {
    for (const [icon, size] of [[EYE_OPEN, 14], [EYE_CLOSED, 14], [TRASH_ICON, 15]]) {
      assert.match(icon, /^<svg [^>]*viewBox="0 0 24 24"/);
      assert.match(icon, new RegExp(`width="${size}" height="${size}"`));
      for (const a of ['fill="none"', 'stroke="currentColor"', 'stroke-width="2"', 'stroke-linecap="round"', 'stroke-linejoin="round"']) {
        assert.ok(icon.includes(a), a);
      }
      assert.ok(icon.endsWith('</svg>'));
    }
    assert.notEqual(EYE_OPEN, EYE_CLOSED);
  });
});

test('every Czech month has its genitive, in lower case, with the same stem', () => {
  assert.equal(MO_GEN_CS.length, 12);
  assert.equal(new Set(MO_GEN_CS).size, 12);
  MO_GEN_CS.forEach((g, i) => {
    assert.equal(g, g.toLowerCase());
    assert.equal(g.slice(0, 3), MO_CS[i].toLowerCase().slice(0, 3), g);
  });
});

describe('month names inside a sentence', () => {
  test('the removal notices use the form each Czech sentence asks for, in lower case', async () => {
    const { removedText } = await import('../../src/toolkit/removed.js');
    const texts = () => [removedText.itemInMonth('nájem', 0), removedText.itemFromMonth('nájem', 11),
      removedText.override('nájem', 6), removedText.month(8, 2027)];
    assert.deepEqual(texts(), ['Položka „nájem“ byla smazána v lednu.', 'Položka „nájem“ byla smazána od prosince.',
      'Úprava položky „nájem“ pro červenec byla zrušena.', 'Měsíc září 2027 byl vymazán.']);
    ui.lang = 'en';
    assert.deepEqual(texts(), ['The item “nájem” was deleted in January.', 'The item “nájem” was deleted from December on.',
      'The change of “nájem” for July was removed.', 'September 2027 was cleared.']);
  });
});

test('a first start takes Czech from a Czech or Slovak desktop, English from any other', async () => {
  const { systemLang } = await import('../../src/core/lists.js');
  const cases = [[['cs-CZ'], 'cs'], [['cs'], 'cs'], [['sk'], 'cs'], ['sk-SK', 'cs'], [['en-US', 'cs'], 'en'],
    [['de-DE'], 'en'], [['C'], 'en'], [[], 'en'], [undefined, 'en'], [['csb'], 'en']];
  for (const [tags, want] of cases) assert.equal(systemLang(tags), want, JSON.stringify(tags));
});
