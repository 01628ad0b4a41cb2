// Budget calculations. No figure is ever stored: every view recomputes its
// figures from the document on each draw, so these must stay cheap on
// documents of hundreds of recurring and thousands of one-time items.
//
// Pure functions of a document `d` and, where the date matters, of `when`:
// { current, NM, ND } (is the displayed year the current one; today's month
// and day), which state.js's today() gives for the page. Nothing here reads
// storage, the UI state or the clock, and nothing writes: the writers of the
// document live in data.js, accounts.js, items.js and year-edits.js.

const own = (obj, key) => obj != null && typeof obj === 'object' && Object.hasOwn(obj, key);

// The one rule for "the latest value of a row": the value of month mo, else
// of the nearest earlier month that holds one; later months never count, and
// a row with none is 0. What counts as holding one is the row's kind:
// - liquid rows (liqVal): every entered number, 0 included (a balance of 0);
// - fixed rows (fixedBase): a number other than 0, since a fixed month shows
//   0 when nobody entered it. The carry-over into the next year and the
//   year's net assets read a row's latest figure this way too, from December.
function lastHeld(row, mo, zeroIsEmpty) {
  const v = row && row.v;
  if (!v) return 0;
  for (let m = mo; m >= 0; m--) {
    const x = v[m];
    if (x !== null && x !== undefined && !(zeroIsEmpty && x === 0)) return x;
  }
  return 0;
}

export function liqVal(row, mo) {
  return lastHeld(row, mo, false);
}

export function fixedBase(row, mo) {
  return lastHeld(row, mo, true);
}

// Scheduled in month mi, skips not considered. Custom months win over the
// range; a reversed range or an empty list is active in no month.
export function recActive(item, mi) {
  const ms = item.months;
  if (Array.isArray(ms)) return ms.includes(mi);
  const f = item.from;
  const t = item.to;
  return f != null && f <= mi && (t == null || t >= mi);
}

// The ids skipped in month mi as a Set, for a pass over many items (the
// stored list would be searched once per item).
export function skippedIn(d, mi) {
  const list = d.recSkip && d.recSkip[mi];
  return new Set(Array.isArray(list) ? list : []);
}

export function isRecSkipped(d, mi, id) {
  const list = d.recSkip && d.recSkip[mi];
  return Array.isArray(list) && list.includes(id);
}

export function recOvGet(d, mi, id) {
  const month = d.recOverrides && d.recOverrides[mi];
  return own(month, id) && month[id] ? month[id] : null;
}

// An override amount of 0 makes the month 0; only a missing one falls back.
function amountWith(item, ov) {
  return ov && ov.amount != null ? ov.amount : item.amount;
}

function dayWith(item, ov) {
  return ov && ov.day != null ? ov.day : item.day;
}

export function recAmtForMonth(d, item, mi) {
  return amountWith(item, recOvGet(d, mi, item.id));
}

export function recDayForMonth(d, item, mi) {
  return dayWith(item, recOvGet(d, mi, item.id));
}

// The month's skips as a Set (which also drops repeated ids) and its
// overrides as [id, override] pairs, taken once per month and call.
function monthMarks(d, mi) {
  const skip = d.recSkip && d.recSkip[mi];
  const ovs = d.recOverrides && d.recOverrides[mi];
  let ovPairs = null;
  if (ovs && typeof ovs === 'object') {
    for (const id of Object.keys(ovs)) {
      const ov = ovs[id];
      if (ov) (ovPairs ||= []).push([id, ov]);
    }
  }
  return {
    skipped: Array.isArray(skip) && skip.length > 0 ? new Set(skip) : null,
    ovs: ovPairs !== null ? ovs : null,
    ovPairs,
  };
}

const isSkippedIn = (mk, id) => mk.skipped !== null && mk.skipped.has(id);

function counts(item, mi, mk) {
  return recActive(item, mi) && !isSkippedIn(mk, item.id);
}

// hasOwn, so that ids such as "constructor" never find Object.prototype's
// members.
function ovOf(item, mk) {
  const ovs = mk.ovs;
  return ovs !== null && Object.hasOwn(ovs, item.id) ? ovs[item.id] || null : null;
}

const signedOt = (o) => (o.type === 'dovnitr' ? o.amount : -o.amount);

function otList(d, mi) {
  const list = d.ot && d.ot[mi];
  return Array.isArray(list) ? list : [];
}

// Looking every item up in the month's skips and overrides is what made the
// figures slow on large documents: skips and overrides are few, items many.
// So the sums are taken over all scheduled items and then corrected by walking
// the month's skips and overrides, which find their items through an index of
// the list by id. The index is kept between calls and rebuilt whenever the
// list holds other items or an item got another id; it holds positions only,
// so every amount, day and month is read afresh at each call.
const indexes = new WeakMap();

function indexOf(list) {
  const c = indexes.get(list);
  if (c !== undefined && c.items.length === list.length) {
    let same = true;
    for (let i = 0; i < list.length; i++) {
      const it = list[i];
      if (c.items[i] !== it || c.ids[i] !== it.id) { same = false; break; }
    }
    if (same) return c.byId;
  }
  const items = list.slice();
  const ids = items.map((it) => it.id);
  // id → ascending positions: ids may repeat, and then every item of that id
  // is skipped or overridden, as the item-by-item rule would do.
  const byId = new Map();
  for (let i = 0; i < ids.length; i++) {
    const at = byId.get(ids[i]);
    if (at === undefined) byId.set(ids[i], [i]);
    else at.push(i);
  }
  indexes.set(list, { items, ids, byId });
  return byId;
}

// Shared by every miss and never written. Not frozen: a frozen array has
// another element kind, and the loops over positions would then see two.
const NOWHERE = [];

function positions(byId, id) {
  return byId.get(id) || NOWHERE;
}

// The first item of that id in the expenses, else in the incomes: a link is
// most often a repayment or a deposit.
function linkedItem(d, id, byIdVen = null, byIdDovnitr = null) {
  if (id == null || id === '') return null;
  const atVen = positions(byIdVen || indexOf(d.rec.ven), id);
  if (atVen.length) return d.rec.ven[atVen[0]];
  const atIn = positions(byIdDovnitr || indexOf(d.rec.dovnitr), id);
  return atIn.length ? d.rec.dovnitr[atIn[0]] : null;
}

// Scheduled in mi by the item's own months or range (the rule of recActive),
// each field read once: items come in many shapes, and every property read is
// a slow generic lookup.
function scheduledSum(list, mi) {
  let s = 0;
  for (let i = 0; i < list.length; i++) {
    const it = list[i];
    const ms = it.months;
    if (Array.isArray(ms)) {
      if (!ms.includes(mi)) continue;
    } else {
      const f = it.from;
      const t = it.to;
      if (f == null || !(f <= mi) || (t != null && !(t >= mi))) continue;
    }
    s += it.amount;
  }
  return s;
}

// What the month's skips and overrides change in the scheduled sum of list:
// a skipped item drops out whole (its override no longer matters); an
// override with an amount replaces the item's amount. active(pos) tells
// whether the item at pos is scheduled in the month.
function correction(list, byId, mk, active) {
  let c = 0;
  if (mk.skipped !== null) {
    for (const id of mk.skipped) {
      for (const p of positions(byId, id)) if (active(p)) c -= list[p].amount;
    }
  }
  if (mk.ovPairs !== null) {
    for (const [id, ov] of mk.ovPairs) {
      if (ov.amount == null || isSkippedIn(mk, id)) continue;
      for (const p of positions(byId, id)) if (active(p)) c += ov.amount - list[p].amount;
    }
  }
  return c;
}

const hasMarks = (mk) => mk.skipped !== null || mk.ovPairs !== null;

function recSum(list, mi, mk) {
  const s = scheduledSum(list, mi);
  if (!hasMarks(mk)) return s;
  return s + correction(list, indexOf(list), mk, (p) => recActive(list[p], mi));
}

// Bit m set when the item is scheduled in month m; the rule of recActive,
// taken once per item instead of once per item and month.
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

// One list's figures for the whole year: the recurring sum of each month, and
// `late`, the sum of what counts in the reference month tm on a day after td.
function yearFigures(list, byId, marks, tm, td) {
  const n = list.length;
  const masks = new Int32Array(n);
  const sums = new Array(12).fill(0);
  const tmBit = 1 << tm;
  let late = 0;
  for (let i = 0; i < n; i++) {
    const it = list[i];
    const mask = activeMask(it);
    if (mask === 0) continue;
    masks[i] = mask;
    const amount = it.amount;
    for (let m = 0; m < 12; m++) if ((mask & (1 << m)) !== 0) sums[m] += amount;
    if ((mask & tmBit) !== 0 && it.day > td) late += amount;
  }
  if (marks.some(hasMarks)) {
    for (let m = 0; m < 12; m++) {
      const mk = marks[m];
      if (!hasMarks(mk)) continue;
      const bit = 1 << m;
      sums[m] += correction(list, byId, mk, (p) => (masks[p] & bit) !== 0);
    }
    // The reference month again, for the part still to come: a skip removes
    // an item that was late; an override may change its amount and its day.
    const mk = marks[tm];
    if (mk.skipped !== null) {
      for (const id of mk.skipped) {
        for (const p of positions(byId, id)) {
          if ((masks[p] & tmBit) !== 0 && list[p].day > td) late -= list[p].amount;
        }
      }
    }
    if (mk.ovPairs !== null) {
      for (const [id, ov] of mk.ovPairs) {
        if (isSkippedIn(mk, id)) continue;
        for (const p of positions(byId, id)) {
          if ((masks[p] & tmBit) === 0) continue;
          const it = list[p];
          const was = it.day > td ? it.amount : 0;
          const now = dayWith(it, ov) > td ? amountWith(it, ov) : 0;
          late += now - was;
        }
      }
    }
  }
  return { sums, late };
}

// Income minus expenses of the recurring items that count in mi, plus the
// signed one-time items.
export function moSaldo(d, mi) {
  const mk = monthMarks(d, mi);
  let s = recSum(d.rec.dovnitr, mi, mk) - recSum(d.rec.ven, mi, mk);
  for (const o of otList(d, mi)) s += signedOt(o);
  return s;
}

// The day the shown value of month mo was entered, as fixedAutoAdj expects:
// the stored day (today when none was stored) when the month has a value, 0
// when it has none.
export function fixedSetDay(row, mo, when) {
  if (!(row.v && row.v[mo])) return 0;
  return row.vday && row.vday[mo] != null ? row.vday[mo] : when.ND;
}

// Makes the shown value of a linked account follow a payment of the shown
// month that fell after the value was entered. Either direction of the linked
// item raises an asset and lowers a liability.
export function fixedAutoAdj(d, row, curMo, setDay, when) {
  if (!when.current || !row.linkedRecId) return 0;
  const item = linkedItem(d, row.linkedRecId);
  if (!item) return 0;
  const mk = monthMarks(d, curMo);
  if (!counts(item, curMo, mk)) return 0;
  const ov = ovOf(item, mk);
  const day = dayWith(item, ov);
  if (day > when.ND) return 0; // still to come
  if (setDay >= day) return 0; // entered on or after the payment: already in it
  const amt = amountWith(item, ov);
  return row.kind === 'liability' ? -amt : amt;
}

// The value of the latest month with a non-zero value, searching from
// December back; a snapshot after today counts as well.
const latestSnapshot = (row) => fixedBase(row, 11);

// The year in one pass: the balance figures of calcBil and the twelve month
// saldos of moSaldo, which the dashboard and the month view both show. Every
// item is walked once for the whole year instead of once per month; the
// saldos come out equal to moSaldo's to the last bit (same sums, same order).
//
// tm and td are the reference month and day: today in the current year; any
// other year has happened (or is taken) whole. ted is the liquid balance at
// tm, km the projection to the end of that month, kr to the end of the year;
// rp and rv are the year's income and expenses.
export function calcYear(d, when) {
  const cur = when.current;
  const tm = cur ? when.NM : 11;
  const td = cur ? when.ND : 31;
  const inc = d.rec.dovnitr;
  const exp = d.rec.ven;

  const marks = new Array(12);
  for (let m = 0; m < 12; m++) marks[m] = monthMarks(d, m);
  const byIdIn = indexOf(inc);
  const byIdOut = indexOf(exp);
  const fi = yearFigures(inc, byIdIn, marks, tm, td);
  const fe = yearFigures(exp, byIdOut, marks, tm, td);
  const saldo = new Array(12);
  let rp = 0;
  let rv = 0;
  let otLate = 0;
  for (let m = 0; m < 12; m++) {
    let oi = 0;
    let oe = 0;
    // moSaldo's order of additions, so that both give the same number.
    let s = fi.sums[m] - fe.sums[m];
    for (const o of otList(d, m)) {
      if (o.type === 'dovnitr') oi += o.amount;
      else oe += o.amount;
      s += signedOt(o);
      if (m === tm && o.day > td) otLate += signedOt(o);
    }
    rp += fi.sums[m] + oi;
    rv += fe.sums[m] + oe;
    saldo[m] = s;
  }

  let ted = 0;
  for (const row of d.tekute) ted += liqVal(row, tm);

  // What falls on or before the reference day is taken to be in the entered
  // balance already; what falls later is still to come.
  const km = ted + fi.late - fe.late + otLate;
  const mkT = marks[tm];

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

    const item = linkedItem(d, row.linkedRecId, byIdOut, byIdIn);
    if (!item) continue;
    let adj = 0;
    if (cur && counts(item, tm, mkT)) {
      const ov = ovOf(item, mkT);
      const day = dayWith(item, ov);
      const sd = row.v && row.v[tm]
        ? (row.vday && row.vday[tm] != null ? row.vday[tm] : td)
        : 0;
      if (day > td || sd < day) adj += amountWith(item, ov);
    }
    for (let m = cur ? tm + 1 : 0; m < 12; m++) {
      const mk = marks[m];
      if (counts(item, m, mk)) adj += amountWith(item, ovOf(item, mk));
    }
    // Payments always raise net assets: growth of an asset, repayment of a
    // liability.
    if (isLia) adjLia += adj;
    else adjAssets += adj;
  }

  const bil = {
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
  return { bil, saldos: saldo };
}

export function calcBil(d, when) {
  return calcYear(d, when).bil;
}

export function getRecNote(d, mi, id) {
  const month = d.recNotes && d.recNotes[mi];
  return (own(month, id) && month[id]) || '';
}

// A copy, never stored, telling which list the item came from. Incomes are
// searched first here.
export function findRecById(d, id) {
  for (const dir of ['dovnitr', 'ven']) {
    const it = d.rec[dir].find((x) => x.id === id);
    if (it) return { ...it, dir };
  }
  return null;
}
