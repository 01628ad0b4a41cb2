// The program's store over a long session: a change's save (from the page's
// write to the host's answer that it is on disk) and the disk the store and
// its log take after many saves, for the large year and a year 16 times as
// large. Runs the test build through the end-to-end harness.
//
//   DISPLAY=:99 node bench/store.mjs [edits of the large year] [edits of the 16 × large year]
import { statSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { startApp, inPage } from '../tests/e2e/harness.js';
import { largeDoc } from './large-doc.mjs';

const EDITS = [Number(process.argv[2]) || 1000, Number(process.argv[3]) || 200];
const YEAR = new Date().getFullYear();
const READY = "document.querySelectorAll('.mo-btn').length === 12";
const size = (f) => (existsSync(f) ? statSync(f).size : 0);
const MB = (b) => (b / 2 ** 20).toFixed(1);
const pct = (xs, p) => [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(p * xs.length))];

for (const [scale, edits] of [[1, EDITS[0]], [16, EDITS[1]]]) {
  const text = JSON.stringify(largeDoc(YEAR, undefined, scale));
  const app = await startApp({
    seed: { profiles: JSON.stringify([{ name: 'large', pwd: '' }]), activeProfile: 'large' }, ready: READY,
  });
  try {
    const store = join(app.dataDir, 'budget.sqlite');
    // The year put in through the door, then shown.
    await inPage(app, async (k, t) => {
      const { writeItem } = await import('/core/state.js');
      writeItem(k, t);
      await window.hostBridge.store.write('bench-last', '0');
    }, `bgt4_large_${YEAR}`, text);
    await app.restart();
    const saves = [];
    let widestLog = 0;
    for (let done = 0; done < edits; done += 50) {
      const n = Math.min(50, edits - done);
      const ms = await inPage(app, async (count, from) => {
        const { ui } = await import('/core/state.js');
        const { commit } = await import('/core/data.js');
        const out = [];
        for (let i = 0; i < count; i++) {
          ui.data.tekute[0].name = `edit ${from + i}`;
          const t0 = performance.now();
          commit();
          // The host answers in order: this one's answer follows the save's.
          await window.hostBridge.store.write('bench-last', String(from + i));
          out.push(performance.now() - t0);
        }
        return out;
      }, n, done);
      saves.push(...ms);
      widestLog = Math.max(widestLog, size(`${store}-wal`));
    }
    const running = { store: size(store), log: size(`${store}-wal`) };
    await app.quit();
    console.log(`${scale === 1 ? 'large year' : '16 × large year'} (${MB(Buffer.byteLength(text))} MiB of JSON), ${edits} saves: `
      + `a save to the host's answer median ${pct(saves, 0.5).toFixed(1)} ms, p90 ${pct(saves, 0.9).toFixed(1)} ms; `
      + `while running the store ${MB(running.store)} MiB and its log ${MB(running.log)} MiB (widest ${MB(widestLog)} MiB); `
      + `after the close the store ${MB(size(store))} MiB, the log ${MB(size(`${store}-wal`))} MiB`);
  } finally {
    await app.quit();
  }
}
