// Fixed lists of values: the month names, the currencies, the days of a
// month. The settings, the calculations' callers and the views all read
// them; they never change while the page runs, hence frozen.

// Czech short names of June and July differ from their first three letters,
// which would be the same for both.
export const MO_CS = Object.freeze(['Leden', 'Únor', 'Březen', 'Duben', 'Květen', 'Červen',
  'Červenec', 'Srpen', 'Září', 'Říjen', 'Listopad', 'Prosinec']);
export const MO_EN = Object.freeze(['January', 'February', 'March', 'April', 'May', 'June',
  'July', 'August', 'September', 'October', 'November', 'December']);
// The genitive, as after "od" ("Od prosince dále"), in lower case as a
// month's name is inside a Czech sentence. English has no such form.
export const MO_GEN_CS = Object.freeze(['ledna', 'února', 'března', 'dubna', 'května', 'června',
  'července', 'srpna', 'září', 'října', 'listopadu', 'prosince']);
// The locative, as after "v" ("Upravit v lednu", "smazána v březnu").
export const MO_LOC_CS = Object.freeze(['lednu', 'únoru', 'březnu', 'dubnu', 'květnu', 'červnu',
  'červenci', 'srpnu', 'září', 'říjnu', 'listopadu', 'prosinci']);
// Inside a sentence a Czech month's name is in lower case ("pro leden").
export const MO_LOWER_CS = Object.freeze(MO_CS.map((m) => m.toLowerCase()));
export const MS_CS = Object.freeze(['Led', 'Úno', 'Bře', 'Dub', 'Kvě', 'Čvn',
  'Čvc', 'Srp', 'Zář', 'Říj', 'Lis', 'Pro']);
export const MS_EN = Object.freeze(['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun',
  'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec']);

// Anything but "en" is Czech, the default language: a code this program never
// writes would otherwise leave every text showing its key. The settings loader
// and the language switch both go through these two, so the month lists can
// never disagree with the language.
export function langCode(code) {
  return code === 'en' ? 'en' : 'cs';
}

// The interface language a first start takes from the desktop's languages
// (navigator.languages, most wanted first): Czech for Czech and Slovak,
// English for anything else, the C locale's "C" too.
export function systemLang(tags) {
  const first = String((Array.isArray(tags) ? tags[0] : tags) || '').toLowerCase();
  return /^(cs|sk)(\b|[-_])/.test(first) ? 'cs' : 'en';
}

export function monthListsFor(code) {
  return code === 'en' ? { MO: MO_EN, MS: MS_EN } : { MO: MO_CS, MS: MS_CS };
}

// The order is the order of the currency buttons. Amounts are never converted:
// the currency only changes the symbol and where it stands.
export const CURRENCIES = Object.freeze([
  Object.freeze({ code: 'CZK', symbol: 'Kč', pos: 'after' }),
  Object.freeze({ code: 'EUR', symbol: '€', pos: 'after' }),
  Object.freeze({ code: 'USD', symbol: '$', pos: 'before' }),
]);

// [value, label] pairs for the day selectors: 1 → "1.", … 31 → "31.".
export const DAY_OPTIONS = Object.freeze(
  Array.from({ length: 31 }, (_, i) => Object.freeze([i + 1, `${i + 1}.`])),
);

// The longest name and note the program keeps, in characters: what is typed
// or read from a file beyond them is cut (a file's reader says so). A name
// of millions of characters would cost every drawing of its row.
export const MAX_NAME = 200;
export const MAX_NOTE = 2000;
