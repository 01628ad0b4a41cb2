// How much the program's store holds: 200 years of the large profile saved
// through the storage door of the running program (the test build), the
// program started again, and every year read back. Prints the time of the
// saves, of the start on them, the store's and the log's size.
//
//   DISPLAY=:99 node bench/capacity.mjs [years]
import { statSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { startApp, inPage, waitFor } from '../tests/e2e/harness.js';
import { largeDoc } from './large-doc.mjs';

const YEARS = Number(process.argv[2]) || 200;
const YEAR = new Date().getFullYear();
const READY = "document.querySelectorAll('.mo-btn').length === 12";
const size = (f) => (existsSync(f) ? statSync(f).size : 0);
const MB = (b) => (b / 2 ** 20).toFixed(1);

const app = await startApp({
  seed: { profiles: JSON.stringify([{ name: 'large', pwd: '' }]), activeProfile: 'large' }, ready: READY,
});
try {
  const store = join(app.dataDir, 'budget.sqlite');
  let bytes = 0;
  let widestLog = 0;
  const t0 = performance.now();
  for (let i = 0; i < YEARS; i++) {
    const y = YEAR - YEARS + 1 + i;
    const text = JSON.stringify(largeDoc(y));
    bytes += Buffer.byteLength(text);
    const ok = await inPage(app, async (k, t) => {
      const { writeItem } = await import('/core/state.js');
      const kept = writeItem(k, t);
      await window.hostBridge.store.write('bench-last', k); // the save above is answered
      return kept;
    }, `bgt4_large_${y}`, text);
    if (!ok) throw new Error(`year ${y} was not saved`);
    widestLog = Math.max(widestLog, size(`${store}-wal`));
  }
  const saveMs = performance.now() - t0;
  const t1 = performance.now();
  await app.restart();
  const startMs = performance.now() - t1;
  const back = await inPage(app, async (first, n) => {
    const { readItem } = await import('/core/state.js');
    let ok = 0;
    for (let y = first; y < first + n; y++) {
      const d = JSON.parse(readItem(`bgt4_large_${y}`) ?? 'null');
      if (d && d.year === y) ok++;
    }
    return ok;
  }, YEAR - YEARS + 1, YEARS);
  await waitFor(app, READY);
  console.log(`${YEARS} large years (${MB(bytes)} MiB of JSON): saved in ${(saveMs / 1000).toFixed(1)} s `
    + `(${(saveMs / YEARS).toFixed(0)} ms a year), start on them to the drawn page ${(startMs / 1000).toFixed(1)} s, `
    + `${back} of ${YEARS} read back; store ${MB(size(store))} MiB, widest log ${MB(widestLog)} MiB`);
} finally {
  await app.quit();
}
