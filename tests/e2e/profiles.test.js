// Profiles in the real program: switching, the start-up prompt, creating,
// renaming and deleting, and that no typed password is ever stored in the
// clear. After each scenario every stored value is searched for the
// passwords typed in it, and the storage file on disk as well.
// Reads the date (today's month, day or year): scripts/test.sh runs it again on 2 January.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { useApp, waitFor, inPage, readStorage } from './harness.js';
import { hashPassword, parseHash } from '../../src/core/passwords.js';

const YEAR = new Date().getFullYear();
const DRAWN = `document.querySelector('.bil-yr-label') !== null`;
const MODAL_OPEN = `getComputedStyle(document.getElementById('modal')).display !== 'none'`;
const MODAL_CLOSED = `getComputedStyle(document.getElementById('modal')).display === 'none'`;
const PROMPT = `document.querySelector('#modal-box .auth-msg') !== null && ${MODAL_OPEN}`;
// Nothing of the profile is drawn: no content, no navigation label, no actions.
const NOTHING_DRAWN = `document.getElementById('content').childElementCount === 0
  && document.getElementById('yr').textContent === ''
  && document.getElementById('hdr-actions').childElementCount === 0`;

const doc = (name) => JSON.stringify({
  year: YEAR, pevne: [], tekute: [], ot: {},
  rec: { dovnitr: [{ id: 'r1', name, amount: 1000, day: 5, from: 0, to: 11 }], ven: [] },
});

// A dialog is open and past the framework's delayed focus, which would
// otherwise move the typing into its first field halfway through.
async function dialogOpen(app) {
  await waitFor(app, MODAL_OPEN, 10000);
  await inPage(app, () => new Promise((r) => setTimeout(r, 80)));
}

const list = (...profiles) => JSON.stringify(profiles);

// The page's message boxes are recorded instead of shown.
async function recordAlerts(app) {
  await inPage(app, () => {
    window.__alerts = [];
    window.alert = (m) => { window.__alerts.push(String(m)); };
  });
}
const alerts = (app) => inPage(app, () => window.__alerts.slice());

async function click(app, css) {
  await (await app.driver.findElement(By.css(css))).click();
}

async function type(app, css, text) {
  const el = await app.driver.findElement(By.css(css));
  await el.clear();
  if (text) await el.sendKeys(text);
}

const title = (app) => inPage(app, () => document.querySelector('#modal-box .modal-title').textContent);
const userName = (app) => inPage(app, () => document.querySelector('.bil-user-name')?.textContent ?? null);
const recNames = (app) => inPage(app, () => [...document.querySelectorAll('.rec-item .ri-name')].map((e) => e.textContent));
const profiles = async (app) => JSON.parse(await readStorage(app, 'profiles'));

async function openPopover(app) {
  await click(app, '#profile-btn');
  await waitFor(app, `document.querySelector('.prof-box') !== null`);
}

async function popoverClick(app, name, part = '.prof-name') {
  await openPopover(app);
  const rows = await app.driver.findElements(By.css('.prof-item'));
  for (const row of rows) {
    const label = await (await row.findElement(By.css('.prof-name'))).getText();
    if (label === name || label.startsWith(name + ' ')) {
      await (await row.findElement(By.css(part))).click();
      return;
    }
  }
  throw new Error(`no profile ${name} in the popover`);
}

// Save of the framework's form dialog, waiting for the password test that
// follows it to end.
async function saveForm(app) {
  await click(app, '#modal-box .btn-ok');
  await waitFor(app, `!document.body.classList.contains('busy')`, 10000);
}

// No stored value, and no byte of the storage file, holds any of the texts.
async function assertNoSecret(app, secrets) {
  const all = await readStorage(app);
  for (const [k, v] of Object.entries(all)) {
    for (const s of secrets) assert.ok(!String(v).includes(s), `${k} holds a typed password`);
  }
  for (const p of JSON.parse(all.profiles || '[]')) {
    if (p.pwdHash) assert.ok(parseHash(p.pwdHash), `readable hash for ${p.name}`);
    assert.ok(!p.pwd, `no plain password for ${p.name}`);
  }
}

function assertNoSecretOnDisk(app, secrets) {
  const files = [];
  for (const dir of [app.dataDir, join(app.dataDir, 'localstorage')]) {
    if (!existsSync(dir)) continue;
    for (const e of readdirSync(dir, { withFileTypes: true })) if (e.isFile()) files.push(join(dir, e.name));
  }
  for (const f of files) {
    const bytes = readFileSync(f);
    for (const s of secrets) {
      for (const enc of ['utf8', 'utf16le']) {
        assert.equal(bytes.indexOf(Buffer.from(s, enc)), -1, `${f} holds a typed password (${enc})`);
      }
    }
  }
}

describe('first start', () => {
  const app = useApp({ ready: DRAWN });
  test('a new user reaches the example profile, makes a protected profile with cloned settings and switches between them', async () => {
    await recordAlerts(app);
    const secret = 'Tajné Heslo 1';

    // The empty first year points the way on.
    assert.ok(await inPage(app, () => document.querySelector('.empty-state')?.textContent.includes('template')));
    const pop = await (async () => { await openPopover(app); return inPage(app, () => ({
      rows: [...document.querySelectorAll('.prof-item')].map((r) => [
        r.querySelector('.prof-name').textContent, r.querySelector('.prof-active-badge').textContent,
        r.classList.contains('active')]),
      title: document.querySelector('.prof-title').textContent,
      add: [...document.querySelectorAll('.prof-add')].map((b) => b.textContent),
    })); })();
    assert.deepEqual(pop, {
      rows: [['empty', 'aktivní', true], ['template', '', false]],
      title: 'Profily',
      add: ['Nastavení profilu', '+ přidat profil'],
    });
    // The first entry leads to the profile settings panel, closing the popover.
    await click(app, '.prof-add');
    await waitFor(app, `document.querySelector('.prof-settings-box') !== null && document.querySelector('.prof-box') === null`);
    await app.driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitFor(app, `document.querySelector('.prof-settings-box') === null`);
    // Escape closes the popover, and so does a click beside it.
    await app.driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitFor(app, `document.querySelector('.prof-box') === null`);
    await openPopover(app);
    await app.driver.actions().move({ x: 900, y: 600, origin: 'viewport' }).click().perform();
    await waitFor(app, `document.querySelector('.prof-box') === null`);

    // The example profile, without a password: at once.
    await popoverClick(app, 'template');
    await waitFor(app, `document.querySelector('.bil-user-name').textContent === 'template'`);
    assert.ok((await recNames(app)).includes('mzda'));
    assert.ok(await inPage(app, () => document.querySelector('.empty-state') === null));
    await inPage(app, async () => {
      const { ui } = await import('/core/state.js');
      const { saveCurrentProfileSettings } = await import('/core/settings-io.js');
      ui.lang = 'en';
      saveCurrentProfileSettings();
    });

    // A new protected profile, its name typed with spaces, settings cloned from template.
    await openPopover(app);
    await click(app, '.prof-add:last-child');
    await dialogOpen(app);
    await type(app, '#modal-box input[type=text]', '  Domácnost  ');
    await type(app, '#modal-box input[type=password]', secret);
    await app.driver.findElement(By.css('#modal-box select option[value="template"]')).click();
    await saveForm(app);
    // It asks for that password before switching; Cancel stays on template.
    await waitFor(app, `document.querySelector('#modal-box .modal-title')?.textContent.endsWith(' Domácnost')`, 10000);
    await dialogOpen(app);
    await click(app, '#modal-box .btn-cc');
    await waitFor(app, MODAL_CLOSED);
    assert.equal(await readStorage(app, 'activeProfile'), 'template');
    assert.deepEqual((await profiles(app)).map((p) => p.name), ['empty', 'template', 'Domácnost']);
    assert.equal(JSON.parse(await readStorage(app, 'ps_Domácnost')).lang, 'en');

    // A wrong password at the switch: a message box, nothing changes.
    await popoverClick(app, 'Domácnost');
    await dialogOpen(app);
    await type(app, '#modal-box input[type=password]', secret.toLowerCase());
    await saveForm(app);
    assert.deepEqual(await alerts(app), ['Wrong password']);
    assert.equal(await readStorage(app, 'activeProfile'), 'template');
    // The right one, with Enter.
    await popoverClick(app, 'Domácnost');
    await dialogOpen(app);
    await type(app, '#modal-box input[type=password]', secret + Key.ENTER);
    await waitFor(app, `document.querySelector('.bil-user-name')?.textContent === 'Domácnost'`, 10000);
    assert.equal(await readStorage(app, 'activeProfile'), 'Domácnost');
    assert.equal(await inPage(app, async () => (await import('/core/state.js')).ui.lang), 'en');
    // The hidden dialog keeps no typed text.
    assert.deepEqual(await inPage(app, () => [...document.querySelectorAll('#modal-box input')].map((i) => i.value).filter(Boolean)), []);

    // And back to a profile without a password.
    await popoverClick(app, 'empty');
    await waitFor(app, `document.querySelector('.bil-user-name')?.textContent === 'empty'`);
    await assertNoSecret(app, [secret]);
    await app.quit();
    assertNoSecretOnDisk(app, [secret]);
  });
});

describe('start-up on a protected profile', () => {
  const secret = 'Pes & Kočka';
  const app = useApp(async () => ({
    seed: {
      profiles: list({ name: 'empty', pwd: '' }, { name: 'Jana', pwd: '', pwdHash: await hashPassword(secret) }),
      activeProfile: 'Jana',
      [`bgt4_Jana_${YEAR}`]: doc('výplata Jany'),
    },
  }));
  test('nothing drawn before the right password, a wrong one keeps the prompt, a restart asks again', async () => {
    for (let run = 0; run < 2; run++) {
      await waitFor(app, PROMPT);
      await dialogOpen(app);
      assert.equal(await title(app), 'Zadejte heslo pro Jana');
      assert.ok(await app.driver.executeScript(`return ${NOTHING_DRAWN}`));
      // A click beside the prompt does nothing.
      await app.driver.actions().move({ x: 6, y: 60, origin: 'viewport' }).click().perform();
      assert.ok(await app.driver.executeScript(`return ${MODAL_OPEN}`));
      // Wrong (case, added space): the message line, an emptied field, still nothing drawn.
      for (const wrong of [secret.toUpperCase(), secret + ' ']) {
        await type(app, '#modal-box input[type=password]', wrong);
        await click(app, '#modal-box .btn-ok');
        await waitFor(app, `document.querySelector('#modal-box .auth-msg').textContent === 'Nesprávné heslo'`, 10000);
        assert.equal(await app.driver.executeScript(`return document.querySelector('#modal-box input').value`), '');
        assert.ok(await app.driver.executeScript(`return ${NOTHING_DRAWN} && ${MODAL_OPEN}`));
        await inPage(app, () => { document.querySelector('#modal-box .auth-msg').textContent = ''; });
      }
      await type(app, '#modal-box input[type=password]', secret + Key.ENTER);
      await waitFor(app, DRAWN, 10000);
      assert.deepEqual(await recNames(app), ['výplata Jany']);
      assert.ok(await app.driver.executeScript(`return ${MODAL_CLOSED}`));
      await assertNoSecret(app, [secret]);
      if (run === 0) await app.restart();
    }
    await app.quit();
    assertNoSecretOnDisk(app, [secret]);
  });
});

describe('a dismissed start-up prompt', () => {
  const secret = 'x';
  const stored = doc('tajné');
  const app = useApp(async () => ({
    seed: {
      profiles: list({ name: 'Jana', pwd: '', pwdHash: await hashPassword(secret) }, { name: 'template', pwd: '' }),
      activeProfile: 'Jana',
      [`bgt4_Jana_${YEAR}`]: stored,
    },
  }));
  test('Escape leaves an empty page that writes nothing and whose popover switches away and back', async () => {
    await waitFor(app, PROMPT);
    await app.driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitFor(app, MODAL_CLOSED);
    // A redraw or a save asked for by anything stays without effect.
    const wrote = await inPage(app, async () => {
      const { ui, redraw } = await import('/core/state.js');
      const { commit } = await import('/core/data.js');
      const { saveCurrentProfileSettings } = await import('/core/settings-io.js');
      ui.data.rec.dovnitr = [];
      ui.lang = 'en';
      return [commit(), saveCurrentProfileSettings(), redraw()];
    });
    assert.deepEqual(wrote, [false, false, null]);
    assert.ok(await app.driver.executeScript(`return ${NOTHING_DRAWN}`));
    assert.equal(await readStorage(app, `bgt4_Jana_${YEAR}`), stored);
    assert.equal(await readStorage(app, 'ps_Jana'), null);

    // The popover offers no switch to the locked profile itself.
    await popoverClick(app, 'Jana');
    assert.ok(await app.driver.executeScript(`return ${MODAL_CLOSED} && document.querySelector('.prof-box') !== null`));
    await app.driver.actions().sendKeys(Key.ESCAPE).perform();
    await popoverClick(app, 'template');
    await waitFor(app, DRAWN);
    assert.equal(await userName(app), 'template');
    // Back to Jana runs her password test; afterwards her own document is shown.
    await popoverClick(app, 'Jana');
    await dialogOpen(app);
    await type(app, '#modal-box input[type=password]', secret);
    await saveForm(app);
    await waitFor(app, `document.querySelector('.bil-user-name')?.textContent === 'Jana'`, 10000);
    assert.deepEqual(await recNames(app), ['tajné']);
  });
});

describe('a plain password of an older version', () => {
  const secret = 'staré heslo';
  const app = useApp({
    seed: { profiles: list({ name: 'Petr', pwd: secret }, { name: 'empty', pwd: '' }), activeProfile: 'Petr' },
  });
  test('is hashed at page start and still opens the profile', async () => {
    await waitFor(app, PROMPT);
    // Before anything is typed the list holds the hash and no plain text.
    await waitFor(app, async () => (await profiles(app))[0].pwdHash, 10000);
    const [petr] = await profiles(app);
    assert.equal(petr.pwd, '');
    assert.ok(parseHash(petr.pwdHash).iterations >= 600000);
    await assertNoSecret(app, [secret]);
    await type(app, '#modal-box input[type=password]', secret);
    await click(app, '#modal-box .btn-ok');
    await waitFor(app, DRAWN, 10000);
    assert.equal(await userName(app), 'Petr');
    assert.equal((await profiles(app))[0].pwdHash, petr.pwdHash);
  });
});

describe('editing a profile', () => {
  const secret = 'heslo-1';
  const next = 'heslo-2';
  const app = useApp(async () => ({
    seed: {
      profiles: list({ name: 'Jana', pwd: '', pwdHash: await hashPassword(secret) }, { name: 'empty', pwd: '' }),
      activeProfile: 'Jana',
      [`bgt4_Jana_${YEAR}`]: doc('letos'),
      [`bgt4_Jana_${YEAR - 1}`]: doc('loni'),
      ps_Jana: JSON.stringify({ currency: 'EUR' }),
    },
  }));
  test('a wrong current password changes nothing; renaming the active profile keeps its data on screen and after a restart; a used name is refused', async () => {
    await waitFor(app, PROMPT);
    await dialogOpen(app);
    await type(app, '#modal-box input[type=password]', secret + Key.ENTER);
    await waitFor(app, DRAWN, 10000);
    await recordAlerts(app);
    const before = await readStorage(app);

    const edit = async (name, cur, pwd) => {
      await popoverClick(app, 'Jana', '.prof-edit');
      await dialogOpen(app);
      assert.equal(await title(app), 'Upravit profil');
      // An active profile offers no Delete.
      assert.equal((await app.driver.findElements(By.css('#modal-box .btn-del'))).length, 0);
      const inputs = await app.driver.findElements(By.css('#modal-box input'));
      await inputs[0].clear();
      if (name) await inputs[0].sendKeys(name);
      await inputs[1].sendKeys(cur);
      if (pwd) await inputs[2].sendKeys(pwd);
      await saveForm(app);
    };

    await edit('Jana Nová', 'Heslo-1', next);
    assert.deepEqual(await alerts(app), ['Nesprávné heslo']);
    assert.deepEqual(await readStorage(app), before);

    await edit('empty', secret, '');
    assert.deepEqual((await alerts(app)).slice(1), ['Profil s tímto názvem už existuje.']);
    assert.deepEqual(await readStorage(app), before);

    await edit('  Jana Nová ', secret, next);
    await waitFor(app, `document.querySelector('.bil-user-name')?.textContent === 'Jana Nová'`);
    assert.deepEqual(await recNames(app), ['letos']);
    const all = await readStorage(app);
    assert.equal(all.activeProfile, 'Jana Nová');
    assert.deepEqual((await profiles(app)).map((p) => p.name), ['Jana Nová', 'empty']);
    assert.equal(all[`bgt4_Jana Nová_${YEAR - 1}`], before[`bgt4_Jana_${YEAR - 1}`]);
    assert.equal(all['ps_Jana Nová'], before.ps_Jana);
    assert.deepEqual(Object.keys(all).filter((k) => k.includes('Jana_') || k === 'ps_Jana'), []);
    await assertNoSecret(app, [secret, next]);

    // After a restart the new name asks for the new password and shows its years.
    await app.restart();
    await waitFor(app, PROMPT);
    await dialogOpen(app);
    assert.equal(await title(app), 'Zadejte heslo pro Jana Nová');
    await type(app, '#modal-box input[type=password]', secret + Key.ENTER);
    await waitFor(app, `document.querySelector('#modal-box .auth-msg').textContent !== ''`, 10000);
    await type(app, '#modal-box input[type=password]', next + Key.ENTER);
    await waitFor(app, DRAWN, 10000);
    assert.deepEqual(await recNames(app), ['letos']);
    await click(app, '#py');
    assert.deepEqual(await recNames(app), ['loni']);
    await app.quit();
    assertNoSecretOnDisk(app, [secret, next]);
  });
});

describe('deleting a profile', () => {
  const secret = 'smazat mě';
  const app = useApp(async () => ({
    seed: {
      profiles: list({ name: 'empty', pwd: '' }, { name: 'Tajný', pwd: '', pwdHash: await hashPassword(secret) },
        { name: 'Volný', pwd: '' }),
      activeProfile: 'empty',
      [`bgt4_Tajný_${YEAR}`]: doc('a'), ps_Tajný: '{}',
      [`bgt4_Volný_${YEAR}`]: doc('b'),
    },
    ready: DRAWN,
  }));
  test('a protected profile only with its password, and its records go; an unprotected one at once, its records stay', async () => {
    await recordAlerts(app);

    const del = async (name) => {
      await popoverClick(app, name, '.prof-edit');
      await dialogOpen(app);
      await click(app, '#modal-box .btn-del');
    };

    await del('Tajný');
    await dialogOpen(app);
    assert.equal(await title(app), 'Smazat profil');
    await type(app, '#modal-box input[type=password]', 'smazat');
    await saveForm(app);
    assert.deepEqual(await alerts(app), ['Nesprávné heslo']);
    assert.deepEqual((await profiles(app)).map((p) => p.name), ['empty', 'Tajný', 'Volný']);

    await del('Tajný');
    await dialogOpen(app);
    await type(app, '#modal-box input[type=password]', secret);
    await saveForm(app);
    await waitFor(app, async () => (await profiles(app)).length === 2);
    let all = await readStorage(app);
    assert.equal(all[`bgt4_Tajný_${YEAR}`], undefined);
    assert.equal(all.ps_Tajný, undefined);

    await del('Volný');
    await waitFor(app, async () => (await profiles(app)).length === 1);
    all = await readStorage(app);
    assert.equal(all[`bgt4_Volný_${YEAR}`], doc('b'));
    assert.equal(await app.driver.executeScript(`return ${MODAL_CLOSED}`), true);

    // A single profile left: its edit dialog has no Delete.
    await popoverClick(app, 'empty', '.prof-edit');
    await dialogOpen(app);
    assert.equal((await app.driver.findElements(By.css('#modal-box .btn-del'))).length, 0);
    await click(app, '#modal-box .btn-cc');
    await assertNoSecret(app, [secret, 'smazat']);
  });
});
