// The page as the program ships it: its modules built into one script and
// its style sheets into one sheet (scripts/build-page.mjs). The other tests
// run the sources; these make sure the built page is the same program.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useApp, inPage, waitFor, BUILT_TEST_BINARY } from './harness.js';
import { DASH } from './items-helpers.js';

const app = useApp({ binary: BUILT_TEST_BINARY, seed: { activeProfile: 'template' }, ready: DASH });

test('the page loads one script and one style sheet, the script kept by the engine, the entry asked for again', async () => {
  const r = await inPage(app, async () => {
    const names = performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname);
    const scripts = [...document.scripts].map((s) => new URL(s.src).pathname);
    const sheets = [...document.styleSheets].map((s) => new URL(s.href).pathname);
    const head = async (p) => (await fetch(p)).headers.get('Cache-Control');
    return { names, scripts, sheets, js: await head(scripts[0]), css: await head(sheets[0]), entry: await head('/') };
  });
  assert.equal(r.scripts.length, 1, r.scripts.join());
  assert.equal(r.sheets.length, 1, r.sheets.join());
  assert.match(r.scripts[0], /^\/page-\w+\.js$/);
  assert.match(r.sheets[0], /^\/page-\w+\.css$/);
  // Nothing of the sources is fetched besides.
  assert.deepEqual(r.names.filter((n) => /\.(js|css)$/.test(n) && n !== r.scripts[0] && n !== r.sheets[0]), []);
  assert.equal(r.js, 'max-age=31536000, immutable');
  assert.equal(r.css, 'max-age=31536000, immutable');
  assert.equal(r.entry, 'no-cache');
});

test('the built page draws and answers as the sources do: styles, fonts, month view, a dialog and back', async () => {
  const styled = await inPage(app, () => ({
    font: getComputedStyle(document.body).fontFamily,
    header: getComputedStyle(document.getElementById('hdr')).display,
    logo: document.getElementById('hdr-logo').naturalWidth,
  }));
  assert.match(styled.font, /Space Grotesk/);
  assert.equal(styled.header, 'flex');
  assert.ok(styled.logo > 0, 'the logo image is served from the built page');
  await inPage(app, () => document.querySelectorAll('.mo-btn')[2].click());
  await waitFor(app, `!!document.querySelector('.it-table')`);
  await inPage(app, () => document.querySelector('.mo-search-btn').click());
  await waitFor(app, `!!document.querySelector('#modal-box .search-input')`);
  const box = await inPage(app, () => getComputedStyle(document.querySelector('#modal-box .search-input')).borderBottomStyle);
  assert.equal(box, 'solid', 'the search field has its own rule');
  await inPage(app, () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true, cancelable: true })));
  await waitFor(app, `getComputedStyle(document.getElementById('modal')).display === 'none'`);
  await inPage(app, () => document.querySelector('.back-btn').click());
  await waitFor(app, DASH);
});
