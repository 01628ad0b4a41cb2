import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { ui, setStorage, setToday, today } from '../../src/core/state.js';
import { freshEmpty, freshTemplate, skipRecThisMonth, setRecNote, commit } from '../../src/core/data.js';
import {
  liqVal, recActive, isRecSkipped, recOvGet,
  recAmtForMonth, moSaldo, fixedAutoAdj, fixedSetDay, calcBil, calcYear, getRecNote, findRecById,
} from '../../src/core/calc.js';
import { memStorage } from './memstore.js';
import { rng, randomDoc } from './random-doc.js';

const all12 = (id, name, amount, day) => ({ id, name, amount, day, from: 0, to: 11 });
const months = (entries) => Object.assign(Array(12).fill(0), entries);

// Today 20 March 2026: salary 30000 on the 10th, rent 12000 on the 25th, loan
// repayment 5000 on the 15th; March one-time items; a liability linked to the
// repayment with its March value entered on the 18th.
function workedExample({ marchValue = 990000, marchDay = 18 } = {}) {
  const d = freshEmpty(2026);
  d.tekute.push({ id: 'l1', name: 'účet', note: '', v: [10000, null, 12000, null, null, null, null, null, null, null, null, null] });
  d.rec.dovnitr.push(all12('sal', 'mzda', 30000, 10));
  d.rec.ven.push(all12('rent', 'nájem', 12000, 25), all12('loan', 'splátka', 5000, 15));
  d.ot[2] = [
    { id: 'o1', name: 'x', amount: 2000, day: 28, type: 'ven' },
    { id: 'o2', name: 'y', amount: 1000, day: 5, type: 'dovnitr' },
  ];
  const v = months({ 0: 1000000 });
  const vday = {};
  if (marchValue) { v[2] = marchValue; vday[2] = marchDay; }
  d.pevne.push({ id: 'f1', name: 'úvěr', kind: 'liability', inNetAssets: true, v, vday, note: '', linkedRecId: 'loan' });
  return d;
}

beforeEach(() => {
  setStorage(memStorage());
  setToday(new Date(2026, 2, 20));
});

describe('calcBil', () => {
  test('worked example, to the unit', () => {
    ui.data = workedExample();
    const b = calcBil(ui.data, today());
    assert.deepEqual(
      { ted: b.ted, km: b.km, kr: b.kr, rp: b.rp, rv: b.rv, bilance: b.bilance },
      { ted: 12000, km: -2000, kr: 115000, rp: 361000, rv: 206000, bilance: 155000 },
    );
    assert.equal(b.assetsNow, -978000);
    assert.equal(b.assetsNowNoLia, 12000);
    assert.equal(b.assetsNowNoAssets, -978000);
    assert.equal(b.assetsNowLiquid, 12000);
    assert.equal(b.assetsEOY, -830000);
    assert.equal(b.assetsEOYNoLia, 115000);
    assert.equal(b.assetsEOYNoAssets, -830000);
    assert.equal(b.assetsEOYLiquid, 115000);
  });

  test('March value entered before the payment day, or no March value: March payment is added', () => {
    ui.data = workedExample({ marchDay: 10 });
    assert.equal(calcBil(ui.data, today()).assetsEOY, -825000);
    ui.data = workedExample({ marchValue: 0 });
    const b = calcBil(ui.data, today());
    assert.equal(b.assetsNow, 12000 - 1000000);
    assert.equal(b.assetsEOY, -835000);
  });

  test('a March value without a stored day counts as entered today', () => {
    ui.data = workedExample();
    delete ui.data.pevne[0].vday[2];
    assert.equal(calcBil(ui.data, today()).assetsEOY, -830000);
  });

  for (const yr of [2025, 2027]) {
    test(`year ${yr} (not the current one): km = kr = ted = December balances, all twelve linked payments`, () => {
      const d = workedExample();
      d.year = yr;
      d.tekute.push({ id: 'l2', name: 'hotovost', note: '', v: [null, null, null, null, null, null, null, null, null, null, 700, null] });
      ui.data = d;
      ui.yr = yr;
      const b = calcBil(ui.data, today());
      assert.equal(b.ted, 12000 + 700);
      assert.equal(b.km, b.ted);
      assert.equal(b.kr, b.ted);
      assert.equal(b.bilance, 155000);
      assert.equal(b.assetsEOY, 12700 - 990000 + 12 * 5000);
    });
  }

  test('assets: snapshots after today count, excluded assets count nowhere, excluded liabilities still count', () => {
    const d = freshEmpty(2026);
    d.rec.ven.push(all12('dep', 'vklad', 1000, 25), all12('pen', 'penze', 500, 1));
    d.pevne.push(
      // Values only in January and June: June's counts although today is in March.
      { id: 'a', name: 'spoření', kind: 'asset', inNetAssets: true, v: months({ 0: 100, 5: 600 }), vday: {}, note: '', linkedRecId: 'dep' },
      { id: 'b', name: 'penzijko', kind: 'asset', inNetAssets: false, v: months({ 2: 50000 }), vday: {}, note: '', linkedRecId: 'pen' },
      { id: 'c', name: 'dluh', kind: 'liability', inNetAssets: false, v: months({ 1: 3000 }), vday: {}, note: '', linkedRecId: null },
    );
    ui.data = d;
    const b = calcBil(ui.data, today());
    assert.equal(b.assetsNow, 600 - 3000);
    assert.equal(b.assetsNowNoLia, 600);
    assert.equal(b.assetsNowNoAssets, -3000);
    // The March deposit (day 25) is still to come; the pension (day 1) is not.
    const kr = -1000 - 9 * 1500;
    assert.equal(b.kr, kr);
    assert.equal(b.assetsEOY, kr + 600 - 3000 + 10 * 1000);
    assert.equal(b.assetsEOYNoLia, kr + 600 + 10 * 1000);
    assert.equal(b.assetsEOYNoAssets, kr - 3000);
  });

  test('a link naming a deleted item adds nothing', () => {
    ui.data = workedExample();
    ui.data.pevne[0].linkedRecId = 'gone';
    assert.equal(calcBil(ui.data, today()).assetsEOY, 115000 - 990000);
  });

  test('skips and overrides reach every figure, the linked adjustment included', () => {
    const d = workedExample();
    d.recSkip = { 5: ['loan'], 6: ['sal'] };
    d.recOverrides = { 7: { loan: { name: 'splátka', amount: 0, day: 15 } } };
    ui.data = d;
    const b = calcBil(ui.data, today());
    assert.equal(b.rp, 11 * 30000 + 1000);
    assert.equal(b.rv, 12 * 12000 + 10 * 5000 + 2000);
    assert.equal(b.kr, -2000 + 9 * 13000 + 5000 - 30000 + 5000);
    assert.equal(b.assetsEOY, b.kr - 990000 + 7 * 5000);
  });

  test('an override moving a payment past today makes it still to come in km', () => {
    const d = freshEmpty(2026);
    d.tekute.push({ id: 'l', name: 'a', note: '', v: months({ 2: 1000 }) });
    d.rec.ven.push(all12('e', 'výdaj', 300, 5));
    d.rec.dovnitr.push(all12('i', 'příjem', 200, 5));
    d.recOverrides = { 2: { e: { name: 'výdaj', amount: 400, day: 25 }, i: { name: 'příjem', amount: 200, day: 25 } } };
    ui.data = d;
    assert.equal(calcBil(ui.data, today()).km, 1000 - 400 + 200);
    d.recOverrides[2].e.day = 20; // today itself is already in the balance
    assert.equal(calcBil(ui.data, today()).km, 1000 + 200);
  });
});

describe('recurring primitives', () => {
  test('recActive', () => {
    const cases = [
      [{ from: 3 }, [3, 4, 5, 6, 7, 8, 9, 10, 11]],
      [{ from: 2, to: 4 }, [2, 3, 4]],
      [{ from: 5, to: 2 }, []],
      [{ months: [0, 6] }, [0, 6]],
      [{ months: [0, 6], from: 1, to: 11 }, [0, 6]],
      [{ months: [] }, []],
      [{}, []],
      [{ from: 0, to: 11 }, [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]],
    ];
    for (const [item, want] of cases) {
      const got = [...Array(12).keys()].filter((m) => recActive({ id: 'x', ...item }, m));
      assert.deepEqual(got, want, JSON.stringify(item));
    }
  });

  test('overrides: amount 0 is a value, a missing amount falls back', () => {
    ui.data = freshEmpty(2026);
    const it = all12('r', 'x', 700, 3);
    ui.data.recOverrides = { 1: { r: { name: 'x', amount: 0, day: 3 } }, 2: { r: { name: 'x', day: 9 } } };
    assert.equal(recAmtForMonth(ui.data, it, 0), 700);
    assert.equal(recAmtForMonth(ui.data, it, 1), 0);
    assert.equal(recAmtForMonth(ui.data, it, 2), 700);
    assert.equal(recOvGet(ui.data, 0, 'r'), null);
    assert.deepEqual(recOvGet(ui.data, 1, 'r'), { name: 'x', amount: 0, day: 3 });
    assert.equal(recOvGet(ui.data, 1, 'constructor'), null);
  });

  test('skipRecThisMonth creates the maps and never duplicates; commit saves it', () => {
    const s = memStorage();
    setStorage(s);
    ui.data = freshEmpty(2026);
    delete ui.data.recSkip;
    skipRecThisMonth(ui.data, 4, 'r1');
    skipRecThisMonth(ui.data, 4, 'r1');
    commit();
    assert.deepEqual(ui.data.recSkip, { 4: ['r1'] });
    assert.ok(isRecSkipped(ui.data, 4, 'r1'));
    assert.ok(!isRecSkipped(ui.data, 5, 'r1'));
    assert.deepEqual(JSON.parse(s.getItem('bgt4_empty_2026')).recSkip, { 4: ['r1'] });
  });

  test('liqVal carries the latest earlier entry; an entered 0 stops the search', () => {
    const row = { v: [5000, null, 0, null, null, null, null, null, null, null, null, null] };
    assert.equal(liqVal(row, 3), 0);
    assert.equal(liqVal(row, 1), 5000);
    assert.equal(liqVal({ v: Array(12).fill(null) }, 11), 0);
    assert.equal(liqVal({ v: [null, 7, null, null, null, null, null, null, null, null, null, null] }, 0), 0);
  });

  test('moSaldo: one-time items only, all recurring skipped, mixed', () => {
    const d = freshEmpty(2026);
    d.rec.dovnitr.push(all12('i', 'a', 1000, 1));
    d.rec.ven.push(all12('e', 'b', 300, 1));
    d.ot[1] = [{ id: 'o', name: 'c', amount: 50, day: 2, type: 'ven' }, { id: 'p', name: 'd', amount: 20, day: 2, type: 'dovnitr' }];
    d.recSkip = { 1: ['i', 'e'], 2: ['i', 'e'], 3: ['e'] };
    ui.data = d;
    assert.equal(moSaldo(ui.data, 1), -30);
    assert.equal(moSaldo(ui.data, 2), 0);
    assert.equal(moSaldo(ui.data, 3), 1000);
    assert.equal(moSaldo(ui.data, 0), 700);
  });
});

describe('fixedAutoAdj', () => {
  // Payment day 15, amount 800; rows of each kind linked to it.
  function setup(dir = 'ven') {
    const d = freshEmpty(2026);
    d.rec[dir].push(all12('pay', 'platba', 800, 15));
    ui.data = d;
    const row = (kind, inNetAssets = true) => ({ id: kind, name: kind, kind, inNetAssets, v: months({ 2: 1000 }), vday: {}, note: '', linkedRecId: 'pay' });
    return { asset: row('asset'), liability: row('liability'), excluded: row('asset', false) };
  }

  test('across today and the entered day, for each kind and direction', () => {
    // [today, setDay, asset, liability]
    const cases = [
      [20, 10, 800, -800],
      [20, 15, 0, 0],
      [20, 18, 0, 0],
      [20, 0, 800, -800], // no value in the shown month
      [15, 10, 800, -800], // payment today is already made
      [14, 10, 0, 0], // payment still to come
    ];
    for (const dir of ['ven', 'dovnitr']) {
      for (const [day, setDay, wantAsset, wantLia] of cases) {
        setToday(new Date(2026, 2, day));
        const rows = setup(dir);
        const msg = `${dir}, today ${day}, entered ${setDay}`;
        assert.equal(fixedAutoAdj(ui.data, rows.asset, 2, setDay, today()), wantAsset, msg);
        assert.equal(fixedAutoAdj(ui.data, rows.excluded, 2, setDay, today()), wantAsset, msg);
        assert.equal(fixedAutoAdj(ui.data, rows.liability, 2, setDay, today()), wantLia, msg);
      }
    }
  });

  test('no adjustment outside the current year, without a link, for a deleted or skipped item', () => {
    const rows = setup();
    ui.yr = 2025;
    assert.equal(fixedAutoAdj(ui.data, rows.asset, 2, 0, today()), 0);
    ui.yr = 2026;
    assert.equal(fixedAutoAdj(ui.data, { ...rows.asset, linkedRecId: null }, 2, 0, today()), 0);
    assert.equal(fixedAutoAdj(ui.data, { ...rows.asset, linkedRecId: 'gone' }, 2, 0, today()), 0);
    ui.data.recSkip = { 2: ['pay'] };
    assert.equal(fixedAutoAdj(ui.data, rows.asset, 2, 0, today()), 0);
  });

  test('fixedSetDay: stored day, today without one, 0 without a value', () => {
    const rows = setup();
    assert.equal(fixedSetDay(rows.asset, 2, today()), 20);
    rows.asset.vday[2] = 9;
    assert.equal(fixedSetDay(rows.asset, 2, today()), 9);
    assert.equal(fixedSetDay(rows.asset, 3, today()), 0);
  });
});

describe('notes and lookup', () => {
  test('getRecNote / setRecNote', () => {
    const s = memStorage();
    setStorage(s);
    ui.data = freshEmpty(2026);
    delete ui.data.recNotes;
    assert.equal(getRecNote(ui.data, 3, 'x'), '');
    setRecNote(ui.data, 3, 'x', 'pozn.');
    assert.equal(getRecNote(ui.data, 3, 'x'), 'pozn.');
    setRecNote(ui.data, 3, 'x', '');
    commit();
    assert.deepEqual(ui.data.recNotes, { 3: { x: '' } });
    assert.deepEqual(JSON.parse(s.getItem('bgt4_empty_2026')).recNotes, { 3: { x: '' } });
    assert.equal(getRecNote(ui.data, 3, 'toString'), '');
  });

  test('findRecById returns a copy with its direction, incomes first', () => {
    ui.data = freshTemplate(2026);
    ui.data.rec.ven.push({ ...ui.data.rec.dovnitr[0] }); // same id in both lists
    const f = findRecById(ui.data, 'rdm1');
    assert.equal(f.dir, 'dovnitr');
    f.name = 'changed';
    assert.equal(ui.data.rec.dovnitr[0].name, 'mzda');
    assert.equal('dir' in ui.data.rec.dovnitr[0], false);
    assert.equal(findRecById(ui.data, 'rvh1').dir, 'ven');
    assert.equal(findRecById(ui.data, 'nope'), null);
  });
});

test('the example document: figures of the template year', () => {
  ui.data = freshTemplate(2026);
  const b = calcBil(ui.data, today());
  assert.equal(b.ted, 51700 + 1500);
  assert.equal(b.bilance, b.rp - b.rv);
  // Incomes 43500 a month plus one-time incomes 51500; expenses 30130 a month plus 62720 one-time.
  assert.equal(b.rp, 12 * 43500 + 51500);
  assert.equal(b.rv, 12 * 30130 + 62720);
  // The pension account is excluded from net assets; savings and mortgage count.
  assert.equal(b.assetsNow, 53200 + 143000 - 2346980);
});

// The figures are computed by summing whole lists and correcting for skips and
// overrides, with an index kept between calls. This checks them against the
// rules applied item by item, on random documents that also change in place
// between calls (moved, renamed, added and edited items).
describe('against the item-by-item rules', () => {
  // The rules, one item at a time, through the exported primitives.
  function reference() {
    const d = ui.data;
    const cur = ui.yr === 2026; // the clock is pinned to 2026 in these tests
    const tm = cur ? ui.NM : 11;
    const td = cur ? ui.ND : 31;
    const countsIn = (it, m) => recActive(it, m) && !isRecSkipped(ui.data, m, it.id);
    const dayIn = (it, m) => { const ov = recOvGet(ui.data, m, it.id); return ov && ov.day != null ? ov.day : it.day; };
    const sal = (m) => {
      let s = 0;
      for (const it of d.rec.dovnitr) if (countsIn(it, m)) s += recAmtForMonth(ui.data, it, m);
      for (const it of d.rec.ven) if (countsIn(it, m)) s -= recAmtForMonth(ui.data, it, m);
      for (const o of d.ot[m] || []) s += o.type === 'dovnitr' ? o.amount : -o.amount;
      return s;
    };
    let ted = 0;
    for (const row of d.tekute) ted += liqVal(row, tm);
    let km = ted;
    for (const it of d.rec.dovnitr) if (countsIn(it, tm) && dayIn(it, tm) > td) km += recAmtForMonth(ui.data, it, tm);
    for (const it of d.rec.ven) if (countsIn(it, tm) && dayIn(it, tm) > td) km -= recAmtForMonth(ui.data, it, tm);
    for (const o of d.ot[tm] || []) if (o.day > td) km += o.type === 'dovnitr' ? o.amount : -o.amount;
    let kr = km;
    for (let m = tm + 1; m < 12; m++) kr += sal(m);
    let rp = 0;
    let rv = 0;
    for (let m = 0; m < 12; m++) {
      for (const it of d.rec.dovnitr) if (countsIn(it, m)) rp += recAmtForMonth(ui.data, it, m);
      for (const it of d.rec.ven) if (countsIn(it, m)) rv += recAmtForMonth(ui.data, it, m);
      for (const o of d.ot[m] || []) if (o.type === 'dovnitr') rp += o.amount; else rv += o.amount;
    }
    let fa = 0;
    let li = 0;
    let adjA = 0;
    let adjL = 0;
    for (const row of d.pevne) {
      const snap = [...row.v].reverse().find((x) => x) || 0;
      const lia = row.kind === 'liability';
      if (lia) li += snap; else if (row.inNetAssets !== false) fa += snap;
      const item = d.rec.ven.find((x) => x.id === row.linkedRecId) || d.rec.dovnitr.find((x) => x.id === row.linkedRecId);
      if (!item) continue;
      let adj = 0;
      if (cur && countsIn(item, tm)) {
        const dd = dayIn(item, tm);
        const sd = row.v[tm] ? (row.vday[tm] ?? td) : 0;
        if (dd > td || sd < dd) adj += recAmtForMonth(ui.data, item, tm);
      }
      for (let m = cur ? tm + 1 : 0; m < 12; m++) if (countsIn(item, m)) adj += recAmtForMonth(ui.data, item, m);
      if (lia) adjL += adj; else if (row.inNetAssets !== false) adjA += adj;
    }
    return {
      saldos: Array.from({ length: 12 }, (_, m) => sal(m)),
      ted, km, kr, rp, rv, bilance: rp - rv,
      assetsNow: ted + fa - li, assetsNowNoLia: ted + fa, assetsNowNoAssets: ted - li, assetsNowLiquid: ted,
      assetsEOY: kr + fa - li + adjA + adjL, assetsEOYNoLia: kr + fa + adjA, assetsEOYNoAssets: kr - li + adjL, assetsEOYLiquid: kr,
    };
  }

  const actual = () => ({ saldos: Array.from({ length: 12 }, (_, m) => moSaldo(ui.data, m)), ...calcBil(ui.data, today()) });

  function mutate(d, r) {
    const lists = [d.rec.dovnitr, d.rec.ven];
    const list = lists[Math.floor(r() * 2)];
    const k = r();
    if (list.length && k < 0.25) list[Math.floor(r() * list.length)].id = `r${Math.floor(r() * 14)}`;
    else if (list.length > 1 && k < 0.5) list.push(list.shift());
    else if (k < 0.75) list.splice(Math.floor(r() * (list.length + 1)), 0, { id: `r${Math.floor(r() * 14)}`, name: 'n', amount: 700, day: 12, from: 0 });
    else if (list.length) list[Math.floor(r() * list.length)].amount += 50;
  }

  test('the id index never answers for a list it no longer matches', () => {
    // Each step changes the document the way a view or a dialog may, then the
    // figures must again equal the item-by-item rules. Skips and overrides in
    // March and June make the index take part.
    const steps = [
      ['document replaced by an equal copy', () => { ui.data = structuredClone(ui.data); }],
      ['list replaced, reordered', () => { ui.data.rec.ven = ui.data.rec.ven.slice().reverse(); }],
      ['item object replaced, same id', () => { ui.data.rec.ven[0] = { ...ui.data.rec.ven[0], amount: 999 }; }],
      ['same length, other item', () => { const v = ui.data.rec.ven; v.splice(0, 1, all12('rent', 'jiný', 4000, 26)); }],
      ['id changed in place to a duplicate', () => { ui.data.rec.ven[1].id = ui.data.rec.ven[0].id; }],
      ['schedule and day edited in place', () => { const it = ui.data.rec.ven[0]; delete it.from; delete it.to; it.months = [2, 5]; it.day = 3; }],
      ['skip and override added', () => { ui.data.recSkip[2].push('sal'); ui.data.recOverrides[5] = { loan: { name: 'x', amount: 1, day: 28 } }; }],
      ['incomes emptied', () => { ui.data.rec.dovnitr.length = 0; }],
    ];
    ui.data = workedExample();
    ui.data.recSkip = { 2: ['rent'], 5: ['loan'] };
    ui.data.recOverrides = { 2: { loan: { name: 'x', amount: 100, day: 25 } } };
    assert.deepEqual(actual(), reference(), 'start');
    for (const [what, change] of steps) {
      change();
      assert.deepEqual(actual(), reference(), what);
    }
  });

  // The one pass over the year must give exactly what the separate functions
  // give: the dashboard and the month view show its saldos next to figures
  // taken from moSaldo, and a difference in the last digit would show.
  test('calcYear equals calcBil and the twelve moSaldo on random documents', () => {
    const r = rng(11);
    for (let n = 0; n < 300; n++) {
      setToday(new Date(2026, Math.floor(r() * 12), 1 + Math.floor(r() * 28)));
      ui.yr = r() < 0.3 ? 2025 : 2026;
      ui.data = randomDoc(r);
      // Fractional amounts make the order of additions matter.
      if (r() < 0.5) for (const m of Object.keys(ui.data.ot)) for (const o of ui.data.ot[m]) o.amount += 0.1;
      for (let step = 0; step < 2; step++) {
        const y = calcYear(ui.data, today());
        assert.deepEqual(y.bil, calcBil(ui.data, today()), `document ${n}, step ${step}`);
        assert.deepEqual(y.saldos, Array.from({ length: 12 }, (_, m) => moSaldo(ui.data, m)), `document ${n}, step ${step}`);
        mutate(ui.data, r);
      }
    }
  });

  test('random documents, today and another year, changed in place between calls', () => {
    const r = rng(7);
    for (let n = 0; n < 300; n++) {
      setToday(new Date(2026, Math.floor(r() * 12), 1 + Math.floor(r() * 28)));
      if (r() < 0.3) ui.yr = r() < 0.5 ? 2025 : 2027;
      ui.data = randomDoc(r);
      for (let step = 0; step < 3; step++) {
        assert.deepEqual(actual(), reference(), `document ${n}, step ${step}`);
        if (step === 0) {
          for (const row of ui.data.pevne) {
            for (let m = 0; m < 12; m++) {
              const setDay = fixedSetDay(row, m, today());
              const want = (() => {
                if (ui.yr !== 2026 || !row.linkedRecId) return 0;
                const it = ui.data.rec.ven.find((x) => x.id === row.linkedRecId) || ui.data.rec.dovnitr.find((x) => x.id === row.linkedRecId);
                if (!it || !recActive(it, m) || isRecSkipped(ui.data, m, it.id)) return 0;
                const ov = recOvGet(ui.data, m, it.id);
                const day = ov && ov.day != null ? ov.day : it.day;
                if (day > ui.ND || setDay >= day) return 0;
                return row.kind === 'liability' ? -recAmtForMonth(ui.data, it, m) : recAmtForMonth(ui.data, it, m);
              })();
              assert.equal(fixedAutoAdj(ui.data, row, m, setDay, today()), want, `document ${n}, row ${row.id}, month ${m}`);
            }
          }
        }
        mutate(ui.data, r);
      }
    }
  });
});
