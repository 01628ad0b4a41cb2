// What a profile brings when it becomes the one in force, at start-up and at
// a switch: its settings, its look and its document of the shown year. The
// year, view, month and sort stay as they were. Does not redraw: start-up
// draws once it knows the profile is unlocked, a switch redraws itself.

import { ui } from '../core/state.js';
import { load } from '../core/data.js';
import { loadProfileSettings } from '../core/settings-io.js';
import { applyTheme, applyFont, applyCompact, applyFontSize } from './theme-apply.js';

export function applyProfile() {
  loadProfileSettings();
  applyTheme();
  applyFont();
  applyCompact();
  applyFontSize();
  ui.data = load(ui.yr);
}
