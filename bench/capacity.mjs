// How many years of the large profile the store holds, plain and in the
// compact form, counted the way the engine counts its quota (one byte a
// Latin-1 character, two for any other). The figure for the real engine is
// checked end to end by tests/e2e/capacity.test.js.
//
//   node bench/capacity.mjs
import { largeDoc } from './large-doc.mjs';
import { STORAGE_QUOTA, storedBytes, toStored } from '../src/core/stored-form.js';

const years = (form) => {
  let used = 0;
  let n = 0;
  for (;;) {
    const key = `bgt4_large_${2000 + n}`;
    const cost = storedBytes(key, form(JSON.stringify(largeDoc(2000 + n))));
    if (used + cost > STORAGE_QUOTA) return { years: n, perYear: cost };
    used += cost;
    n++;
  }
};
const plain = years((t) => t);
const compact = years(toStored);
const t0 = performance.now();
const text = JSON.stringify(largeDoc(2026));
for (let i = 0; i < 10; i++) toStored(text);
const ms = (performance.now() - t0) / 10;
console.log(`large years that fit in the ${STORAGE_QUOTA} B quota: plain ${plain.years} (${plain.perYear} B each), `
  + `compact ${compact.years} (${compact.perYear} B each); compact form of one large year in Node: ${ms.toFixed(1)} ms`);
