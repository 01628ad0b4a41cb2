// Fixed lists and icons shared by the views and dialogs. They never change
// while the page runs, hence frozen.

// Czech short names of June and July differ from their first three letters,
// which would be the same for both.
export const MO_CS = Object.freeze(['Leden', 'Únor', 'Březen', 'Duben', 'Květen', 'Červen',
  'Červenec', 'Srpen', 'Září', 'Říjen', 'Listopad', 'Prosinec']);
export const MO_EN = Object.freeze(['January', 'February', 'March', 'April', 'May', 'June',
  'July', 'August', 'September', 'October', 'November', 'December']);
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

const svg = (size, body) =>
  `<svg xmlns="http://www.w3.org/2000/svg" width="${size}" height="${size}" viewBox="0 0 24 24" `
  + 'fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" '
  + `aria-hidden="true">${body}</svg>`;

const EYE = '<path d="M2 12Q12 2.5 22 12Q12 21.5 2 12Z"/><circle cx="12" cy="12" r="3"/>';

export const EYE_OPEN = svg(14, EYE);
export const EYE_CLOSED = svg(14, `${EYE}<path d="M4 3.5L20 20.5"/>`);
export const TRASH_ICON = svg(15,
  '<path d="M3.5 6.5h17"/><path d="M9 6.5V3.5h6v3"/>'
  + '<path d="M5.5 6.5l1.2 14h10.6l1.2-14"/><path d="M10 10.5v6.5"/><path d="M14 10.5v6.5"/>');
export const NET_ASSETS_ICON = svg(14, '<circle cx="12" cy="12" r="9.5"/><path d="M7.8 12.3l2.9 2.9 5.6-6"/>');
