// Random year documents for the tests that compare figures computed two
// ways: rng(seed) is a small seeded generator (the same seed gives the same
// documents on every run), randomDoc(r) a document of 2026 with recurring
// items of every schedule form (ranges, reversed ranges, custom months, none),
// skips and overrides (of 0 too, and of ids no item has), one-time items of
// both kinds and fixed and liquid rows with links and entry days.

import { freshEmpty } from '../../src/core/data.js';

export function rng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = Math.imul(a ^ (a >>> 15), a | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

export function randomDoc(r) {
  const int = (lo, hi) => lo + Math.floor(r() * (hi - lo + 1));
  const ids = Array.from({ length: 14 }, (_, i) => `r${i}`);
  const item = () => {
    const it = { id: ids[int(0, ids.length - 1)], name: 'x', amount: int(0, 20) * 100, day: int(1, 31) };
    const mode = r();
    if (mode < 0.4) { it.from = int(0, 11); if (r() < 0.6) it.to = int(0, 11); } // reversed ranges too
    else if (mode < 0.8) it.months = [...new Set(Array.from({ length: int(0, 5) }, () => int(0, 11)))].sort((a, b) => a - b);
    return it;
  };
  const d = freshEmpty(2026);
  for (let i = 0; i < int(0, 8); i++) d.rec.dovnitr.push(item());
  for (let i = 0; i < int(0, 8); i++) d.rec.ven.push(item());
  for (let m = 0; m < 12; m++) {
    if (r() < 0.6) d.recSkip[m] = Array.from({ length: int(0, 4) }, () => (r() < 0.2 ? 'gone' : ids[int(0, 13)]));
    if (r() < 0.6) {
      d.recOverrides[m] = {};
      for (let k = 0; k < int(0, 4); k++) {
        const ov = { name: 'o' };
        if (r() < 0.8) ov.amount = int(0, 30) * 10;
        if (r() < 0.7) ov.day = int(1, 31);
        d.recOverrides[m][ids[int(0, 13)]] = ov;
      }
    }
    d.ot[m] = Array.from({ length: int(0, 3) }, (_, k) => ({ id: `o${m}_${k}`, name: 'o', amount: int(1, 50) * 10, day: int(1, 31), type: r() < 0.4 ? 'dovnitr' : 'ven' }));
  }
  for (let i = 0; i < int(0, 4); i++) {
    const v = Array.from({ length: 12 }, () => (r() < 0.5 ? int(1, 100) * 1000 : 0));
    const vday = {};
    for (let m = 0; m < 12; m++) if (v[m] && r() < 0.6) vday[m] = int(1, 31);
    d.pevne.push({ id: `f${i}`, name: 'f', kind: r() < 0.4 ? 'liability' : 'asset', inNetAssets: r() < 0.7, v, vday, note: '', linkedRecId: r() < 0.8 ? (r() < 0.2 ? 'gone' : ids[int(0, 13)]) : null });
  }
  for (let i = 0; i < int(0, 3); i++) d.tekute.push({ id: `t${i}`, name: 't', note: '', v: Array.from({ length: 12 }, () => (r() < 0.4 ? int(0, 100) * 100 : null)) });
  return d;
}
