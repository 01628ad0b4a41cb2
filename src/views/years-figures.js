// The figures of the years view: every stored year of the active profile,
// oldest first, with the figures its own annual overview shows for the end
// of that year, and its expenses by category. No document is made by
// looking: only years with a stored document are listed.
//
// Each figure comes from the overview's own calculation (calcYear of
// core/calc.js with the date the overview would be drawn with, and the
// category sums of the overview's ring), never from a second one.
//
// A year's document is read, reduced to a few numbers and let go: only the
// numbers are kept, per storage key, with the key's write serial (the door
// in core/state.js counts every write) and the date they were taken for. A
// year nobody wrote since is then not read again; `warmYears` takes the
// figures of all years in the background after start-up, one year a task,
// so that opening the view reads nothing that did not change.

import { ui, now, readItem, listKeys, writeSerial } from '../core/state.js';
import { calcYear } from '../core/calc.js';
import { withDefaults } from '../core/data.js';
import { getActiveProfile, isUnlocked } from '../core/profiles-core.js';
import { docKey, docYearOf } from '../core/keys.js';
import { yearExpenseItems } from './render-analytics.js';
import { ASSET_MODES } from './render-dash.js';
import { actualSums, hasBank } from '../core/bank.js';

const isObj = (x) => x !== null && typeof x === 'object' && !Array.isArray(x);

// The date the annual overview of year y is drawn with: today() as it would
// be with y displayed (core/state.js).
export function whenFor(y) {
  return { current: y === now().getFullYear(), NM: ui.NM, ND: ui.ND };
}

// The stored years of a profile, oldest first, from the list of stored keys.
export function storedYears(profile, keys) {
  const out = new Set();
  for (const k of keys) {
    const y = docYearOf(profile, k);
    if (y !== null) out.add(y);
  }
  return [...out].sort((a, b) => a - b);
}

// The year's expenses summed by category the way the overview's ring sums
// them (buildCatSlices of render-analytics.js): every expense, and the
// recurring ones alone (the setting "categories of recurring items only"),
// each as [key, sum] pairs with sums above zero.
function catSums(d) {
  const all = new Map();
  const rec = new Map();
  for (const it of yearExpenseItems(d)) {
    const k = it.cat == null ? '' : String(it.cat);
    const v = Number(it.amt) || 0;
    all.set(k, (all.get(k) || 0) + v);
    if (it.isRec) rec.set(k, (rec.get(k) || 0) + v);
  }
  const pairs = (m) => [...m].filter(([, v]) => v > 0);
  return { all: pairs(all), rec: pairs(rec) };
}

// What the year's bank statements say: the actual saldo in hundredths over
// the months that hold movements (the month view's own actualSums, month by
// month) and how many months those are; null when no month holds any.
export function yearActual(d) {
  let cents = 0;
  let months = 0;
  for (let mi = 0; mi < 12; mi++) {
    if (!hasBank(d, mi)) continue;
    cents += actualSums(d, mi).saldo;
    months++;
  }
  return months ? { cents, months } : null;
}

// The figures of one document for the end of its year: the balance figures
// of calcYear (all four ways of counting net assets), the category sums and
// the actual saldo of its statements.
export function docFigures(d, when) {
  const b = calcYear(d, when).bil;
  const bil = {};
  for (const f of ['ted', 'kr', 'rp', 'rv', 'bilance',
    'assetsEOY', 'assetsEOYNoLia', 'assetsEOYNoAssets', 'assetsEOYLiquid']) bil[f] = b[f];
  return { bil, cats: catSums(d), actual: yearActual(d) };
}

// Only the current year's figures depend on the day (calcYear takes any
// other year whole).
function whenKey(when) {
  return when.current ? `${when.NM}:${when.ND}` : 'whole';
}

// key → { serial, when, fig }: the figures of a stored year, while the key
// was not written since and the date is the same.
const kept = new Map();

function readDoc(key, y) {
  const text = readItem(key);
  if (text == null) return null;
  try {
    const d = JSON.parse(text);
    return isObj(d) ? withDefaults(d, y) : null;
  } catch {
    return null;
  }
}

// The figures of year y of the profile, or null when it has no readable
// document (such a year opens as a new one and is not listed).
export function yearFiguresOf(profile, y) {
  const key = docKey(profile, y);
  const serial = writeSerial(key);
  const when = whenFor(y);
  const whenText = whenKey(when);
  const k = kept.get(key);
  if (k && k.serial === serial && k.when === whenText) return k.fig;
  const d = readDoc(key, y);
  const fig = d ? docFigures(d, when) : null;
  kept.set(key, { serial, when: whenText, fig });
  return fig;
}

// Whether the figures of year y are kept and current.
function isKept(profile, y) {
  const key = docKey(profile, y);
  const k = kept.get(key);
  if (!k || k.serial !== writeSerial(key)) return false;
  return k.when === whenKey(whenFor(y));
}

// Every stored year of the active profile with its figures, oldest first.
// With `budgetMs`, years not kept are read only while that much time has not
// passed; the rest come back in `pending` (oldest first), for the view to
// draw as still being read and finish in the background.
export function profileYearsWithin(profile = getActiveProfile(), { keys = listKeys(), budgetMs = Infinity } = {}) {
  const years = [];
  const pending = [];
  const want = new Set();
  const t0 = globalThis.performance?.now() ?? 0;
  const spent = () => (globalThis.performance?.now() ?? 0) - t0;
  for (const y of storedYears(profile, keys)) {
    want.add(docKey(profile, y));
    if (!isKept(profile, y) && spent() >= budgetMs) {
      pending.push(y);
      continue;
    }
    const fig = yearFiguresOf(profile, y);
    if (fig) years.push({ year: y, ...fig });
  }
  // Figures of years that went (a removed year, another profile) go too.
  for (const key of kept.keys()) if (!want.has(key)) kept.delete(key);
  return { years, pending };
}

export function profileYears(profile = getActiveProfile(), keys = listKeys()) {
  return profileYearsWithin(profile, { keys }).years;
}

// Test seam: forget every kept figure.
export function forgetYearFigures() {
  kept.clear();
}

let warming = null;

// Takes the figures of the active profile's years one year a task, so that
// the view opens without reading them. A year already kept costs nothing.
// `then` is called once every year is kept (not when the profile changed).
export function warmYears({ delay = 0, then = null } = {}) {
  if (warming) clearTimeout(warming);
  const profile = getActiveProfile();
  const years = storedYears(profile, listKeys());
  const step = () => {
    warming = null;
    // A locked profile's years wait until it is opened.
    if (getActiveProfile() !== profile || !isUnlocked()) return;
    let y = years.shift();
    while (y !== undefined && isKept(profile, y)) y = years.shift();
    if (y === undefined) {
      then?.();
      return;
    }
    yearFiguresOf(profile, y);
    warming = setTimeout(step, 0);
  };
  warming = setTimeout(step, delay);
}

// ---- the tables -------------------------------------------------------------

// The asset mode of the settings, as the dashboard's cards read it.
export function assetMode(mode = ui.advAssetsMode) {
  return Object.hasOwn(ASSET_MODES, mode) ? ASSET_MODES[mode] : ASSET_MODES.all;
}

// One row per year: income, expenses and the annual balance of the year, the
// liquid balance at its end and net assets at its end in the way the
// settings count them (`net`) and in the way the dashboard's card compares
// it with (`netOther`); `actual` the saldo of its bank statements in whole
// units and the number of months they cover, or null. `when`: 'past',
// 'current' or 'plan'.
export function yearRows(years, mode = ui.advAssetsMode, thisYear = now().getFullYear()) {
  const m = assetMode(mode);
  return years.map(({ year, bil, actual }) => ({
    year,
    when: year < thisYear ? 'past' : year === thisYear ? 'current' : 'plan',
    rp: bil.rp,
    rv: bil.rv,
    bilance: bil.bilance,
    liquid: bil.kr,
    net: bil[m.eoy],
    netOther: bil[m.subEoy],
    actual: actual ? { saldo: Math.round(actual.cents / 100) + 0, months: actual.months } : null,
  }));
}

// The sums over all years.
export function yearTotals(rows) {
  const t = { rp: 0, rv: 0, bilance: 0 };
  for (const r of rows) {
    t.rp += r.rp;
    t.rv += r.rv;
    t.bilance += r.bilance;
  }
  return t;
}

// Change against the year before in whole per cent ("+12%", "−5%"), or
// null when the year before had nothing (there is nothing to compare with).
export function changePct(cur, prev) {
  if (!prev) return null;
  const p = Math.round(((cur - prev) * 100) / Math.abs(prev)) + 0;
  return p > 0 ? `+${p}%` : p < 0 ? `−${-p}%` : '0%';
}

// The expense categories by year: the categories (every one some year
// spent on), the largest sum over all years first, and for each year its
// sum per category with the change against the year before.
export function catTable(years, recOnly = ui.advCatRecOnly) {
  const total = new Map();
  const order = [];
  const perYear = years.map(({ cats }) => new Map(recOnly ? cats.rec : cats.all));
  for (const m of perYear) {
    for (const [k, v] of m) {
      if (!total.has(k)) order.push(k);
      total.set(k, (total.get(k) || 0) + v);
    }
  }
  const keys = order
    .map((k, i) => ({ k, i }))
    .sort((a, b) => total.get(b.k) - total.get(a.k) || a.i - b.i)
    .map(({ k }) => k);
  const rows = years.map(({ year }, i) => ({
    year,
    cells: keys.map((k) => {
      const v = perYear[i].get(k) || 0;
      return { k, v, change: i === 0 ? null : changePct(v, perYear[i - 1].get(k) || 0) };
    }),
  }));
  return { keys, totals: keys.map((k) => total.get(k)), rows };
}
