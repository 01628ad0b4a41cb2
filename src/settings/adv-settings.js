// The advanced settings panel: every option that is not in the profile
// settings panel, the category editor and the user manual.
//
// The top half is pure (the rows of each tab, the rules of the category
// editor) and imports under Node; the drawing half below builds the panel
// with h and floats it through the layer stack.
//
// Each option is saved at once, for the active profile or as the global
// default (the scope at the top of the panel); the settings are then reloaded,
// so the panel always shows what is in force for the active profile.

import { ui, redraw, hooks, storageUse, WARN_AT } from '../core/state.js';
import { settingByKey, copyDefaultCategories } from '../core/settings-table.js';
import { langCode } from '../core/lists.js';
import { saveScopedSetting, setCategories } from '../core/settings-io.js';
import { h } from '../toolkit/utils.js';
import { t, pick } from '../toolkit/i18n.js';
import { pushLayer, closeLayer, LEVEL } from '../toolkit/layers.js';
import { CAT_COLOR_PALETTE } from '../toolkit/categories.js';
import { manualFor, BR } from './manual-content.js';
import { isUnlocked } from '../core/profiles-core.js';
import { FONTS, applyFont, applyCompact, applyFontSize, logoSrc } from './theme-apply.js';
import { optionButton, optionGroup, rebuildKeepingFocus, lockedNote } from './panel-controls.js';
import { announce } from '../toolkit/a11y.js';
import {
  exportEverything, pickEverythingFile, readEverythingFile, importEverything,
  replaceSummaryHere, profileYearsText, backupBeforeImport,
} from '../io/everything.js';

// --- pure part -------------------------------------------------------------------

/**
 * The line that tells how much of the store's space is used: its text in the
 * interface language (sizes in the language's own notation), the used share
 * and whether it has reached the first warning mark.
 */
export function storageLine({ used, quota }, lang) {
  const mb = new Intl.NumberFormat(langCode(lang), { minimumFractionDigits: 1, maximumFractionDigits: 1 });
  const share = quota > 0 ? used / quota : 0;
  const pct = Math.round(share * 100);
  // Below a tenth of a megabyte the figure is told in kilobytes, so a
  // little data does not read as none.
  const kb = new Intl.NumberFormat(langCode(lang), { maximumFractionDigits: 0 });
  const size = (n) => {
    if (n < 1e5) return `${kb.format(Math.ceil(n / 1e3))} kB`;
    return n < 1e9 ? `${mb.format(n / 1e6)} MB` : `${mb.format(n / 1e9)} GB`;
  };
  const u = size(used);
  const q = size(quota);
  return {
    text: pick(`Využité místo: ${u} z ${q} (${pct} %)`, `Storage used: ${u} of ${q} (${pct} %)`, lang),
    share,
    filling: share >= WARN_AT[0],
  };
}

// The tables below hold their texts as pairs, read with pick.
const pair = (cs, en) => ({ cs, en });

export const TABS = Object.freeze([
  { key: 'zobrazeni', label: pair('Zobrazení', 'Display') },
  { key: 'polozky', label: pair('Položky', 'Items') },
  { key: 'kategorie', label: pair('Kategorie', 'Categories') },
  { key: 'zalohy', label: pair('Zálohy', 'Backups') },
  { key: 'navod', label: pair('Návod', 'Manual') },
]);

const SHOW = pair('Zobrazit', 'Show');
const HIDE = pair('Skrýt', 'Hide');
const showHide = { true: SHOW, false: HIDE };
// A text key of the shared table, looked up in the language of the moment.
const shared = (key) => ({ text: key });

// The option rows of each tab, by settings key. The values come from the
// settings table (its allowed values, or true/false for a switch); `order`
// only reorders a switch whose "off" comes first. A row whose value has no
// label here would show an empty button, which a unit test rules out.
const OPTION_ROWS = Object.freeze({
  zobrazeni: [
    { key: 'advShowNote', label: pair('Poznámka k položce', 'Item note'), labels: showHide },
    { key: 'advShowSymbols', label: pair('Symboly položek', 'Item symbols'), labels: showHide },
    { key: 'advCompact', label: pair('Kompaktní zobrazení', 'Compact view'), order: [false, true],
      labels: { false: pair('Vypnuto', 'Off'), true: pair('Zapnuto', 'On') } },
    { key: 'showRecDiff', label: pair('Rozdíl pravidelných', 'Recurring diff'), labels: showHide },
    { key: 'font', label: pair('Písmo', 'Font'), fonts: true },
  ],
  polozky: [
    { key: 'advSortKey', label: pair('Výchozí řazení', 'Default sort'),
      labels: { day: shared('day'), name: shared('name'), amount: shared('amount'), type: shared('type') } },
    { key: 'advOtType', label: pair('Výchozí typ položky', 'Default item type'),
      labels: { dovnitr: shared('into2'), ven: shared('out2') } },
    { key: 'advDefaultDay', label: pair('Výchozí den (opak.)', 'Default day (recurring)'),
      labels: { 1: pair('1.', '1.'), current: pair('Aktuální den', 'Current day') } },
    { key: 'advAssetsMode', label: pair('Jak zobrazovat celkový majetek', 'How to display net assets'),
      labels: {
        all: pair('S aktivy a závazky', 'Assets & liabilities'),
        noFixed: pair('Bez aktiv, se závazky', 'No assets, with liab.'),
        noLia: pair('Bez závazků, s aktivy', 'No liab., with assets'),
        noFixedNoLia: pair('Bez aktiv a závazků', 'No assets & liab.'),
      } },
  ],
  // Below the category editor.
  kategorie: [
    { key: 'advCatRecOnly', label: pair('Položky v grafech', 'Items in charts'), order: [false, true],
      labels: { false: pair('Všechny položky', 'All items'), true: pair('Jen pravidelné', 'Recurring only') } },
    { key: 'advShowCat', label: pair('Sloupec kategorie', 'Category column'), labels: showHide },
  ],
  zalohy: [],
  navod: [],
});

function valuesOf(def, s) {
  if (def.fonts) return FONTS.map((f) => f.cls);
  if (s.values) return s.values;
  return def.order || [true, false];
}

function labelOf(def, value, lang) {
  if (def.fonts) return (FONTS.find((f) => f.cls === value) || {}).label || '';
  const l = def.labels[String(value)];
  if (!l) return '';
  return l.text ? t(l.text, lang) : pick(l.cs, l.en, lang);
}

/**
 * The option rows of a tab: label, settings key, `ui` field and the buttons,
 * the one holding the value in force marked active. `state` is `ui` or a
 * record shaped like it.
 */
export function optionRows(tab, state, lang) {
  return (OPTION_ROWS[tab] || []).map((def) => {
    const s = settingByKey(def.key);
    return {
      key: s.key,
      field: s.field,
      label: pick(def.label.cs, def.label.en, lang),
      options: valuesOf(def, s).map((value) => ({
        value,
        label: labelOf(def, value, lang),
        active: state[s.field] === value,
      })),
    };
  });
}

/** Every settings key the panel has a row for (the categories excepted). */
export function panelKeys() {
  return Object.values(OPTION_ROWS).flat().map((d) => d.key);
}

// Keys compare as text: an older list may hold numbers.
export function nextCategoryKey(cats) {
  const taken = new Set((cats || []).map((c) => String(c && c.key)));
  for (let n = 10; ; n += 10) if (!taken.has(String(n))) return String(n);
}

export function newCategory(cats, lang) {
  return {
    key: nextCategoryKey(cats),
    name: pick('Nová kategorie', 'New category', lang),
    target: 0,
    goodBelow: true,
    color: '',
  };
}

const targetOf = (c) => Number(c && c.target) || 0;

export function sumTargets(cats) {
  return (cats || []).reduce((s, c) => s + targetOf(c), 0);
}

/**
 * The target typed for the category at `index`: the integer at the start of
 * the text (0 when there is none), cut to what the other categories leave of
 * 100. The cut only limits from above, so a negative number stays as typed;
 * with the others already above 100 nothing is left, and a positive number
 * becomes 0 rather than a negative share.
 */
export function cappedTarget(cats, index, text) {
  const n = parseInt(String(text ?? '').trim(), 10);
  const typed = Number.isFinite(n) ? n : 0;
  const others = sumTargets(cats) - targetOf(cats[index]);
  return Math.min(typed, Math.max(0, 100 - others));
}

// The colour of the sum line: over 100 is wrong, exactly 100 is right.
export function sumTone(sum) {
  if (sum > 100) return 'over';
  return sum === 100 ? 'full' : 'under';
}

// The dot's colour: the category's own, else the palette colour of its place.
export function dotColor(cat, index) {
  return cat && cat.color ? cat.color : CAT_COLOR_PALETTE[index % CAT_COLOR_PALETTE.length];
}

// An empty name keeps the old one.
export function renamedTo(old, text) {
  const v = String(text ?? '').trim();
  return v === '' ? old : v;
}

const BACKUP_KINDS = Object.freeze({
  daily: pair('Denní záloha', 'Daily backup'),
  lastStart: pair('Při posledním spuštění', 'At the last start'),
  beforeRestore: pair('Stav před obnovením', 'State before a restore'),
  lastClose: pair('Při posledním zavření', 'At the last close'),
  beforeMove: pair('Úložiště starší verze', 'Storage of an older version'),
  beforeImport: pair('Stav před importem', 'Before import'),
});

/**
 * The rows of the backup list as the tab shows them: when the copy was
 * taken (local date and time), what kind it is, and its size, in the order
 * the host gives (newest first).
 */
export function backupRows(list, lang) {
  const locale = pick('cs-CZ', 'en-GB', lang);
  const when = new Intl.DateTimeFormat(locale, { dateStyle: 'medium', timeStyle: 'short' });
  const num = new Intl.NumberFormat(locale, { maximumFractionDigits: 1 });
  const size = (b) => (b >= 1024 * 1024 ? `${num.format(b / (1024 * 1024))} MB` : `${num.format(Math.max(1, Math.round(b / 1024)))} kB`);
  const kindOf = (b) => BACKUP_KINDS[b.kind] || BACKUP_KINDS.daily;
  return (Array.isArray(list) ? list : []).map((b) => ({
    name: String(b.name),
    when: when.format(new Date(Number(b.mtime) * 1000)),
    kind: pick(kindOf(b).cs, kindOf(b).en, lang),
    size: size(Number(b.size) || 0),
  }));
}

// --- drawing part ----------------------------------------------------------------

let panel = null; // { layer, box, tab, scope }

export function closeAdvancedSettingsPanel() {
  if (panel) closeLayer(panel.layer);
  panel = null;
}

// The look options take effect on the body at once; the others show with the
// redraw of the page behind the panel.
function applyLook() {
  applyFont();
  applyCompact();
  applyFontSize();
}

// The profile's own record cannot be written while it is locked; the
// global defaults can.
function frozen() {
  return panel.scope === 'profile' && panel.tab !== 'zalohy' && !isUnlocked();
}

// A written value reaches `ui` through the reload of saveScopedSetting
// (a global default does not show where the profile has its own); a refused
// write changes nothing on the screen either. The focus stays on the button
// used.
function saveOption(key, value) {
  if (frozen()) return;
  saveScopedSetting(panel.scope, key, value);
  applyLook();
  rebuild(`opt:${key}:${value}`);
  redraw();
}

// The whole list is saved under the current scope after each change.
function saveCategories(cats, { rebuildPanel = false, redrawPage = true, focus, fallback } = {}) {
  if (frozen()) return;
  setCategories(panel.scope, cats);
  if (rebuildPanel) rebuild(focus, fallback);
  if (redrawPage) redraw();
}

function optionRow(r) {
  const group = optionGroup('ps-btn-group', r.label);
  for (const o of r.options) {
    group.append(optionButton('ps-btn', {
      ctl: `opt:${r.key}:${o.value}`,
      active: o.active,
      label: o.label,
      onclick: () => saveOption(r.key, o.value),
    }));
  }
  const row = h('div', 'adv-row');
  row.dataset.key = r.key;
  row.append(h('div', 'adv-row-label', { textContent: r.label }), group);
  return row;
}

function footnote(lines) {
  const el = h('div', 'cat-footnote');
  lines.forEach((line, i) => {
    if (i) el.append(h('br'));
    el.append(document.createTextNode(line));
  });
  return el;
}

function assetsFootnote() {
  return footnote(pick(
    ['S aktivy a závazky: tekuté + aktiva označená ✦ − závazky.',
      'Bez aktiv, se závazky: tekuté − závazky.',
      'Bez závazků, s aktivy: tekuté + aktiva označená ✦.',
      'Bez aktiv a závazků: pouze tekuté účty. Ikona ✦ u pevné položky (typ A) určuje, zda se do výpočtu zahrnuje.'],
    ['Assets & liabilities: liquid + marked assets ✦ − liabilities. No assets: liquid − liabilities. '
      + 'No liabilities: liquid + marked assets ✦. Neither: liquid accounts only. '
      + 'The ✦ icon on a fixed item (type A) controls whether it is included.'],
  ));
}

function sumText(sum) {
  return pick('Součet: ', 'Total: ') + sum + '%';
}

function showSum(el, cats) {
  const sum = sumTargets(cats);
  el.textContent = sumText(sum);
  el.className = 'cat-sum-row cat-sum-' + sumTone(sum);
}

function categoryRow(cats, i, sumEl) {
  const c = cats[i];
  const row = h('div', 'cat-edit-row');

  const dot = h('span', 'cat-color-dot');
  const colour = h('input', 'cat-color-inp', { type: 'color', value: dotColor(c, i) });
  dot.style.background = dotColor(c, i);
  // Every step of the chooser shows at once; the panel is not rebuilt, so the
  // chooser stays open.
  colour.oninput = () => {
    c.color = colour.value;
    dot.style.background = colour.value;
    saveCategories(cats);
  };
  const wrap = h('label', 'cat-color-wrap', { title: pick('Vybrat barvu', 'Pick color') });
  wrap.append(dot, colour);

  const name = h('input', 'cat-edit-name', { type: 'text', value: c.name == null ? '' : String(c.name) });
  name.onchange = () => {
    c.name = renamedTo(c.name, name.value);
    name.value = c.name;
    saveCategories(cats);
  };

  const target = h('input', 'cat-edit-target', {
    type: 'number', min: '0', max: '100', placeholder: '%',
    value: targetOf(c) ? String(c.target) : '',
  });
  target.onchange = () => {
    c.target = cappedTarget(cats, i, target.value);
    target.value = c.target ? String(c.target) : '';
    showSum(sumEl, cats);
    saveCategories(cats);
  };

  const dir = optionGroup('cat-edit-dir', pick('Směr odchýlení', 'Deviation'));
  const dirBtn = (glyph, below, tip) => optionButton('cat-dir-btn', {
    ctl: `cat:${i}:${below ? 'below' : 'above'}`,
    active: !!c.goodBelow === below,
    label: glyph,
    name: tip,
    onclick: () => {
      c.goodBelow = below;
      saveCategories(cats, { rebuildPanel: true, focus: `cat:${i}:${below ? 'below' : 'above'}` });
    },
  });
  dir.append(
    dirBtn('↑', false, pick('Dobré být nad cílem', 'Good to be above')),
    dirBtn('↓', true, pick('Dobré být pod cílem', 'Good to be below')),
  );

  const del = h('button', 'cat-edit-del', {
    type: 'button',
    textContent: '×',
    title: t('del'),
    // The focus goes to the delete button of the row that took this one's
    // place, or to the add button when the last row went.
    onclick: () => saveCategories(cats.filter((_, j) => j !== i),
      { rebuildPanel: true, focus: `cat:${i}:del`, fallback: 'cat:add' }),
  });
  del.dataset.ctl = `cat:${i}:del`;
  name.dataset.ctl = `cat:${i}:name`;
  target.dataset.ctl = `cat:${i}:target`;

  row.append(wrap, name, target, dir, del);
  return row;
}

function restoreRow() {
  const row = h('div', 'adv-row cat-reset-row');
  const ctl = h('div', 'cat-reset-ctl');
  const btn = h('button', 'ps-btn', {
    type: 'button',
    textContent: pick('Obnovit výchozí kategorie', 'Restore default categories'),
  });
  btn.dataset.ctl = 'cat:restore';
  btn.onclick = () => {
    ctl.querySelector('.cat-reset-confirm')?.remove();
    const box = h('div', 'cat-reset-confirm');
    const acts = h('div', 'cat-reset-acts');
    acts.append(
      h('button', 'act-btn act-edit', { type: 'button', textContent: t('cancel'), onclick: () => box.remove() }),
      h('button', 'act-btn act-del', {
        type: 'button',
        textContent: pick('Přepsat', 'Overwrite'),
        onclick: () => saveCategories(copyDefaultCategories(), { rebuildPanel: true, focus: 'cat:restore' }),
      }),
    );
    box.append(h('div', 'cat-reset-msg', {
      textContent: pick('Přepíše stávající kategorie výchozími 4 kategoriemi (10/20/30/40 %). Tato akce je nevratná.',
        'Overwrites existing categories with 4 defaults (10/20/30/40 %). This cannot be undone.'),
    }), acts);
    btn.after(box);
  };
  ctl.append(btn);
  row.append(h('div', 'adv-row-label', { textContent: pick('Výchozí kategorie', 'Default categories') }), ctl);
  return row;
}

function categoriesTab(content) {
  // The editor works on a copy: the list in `ui` is replaced whole with each
  // save, never changed behind the settings' back.
  const cats = (ui.advCategories || []).map((c) => ({ ...c }));

  const hdr = h('div', 'cat-edit-row cat-edit-hdr');
  hdr.append(
    h('span', 'cat-hdr-lbl cat-hdr-dot'),
    h('span', 'cat-hdr-lbl cat-hdr-name', { textContent: pick('Název', 'Name') }),
    h('span', 'cat-hdr-lbl cat-hdr-target', { textContent: pick('Cíl %', 'Target %') }),
    h('span', 'cat-hdr-lbl cat-hdr-dir', {
      textContent: pick('Směr odchýlení*', 'Deviation*'),
      title: pick('Dobré být nad / pod cílem', 'Good to be above / below target'),
    }),
    h('span', 'cat-hdr-lbl cat-hdr-del'),
  );

  const sumEl = h('div', 'cat-sum-row');
  const list = h('div', 'cat-edit-list');
  cats.forEach((_, i) => list.append(categoryRow(cats, i, sumEl)));
  showSum(sumEl, cats);

  const add = h('button', 'add-btn cat-add-btn', {
    type: 'button',
    textContent: pick('+ přidat kategorii', '+ add category'),
    // The new row's name is ready to be typed over.
    onclick: () => {
      saveCategories([...cats, newCategory(cats, ui.lang)],
        { rebuildPanel: true, redrawPage: false, focus: `cat:${cats.length}:name` });
      const name = panel?.box.querySelector(`[data-ctl="cat:${cats.length}:name"]`);
      if (name && document.activeElement === name) name.select();
    },
  });
  add.dataset.ctl = 'cat:add';

  content.append(hdr, list, sumEl, add,
    footnote([pick('* Preferovaný směr odchýlení od cílového podílu: ↑ žádoucí být nad cílem (typicky příjmy, úspory), '
      + '↓ žádoucí být pod cílem (typicky výdaje).',
    '* Preferred deviation direction from target: ↑ desirable to be above target (typically income/savings), '
      + '↓ desirable to be below target (typically expenses).')]),
    restoreRow());
}

// ---- the Backups tab: moving to another computer, and the automatic backups

const bridgeBackups = () => globalThis.hostBridge?.backups;

function loadBackups() {
  const b = bridgeBackups();
  if (!b) {
    panel.backups = { unavailable: true };
    return;
  }
  panel.backups = { loading: true };
  const mine = panel;
  b.list().then(
    (res) => { mine.backups = res; },
    (err) => { mine.backups = { error: String(err && err.message ? err.message : err) }; },
  ).then(() => { if (panel === mine && panel.tab === 'zalohy') rebuild(); });
}

// A message inside the tab, read out as the other messages are.
function tabMessage(text, tone = '') {
  announce(text);
  return h('div', 'bk-msg' + (tone ? ' bk-msg-' + tone : ''), { textContent: text, role: tone === 'err' ? 'alert' : 'status' });
}

function section(title, ...parts) {
  const el = h('section', 'bk-section');
  el.append(h('h3', 'bk-title', { textContent: title }), ...parts);
  return el;
}

// The file's profiles, each with what "Add only what is missing" would
// bring of it.
function importList(imp) {
  const list = h('ul', 'bk-profiles');
  for (const p of imp.contents) {
    const li = h('li', 'bk-profile');
    const years = p.years.length ? p.years.join(', ') : pick('žádný rok', 'no year');
    li.append(
      h('span', 'bk-profile-name', { textContent: p.name }),
      h('span', 'bk-profile-years', { textContent: years }),
    );
    if (p.protected) li.append(h('span', 'bk-tag', { textContent: pick('s heslem', 'password') }));
    let tag;
    if (!p.exists) tag = pick('chybí zde: přidá se celý', 'missing here: added whole');
    else if (p.adds.length) tag = pick(`už je zde: přidá se ${p.adds.length === 1 ? 'rok' : 'roky'} ${p.adds.join(', ')}`, `already here: adds ${p.adds.join(', ')}`);
    else tag = pick('už je zde: nic se nepřidá', 'already here: nothing to add');
    li.append(h('span', 'bk-tag' + (p.exists && !p.adds.length ? ' bk-tag-here' : ' bk-tag-new'), { textContent: tag }));
    list.append(li);
  }
  return list;
}

const importFailed = () => ({
  message: pick('Import se nepodařilo uložit; data tohoto počítače zůstala, jak byla.',
    "The import could not be saved; this computer's data is as it was."),
  tone: 'err',
});

// The steps of an import once chosen: the host's copy of the state before
// it, the writes, and
// the store taken in again with the notice that offers the undo.
async function runImport(imp, mode) {
  const copy = await backupBeforeImport();
  if (!panel) return;
  if (!copy.ok) {
    panel.importing = {
      message: pick(`Před importem se nepodařilo uložit kopii současného stavu (${copy.error}). Nic nebylo změněno.`,
        `A copy of the current state could not be kept before the import (${copy.error}). Nothing was changed.`),
      tone: 'err',
    };
    rebuild();
    return;
  }
  const res = importEverything(imp.items, mode, imp.fileName);
  if (!res.ok) {
    panel.importing = importFailed();
    rebuild();
    return;
  }
  panel.importing = { message: res.label, tone: 'ok' };
  panel.backups = null;
  if (mode === 'add') rebuild();
  hooks.storeReplaced({ keepLayers: mode === 'add' });
  hooks.changed({ key: null, step: res.step, removed: res.label });
}

// Before a replace: what it removes and overwrites, by name, and once more
// the question, the safe answer first and focused.
function replaceConfirm(imp) {
  const sum = replaceSummaryHere(imp.items);
  const box = h('div', 'cat-reset-confirm bk-confirm bk-replace-confirm');
  box.setAttribute('role', 'alertdialog');
  const parts = (list) => {
    const ul = h('ul', 'bk-changes');
    for (const e of list) ul.append(h('li', null, { textContent: profileYearsText(e) }));
    return ul;
  };
  const head = h('div', 'cat-reset-msg', {
    textContent: pick(`Opravdu nahradit data tohoto počítače obsahem souboru „${imp.fileName}“?`,
      `Really replace this computer's data by the content of “${imp.fileName}”?`),
  });
  box.append(head);
  if (sum.removed.length) {
    box.append(h('div', 'bk-change-head bk-removed', {
      textContent: pick('Odstraní se (je jen na tomto počítači):', 'Removed (only this computer has it):'),
    }), parts(sum.removed));
  } else {
    box.append(h('div', 'bk-change-head', {
      textContent: pick('Nic, co je jen na tomto počítači, se neodstraní.', 'Nothing that only this computer has is removed.'),
    }));
  }
  if (sum.overwritten.length) {
    box.append(h('div', 'bk-change-head', { textContent: pick('Přepíše se obsahem souboru:', 'Overwritten by the file:') }),
      parts(sum.overwritten));
  }
  box.append(h('div', 'bk-note', {
    textContent: pick('Nastavení se také převezmou ze souboru. Před importem se uloží kopie současného stavu (v seznamu záloh jako „Stav před importem“) a import lze vrátit tlačítkem Zpět.',
      'The settings are taken from the file too. A copy of the current state is kept first (listed with the backups as “Before import”), and the import can be undone with Undo.'),
  }));
  const acts = h('div', 'cat-reset-acts');
  const cancel = h('button', 'act-btn act-edit bk-replace-cancel', {
    type: 'button',
    textContent: t('cancel'),
    onclick: () => { panel.importing = { ...imp, confirm: false }; rebuild('bk:replace'); },
  });
  const yes = h('button', 'act-btn act-del bk-replace-yes', {
    type: 'button',
    textContent: pick('Nahradit', 'Replace'),
    // Disabled while the import runs; a Cancel of its progress line gives it back.
    onclick: () => {
      yes.disabled = true;
      runImport(imp, 'replace').finally(() => { yes.disabled = false; });
    },
  });
  cancel.dataset.ctl = 'bk:replace-cancel';
  acts.append(cancel, yes);
  box.append(acts);
  return box;
}

function importPreview(imp) {
  const box = h('div', 'bk-import');
  const adds = imp.contents.some((p) => !p.exists || p.adds.length);
  const acts = h('div', 'bk-acts');
  const replace = h('button', 'act-btn act-del', {
    type: 'button',
    textContent: pick('Nahradit data tohoto počítače', "Replace this computer's data"),
    onclick: () => { panel.importing = { ...imp, confirm: true }; rebuild('bk:replace-cancel'); },
  });
  replace.dataset.ctl = 'bk:replace';
  const add = h('button', 'act-btn act-edit', {
    type: 'button',
    textContent: pick('Přidat jen chybějící', 'Add only what is missing'),
    disabled: !adds,
    onclick: () => runImport(imp, 'add'),
  });
  const cancel = h('button', 'act-btn', {
    type: 'button',
    textContent: t('cancel'),
    onclick: () => { panel.importing = null; rebuild(); },
  });
  acts.append(replace, add, cancel);
  box.append(
    h('div', 'bk-import-head', {
      textContent: pick(`Soubor „${imp.fileName}“ obsahuje tyto profily:`, `The file “${imp.fileName}” holds these profiles:`),
    }),
    importList(imp),
    h('div', 'bk-note', {
      textContent: pick('Nahradit: data tohoto počítače budou přesně jako v souboru (profily, roky, nastavení); co je jen zde, se odstraní. '
        + 'Přidat jen chybějící: přidají se profily, které zde chybí (i s hesly), a roky, které zde u stejnojmenných profilů chybí; nic, co zde je, se nepřepíše.',
      'Replace: this computer will hold exactly what the file holds (profiles, years, settings); what only this computer has is removed. '
        + 'Add only what is missing: the profiles missing here are added with their passwords, and the years missing here of the profiles both have; nothing here is overwritten.'),
    }),
    imp.confirm ? replaceConfirm(imp) : acts,
  );
  return box;
}

// The export's confirmation names the file and its folder.
export function exportedText({ how, path, name }, lang) {
  if (how === 'saved') {
    const cut = path.lastIndexOf('/');
    const file = cut >= 0 ? path.slice(cut + 1) : path;
    const folder = cut > 0 ? path.slice(0, cut) : '/';
    return pick(`Všechna data byla uložena do souboru „${file}“ ve složce ${folder}.`,
      `All data was saved to the file “${file}” in the folder ${folder}.`, lang);
  }
  return pick(`Všechna data byla uložena do souboru „${name}“ ve složce se staženými soubory (při shodě jmen s číslem v závorce).`,
    `All data was saved to the file “${name}” in the download folder (with a number in brackets if that name was taken).`, lang);
}

function moveSection() {
  const exportBtn = h('button', 'ps-btn', {
    type: 'button',
    textContent: pick('Exportovat vše', 'Export everything'),
    onclick: async () => {
      const where = await exportEverything();
      if (!panel) return;
      panel.importing = where.how === 'cancelled' ? null : { message: exportedText(where), tone: 'ok' };
      rebuild();
    },
  });
  const importBtn = h('button', 'ps-btn', {
    type: 'button',
    textContent: pick('Importovat vše', 'Import everything'),
    onclick: () => pickEverythingFile(async (file) => {
      const res = await readEverythingFile(file);
      if (!panel || res.cancelled) return;
      panel.importing = res.error ? { message: res.error, tone: 'err' } : { fileName: file.name, ...res };
      rebuild();
    }, panel.box),
  });
  const row = h('div', 'bk-acts');
  row.append(exportBtn, importBtn);
  const parts = [
    h('p', 'bk-note', {
      textContent: pick('Jeden soubor se všemi profily, roky a nastaveními tohoto počítače. Na jiném počítači jej načtete tlačítkem Importovat vše.',
        'One file with every profile, year and setting of this computer. On another computer, read it with Import everything.'),
    }),
    row,
  ];
  const imp = panel.importing;
  if (imp && imp.message) parts.push(tabMessage(imp.message, imp.tone));
  else if (imp && imp.items) parts.push(importPreview(imp));
  return section(pick('Přenos na jiný počítač', 'Moving to another computer'), ...parts);
}

function backupRow(r) {
  const li = h('li', 'bk-row');
  const restore = h('button', 'ps-btn bk-restore', {
    type: 'button',
    textContent: pick('Obnovit', 'Restore'),
    onclick: () => { panel.confirmRestore = r.name; panel.restoreError = null; rebuild(); },
  });
  restore.setAttribute('aria-label', `${pick('Obnovit', 'Restore')}: ${r.when}`);
  li.append(
    h('span', 'bk-when', { textContent: r.when }),
    h('span', 'bk-kind', { textContent: r.kind }),
    h('span', 'bk-size', { textContent: r.size }),
    restore,
  );
  if (panel.confirmRestore !== r.name) return li;
  const box = h('div', 'cat-reset-confirm bk-confirm');
  const acts = h('div', 'cat-reset-acts');
  const yes = h('button', 'act-btn act-del', {
    type: 'button',
    textContent: pick('Obnovit a načíst znovu', 'Restore and load again'),
    onclick: () => {
      yes.disabled = true;
      bridgeBackups().restore(r.name).catch((err) => {
        if (!panel) return;
        panel.restoreError = pick(`Zálohu se nepodařilo obnovit: ${err.message}. Nic nebylo změněno.`,
          `The backup could not be restored: ${err.message}. Nothing was changed.`);
        rebuild();
      });
    },
  });
  acts.append(
    h('button', 'act-btn act-edit', { type: 'button', textContent: t('cancel'), onclick: () => { panel.confirmRestore = null; rebuild(); } }),
    yes,
  );
  box.append(h('div', 'cat-reset-msg', {
    textContent: pick(`Současný stav se nejdřív uloží jako záloha, pak se obnoví záloha z ${r.when} a stránka se načte znovu.`,
      `The current state is backed up first, then the backup of ${r.when} is restored and the page loads again.`),
  }), acts);
  li.append(box);
  return li;
}

function backupsSection() {
  const b = panel.backups;
  const parts = [];
  if (!b || b.loading) {
    parts.push(h('p', 'bk-note', { textContent: pick('Načítám seznam záloh…', 'Reading the list of backups…') }));
  } else if (b.unavailable) {
    parts.push(h('p', 'bk-note', { textContent: pick('Zálohy jsou dostupné jen v programu.', 'Backups are available only in the program.') }));
  } else if (b.error) {
    parts.push(tabMessage(pick(`Seznam záloh se nepodařilo načíst: ${b.error}`, `The list of backups could not be read: ${b.error}`), 'err'));
  } else {
    parts.push(h('p', 'bk-note', {
      textContent: pick('Program si při každém spuštění zálohuje data: kopii posledního spuštění a jednu kopii denně za posledních sedm dní. Složka záloh:',
        'The program backs up the data at every start: a copy of the last start and one copy a day for the last seven days. The backup folder:'),
    }), h('code', 'bk-folder', { textContent: b.folder || '' }));
    const rows = backupRows(b.backups, ui.lang);
    if (!rows.length) {
      parts.push(h('p', 'bk-note', { textContent: pick('Zatím tu není žádná záloha; první vznikne při příštím spuštění.', 'There is no backup yet; the first is made at the next start.') }));
    } else {
      const list = h('ul', 'bk-list');
      for (const r of rows) list.append(backupRow(r));
      parts.push(list);
    }
    if (panel.restoreError) parts.push(tabMessage(panel.restoreError, 'err'));
  }
  return section(pick('Automatické zálohy', 'Automatic backups'), ...parts);
}

function backupsTab(content) {
  // Whole-data operations reach every profile: a locked one could be
  // replaced or restored over without its password.
  if (!isUnlocked()) {
    content.append(h('p', 'bk-note', {
      textContent: pick('Profil je zamčený (heslo nebylo zadáno): zálohy a přenos dat jsou dostupné po jeho odemčení.',
        'The profile is locked (its password was not entered): backups and moving the data are available once it is unlocked.'),
    }));
    return;
  }
  if (!panel.backups) loadBackups();
  content.append(moveSection(), backupsSection());
}

function manualTab(content) {
  const wrap = h('div', 'adv-manual-wrap');
  for (const sec of manualFor(ui.lang)) {
    const p = h('p');
    for (const run of sec.body) {
      if (run === BR) p.append(h('br'));
      else if (typeof run === 'string') p.append(document.createTextNode(run));
      else p.append(h('strong', null, { textContent: run.b }));
    }
    wrap.append(h('h3', null, { textContent: sec.title }), p);
  }
  content.append(wrap);
}

function draw() {
  const { box } = panel;
  // Keep the reader's place: a rebuild after an option click must not jump
  // the content back to the top.
  const scrolled = box.querySelector('.adv-content')?.scrollTop || 0;
  box.replaceChildren();

  const close = h('button', 'modal-close-btn', {
    type: 'button',
    textContent: '✕',
    title: pick('Zavřít', 'Close'),
    onclick: closeAdvancedSettingsPanel,
  });
  close.dataset.ctl = 'close';
  box.append(close);

  const scopeRow = h('div', 'adv-scope-row');
  const scopeLabel = pick('Platí pro:', 'Apply to:');
  const scopes = optionGroup('adv-scope-group', scopeLabel);
  for (const [scope, label] of [['profile', pick('Tento profil', 'This profile')],
    ['global', pick('Globálně (výchozí)', 'Global (default)')]]) {
    scopes.append(optionButton('adv-scope-btn', {
      ctl: `scope:${scope}`,
      active: panel.scope === scope,
      label,
      onclick: () => { panel.scope = scope; rebuild(`scope:${scope}`); },
    }));
  }
  scopeRow.append(
    h('img', 'adv-logo', { src: logoSrc(), alt: 'Zorvanta' }),
    h('span', 'adv-scope-label', { textContent: scopeLabel }),
    scopes,
  );
  // Nothing on the Backups tab depends on the scope.
  if (panel.tab === 'zalohy') scopeRow.classList.add('adv-scope-off');
  box.append(scopeRow);
  if (panel.scope === 'global' && panel.tab !== 'zalohy') {
    box.append(h('div', 'adv-scope-note', {
      textContent: pick('Globální nastavení platí pro nové profily a profily, kde toto nastavení nebylo ručně přepsáno.',
        "Global settings apply to new profiles and profiles where this setting hasn't been explicitly overridden."),
    }));
  } else if (frozen()) {
    box.append(lockedNote(pick(
      'Profil je zamčený (heslo nebylo zadáno): nastavení pro tento profil se nedá měnit, globální ano.',
      'The profile is locked (its password was not entered): settings for this profile cannot be changed, global ones can.')));
  }

  const main = h('div', 'adv-main');
  const tabs = optionGroup('adv-tabs', pick('Oddíly nastavení', 'Settings sections'));
  for (const tb of TABS) {
    tabs.append(optionButton('adv-tab', {
      ctl: `tab:${tb.key}`,
      active: panel.tab === tb.key,
      label: pick(tb.label.cs, tb.label.en),
      onclick: () => {
        // The backups are read again each time the tab is chosen.
        if (tb.key === 'zalohy') Object.assign(panel, { backups: null, importing: null, confirmRestore: null, restoreError: null });
        panel.tab = tb.key;
        rebuild(`tab:${tb.key}`);
        box.querySelector('.adv-content').scrollTop = 0;
      },
    }));
  }
  const content = h('div', 'adv-content');
  content.dataset.tab = panel.tab;
  if (panel.tab === 'kategorie') categoriesTab(content);
  if (panel.tab === 'zalohy') backupsTab(content);
  if (panel.tab === 'navod') manualTab(content);
  for (const r of optionRows(panel.tab, ui, ui.lang)) {
    content.append(optionRow(r));
    if (r.key === 'advAssetsMode') content.append(assetsFootnote());
  }
  if (frozen()) for (const el of content.querySelectorAll('button, input')) el.disabled = true;
  main.append(tabs, content);
  box.append(main, storageRow());
  content.scrollTop = scrolled;
}

// Every profile and year share the disk: the panel shows what is left.
function storageRow() {
  const use = storageUse();
  const line = storageLine(use, ui.lang);
  const row = h('div', 'adv-storage' + (line.filling ? ' filling' : ''));
  const label = h('span', 'adv-storage-text', { textContent: line.text, id: 'adv-storage-text' });
  const meter = h('meter', 'adv-storage-meter', {
    min: 0, max: use.quota, value: use.used, low: use.quota * WARN_AT[0], high: use.quota * WARN_AT[1], optimum: 0,
  });
  meter.setAttribute('aria-labelledby', 'adv-storage-text');
  row.append(label, meter);
  return row;
}

// Draws the panel anew; the focus goes to the control in the place of `ctl`
// (the one just used; by default the one that had it), else to `fallback`.
function rebuild(ctl, fallback) {
  if (!panel) return;
  rebuildKeepingFocus(panel.box, draw, { ctl, fallback });
}

/**
 * Opens the panel on a tab (Display when none is given), always in profile
 * scope; a panel already open is closed first, so there is never more than
 * one. `owner` is the layer it was opened from, which takes it along when it
 * closes.
 */
export function openAdvancedSettingsPanel(tab, { owner } = {}) {
  closeAdvancedSettingsPanel();
  const overlay = h('div', 'adv-settings-overlay');
  const box = h('div', 'adv-settings-box');
  overlay.append(box);
  document.body.append(overlay);
  panel = {
    box,
    tab: TABS.some((x) => x.key === tab) ? tab : 'zobrazeni',
    scope: 'profile',
    layer: null,
    backups: null,       // the host's list, read when the tab is first shown
    importing: null,     // a file read for Import everything, or a message
    confirmRestore: null, // the backup whose restore waits for a yes
    restoreError: null,
  };
  rebuild();
  const mine = panel;
  panel.layer = pushLayer(overlay, {
    level: LEVEL.advPanel,
    box,
    closeOnOutsideClick: true,
    owner: owner || null,
    onClose: () => {
      overlay.remove();
      if (panel === mine) panel = null;
    },
  });
}
