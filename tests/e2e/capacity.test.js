// How much the store holds: years past the engine's plain-text quota save and
// read back after a restart, and records of older versions, stored plain,
// are taken into the compact form after start-up and read exactly as before.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useApp, inPage, waitFor, screenshot, wm } from './harness.js';
import { largeDoc } from '../../bench/large-doc.mjs';
import { toStored } from '../../src/core/stored-form.js';

const READY = `document.querySelectorAll('.mo-btn').length === 12`;
const YEAR = new Date().getFullYear();
const PLAIN_YEARS = 5; // 4.2 MB of the 5 MiB as plain text
const ALL_YEARS = 20;
const years = Array.from({ length: ALL_YEARS }, (_, i) => YEAR - ALL_YEARS + 1 + i);
const key = (y) => `bgt4_large_${y}`;

// FNV-1a over UTF-16 code units, the same in Node and in the page.
function fnv(s) {
  let h = 0x811c9dc5;
  for (let i = 0; i < s.length; i++) h = Math.imul(h ^ s.charCodeAt(i), 0x01000193) >>> 0;
  return h;
}
const texts = new Map(years.map((y) => [y, JSON.stringify(largeDoc(y))]));

const app = useApp({ seed: { activeProfile: 'empty' }, ready: READY });

// Hashes of what the storage door reads, of the raw stored values' form, and
// the messages the page showed.
function readBack() {
  return inPage(app, async (keys) => {
    // The same as fnv() above: functions do not travel into the page.
    const hash = (s) => {
      let h = 0x811c9dc5;
      for (let i = 0; i < s.length; i++) h = Math.imul(h ^ s.charCodeAt(i), 0x01000193) >>> 0;
      return h;
    };
    const { readItem } = await import('/core/state.js');
    return keys.map((k) => ({
      key: k,
      hash: readItem(k) == null ? null : hash(readItem(k)),
      compact: (localStorage.getItem(k) ?? '').startsWith('zc1:'),
    }));
  }, years.map(key));
}

test('years past the plain-text quota save and read back; older plain records read the same after compaction', async () => {
  const seed = {
    profiles: JSON.stringify([{ name: 'large', pwd: '' }]),
    activeProfile: 'large',
  };
  // The newest years as an older version left them: plain JSON.
  for (const y of years.slice(-PLAIN_YEARS)) seed[key(y)] = texts.get(y);
  await app.seed(seed, { clear: true });

  // They take the compact form soon after the first view is painted.
  await waitFor(app, `${JSON.stringify(years.slice(-PLAIN_YEARS).map(key))}
    .every((k) => (localStorage.getItem(k) ?? '').startsWith('zc1:'))`, 15000);
  const migrated = await readBack();
  for (const r of migrated.slice(-PLAIN_YEARS)) {
    const y = Number(r.key.slice(-4));
    assert.equal(r.hash, fnv(texts.get(y)), `${r.key} reads as it was stored`);
    assert.ok(r.compact, `${r.key} was rewritten compact`);
  }

  // The remaining fifteen years through the storage door: every write is
  // taken and no message tells of a refusal.
  const older = years.slice(0, -PLAIN_YEARS);
  const written = await inPage(app, async (items) => {
    const { writeItem, hooks, storageUse } = await import('/core/state.js');
    const told = [];
    const keep = hooks.storageError;
    hooks.storageError = (e) => told.push(String(e));
    try {
      const ok = items.map(([k, text]) => writeItem(k, text));
      // Large values take their compact form once the writes pause.
      await new Promise((r) => { setTimeout(r, 2500); });
      return { ok, told, use: storageUse() };
    } finally {
      hooks.storageError = keep;
    }
  }, older.map((y) => [key(y), texts.get(y)]));
  assert.deepEqual(written.told, []);
  assert.ok(written.ok.every(Boolean));
  const plainBytes = [...texts.values()].reduce((n, t) => n + 2 * t.length, 0);
  assert.ok(plainBytes > 3 * written.use.quota, 'twenty years are far past the plain quota');
  assert.ok(written.use.used < written.use.quota / 2, `${written.use.used} of ${written.use.quota} used`);

  await app.restart();
  const back = await readBack();
  for (const r of back) {
    assert.equal(r.hash, fnv(texts.get(Number(r.key.slice(-4)))), `${r.key} after a restart`);
  }
  // The shown year is drawn from its compact record.
  const tiles = await waitFor(app, `document.querySelectorAll('.mo-btn').length === 12
    && [...document.querySelectorAll('.mo-btn')].map((b) => b.textContent).join('|')`);
  assert.match(tiles, /\d/);
});

// The advanced settings panel shows the space used, in either language; a
// store past the first warning mark is shown as filling. Screenshots in both
// themes and languages, large and small window.
test('the settings panel tells how much of the store is used', async () => {
  const size = await inPage(app, () => [outerWidth, outerHeight]);
  const filler = 'a'.repeat(4_300_000); // 82 % of the quota
  try {
    for (const [theme, lang, fill] of [['light', 'cs', false], ['dark', 'en', true]]) {
      const seed = {
        profiles: JSON.stringify([{ name: 'large', pwd: '' }]),
        activeProfile: 'large',
        // Stored compact, as the program keeps it, so that the filler fits beside it.
        [key(YEAR)]: toStored(texts.get(YEAR)),
        globalSettings: JSON.stringify({ theme, lang }),
      };
      if (fill) seed.filler = filler;
      await app.seed(seed, { clear: true });
      await inPage(app, async () => (await import('/settings/adv-settings.js')).openAdvancedSettingsPanel());
      const row = await waitFor(app, `(() => { const r = document.querySelector('.adv-storage');
        return r && { text: r.textContent, filling: r.classList.contains('filling'),
          meter: r.querySelector('meter').value / r.querySelector('meter').max,
          named: r.querySelector('meter').getAttribute('aria-labelledby') }; })()`);
      const want = lang === 'en' ? /^Storage used: \d+\.\d MB of 5\.2 MB \(\d+ %\)$/ : /^Využité místo: \d+,\d MB z 5,2 MB \(\d+ %\)$/;
      assert.match(row.text, want);
      assert.equal(row.filling, fill);
      assert.ok(fill ? row.meter > 0.8 : row.meter < 0.1, `meter at ${row.meter}`);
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
