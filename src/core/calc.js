// Budget calculations. Nothing computed is ever stored: every view recomputes
// its figures from ui.data on each draw, so these must stay cheap. Per call,
// each month's skips become a Set once and the figures of the year are taken
// in one pass over the items.

import { ui, isCurrentYear } from './state.js';
import { save } from './data.js';

const own = (obj, key) => obj != null && typeof obj === 'object' && Object.hasOwn(obj, key);

// The balance in force in month mo: the entered value, else the nearest
// earlier entered one. An entered 0 is a balance; later months never count.
export function liqVal(row, mo) {
  const v = row && row.v;
  if (!v) return 0;
  for (let m = mo; m >= 0; m--) {
    const x = v[m];
    if (x !== null && x !== undefined) return x;
  }
  return 0;
}

// Scheduled in month mi, skips not considered. Custom months win over the
// range; a reversed range or an empty list is active in no month.
export function recActive(item, mi) {
  if (Array.isArray(item.months)) return item.months.includes(mi);
  if (item.from == null) return false;
  return item.from <= mi && (item.to == null || item.to >= mi);
}

export function isRecSkipped(mi, id) {
  const list = ui.data.recSkip && ui.data.recSkip[mi];
  return Array.isArray(list) && list.includes(id);
}

export function skipRecThisMonth(mi, id) {
  const d = ui.data;
  if (!d.recSkip || typeof d.recSkip !== 'object') d.recSkip = {};
  if (!Array.isArray(d.recSkip[mi])) d.recSkip[mi] = [];
  if (!d.recSkip[mi].includes(id)) d.recSkip[mi].push(id);
  save();
}

export function recOvGet(mi, id) {
  const month = ui.data.recOverrides && ui.data.recOverrides[mi];
  return own(month, id) && month[id] ? month[id] : null;
}

// An override amount of 0 makes the month 0; only a missing one falls back.
function amountWith(item, ov) {
  return ov && ov.amount != null ? ov.amount : item.amount;
}

function dayWith(item, ov) {
  return ov && ov.day != null ? ov.day : item.day;
}

export function recAmtForMonth(item, mi) {
  return amountWith(item, recOvGet(mi, item.id));
}

export function recDayForMonth(item, mi) {
  return dayWith(item, recOvGet(mi, item.id));
}

// The month's skips and overrides, looked up once per month and call. A Map
// keeps ids such as "constructor" from reaching Object.prototype.
function monthCtx(d, mi) {
  const skip = d.recSkip && d.recSkip[mi];
  const ovs = d.recOverrides && d.recOverrides[mi];
  let ovMap = null;
  if (ovs && typeof ovs === 'object') {
    for (const id of Object.keys(ovs)) {
      if (ovs[id]) (ovMap ||= new Map()).set(id, ovs[id]);
    }
  }
  return {
    skipped: Array.isArray(skip) && skip.length ? new Set(skip) : null,
    ovs: ovMap,
  };
}

function counts(item, mi, ctx) {
  return recActive(item, mi) && !(ctx.skipped && ctx.skipped.has(item.id));
}

function ovOf(item, ctx) {
  return ctx.ovs ? ctx.ovs.get(item.id) || null : null;
}

const signedOt = (o) => (o.type === 'dovnitr' ? o.amount : -o.amount);

function otList(d, mi) {
  const list = d.ot && d.ot[mi];
  return Array.isArray(list) ? list : [];
}

// The hot loop of every figure: kept free of helper calls.
function recSum(items, mi, ctx) {
  const { skipped, ovs } = ctx;
  let s = 0;
  for (let i = 0; i < items.length; i++) {
    const it = items[i];
    const ms = it.months;
    if (Array.isArray(ms)) {
      if (!ms.includes(mi)) continue;
    } else if (it.from == null || !(it.from <= mi) || (it.to != null && !(it.to >= mi))) {
      continue;
    }
    if (skipped !== null && skipped.has(it.id)) continue;
    const ov = ovs !== null ? ovs.get(it.id) : undefined;
    s += ov !== undefined && ov.amount != null ? ov.amount : it.amount;
  }
  return s;
}

// Bit m set when the item is scheduled in month m; the same rule as
// recActive, taken once per item instead of once per item and month.
function activeMask(it) {
  const ms = it.months;
  let k = 0;
  if (Array.isArray(ms)) {
    for (let m = 0; m < 12; m++) if (ms.includes(m)) k |= 1 << m;
    return k;
  }
  const f = it.from;
  const t = it.to;
  if (f == null) return 0;
  for (let m = 0; m < 12; m++) if (f <= m && (t == null || t >= m)) k |= 1 << m;
  return k;
}

// Adds each item's amount to sums[m] for every month in which it counts.
function addYear(items, ctxs, sums) {
  for (let i = 0; i < items.length; i++) {
    const it = items[i];
    const mask = activeMask(it);
    if (mask === 0) continue;
    const id = it.id;
    for (let m = 0; m < 12; m++) {
      if ((mask & (1 << m)) === 0) continue;
      const c = ctxs[m];
      if (c.skipped !== null && c.skipped.has(id)) continue;
      const ov = c.ovs !== null ? c.ovs.get(id) : undefined;
      sums[m] += ov !== undefined && ov.amount != null ? ov.amount : it.amount;
    }
  }
}

// Income minus expenses of the recurring items that count in mi, plus the
// signed one-time items.
export function moSaldo(mi) {
  const d = ui.data;
  const ctx = monthCtx(d, mi);
  let s = recSum(d.rec.dovnitr, mi, ctx) - recSum(d.rec.ven, mi, ctx);
  for (const o of otList(d, mi)) s += signedOt(o);
  return s;
}

// Expenses are searched first: a link is most often a repayment or a deposit.
function linkedItem(d, id) {
  if (id == null || id === '') return null;
  return d.rec.ven.find((it) => it.id === id) || d.rec.dovnitr.find((it) => it.id === id) || null;
}

// The day the shown value of month mo was entered, as fixedAutoAdj expects:
// the stored day (today when none was stored) when the month has a value, 0
// when it has none.
export function fixedSetDay(row, mo) {
  if (!(row.v && row.v[mo])) return 0;
  return row.vday && row.vday[mo] != null ? row.vday[mo] : ui.ND;
}

// Makes the shown value of a linked account follow a payment of the shown
// month that fell after the value was entered. Either direction of the linked
// item raises an asset and lowers a liability.
export function fixedAutoAdj(row, curMo, setDay) {
  if (!isCurrentYear() || !row.linkedRecId) return 0;
  const d = ui.data;
  const item = linkedItem(d, row.linkedRecId);
  if (!item) return 0;
  const ctx = monthCtx(d, curMo);
  if (!counts(item, curMo, ctx)) return 0;
  const ov = ovOf(item, ctx);
  const day = dayWith(item, ov);
  if (day > ui.ND) return 0; // still to come
  if (setDay >= day) return 0; // entered on or after the payment: already in it
  const amt = amountWith(item, ov);
  return row.kind === 'liability' ? -amt : amt;
}

// The value of the latest month with a non-zero value, searching from
// December back; a snapshot after today counts as well.
function latestSnapshot(row) {
  const v = row.v;
  if (!v) return 0;
  for (let m = 11; m >= 0; m--) if (v[m]) return v[m];
  return 0;
}

export function calcBil() {
  const d = ui.data;
  const cur = isCurrentYear();
  // Outside the current year the whole year has happened (or is taken whole).
  const tm = cur ? ui.NM : 11;
  const td = cur ? ui.ND : 31;
  const inc = d.rec.dovnitr;
  const exp = d.rec.ven;

  const ctxs = new Array(12);
  for (let m = 0; m < 12; m++) ctxs[m] = monthCtx(d, m);
  const recIn = new Array(12).fill(0);
  const recOut = new Array(12).fill(0);
  addYear(inc, ctxs, recIn);
  addYear(exp, ctxs, recOut);
  const saldo = new Array(12);
  let rp = 0;
  let rv = 0;
  for (let m = 0; m < 12; m++) {
    let oi = 0;
    let oe = 0;
    for (const o of otList(d, m)) {
      if (o.type === 'dovnitr') oi += o.amount;
      else oe += o.amount;
    }
    rp += recIn[m] + oi;
    rv += recOut[m] + oe;
    saldo[m] = recIn[m] - recOut[m] + oi - oe;
  }

  let ted = 0;
  for (const row of d.tekute) ted += liqVal(row, tm);

  // What falls on or before the reference day is taken to be in the entered
  // balance already; what falls later is still to come.
  let km = ted;
  const ctxT = ctxs[tm];
  for (const it of inc) {
    if (!counts(it, tm, ctxT)) continue;
    const ov = ovOf(it, ctxT);
    if (dayWith(it, ov) > td) km += amountWith(it, ov);
  }
  for (const it of exp) {
    if (!counts(it, tm, ctxT)) continue;
    const ov = ovOf(it, ctxT);
    if (dayWith(it, ov) > td) km -= amountWith(it, ov);
  }
  for (const o of otList(d, tm)) if (o.day > td) km += signedOt(o);

  let kr = km;
  for (let m = tm + 1; m < 12; m++) kr += saldo[m];

  let fixedAssets = 0;
  let liabilities = 0;
  let adjAssets = 0;
  let adjLia = 0;
  for (const row of d.pevne) {
    const isLia = row.kind === 'liability';
    const counted = isLia || row.inNetAssets !== false;
    const snap = latestSnapshot(row);
    if (isLia) liabilities += snap;
    else if (counted) fixedAssets += snap;
    if (!counted) continue; // an excluded asset's payments are ignored too

    const item = linkedItem(d, row.linkedRecId);
    if (!item) continue;
    let adj = 0;
    if (cur && counts(item, tm, ctxT)) {
      const ov = ovOf(item, ctxT);
      const day = dayWith(item, ov);
      const sd = row.v && row.v[tm]
        ? (row.vday && row.vday[tm] != null ? row.vday[tm] : td)
        : 0;
      if (day > td || sd < day) adj += amountWith(item, ov);
    }
    for (let m = cur ? tm + 1 : 0; m < 12; m++) {
      const ctx = ctxs[m];
      if (counts(item, m, ctx)) adj += amountWith(item, ovOf(item, ctx));
    }
    // Payments always raise net assets: growth of an asset, repayment of a
    // liability.
    if (isLia) adjLia += adj;
    else adjAssets += adj;
  }

  return {
    ted,
    km,
    kr,
    rp,
    rv,
    bilance: rp - rv,
    assetsNow: ted + fixedAssets - liabilities,
    assetsNowNoLia: ted + fixedAssets,
    assetsNowNoAssets: ted - liabilities,
    assetsNowLiquid: ted,
    assetsEOY: kr + fixedAssets - liabilities + adjAssets + adjLia,
    assetsEOYNoLia: kr + fixedAssets + adjAssets,
    assetsEOYNoAssets: kr - liabilities + adjLia,
    assetsEOYLiquid: kr,
  };
}

export function getRecNote(mi, id) {
  const month = ui.data.recNotes && ui.data.recNotes[mi];
  return (own(month, id) && month[id]) || '';
}

// An empty note is stored as empty text, not removed.
export function setRecNote(mi, id, note) {
  const d = ui.data;
  if (!d.recNotes || typeof d.recNotes !== 'object') d.recNotes = {};
  if (!d.recNotes[mi] || typeof d.recNotes[mi] !== 'object') d.recNotes[mi] = {};
  d.recNotes[mi][id] = note;
  save();
}

// A copy, never stored, telling which list the item came from. Incomes are
// searched first here.
export function findRecById(id) {
  const d = ui.data;
  for (const dir of ['dovnitr', 'ven']) {
    const it = d.rec[dir].find((x) => x.id === id);
    if (it) return { ...it, dir };
  }
  return null;
}
