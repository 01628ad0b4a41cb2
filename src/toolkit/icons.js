// The icons drawn inline in buttons, as SVG markup written here (never from
// the document), so they take the text colour of their button.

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
