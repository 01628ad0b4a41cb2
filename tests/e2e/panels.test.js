// The settings panels from the keyboard and for a screen reader: every choice
// draws the panel anew, and the focus stays on the control that was used;
// option buttons say which one is chosen; a locked profile's panel says so
// and offers nothing that would not be written. Keys are real key presses.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { Key } from 'selenium-webdriver';
import { useApp, inPage, waitFor, readStorage, screenshot } from './harness.js';

const READY = `document.querySelectorAll('.mo-btn').length === 12`;
const PROFILE = 'template';
const SEED = {
  profiles: JSON.stringify([{ name: 'empty', pwd: '' }, { name: PROFILE, pwd: '' }]),
  activeProfile: PROFILE,
};

async function press(app, ...keys) {
  for (const k of keys) await app.driver.actions().sendKeys(k).perform();
}

// The focused control: its place in the panel, its pressed state and name.
const focused = (app) => inPage(app, () => {
  const a = document.activeElement;
  if (!a || a === document.body) return null;
  return {
    ctl: a.dataset.ctl || a.className,
    pressed: a.getAttribute('aria-pressed'),
    name: a.getAttribute('aria-label') || a.textContent.trim(),
  };
});

// Tab until the focus is on the control of that place.
async function tabTo(app, ctl) {
  for (let i = 0; i < 60; i++) {
    if ((await focused(app))?.ctl === ctl) return;
    await press(app, Key.TAB);
  }
  throw new Error(`Tab never reached ${ctl}`);
}

const openProfilePanel = (app) => inPage(app, async () => {
  (await import('/settings/profile-settings-panel.js')).openProfileSettingsPanel();
});
const openAdvanced = (app, tab) => inPage(app, async (t) => {
  (await import('/settings/adv-settings.js')).openAdvancedSettingsPanel(t);
}, tab);

// Every option button of the open panels: its place, pressed state and
// whether it shows as chosen.
const options = (app, box) => inPage(app, (box) => [...document.querySelectorAll(`${box} [aria-pressed]`)]
  .map((b) => ({ ctl: b.dataset.ctl, pressed: b.getAttribute('aria-pressed'), active: b.classList.contains('active'),
    name: b.getAttribute('aria-label') || b.textContent.trim(), group: b.closest('[role="group"]')?.getAttribute('aria-label') })), box);

describe('settings panels from the keyboard', () => {
  const app = useApp({ seed: SEED, clear: true, ready: READY });

  test('the profile panel keeps the focus on the control used, and its buttons say which is chosen', async () => {
    await openProfilePanel(app);
    await tabTo(app, 'lang:en');
    await press(app, Key.ENTER);
    assert.deepEqual(await focused(app), { ctl: 'lang:en', pressed: 'true', name: 'EN' });
    // The next Tab goes on from there, not from the top of the page.
    await press(app, Key.TAB);
    assert.equal((await focused(app)).ctl, 'ps-fs-down');
    await press(app, Key.TAB, Key.ENTER, Key.ENTER);
    assert.equal((await focused(app)).ctl, 'ps-fs-up');
    assert.equal(await inPage(app, () => document.querySelector('.ps-fs-val').textContent), '18px');
    await tabTo(app, 'theme:dark');
    await press(app, Key.ENTER);
    assert.deepEqual(await focused(app), { ctl: 'theme:dark', pressed: 'true', name: 'Dark theme' });
    await tabTo(app, 'currency:EUR');
    await press(app, Key.SPACE);
    assert.deepEqual(await focused(app), { ctl: 'currency:EUR', pressed: 'true', name: 'EUR €' });

    const rec = JSON.parse(await readStorage(app, `ps_${PROFILE}`));
    assert.deepEqual([rec.lang, rec.fontSize, rec.theme, rec.currency], ['en', 18, 'dark', 'EUR']);
    // One chosen button per group, the one that shows as chosen; the theme
    // signs are named in words, in the language of the moment.
    const opts = await options(app, '.prof-settings-box');
    for (const o of opts) assert.equal(o.pressed === 'true', o.active, `${o.ctl} says what it shows`);
    assert.deepEqual(opts.filter((o) => o.pressed === 'true').map((o) => o.ctl), ['lang:en', 'theme:dark', 'currency:EUR']);
    assert.deepEqual(opts.filter((o) => o.ctl.startsWith('theme:')).map((o) => [o.name, o.group]),
      [['Auto (follow the system)', 'Theme'], ['Light theme', 'Theme'], ['Dark theme', 'Theme']]);
    await tabTo(app, 'lang:cs');
    await press(app, Key.ENTER);
    assert.deepEqual((await options(app, '.prof-settings-box')).filter((o) => o.ctl.startsWith('theme:')).map((o) => o.name),
      ['Auto (podle systému)', 'Světlý vzhled', 'Tmavý vzhled']);
    await press(app, Key.ESCAPE);
  });

  test('the advanced panel keeps the focus on an option, a tab, the scope and the category editor', async () => {
    await app.seed(SEED, { clear: true });
    await openAdvanced(app);
    await tabTo(app, 'opt:advCompact:true');
    await press(app, Key.ENTER);
    assert.deepEqual(await focused(app), { ctl: 'opt:advCompact:true', pressed: 'true', name: 'Zapnuto' });
    assert.equal(await inPage(app, () => document.body.classList.contains('compact')), true);
    await press(app, Key.TAB);
    assert.equal((await focused(app)).ctl, 'opt:showRecDiff:true');

    await tabTo(app, 'tab:kategorie');
    await press(app, Key.ENTER);
    assert.deepEqual(await focused(app), { ctl: 'tab:kategorie', pressed: 'true', name: 'Kategorie' });
    await tabTo(app, 'cat:1:above');
    await press(app, Key.ENTER);
    assert.deepEqual(await focused(app), { ctl: 'cat:1:above', pressed: 'true', name: 'Dobré být nad cílem' });
    // A deleted row hands the focus to the row that took its place.
    await tabTo(app, 'cat:3:del');
    await press(app, Key.ENTER);
    assert.equal((await focused(app)).ctl, 'cat:add', 'the last row went: the add button has the focus');
    await press(app, Key.ENTER);
    assert.equal((await focused(app)).ctl, 'cat:3:name', 'the new row\'s name has the focus');
    await press(app, 'Cesty', Key.TAB);
    const cats = JSON.parse(await readStorage(app, `ps_${PROFILE}`)).advCategories;
    assert.deepEqual(cats.map((c) => c.name).slice(3), ['Cesty']);

    await tabTo(app, 'scope:global');
    await press(app, Key.ENTER);
    assert.deepEqual(await focused(app), { ctl: 'scope:global', pressed: 'true', name: 'Globálně (výchozí)' });
    const opts = await options(app, '.adv-settings-box');
    for (const o of opts) assert.equal(o.pressed === 'true', o.active, `${o.ctl} says what it shows`);
    const scopes = opts.filter((o) => o.ctl.startsWith('scope:'));
    assert.deepEqual(scopes.map((o) => [o.ctl, o.pressed, o.group]),
      [['scope:profile', 'false', 'Platí pro:'], ['scope:global', 'true', 'Platí pro:']]);
    const tabs = opts.filter((o) => o.ctl.startsWith('tab:'));
    assert.ok(tabs.length >= 4 && tabs.every((o) => o.group === 'Oddíly nastavení'), JSON.stringify(tabs));
    assert.deepEqual(tabs.filter((o) => o.pressed === 'true').map((o) => o.ctl), ['tab:kategorie']);
    await press(app, Key.ESCAPE);
  });
});

describe('a locked profile in the settings panels', () => {
  // The start-up prompt for the password is dismissed: the profile stays locked.
  const app = useApp({
    seed: {
      profiles: JSON.stringify([{ name: 'empty', pwd: '' }, { name: 'tajny', pwd: 'heslo' }]),
      activeProfile: 'tajny',
    },
    clear: true,
    ready: `document.getElementById('modal').style.display === 'flex'`,
  });

  test('says the profile is locked and disables what would go into its record; global settings still work', async () => {
    await press(app, Key.ESCAPE);
    await waitFor(app, `document.getElementById('modal').style.display === 'none'`);
    const before = await readStorage(app, 'ps_tajny');
    const state = (box) => inPage(app, (box) => ({
      note: document.querySelector(`${box} .ps-locked-note`)?.textContent || '',
      enabled: [...document.querySelectorAll(`${box} button, ${box} input`)].filter((b) => !b.disabled)
        .map((b) => b.dataset.ctl || b.className),
      compact: document.body.classList.contains('compact'),
    }), box);

    await openProfilePanel(app);
    const prof = await state('.prof-settings-box');
    assert.match(prof.note, /zamčený/);
    assert.deepEqual(prof.enabled, [], 'the way on to the advanced panel is held too');
    assert.deepEqual(await inPage(app, () => {
      const b = document.querySelector('.prof-settings-box [data-ctl="advanced"]');
      return [b.disabled, document.getElementById(b.getAttribute('aria-describedby'))?.className];
    }), [true, 'ps-locked-note'], 'and described by the note');
    assert.match(prof.note, /pokročilé nastavení/);
    await new Promise((r) => setTimeout(r, 300));
    await waitFor(app, 'document.getAnimations().length === 0');
    await screenshot(app, 'first-hour/locked-profile-panel.png');

    // The About dialog's way to the advanced panel stays: its global scope
    // and the manual do not touch the profile's record.
    await openAdvanced(app);
    let adv = await state('.adv-settings-box');
    assert.match(adv.note, /zamčený/);
    // The tabs, the scope and the close button stay; no option does.
    assert.deepEqual(adv.enabled.filter((c) => !c.startsWith('tab:')), ['close', 'scope:profile', 'scope:global']);
    assert.ok(adv.enabled.includes('tab:kategorie'));
    // A click on a disabled option changes nothing on the screen either.
    await inPage(app, () => document.querySelector('[data-ctl="opt:advCompact:true"]').click());
    assert.equal((await state('.adv-settings-box')).compact, false);
    await inPage(app, () => document.querySelector('[data-ctl="tab:kategorie"]').click());
    adv = await state('.adv-settings-box');
    assert.ok(!adv.enabled.some((c) => c.startsWith('cat:')), 'the category editor is disabled');

    await inPage(app, () => document.querySelector('[data-ctl="scope:global"]').click());
    adv = await state('.adv-settings-box');
    assert.equal(adv.note.includes('zamčený'), false);
    assert.ok(adv.enabled.includes('cat:add'), 'global categories can be edited');
    await inPage(app, () => document.querySelector('[data-ctl="tab:zobrazeni"]').click());
    await inPage(app, () => document.querySelector('[data-ctl="opt:advShowNote:false"]').click());
    assert.equal(JSON.parse(await readStorage(app, 'globalSettings')).advShowNote, false);
    assert.equal(await readStorage(app, 'ps_tajny'), before, 'the locked profile\'s record is untouched');
    // Backups and the whole-data import reach every profile: not while locked, in either scope.
    await inPage(app, () => document.querySelector('[data-ctl="tab:zalohy"]').click());
    adv = await state('.adv-settings-box');
    assert.deepEqual(adv.enabled.filter((c) => !c.includes(':') && c !== 'close'), []);
    assert.match(await inPage(app, () => document.querySelector('.adv-content').textContent), /zamčený/);
  });
});
