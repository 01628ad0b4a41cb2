// Puts the appearance settings held in the UI state onto the page: theme
// class on the root element, font and density classes and font size on the
// body, and the header logo that suits the scheme. The document is touched
// only inside the functions, so the module imports under Node as well.

import { ui } from '../core/state.js';

// Order matters: it is the order of the font buttons in the settings panel.
// The first entry is the body's default and carries no class.
export const FONTS = [
  { cls: '', label: 'Space Grotesk', key: 'space', family: "'Space Grotesk', sans-serif" },
  { cls: 'font-faculty', label: 'Faculty Glyphic', key: 'faculty', family: "'Faculty Glyphic', serif" },
  { cls: 'font-arial', label: 'Arial', key: 'arial', family: 'Arial, Helvetica, sans-serif' },
  { cls: 'font-mono', label: 'JetBrains Mono', key: 'mono', family: "'JetBrains Mono', monospace" },
];

const LOGO_DARK_ART = 'assets/zorvanta.png';  // for light backgrounds
const LOGO_WHITE_ART = 'assets/zorvanta-w.png'; // for dark backgrounds
const DEFAULT_FONT_SIZE = 16;

function explicitMode() {
  return ui.themeMode === 'dark' || ui.themeMode === 'light' ? ui.themeMode : null;
}

function systemPrefersDark() {
  const mm = globalThis.matchMedia;
  return typeof mm === 'function' && mm.call(globalThis, '(prefers-color-scheme: dark)').matches === true;
}

// The same test the style sheet applies: an explicit mode wins, otherwise
// the system's preference decides.
export function isDark() {
  const mode = explicitMode();
  return mode ? mode === 'dark' : systemPrefersDark();
}

// Logo for the current scheme, without a cache-busting query.
export function logoSrc() {
  return isDark() ? LOGO_WHITE_ART : LOGO_DARK_ART;
}

export function applyTheme() {
  const root = document.documentElement;
  root.classList.remove('dark', 'light');
  const mode = explicitMode();
  if (mode) root.classList.add(mode);
  const logo = document.getElementById('hdr-logo');
  // A fresh query per switch makes the web view load the image anew instead
  // of reusing what it cached for that address.
  if (logo) logo.src = `${logoSrc()}?t=${Date.now()}`;
}

export function applyFont() {
  const entry = FONTS.find((f) => f.cls === ui.currentFont) || FONTS[0];
  const cl = document.body.classList;
  // Copy first: removing while iterating a live token list skips entries.
  for (const c of Array.from(cl)) {
    if (c.startsWith('font-')) cl.remove(c);
  }
  if (entry.cls) cl.add(entry.cls);
}

export function applyCompact() {
  document.body.classList.toggle('compact', ui.advCompact === true);
}

export function applyFontSize() {
  const n = Number(ui.fontSize);
  const px = Number.isFinite(n) && n > 0 ? n : DEFAULT_FONT_SIZE;
  document.body.style.fontSize = `${px}px`;
}
