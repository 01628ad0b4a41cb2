// Names for screen readers of the frame's icon-only buttons, in the interface
// language. Their tooltips stay as they are (some are fixed Czech texts); the
// accessible name is what a screen reader says, so it follows the language
// and is set again by every render, after a change of language too.

import { t } from './i18n.js';

const FIXED = [
  ['profile-btn', 'a11yProfile'],
  ['win-min', 'a11yMinimize'],
  ['win-cls', 'a11yClose'],
  ['credits-btn', 'credits'],
];

/** The maximize button's name for the window's state. */
export function maxButtonLabel(maximized) {
  return t(maximized ? 'a11yRestore' : 'a11yMaximize');
}

export function labelFrame(doc = document) {
  for (const [id, key] of FIXED) doc.getElementById(id)?.setAttribute('aria-label', t(key));
  const max = doc.getElementById('win-max');
  max?.setAttribute('aria-label', maxButtonLabel(max.dataset.maximized === '1'));
  doc.getElementById('win-controls')?.setAttribute('role', 'group');
}
