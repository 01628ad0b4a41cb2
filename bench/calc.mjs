// calcBil() plus the twelve moSaldo() of the dashboard, the whole
// calculation behind one draw, on the example and on the large document.
// Times batches of calls (a single call is near the timer's own cost) and
// reports the per-call median over the batches, in milliseconds.
import { ui, setStorage, setToday, today } from '../src/core/state.js';
import { freshTemplate } from '../src/core/data.js';
import { calcBil, moSaldo, calcYear } from '../src/core/calc.js';
import { largeDoc } from './large-doc.mjs';
import { summary } from './stats.mjs';

function memStorage() {
  const m = new Map();
  return {
    getItem: (k) => (m.has(k) ? m.get(k) : null),
    setItem: (k, v) => { m.set(k, String(v)); },
    removeItem: (k) => { m.delete(k); },
    clear: () => m.clear(),
    key: (i) => [...m.keys()][i] ?? null,
    get length() { return m.size; },
  };
}

export function oneDraw() {
  const b = calcBil(ui.data, today());
  let s = b.bilance;
  for (let m = 0; m < 12; m++) s += moSaldo(ui.data, m);
  return s;
}

// The same figures from the one pass over the year the dashboard now uses.
export function onePass() {
  const y = calcYear(ui.data, today());
  let s = y.bil.bilance;
  for (let m = 0; m < 12; m++) s += y.saldos[m];
  return s;
}

function timeBatches(fn, batches = 200, per = 20) {
  for (let i = 0; i < 100 * per; i++) fn(); // let the JIT settle
  const xs = [];
  let sink = 0;
  for (let b = 0; b < batches; b++) {
    const t0 = process.hrtime.bigint();
    for (let i = 0; i < per; i++) sink += fn();
    xs.push(Number(process.hrtime.bigint() - t0) / 1e6 / per);
  }
  if (sink === 0.5) console.log(''); // keeps the result alive
  return summary(xs);
}

export async function benchCalcNode() {
  setStorage(memStorage());
  const out = {};
  // Mid-year "today" in the current year takes every branch of calcBil:
  // the reference month, the months after it and the linked adjustments.
  const today = new Date(new Date().getFullYear(), 5, 15);
  for (const [name, make] of [['example', freshTemplate], ['large', largeDoc]]) {
    setToday(today);
    ui.data = make(ui.yr);
    out[`${name}, current year: calcBil + 12 × moSaldo`] = timeBatches(oneDraw);
    out[`${name}, current year: calcYear`] = timeBatches(onePass);
    ui.yr = today.getFullYear() - 1; // another year: December as reference
    ui.data = make(ui.yr);
    out[`${name}, past year: calcBil + 12 × moSaldo`] = timeBatches(oneDraw);
    out[`${name}, past year: calcYear`] = timeBatches(onePass);
  }
  return out;
}
