// Interface texts, the language switch and the number formats.
//
// Amounts are always written in Czech notation (no-break space between groups
// of three, decimal comma), whatever the interface language or currency.

import { ui, redraw, pick } from '../core/state.js';
import { CURRENCIES, langCode, monthListsFor } from '../core/lists.js';
import { saveCurrentProfileSettings } from '../core/settings-io.js';

// Texts shared by several places. Both languages carry the same keys; some
// keys share a text in one language and differ in the other, so they stay
// separate.
export const S = {
  cs: {
    overview: 'Přehled',
    curStatus: 'Stav k',
    eom: 'Do konce měsíce',
    eoy: 'Do konce roku',
    assetsNow: 'Celkový majetek dnes',
    assetsEOY: 'Celkový majetek na konci roku',
    annualBal: 'Roční bilance',
    income: 'Příjmy',
    expenses: 'Výdaje',
    item: 'Položka',
    pevne: 'Pevné — snapshot stavu',
    tekute: 'Tekuté — aktuální zůstatek',
    fixedAccounts: 'Pevné účty',
    liquidAccounts: 'Tekuté účty',
    asset: 'Aktivum',
    liability: 'Závazek',
    kindCol: 'Typ',
    currentValue: 'Stav',
    linked: 'Splátka / vklad',
    noLinked: '— žádná —',
    newFixed: 'Nová pevná položka',
    newLiquid: 'Nový tekutý účet',
    add: '+ přidat',
    recurring: 'Opakující se položky',
    into: '↑ Dovnitř',
    out: '↓ Ven',
    back: 'Roční přehled',
    monthlyView: 'Měsíční přehled',
    addRec: '+ opakující se',
    name: 'Název',
    day: 'Den',
    amount: 'Částka',
    type: 'Typ',
    note: 'Poznámka',
    addOt: '+ přidat jednorázovou položku',
    addRecurring: '+ přidat pravidelnou položku',
    searchItems: 'Hledat položku',
    saldo: 'Saldo',
    newRec: 'Nová opakující se položka',
    editRec: 'Upravit opakující se položku',
    newOt: 'Nová jednorázová položka',
    editOt: 'Upravit položku',
    addRecItem: 'Přidat opakující se položku',
    dir: 'Směr',
    fromMonth: 'Od měsíce',
    toMonth: 'Do měsíce',
    dayMonth: 'Den v měsíci',
    del: 'Smazat',
    cancel: 'Zrušit',
    save: 'Uložit',
    into2: '↑ Dovnitř',
    out2: '↓ Ven',
    edit: 'Upravit',
    profiles: 'Profily',
    pwd: 'Heslo (volitelné)',
    curPwd: 'Současné heslo',
    profName: 'Název profilu',
    enterPwd: 'Zadejte heslo pro',
    wrongPwd: 'Nesprávné heslo',
    addProf: '+ přidat profil',
    newProf: 'Nový profil',
    editProf: 'Upravit profil',
    credits: 'O aplikaci',
    version: 'verze',
    madeBy: 'Vytvořil',
    kofiText: 'Můžete mu koupit kafe:',
    manual: 'Návod k použití',
    expCSV: 'Export',
    expPrint: 'Tisk',
    impCSV: 'Import',
    active: 'aktivní',
    locked: '🔒',
    delRecTitle: 'Smazat opakující se položku',
    delRecThisMonth: 'Pouze tento měsíc',
    delRecThisMonthSub: 'Přeskočit v tomto měsíci, položka zůstane aktivní',
    delRecAll: 'V celém roce',
    delRecAllSub: 'Trvale odstranit ze všech měsíců',
    typography: 'Písmo',
    placeholder: 'Uživatel',
    transferFrom: 'Převést z',
    deleteYear: 'Smazat rok',
    deleteMonth: 'Smazat měsíc',
    recSectionIn: 'Opakující se — Dovnitř',
    recSectionOut: 'Opakující se — Ven',
    editRecAllYear: 'Upravit v celém roce',
    editRecAllYearSub: 'Změna se projeví ve všech měsících',
    editRecThisMonth: 'Upravit pouze tento měsíc',
    editRecThisMonthSub: 'Originál zůstane zachován',
    confirmDelOt: 'Smazat položku',
    confirmDelOtSub: 'Tato akce je nevratná.',
    importFrom: 'Importovat z',
    importFile: 'Ze souboru',
    importPrev: 'Převést z roku',
    editNote: 'Upravit poznámku',
    newPwd: 'Nové heslo',
    confirmDelProf: 'Smazat profil',
    confirmDelProfSub: 'Tato akce je nevratná. Zadejte heslo pro potvrzení.',
    showComparison: 'Zobrazit srovnání',
    hideDetails: 'Skrýt podrobnosti',
    category: 'Kategorie',
    catChart: 'Poměr výdajů',
    catChartYear: 'Poměr výdajů (rok)',
    noLia: 'bez závazků',
    withLia: 'se závazky',
    subFull: 'plný majetek',
    overrideLabel: 'upraveno pro tento měsíc',
    profSettings: 'Nastavení profilu',
    currencyLabel: 'Částka',
    advSettings: 'Pokročilé nastavení',
    annualOverview: 'Roční přehled',
    yearsView: 'Roky',
    collapse: 'sbalit',
    expand_: 'rozbalit',
    confirmDelAcc: 'Smazat účet',
    confirmDelAccSub: 'Tato akce je nevratná.',
    linkedWarning: 'Propojeno s položkou',
    linkedWarningRemoved: 'Propojení bude odstraněno.',
    inNetAssets: 'Zahrnout do celkového majetku',
    inNetAssetsYes: 'Zahrnout',
    inNetAssetsNo: 'Nezahrnovat',
    inNetAssetsYesSub: 'Aktivum bude započítáno do výpočtu celkového majetku.',
    inNetAssetsNoSub: 'Aktivum nebude započítáno — vhodné pro penzijní připojištění, dlouhodobé investice apod.',
    // Keyboard and screen readers: names of icon-only buttons, the overflow menu.
    a11yProfile: 'Profily',
    a11yMinimize: 'Minimalizovat',
    a11yMaximize: 'Maximalizovat',
    a11yRestore: 'Obnovit',
    a11yClose: 'Zavřít',
    a11yPrevYear: 'Předchozí rok',
    a11yNextYear: 'Následující rok',
    a11yPrevMonth: 'Předchozí měsíc',
    a11yNextMonth: 'Následující měsíc',
    a11yMore: 'Další akce',
    a11yMonths: 'Měsíce',
    a11yDragHandle: 'Přesunout řádek',
    a11yFontSmaller: 'Menší písmo',
    a11yFontLarger: 'Větší písmo',
    a11yRecItem: 'opakující se',
    a11yOtItem: 'jednorázová',
  },
  en: {
    overview: 'Overview',
    curStatus: 'Status',
    eom: 'By end of month',
    eoy: 'By end of year',
    assetsNow: 'Total assets today',
    assetsEOY: 'Total assets end of year',
    annualBal: 'Annual balance',
    income: 'Income',
    expenses: 'Expenses',
    item: 'Item',
    pevne: 'Fixed — status snapshot',
    tekute: 'Liquid — current balance',
    fixedAccounts: 'Fixed accounts',
    liquidAccounts: 'Liquid accounts',
    asset: 'Asset',
    liability: 'Liability',
    kindCol: 'Type',
    currentValue: 'Balance',
    linked: 'Payment / deposit',
    noLinked: '— none —',
    newFixed: 'New fixed item',
    newLiquid: 'New liquid account',
    add: '+ add',
    recurring: 'Recurring items',
    into: '↑ Income',
    out: '↓ Expenses',
    back: 'Annual view',
    monthlyView: 'Monthly view',
    addRec: '+ recurring',
    name: 'Name',
    day: 'Day',
    amount: 'Amount',
    type: 'Type',
    note: 'Note',
    addOt: '+ add one-time item',
    addRecurring: '+ add recurring item',
    searchItems: 'Search item',
    saldo: 'Balance',
    newRec: 'New recurring item',
    editRec: 'Edit recurring item',
    newOt: 'New one-time item',
    editOt: 'Edit item',
    addRecItem: 'Add recurring item',
    dir: 'Direction',
    fromMonth: 'From month',
    toMonth: 'To month',
    dayMonth: 'Day of month',
    del: 'Delete',
    cancel: 'Cancel',
    save: 'Save',
    into2: '↑ Income',
    out2: '↓ Expense',
    edit: 'Edit',
    profiles: 'Profiles',
    pwd: 'Password (optional)',
    curPwd: 'Current password',
    profName: 'Profile name',
    enterPwd: 'Password for',
    wrongPwd: 'Wrong password',
    addProf: '+ add profile',
    newProf: 'New profile',
    editProf: 'Edit profile',
    credits: 'About',
    version: 'version',
    madeBy: 'Made by',
    kofiText: 'Buy him a coffee:',
    manual: 'User manual',
    expCSV: 'Export',
    expPrint: 'Print',
    impCSV: 'Import',
    active: 'active',
    locked: '🔒',
    delRecTitle: 'Delete recurring item',
    delRecThisMonth: 'This month only',
    delRecThisMonthSub: 'Skip in this month, item stays active',
    delRecAll: 'Entire year',
    delRecAllSub: 'Permanently remove from all months',
    typography: 'Font',
    placeholder: 'User',
    transferFrom: 'Transfer from',
    deleteYear: 'Delete year',
    deleteMonth: 'Delete month',
    recSectionIn: 'Recurring — Income',
    recSectionOut: 'Recurring — Expenses',
    editRecAllYear: 'Edit entire year',
    editRecAllYearSub: 'Change applies to all months',
    editRecThisMonth: 'Edit this month only',
    editRecThisMonthSub: 'Original remains unchanged',
    confirmDelOt: 'Delete item',
    confirmDelOtSub: 'This action cannot be undone.',
    importFrom: 'Import from',
    importFile: 'From file',
    importPrev: 'Transfer from year',
    editNote: 'Edit note',
    newPwd: 'New password',
    confirmDelProf: 'Delete profile',
    confirmDelProfSub: 'This action is irreversible. Enter password to confirm.',
    showComparison: 'Show comparison',
    hideDetails: 'Hide details',
    category: 'Category',
    catChart: 'Expense ratio',
    catChartYear: 'Expense ratio (year)',
    noLia: 'excl. liabilities',
    withLia: 'incl. liabilities',
    subFull: 'full assets',
    overrideLabel: 'edited for this month',
    profSettings: 'Profile settings',
    currencyLabel: 'Amount',
    advSettings: 'Advanced settings',
    annualOverview: 'Annual overview',
    yearsView: 'Years',
    collapse: 'collapse',
    expand_: 'expand',
    confirmDelAcc: 'Delete account',
    confirmDelAccSub: 'This action cannot be undone.',
    linkedWarning: 'Linked to item',
    linkedWarningRemoved: 'Link will be removed.',
    inNetAssets: 'Include in net assets',
    inNetAssetsYes: 'Include',
    inNetAssetsNo: 'Exclude',
    inNetAssetsYesSub: 'Asset will be counted in the net assets calculation.',
    inNetAssetsNoSub: 'Asset will not be counted — suitable for pensions, long-term investments, etc.',
    // Keyboard and screen readers: names of icon-only buttons, the overflow menu.
    a11yProfile: 'Profiles',
    a11yMinimize: 'Minimize',
    a11yMaximize: 'Maximize',
    a11yRestore: 'Restore',
    a11yClose: 'Close',
    a11yPrevYear: 'Previous year',
    a11yNextYear: 'Next year',
    a11yPrevMonth: 'Previous month',
    a11yNextMonth: 'Next month',
    a11yMore: 'More actions',
    a11yMonths: 'Months',
    a11yDragHandle: 'Move row',
    a11yFontSmaller: 'Smaller text',
    a11yFontLarger: 'Larger text',
    a11yRecItem: 'recurring',
    a11yOtItem: 'one-time',
  },
};

// The key itself when the current language has no text for it (no fall-back
// to the other language). hasOwn keeps names like "constructor" from reaching
// Object.prototype.
// pick(cs, en): a text that belongs to one place, written there as its
// Czech and English pair (core/state.js, so the core's own messages choose
// the same way).
export { pick };

// A count with its noun in the form the language wants: Czech has one form
// for 1, one for 2 to 4 and one for the rest (1 položka, 3 položky,
// 5 položek, 0 položek), English one for 1 and one for the rest. `cs` is
// [one, few, other], `en` [one, other]; the count is written in plain digits.
// The rules of a language are made when it first counts, not at start.
const PLURALS = {};
export function countOf(lang, n, cs, en) {
  const code = langCode(lang);
  const cat = (PLURALS[code] ??= new Intl.PluralRules(code)).select(n);
  const word = code === 'en'
    ? (cat === 'one' ? en[0] : en[1])
    : (cat === 'one' ? cs[0] : cat === 'few' ? cs[1] : cs[2]);
  return `${n} ${word}`;
}

// lang: for the pure halves that are handed the language; the interface
// language otherwise.
export function t(key, lang = ui.lang) {
  const table = S[lang];
  return table && Object.hasOwn(table, key) ? table[key] : key;
}

export function setLang(code) {
  ui.lang = langCode(code);
  Object.assign(ui, monthListsFor(ui.lang));
  saveCurrentProfileSettings();
  redraw();
}

// An unknown stored code shows amounts as CZK.
export function getCur() {
  return CURRENCIES.find((c) => c.code === ui.currency) || CURRENCIES[0];
}

export function curLabel() {
  return getCur().code;
}

const NBSP = '\u00A0';
const MINUS = '\u2212';

function groupDigits(digits) {
  return digits.replace(/\B(?=(\d{3})+(?!\d))/g, NBSP);
}

// At most three fraction digits, rounded half away from zero. toFixed works on
// the magnitude and rounds ties up, which is away from zero for both signs.
export function fmtNum(n) {
  const x = Number(n);
  if (!Number.isFinite(x)) return String(n);
  const abs = Math.abs(x);
  let text;
  if (abs >= 1e21) {
    // toFixed switches to exponent notation here.
    text = BigInt(Math.round(abs)).toString();
  } else {
    text = abs.toFixed(3).replace(/\.?0+$/, '');
  }
  const [int, frac] = text.split('.');
  if (int === '0' && !frac) return '0'; // -0.0001 rounds to a plain 0
  return (x < 0 ? '-' : '') + groupDigits(int) + (frac ? ',' + frac : '');
}

function withSymbol(numText) {
  const c = getCur();
  return c.pos === 'before' ? c.symbol + NBSP + numText : numText + NBSP + c.symbol;
}

// Missing, empty or not a number gives the empty text; 0 is a value.
export function fmt(v) {
  if (!v && v !== 0) return '';
  const x = Number(v);
  if (!Number.isFinite(x)) return '';
  return withSymbol(fmtNum(x));
}

// The sign comes before the symbol ("−$ 1 234"), so the magnitude is formatted
// and the sign added outside.
function signed(v, plus) {
  const x = Number(v) || 0;
  // A sum past what a number holds is shown as unknown, never as "Infinity".
  if (!Number.isFinite(x)) return '—';
  const mag = withSymbol(fmtNum(Math.abs(x)));
  if (x < 0) return MINUS + mag;
  return x > 0 ? plus + mag : mag;
}

export function fmtS(v) {
  if (!Number(v)) return '0';
  return signed(v, '+');
}

export function fmtAbs(v) {
  return signed(v, '');
}

// Every white-space character, the no-break spaces included, is dropped
// before reading; the list matches what users paste from bank statements and
// from our own formatted figures.
const WS = /[\t\n\v\f\r \u00A0\u1680\u2000-\u200A\u2028\u2029\u202F\u205F\u3000\uFEFF]/g;

// The whole number at the start of a typed or imported text; whatever follows
// the digits (decimals, currency) is ignored; no digits give 0. Only the ASCII
// signs count: a typographic minus is not read as one.
export function pN(v) {
  if (v == null || v === '' || v === 0) return 0;
  const m = /^([+-]?)([0-9]+)/.exec(String(v).replace(WS, ''));
  if (!m) return 0;
  const n = Number(m[2]);
  return (m[1] === '-' ? -n : n) || 0;
}
