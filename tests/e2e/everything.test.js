// Export everything and Import everything in the real program: the file
// carries every storage item byte for byte; a replace leaves exactly the
// file, an add-only import brings only the missing profiles; a damaged,
// cut or foreign file changes nothing and says why.
// Reads the date (today's month, day or year): scripts/test.sh runs it again on 2 January.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { useApp, inPage, waitFor, readStorage, makeHome, screenshot } from './harness.js';
import { unpackAll, packAll } from '../../src/core/pack.js';
import { largeDoc } from '../../bench/large-doc.mjs';

const READY = "document.querySelectorAll('.mo-btn').length === 12";
const YEAR = new Date().getFullYear();

async function openTab(app) {
  await inPage(app, async () => (await import('/settings/adv-settings.js')).openAdvancedSettingsPanel('zalohy'));
  await waitFor(app, "!!document.querySelector('.bk-section')");
}
const button = async (app, text) => {
  for (const b of await app.driver.findElements(By.css('.adv-settings-box button'))) {
    if ((await b.getText()) === text) return b;
  }
  throw new Error(`no button ${text}`);
};

// A profile with a password, made the way the profile dialog makes it.
const addProtected = (app) => inPage(app, async (y) => {
  const ops = await import('/core/profile-ops.js');
  ops.hashing.iterations = 1000;
  await ops.createProfile('Jana "J" <b>', 'tajné heslo', null);
  (await import('/core/state.js')).writeItem(`bgt4_Jana "J" <b>_${y}`, JSON.stringify({ year: y, tekute: [{ id: 'a', name: 'řádek\n😀', v: [1] }] }));
}, YEAR);

const saveTo = join(makeHome().home, 'zorvanta-export.json');

describe('export everything', () => {
  const app = useApp({ seed: { activeProfile: 'template' }, ready: READY, env: { ZORVANTA_TEST_SAVE_PATH: saveTo } });

  test('writes every storage item into one file, byte for byte', async () => {
    await addProtected(app);
    await openTab(app);
    await (await button(app, 'Exportovat vše')).click();
    await waitFor(app, "!!document.querySelector('.bk-msg-ok')", 10000);
    // The confirmation names the file and its folder.
    assert.equal(await inPage(app, () => document.querySelector('.bk-msg-ok').textContent),
      `Všechna data byla uložena do souboru „zorvanta-export.json“ ve složce ${dirname(saveTo)}.`);
    const text = readFileSync(saveTo, 'utf8');
    const head = JSON.parse(text);
    assert.equal(head.format, 'zorvanta-data');
    assert.equal(head.version, 1);
    assert.deepEqual(unpackAll(text), await readStorage(app));
    assert.doesNotMatch(text, /tajné heslo/);
    const name = await inPage(app, async () => (await import('/io/everything.js')).everythingFileName(new Date()));
    assert.match(name, /^zorvanta-\d{8}\.json$/);
  });
});

describe('import everything', () => {
  const app = useApp({ seed: { activeProfile: 'empty' }, ready: READY });
  const PROFILES = JSON.stringify([{ name: 'empty', pwd: '' }, { name: 'mine', pwd: '' }]);
  const here = {
    profiles: PROFILES,
    activeProfile: 'mine',
    [`bgt4_mine_${YEAR}`]: JSON.stringify({ year: YEAR, tekute: [{ id: 'm', name: 'moje', v: [5] }] }),
    globalSettings: JSON.stringify({ lang: 'cs' }),
  };
  const fileItems = () => {
    const items = JSON.parse(readFileSync(saveTo, 'utf8')).items;
    return items;
  };
  const reset = () => app.seed(here, { clear: true });
  const pickFile = async (path) => {
    await openTab(app);
    await (await button(app, 'Importovat vše')).click();
    await app.driver.findElement(By.id('everything-file')).sendKeys(path);
  };

  test('a replace names what it removes, asks once more, keeps a copy before it and is one step of undo', async () => {
    await reset();
    const before = await readStorage(app);
    await pickFile(saveTo);
    await waitFor(app, "!!document.querySelector('.bk-import')");
    const tags = await inPage(app, () => [...document.querySelectorAll('.bk-profile')].map((li) => li.textContent));
    assert.ok(tags.some((x) => x.startsWith('Jana "J" <b>') && x.includes('s heslem') && x.includes('chybí zde')), tags.join(' | '));
    assert.ok(tags.some((x) => x.startsWith('empty') && x.includes('už je zde')), tags.join(' | '));
    await (await button(app, 'Nahradit data tohoto počítače')).click();
    await waitFor(app, "!!document.querySelector('.bk-replace-confirm')");
    const ask = await inPage(app, () => ({
      text: document.querySelector('.bk-replace-confirm').textContent,
      focused: document.activeElement.classList.contains('bk-replace-cancel'),
    }));
    assert.match(ask.text, new RegExp(`Odstraní se[^]*profil „mine“ \\(${YEAR}\\)`));
    assert.ok(ask.focused, 'the safe choice has the focus');
    await screenshot(app, 'import-replace-confirm-cs.png');
    // Enter on the focused Cancel changes nothing.
    await app.driver.switchTo().activeElement().sendKeys(Key.ENTER);
    await waitFor(app, "!document.querySelector('.bk-replace-confirm') && !!document.querySelector('.bk-import')");
    assert.deepEqual(await readStorage(app), before);

    await (await button(app, 'Nahradit data tohoto počítače')).click();
    await (await button(app, 'Nahradit')).click();
    await waitFor(app, "!!document.querySelector('.undo-notice') && !document.querySelector('.adv-settings-box')", 15000);
    assert.deepEqual(await readStorage(app), fileItems());
    const notice = await inPage(app, () => document.querySelector('.undo-notice').textContent);
    assert.match(notice, new RegExp(`nahrazena souborem „zorvanta-export\\.json“\\. Odstraněno: profil „mine“ \\(${YEAR}\\)`));
    await screenshot(app, 'import-replace-notice-cs.png');

    // The copy the host kept is offered with the backups and holds this
    // machine's own profile.
    const list = await inPage(app, () => globalThis.hostBridge.backups.list());
    const copy = list.backups.find((b) => b.kind === 'beforeImport');
    assert.ok(copy, JSON.stringify(list));
    await openTab(app);
    await waitFor(app, "[...document.querySelectorAll('.bk-kind')].some((k) => k.textContent === 'Stav před importem')", 10000);
    await inPage(app, async () => (await import('/settings/adv-settings.js')).closeAdvancedSettingsPanel());

    // Ctrl+Z takes the whole import back.
    await app.driver.findElement(By.css('body')).sendKeys(Key.CONTROL, 'z');
    await waitFor(app, async () => JSON.parse(await readStorage(app, 'profiles')).some((p) => p.name === 'mine'), 10000);
    assert.deepEqual(await readStorage(app), before);
    assert.equal(await inPage(app, async () => (await import('/core/profiles-core.js')).getActiveProfile()), 'mine');
    // And Ctrl+Shift+Z brings it again.
    await app.driver.findElement(By.css('body')).sendKeys(Key.CONTROL, Key.SHIFT, 'z');
    await waitFor(app, async () => !JSON.parse(await readStorage(app, 'profiles')).some((p) => p.name === 'mine'), 10000);
    assert.deepEqual(await readStorage(app), fileItems());
  });

  test('the question before a replace speaks English too', async () => {
    await app.seed({ ...here, globalSettings: JSON.stringify({ lang: 'en' }) }, { clear: true });
    await openTab(app);
    await (await button(app, 'Import everything')).click();
    await app.driver.findElement(By.id('everything-file')).sendKeys(saveTo);
    await waitFor(app, "!!document.querySelector('.bk-import')");
    await (await button(app, "Replace this computer's data")).click();
    await waitFor(app, "!!document.querySelector('.bk-replace-confirm')");
    const text = await inPage(app, () => document.querySelector('.bk-replace-confirm').textContent);
    assert.match(text, new RegExp(`Removed \\(only this computer has it\\):profile “mine” \\(${YEAR}\\)`));
    assert.match(text, /listed with the backups as “Before import”/);
    await screenshot(app, 'import-replace-confirm-en.png');
    await (await button(app, 'Cancel')).click();
    await inPage(app, async () => (await import('/settings/adv-settings.js')).closeAdvancedSettingsPanel());
  });

  test('adding brings the missing profiles and the missing years the list names, and changes nothing here', async () => {
    // "template" exists here without the file's year.
    await app.seed({ ...here, profiles: JSON.stringify([{ name: 'empty', pwd: '' }, { name: 'mine', pwd: '' }, { name: 'template', pwd: '' }]) }, { clear: true });
    await pickFile(saveTo);
    await waitFor(app, "!!document.querySelector('.bk-import')");
    const tags = await inPage(app, () => [...document.querySelectorAll('.bk-profile')].map((li) => li.textContent));
    assert.ok(tags.some((x) => x.startsWith('template') && x.includes(`už je zde: přidá se rok ${YEAR}`)), tags.join(' | '));
    assert.ok(tags.some((x) => x.startsWith('Jana "J" <b>') && x.includes('chybí zde: přidá se celý')), tags.join(' | '));
    await (await button(app, 'Přidat jen chybějící')).click();
    await waitFor(app, "!!document.querySelector('.bk-msg-ok')");
    assert.match(await inPage(app, () => document.querySelector('.bk-msg-ok').textContent),
      new RegExp(`přidáno: rok ${YEAR} profilu „template“; profil „Jana "J" <b>“ \\(${YEAR}\\)`));
    const after = await readStorage(app);
    const file = fileItems();
    for (const k of ['activeProfile', `bgt4_mine_${YEAR}`, 'globalSettings']) assert.equal(after[k], here[k], k);
    const list = JSON.parse(after.profiles);
    assert.deepEqual(list.map((p) => p.name), ['empty', 'mine', 'template', 'Jana "J" <b>']);
    const jana = JSON.parse(file.profiles).find((p) => p.name === 'Jana "J" <b>');
    assert.deepEqual(list[3], jana);
    assert.ok(jana.pwdHash);
    assert.equal(after[`bgt4_Jana "J" <b>_${YEAR}`], file[`bgt4_Jana "J" <b>_${YEAR}`]);
    assert.equal(after[`bgt4_template_${YEAR}`], file[`bgt4_template_${YEAR}`]);
  });

  test('a large file is checked between frames, and replaces this machine\'s data whole', async () => {
    await reset();
    // Twenty large years: far past the size that is read in slices.
    const items = { ...here };
    for (let y = YEAR - 19; y <= YEAR; y++) items[`bgt4_mine_${y}`] = JSON.stringify(largeDoc(y));
    const path = join(app.home, 'large.json');
    const good = packAll(items);
    // Checked between frames as well: a damaged large file is refused.
    writeFileSync(path, good.replace(/"activeProfile": "mine"/, '"activeProfile": "empty"'));
    await pickFile(path);
    await waitFor(app, "!!document.querySelector('.bk-msg-err')", 20000);
    assert.match(await inPage(app, () => document.querySelector('.bk-msg-err').textContent), /poškozený/);
    assert.ok(await inPage(app, () => !document.querySelector('.import-progress')));
    writeFileSync(path, good);
    await pickFile(path);
    await waitFor(app, "!!document.querySelector('.bk-import')", 20000);
    await (await button(app, 'Nahradit data tohoto počítače')).click();
    await (await button(app, 'Nahradit')).click();
    await waitFor(app, "!!document.querySelector('.undo-notice') && !document.querySelector('.adv-settings-box')", 30000);
    await waitFor(app, READY, 20000);
    // Read back after a restart, the older years handed over when read.
    await app.restart();
    const back = await inPage(app, async (keys) => {
      const { readItem } = await import('/core/state.js');
      return Object.fromEntries(keys.map((k) => [k, readItem(k)]));
    }, Object.keys(items));
    assert.deepEqual(back, items);
  });

  test('a damaged, cut, newer or foreign file changes nothing and says why', async () => {
    const good = readFileSync(saveTo, 'utf8');
    const head = JSON.parse(good);
    const cases = [
      ['cut', good.slice(0, Math.floor(good.length * 0.6)), /poškozený nebo neúplný/],
      ['altered', good.replace('"activeProfile": "template"', '"activeProfile": "empty"'), /poškozený/],
      ['newer', JSON.stringify({ ...head, version: 2 }), /novější verze/],
      ['foreign', '{"hello": "world"}', /není export/],
      ['csv', '\uFEFF"a";"b"\n', /není export/],
      // Signed, but its records are unusable: a profile list that is no list.
      ['hostile', packAll({ ...head.items, profiles: '{"__proto__":{"x":1}}' }), /poškozený/],
      // A password hash no password matches would lock the profile for good.
      ['hash', packAll({ ...head.items, profiles: JSON.stringify([{ name: 'Eva', pwd: '', pwdHash: 'pbkdf2-sha256$1$x$y' }]) }),
        /heslo profilu „Eva“ v něm je nečitelné/],
    ];
    await reset();
    const before = await readStorage(app);
    for (const [what, text, message] of cases) {
      const path = join(app.home, `${what}.json`);
      writeFileSync(path, text);
      await pickFile(path);
      await waitFor(app, "!!document.querySelector('.bk-msg-err')");
      const shown = await inPage(app, () => document.querySelector('.bk-msg-err').textContent);
      assert.match(shown, message, what);
      assert.doesNotMatch(shown, /\b(the|file|is|JSON)\b/, `${what}: in the interface's language only`);
      assert.match(await inPage(app, () => document.getElementById('live').textContent), /Nic nebylo změněno/);
      assert.deepEqual(await readStorage(app), before, what);
      await inPage(app, async () => (await import('/settings/adv-settings.js')).closeAdvancedSettingsPanel());
    }
  });
});
