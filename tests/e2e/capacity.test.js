// How much the store holds: large years save and read back after a restart,
// and the records an older version left in the engine's storage, plain or
// compact, move in and read exactly as before.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useApp, inPage, waitFor, screenshot, wm } from './harness.js';
import { largeDoc } from '../../bench/large-doc.mjs';
import { deflateSync, strToU8 } from '../../src/assets/vendor/fflate.js';
import { statSync } from 'node:fs';
import { join } from 'node:path';

const READY = `document.querySelectorAll('.mo-btn').length === 12`;
const YEAR = new Date().getFullYear();
const OLD_YEARS = 8; // left in the engine's storage by an older version: four compact, four plain (within its quota)
const ALL_YEARS = 20;
const years = Array.from({ length: ALL_YEARS }, (_, i) => YEAR - ALL_YEARS + 1 + i);
const key = (y) => `bgt4_large_${y}`;
// The compact form the last version kept large texts in.
const compactForm = (text) => `zc1:${Buffer.from(deflateSync(strToU8(text), { level: 3 })).toString('base64')}`;

// FNV-1a over UTF-16 code units, the same in Node and in the page.
function fnv(s) {
  let h = 0x811c9dc5;
  for (let i = 0; i < s.length; i++) h = Math.imul(h ^ s.charCodeAt(i), 0x01000193) >>> 0;
  return h;
}
const texts = new Map(years.map((y) => [y, JSON.stringify(largeDoc(y))]));

const app = useApp({ seed: { activeProfile: 'empty' }, ready: READY });

// Hashes of what the storage door reads.
function readBack() {
  return inPage(app, async (keys) => {
    // The same as fnv() above: functions do not travel into the page.
    const hash = (s) => {
      let h = 0x811c9dc5;
      for (let i = 0; i < s.length; i++) h = Math.imul(h ^ s.charCodeAt(i), 0x01000193) >>> 0;
      return h;
    };
    const { readItem } = await import('/core/state.js');
    return keys.map((k) => ({ key: k, hash: readItem(k) == null ? null : hash(readItem(k)) }));
  }, years.map(key));
}

test('twenty large years save and read back; the forms of an older version move in as their plain text', async () => {
  const seed = {
    profiles: JSON.stringify([{ name: 'large', pwd: '' }]),
    activeProfile: 'large',
  };
  // The newest years as an older version left them in the engine's storage.
  years.slice(-OLD_YEARS).forEach((y, i) => { seed[key(y)] = i % 2 ? texts.get(y) : compactForm(texts.get(y)); });
  await app.seed(seed, { clear: true });
  const moved = await readBack();
  for (const r of moved.slice(-OLD_YEARS)) {
    assert.equal(r.hash, fnv(texts.get(Number(r.key.slice(-4)))), `${r.key} reads as it was stored`);
  }

  // The remaining years through the storage door: every write is kept and
  // no message tells of a refusal.
  const older = years.slice(0, -OLD_YEARS);
  const written = await inPage(app, async (items) => {
    const { writeItem, hooks } = await import('/core/state.js');
    const told = [];
    const keep = hooks.storageError;
    hooks.storageError = (e) => told.push(String(e));
    try {
      const ok = items.map(([k, text]) => writeItem(k, text));
      // Every answer of the host has come once a last write is answered.
      await window.hostBridge.store.write('e2e-last', 'x');
      return { ok, told };
    } finally {
      hooks.storageError = keep;
    }
  }, older.map((y) => [key(y), texts.get(y)]));
  assert.deepEqual(written.told, []);
  assert.ok(written.ok.every(Boolean));

  await app.restart();
  const back = await readBack();
  for (const r of back) {
    assert.equal(r.hash, fnv(texts.get(Number(r.key.slice(-4)))), `${r.key} after a restart`);
  }
  // Stored plain, readable with sqlite3; the store under twice its data, its log folded at the close.
  const data = [...texts.values()].reduce((n, t) => n + Buffer.byteLength(t), 0);
  await app.quit();
  const store = join(app.dataDir, 'budget.sqlite');
  assert.ok(statSync(store).size < 2 * data, `${statSync(store).size} B for ${data} B of data`);
  await app.restart();
  const tiles = await waitFor(app, `document.querySelectorAll('.mo-btn').length === 12
    && [...document.querySelectorAll('.mo-btn')].map((b) => b.textContent).join('|')`);
  assert.match(tiles, /\d/);
});

// The advanced settings panel shows the space used against the room the
// disk leaves, in either language. Screenshots in both themes and languages,
// large and small window.
test('the settings panel tells how much of the room is used', async () => {
  const size = await inPage(app, () => [outerWidth, outerHeight]);
  try {
    for (const [theme, lang] of [['light', 'cs'], ['dark', 'en']]) {
      const seed = {
        profiles: JSON.stringify([{ name: 'large', pwd: '' }]),
        activeProfile: 'large',
        [key(YEAR)]: texts.get(YEAR),
        globalSettings: JSON.stringify({ theme, lang }),
      };
      await app.seed(seed, { clear: true });
      await inPage(app, async () => (await import('/settings/adv-settings.js')).openAdvancedSettingsPanel());
      const row = await waitFor(app, `(() => { const r = document.querySelector('.adv-storage');
        return r && { text: r.textContent, filling: r.classList.contains('filling'),
          meter: r.querySelector('meter').value / r.querySelector('meter').max,
          named: r.querySelector('meter').getAttribute('aria-labelledby') }; })()`);
      const want = lang === 'en' ? /^Storage used: \d+\.\d MB of [\d,.]+ [MG]B \(\d+ %\)$/ : /^Využité místo: \d+,\d MB z [\d\s,]+ [MG]B \(\d+ %\)$/;
      assert.match(row.text, want);
      assert.equal(row.filling, row.meter >= 0.8);
      assert.ok(row.named);
      for (const [w, hgt] of [[1600, 1000], [800, 700]]) {
        wm(app, '-e', `0,-1,-1,${w},${hgt}`);
        await waitFor(app, `innerWidth <= ${w}`);
        await new Promise((r) => { setTimeout(r, 400); });
        await screenshot(app, `capacity-settings-${theme}-${lang}-${w}.png`);
      }
      wm(app, '-e', `0,-1,-1,${size[0]},${size[1]}`);
    }
  } finally {
    wm(app, '-e', `0,-1,-1,${size[0]},${size[1]}`);
  }
});
