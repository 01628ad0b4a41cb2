// The settings panels and the About dialog in the real program, with real
// clicks: a change shows at once and is still there after a restart, the
// scope switch writes the record it names, the category editor, and About
// leading into the manual.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { useApp, inPage, waitFor, readStorage, runHost, ROOT } from './harness.js';

const READY = `document.querySelectorAll('.mo-btn').length === 12`;
const PROFILE = 'template';
const SEED = {
  profiles: JSON.stringify([{ name: 'empty', pwd: '' }, { name: PROFILE, pwd: '' }]),
  activeProfile: PROFILE,
};

const $ = (app, css) => app.driver.findElement(By.css(css));
const click = async (app, css) => (await $(app, css)).click();
const clickText = async (app, css, text) => {
  for (const el of await app.driver.findElements(By.css(css))) {
    if ((await el.getText()).trim() === text) return el.click();
  }
  throw new Error(`no ${css} reads "${text}"`);
};
// Replaces a field's text the way a user does and leaves it, which commits
// the edit (a clear() alone would already commit an empty field).
const typeInto = async (el, text) => {
  await el.click();
  // Select-all by script: a Ctrl chord stays held down in this driver.
  await el.getDriver().executeScript('arguments[0].select()', el);
  await el.sendKeys(text, Key.TAB);
};
const record = async (app, key) => JSON.parse((await readStorage(app, key)) || '{}');

// The panel is reached from the profile popover, which is built elsewhere;
// the tests open it the way the popover's entry does.
const openProfilePanel = (app) => inPage(app, async () => {
  (await import('/settings/profile-settings-panel.js')).openProfileSettingsPanel();
});
const openAdvanced = (app, tab) => inPage(app, async (t) => {
  (await import('/settings/adv-settings.js')).openAdvancedSettingsPanel(t);
}, tab);

const looks = (app) => inPage(app, () => ({
  root: [...document.documentElement.classList].sort(),
  body: [...document.body.classList].filter((c) => c === 'compact' || c.startsWith('font-')).sort(),
  fontSize: document.body.style.fontSize,
  about: document.getElementById('credits-btn').title,
  newPayment: document.querySelector('.new-payment-btn')?.textContent,
}));

describe('profile settings panel', () => {
  const app = useApp({ seed: SEED, clear: true, ready: READY });

  test('language, font size, theme and currency apply at once, keep the panel open and survive a restart', async () => {
    await openProfilePanel(app);
    await clickText(app, '.lang-btn', 'EN');
    // The page behind is redrawn in English; the panel is still there, in English.
    const after = await looks(app);
    assert.equal(after.about, 'About');
    assert.equal(after.newPayment, '+ New payment');
    assert.equal(await $(app, '.prof-title').getText(), 'PROFILE SETTINGS');

    await click(app, '.ps-fs-up');
    await click(app, '.ps-fs-up');
    await click(app, '.ps-btn[data-theme="dark"]');
    await click(app, '.ps-btn[data-currency="USD"]');
    assert.equal(await $(app, '.ps-fs-val').getText(), '18px');
    assert.deepEqual(await looks(app), { ...after, root: ['dark'], fontSize: '18px' });
    const amount = await inPage(app, () => document.querySelector('#content').textContent);
    assert.match(amount, /\$\u00A0\d/);
    assert.equal(await app.driver.findElements(By.css('.prof-settings-box')).then((l) => l.length), 1);

    const rec = await record(app, `ps_${PROFILE}`);
    assert.deepEqual([rec.lang, rec.fontSize, rec.theme, rec.currency], ['en', 18, 'dark', 'USD']);
    // The whole record: global defaults set later no longer reach this profile.
    assert.equal(Object.keys(rec).length, 16);

    await app.restart();
    await waitFor(app, READY);
    assert.deepEqual(await looks(app), { ...after, root: ['dark'], fontSize: '18px' });
  });

  test('the font size stops at 12 and 22 px without writing anything', async () => {
    await app.seed({ ...SEED, [`ps_${PROFILE}`]: JSON.stringify({ fontSize: 12 }) }, { clear: true });
    await openProfilePanel(app);
    await click(app, '.ps-fs-down');
    assert.equal(await $(app, '.ps-fs-val').getText(), '12px');
    assert.deepEqual(await record(app, `ps_${PROFILE}`), { fontSize: 12 });
    for (let i = 0; i < 12; i++) await click(app, '.ps-fs-up');
    assert.equal(await $(app, '.ps-fs-val').getText(), '22px');
    assert.equal((await record(app, `ps_${PROFILE}`)).fontSize, 22);
  });

  test('the advanced panel opens on top and closes with the profile panel', async () => {
    await openProfilePanel(app);
    await click(app, '.ps-adv-btn');
    await waitFor(app, `document.querySelector('.adv-settings-box .adv-tab.active')?.textContent === 'Zobrazení'`);
    // A click on the dimmed area closes the advanced panel alone.
    const box = await $(app, '.adv-settings-box');
    const rect = await box.getRect();
    await app.driver.actions().move({ x: Math.round(rect.x + rect.width / 2), y: Math.max(2, Math.round(rect.y - 12)) }).click().perform();
    await waitFor(app, `!document.querySelector('.adv-settings-overlay')`);
    assert.equal((await app.driver.findElements(By.css('.prof-settings-box'))).length, 1);
    await click(app, '.ps-adv-btn');
    await inPage(app, async () => {
      (await import('/settings/profile-settings-panel.js')).closeProfileSettingsPanel();
    });
    assert.equal((await app.driver.findElements(By.css('.adv-settings-overlay, .prof-settings-overlay'))).length, 0);
  });
});

describe('advanced settings panel', () => {
  const app = useApp({ seed: SEED, clear: true, ready: READY });

  test('an option applies at once; the scope decides which record it goes to', async () => {
    await openAdvanced(app);
    const compactRow = '.adv-row[data-key="advCompact"] .ps-btn';
    await clickText(app, compactRow, 'Zapnuto');
    assert.deepEqual((await looks(app)).body, ['compact']);
    assert.equal((await record(app, `ps_${PROFILE}`)).advCompact, true);
    assert.deepEqual(await record(app, 'globalSettings'), {});

    await clickText(app, '.adv-scope-btn', 'Globálně (výchozí)');
    assert.equal((await app.driver.findElements(By.css('.adv-scope-note'))).length, 1);
    // The profile has its own value: a global "off" is stored but changes nothing here.
    await clickText(app, compactRow, 'Vypnuto');
    assert.deepEqual(await record(app, 'globalSettings'), { advCompact: false });
    assert.deepEqual((await looks(app)).body, ['compact']);
    assert.equal(await $(app, `${compactRow}.active`).getText(), 'Zapnuto');
    // A key the profile has no value for follows the global one at once.
    await clickText(app, '.adv-row[data-key="font"] .ps-btn', 'JetBrains Mono');
    assert.deepEqual((await looks(app)).body, ['compact', 'font-mono']);
    assert.equal((await record(app, 'globalSettings')).font, 'font-mono');
    assert.equal((await record(app, `ps_${PROFILE}`)).font, undefined);

    // Reopened, the panel is back in profile scope.
    await openAdvanced(app, 'polozky');
    assert.equal(await $(app, '.adv-scope-btn.active').getText(), 'Tento profil');
    await clickText(app, '.adv-row[data-key="advAssetsMode"] .ps-btn', 'Bez aktiv a závazků');
    assert.equal((await record(app, `ps_${PROFILE}`)).advAssetsMode, 'noFixedNoLia');

    await app.restart();
    await waitFor(app, READY);
    assert.deepEqual((await looks(app)).body, ['compact', 'font-mono']);
    await openAdvanced(app, 'polozky');
    assert.equal(await $(app, '.adv-row[data-key="advAssetsMode"] .ps-btn.active').getText(), 'Bez aktiv a závazků');
  });

  test('category editor: add, rename, capped target, direction, delete and restore', async () => {
    await app.seed(SEED, { clear: true });
    await openAdvanced(app, 'kategorie');
    const cats = async () => (await record(app, `ps_${PROFILE}`)).advCategories;
    const rows = () => app.driver.findElements(By.css('.cat-edit-list .cat-edit-row'));

    await click(app, '.cat-add-btn');
    let list = await cats();
    assert.deepEqual(list.map((c) => c.key), ['10', '20', '30', '40', '50']);
    assert.deepEqual(list[4], { key: '50', name: 'Nová kategorie', target: 0, goodBelow: true, color: '' });

    const fifth = (await rows())[4];
    const name = await fifth.findElement(By.css('.cat-edit-name'));
    await typeInto(name, 'Cestování');
    // The four defaults already take 100 %: whatever is typed is cut to 0.
    const target = await fifth.findElement(By.css('.cat-edit-target'));
    await typeInto(target, '15');
    assert.equal(await target.getAttribute('value'), '');
    assert.match(await $(app, '.cat-sum-row').getAttribute('class'), /cat-sum-full/);
    list = await cats();
    assert.deepEqual([list[4].name, list[4].target], ['Cestování', 0]);
    // The page behind was redrawn with the new list (the picker reads it).
    assert.equal(await inPage(app, async () => (await import('/core/state.js')).ui.advCategories[4].name), 'Cestování');

    // Lower the first to make room, then the fifth takes what is left.
    const firstTarget = (await rows())[0].findElement(By.css('.cat-edit-target'));
    await typeInto(firstTarget, '4');
    await typeInto(target, '9');
    assert.equal(await target.getAttribute('value'), '6');
    assert.match(await $(app, '.cat-sum-row').getText(), /100%/);

    await (await fifth.findElement(By.css('.cat-dir-btn'))).click(); // ↑
    assert.equal((await cats())[4].goodBelow, false);

    // Delete the second: the keys close up, nothing asks.
    await (await (await rows())[1].findElement(By.css('.cat-edit-del'))).click();
    assert.deepEqual((await cats()).map((c) => c.key), ['10', '30', '40', '50']);
    await click(app, '.cat-add-btn');
    assert.deepEqual((await cats()).map((c) => c.key), ['10', '30', '40', '50', '20']);

    // Restore asks first; Cancel leaves everything, Overwrite brings the four back.
    await clickText(app, '.cat-reset-row .ps-btn', 'Obnovit výchozí kategorie');
    await click(app, '.cat-reset-confirm .act-edit');
    assert.equal((await app.driver.findElements(By.css('.cat-reset-confirm'))).length, 0);
    assert.equal((await cats()).length, 5);
    await clickText(app, '.cat-reset-row .ps-btn', 'Obnovit výchozí kategorie');
    await clickText(app, '.cat-reset-row .ps-btn', 'Obnovit výchozí kategorie');
    assert.equal((await app.driver.findElements(By.css('.cat-reset-confirm'))).length, 1, 'a second click replaces the confirmation');
    await click(app, '.cat-reset-confirm .act-del');
    assert.deepEqual((await cats()).map((c) => [c.key, c.target]), [['10', 10], ['20', 20], ['30', 30], ['40', 40]]);
    assert.equal((await rows()).length, 4);
  });
});

describe('About dialog', () => {
  const app = useApp({ seed: SEED, clear: true, ready: READY });
  const cache = readFileSync(join(ROOT, 'build', 'CMakeCache.txt'), 'utf8');
  const configured = (name) => /=(.+)$/m.test((cache.match(new RegExp(`^${name}:[A-Z]+=.*$`, 'm')) || [''])[0]);

  test('shows the version the host was built with and only the addresses the build has', async () => {
    await click(app, '#credits-btn');
    await waitFor(app, `!!document.querySelector('.credits-hero')`);
    // The very string the program gives on its command line.
    const reported = (await runHost({}, ['--version'])).stdout.trim().split(' ').pop();
    assert.match(reported, /^\d+\.\d+/);
    assert.equal(await $(app, '.ch-ver').getText(), `verze ${reported}`);
    assert.equal((await app.driver.findElements(By.css('.kofi-btn'))).length, configured('ZORVANTA_DONATION_URL') ? 1 : 0);
    assert.equal((await app.driver.findElements(By.css('.ch-author-link'))).length, configured('ZORVANTA_MAKER_URL') ? 1 : 0);
    await click(app, '#modal-box .modal-close-btn');
    await waitFor(app, `getComputedStyle(document.getElementById('modal')).display === 'none'`);
  });

  test('both buttons end with the advanced panel open on their tab, not flashing shut', async () => {
    for (const [tab, active] of [['navod', 'Návod'], ['zobrazeni', 'Zobrazení']]) {
      await click(app, '#credits-btn');
      await waitFor(app, `!!document.querySelector('.credits-act-btn')`);
      await click(app, `.credits-act-btn[data-tab="${tab}"]`);
      await waitFor(app, `document.querySelector('.adv-tab.active')?.textContent === '${active}'`);
      // Still open a while later: the click that opened it did not close it.
      await new Promise((r) => setTimeout(r, 300));
      assert.equal(await $(app, '.adv-tab.active').getText(), active);
      assert.equal(await inPage(app, () => getComputedStyle(document.getElementById('modal')).display), 'none');
      if (tab === 'navod') assert.equal((await app.driver.findElements(By.css('.adv-manual-wrap h3'))).length, 13);
      await click(app, '.adv-settings-box .modal-close-btn');
      await waitFor(app, `!document.querySelector('.adv-settings-overlay')`);
    }
  });
});
