// CSV export and import from the header, as a user runs them: the save
// dialog (answered by the test build from ZORVANTA_TEST_SAVE_PATH), the
// download fall-back, the file field and the message boxes.
// Reads the date (today's month, day or year): scripts/test.sh runs it again on 2 January.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import {
  existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync,
} from 'node:fs';
import { join } from 'node:path';
import { By } from 'selenium-webdriver';
import {
  useApp, makeHome, inPage, waitFor, readStorage, ARTIFACTS,
} from './harness.js';

const READY = `document.querySelectorAll('.mo-btn').length === 12`;
const YEAR = new Date().getFullYear();
const PROFILES = JSON.stringify([{ name: 'empty', pwd: '' }, { name: 'template', pwd: '' }]);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const headerButton = async (app, text) => {
  for (const b of await app.driver.findElements(By.css('#hdr-actions button'))) {
    if ((await b.getText()) === text) return b;
  }
  throw new Error(`no header button ${text}`);
};
const openMonth = async (app, mi) => {
  await (await app.driver.findElements(By.css('.mo-btn')))[mi].click();
  await waitFor(app, `document.querySelector('.back-btn') !== null`);
};

// The file the page's own writer makes of the displayed document, as bytes.
const written = (app, mi) => inPage(app, async (m) => {
  const csv = await import('/io/csv.js');
  const { ui } = await import('/core/state.js');
  const text = m == null ? csv.yearCSV(ui.data, csv.pageContext()) : csv.monthCSV(ui.data, m, csv.pageContext());
  return { text: '\uFEFF' + text, name: csv.csvFileName(new Date(), ui.yr, m ?? undefined) };
}, mi ?? null);

const waitFile = (app, path) => waitFor(app, async () => existsSync(path) && readFileSync(path).length > 0, 10000);

// The message box the page raised, its text, after a picture of the screen.
async function messageBox(app, shot) {
  const alert = await app.driver.wait(() => app.driver.switchTo().alert().then((a) => a, () => null), 10000);
  if (shot) {
    mkdirSync(ARTIFACTS, { recursive: true });
    spawnSync('import', ['-window', 'root', join(ARTIFACTS, shot)], { env: app.env });
  }
  const text = await alert.getText();
  await alert.accept();
  return text;
}

describe('export to the chosen path', () => {
  let target;
  const app = useApp(() => {
    const { home } = makeHome();
    mkdirSync(join(home, 'vybrané'));
    target = join(home, 'vybrané', 'export.csv');
    return {
      home, env: { ZORVANTA_TEST_SAVE_PATH: target },
      seed: { profiles: PROFILES, activeProfile: 'template' }, ready: READY,
    };
  });

  test('year and month files reach it byte for byte', async () => {
    await (await headerButton(app, 'Export')).click();
    await waitFile(app, target);
    const year = await written(app);
    assert.deepEqual(readFileSync(target), Buffer.from(year.text, 'utf8'));
    assert.deepEqual([...readFileSync(target).subarray(0, 3)], [0xEF, 0xBB, 0xBF]);
    assert.match(year.text, /"Hlavní účet";"38500";"mBank"/);

    rmSync(target);
    await openMonth(app, 1);
    await (await headerButton(app, 'Export')).click();
    await waitFile(app, target);
    const month = await written(app, 1);
    assert.deepEqual(readFileSync(target), Buffer.from(month.text, 'utf8'));
    assert.match(month.text, /\n"Bonus od šéfa";"28";"10000";"Dovnitř";"Q4 bonus";"";"no"$/);
    assert.deepEqual(readdirSync(app.downloadDir), [], 'nothing went to the download folder');
  });
});

describe('export with a cancelled dialog', () => {
  const app = useApp({ env: { ZORVANTA_TEST_SAVE_PATH: 'cancel' }, ready: READY });

  test('writes nothing anywhere', async () => {
    await (await headerButton(app, 'Export')).click();
    await sleep(1500);
    assert.deepEqual(readdirSync(app.downloadDir), []);
  });
});

describe('export when the write fails', () => {
  const app = useApp(() => {
    const { home } = makeHome();
    return { home, env: { ZORVANTA_TEST_SAVE_PATH: join(home, 'no-such-folder', 'x.csv') }, ready: READY };
  });

  test('falls back to a download that replaces no file', async () => {
    await openMonth(app, 4);
    const { text, name } = await written(app, 4);
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    assert.equal(name, `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-${YEAR}-05.csv`);
    writeFileSync(join(app.downloadDir, name), 'older file');

    await (await headerButton(app, 'Export')).click();
    const other = await waitFor(app, async () => {
      const files = readdirSync(app.downloadDir).filter((f) => f !== name && !f.endsWith('.wkdownload'));
      return files.length === 1 && readFileSync(join(app.downloadDir, files[0])).length > 0 && files[0];
    }, 10000);
    assert.equal(readFileSync(join(app.downloadDir, name), 'utf8'), 'older file');
    assert.deepEqual(readFileSync(join(app.downloadDir, other)), Buffer.from(text, 'utf8'));
  });
});

describe('import', () => {
  const app = useApp({ ready: READY });
  const doc = async () => JSON.parse(await readStorage(app, `bgt4_empty_${YEAR}`) || 'null');
  const pick = async (path) => app.driver.findElement(By.id('csv-file')).sendKeys(path);
  // On the dashboard Import asks first; "Ze souboru" reads a year file.
  const importYear = async () => {
    await (await headerButton(app, 'Import')).click();
    const btn = await app.driver.wait(async () => {
      for (const b of await app.driver.findElements(By.css('#modal-box .choice-btn'))) {
        if ((await b.getText()) === 'Ze souboru') return b;
      }
      return null;
    }, 5000);
    await btn.click();
  };
  test('a month file saved with CR LF adds its one-time items to the shown month', async () => {
    const file = join(app.home, 'březen.csv');
    writeFileSync(file, '\uFEFF' + [
      '"Název";"Den";"Částka";"Typ";"Poznámka";"Kategorie";"recurring"',
      '"mzda";"10";"38500";"Dovnitř";"";"";"yes"',
      '"Knížky";"3";"650";"Ven";"antikvariát";"";"no"',
      '"Faktura ""web""";"20";"8500";"Dovnitř";"";"";"no"',
    ].join('\r\n') + '\r\n');
    await openMonth(app, 2);
    await (await headerButton(app, 'Import')).click();
    await pick(file);
    const said = 'Importováno 2 položky.\nPřeskočeno 1 řádek — řádek 2: opakující se položka (ty se ze souboru měsíce nenačítají).';
    assert.equal(await messageBox(app, 'csv-import-message.png'), said);
    // Read out too: the message box is drawn where a screen reader cannot see.
    assert.deepEqual(await inPage(app, () => {
      const live = document.getElementById('live');
      return [live.getAttribute('role'), live.getAttribute('aria-live'), live.textContent];
    }), ['status', 'polite', said]);
    const d = await doc();
    assert.deepEqual(d.ot[2].map((o) => [o.name, o.day, o.amount, o.type, o.note]), [
      ['Knížky', 3, 650, 'ven', 'antikvariát'],
      ['Faktura "web"', 20, 8500, 'dovnitr', ''],
    ]);
    assert.deepEqual(d.rec, { dovnitr: [], ven: [] });
    await app.driver.findElement(By.css('.back-btn')).click();
    await waitFor(app, READY);
  });

  test('a year file written by the program, saved with CR LF, comes back from the dashboard', async () => {
    const text = await inPage(app, async (y) => {
      const csv = await import('/io/csv.js');
      const { freshTemplate } = await import('/core/data.js');
      return csv.yearCSV(freshTemplate(y), csv.pageContext());
    }, YEAR);
    const file = join(app.home, 'rok.csv');
    writeFileSync(file, '\uFEFF' + text.replace(/\n/g, '\r\n'));
    await importYear();
    await pick(file);
    // 3 fixed, 2 liquid, 9 recurring, 24 one-time rows.
    assert.match(await messageBox(app), /^Importováno 38 řádků\.\nRoční soubor nese u každého tekutého účtu jen poslední stav\./);
    const d = await doc();
    assert.deepEqual(d.pevne.map((r) => [r.name, r.kind, r.inNetAssets]),
      [['Spořák', 'asset', true], ['Penzijko', 'asset', false], ['Hypotéka ČSOB', 'liability', true]]);
    assert.deepEqual(d.rec.ven.map((r) => [r.name, r.amount, r.from, r.to]).slice(0, 2),
      [['nájem', 14000, 0, 11], ['penzijko', 1000, 0, 11]]);
    assert.equal(d.ot[2].length, 4, 'March had two items and gains two');
    const names = await inPage(app, () => [...document.querySelectorAll('.ri-name')].map((e) => e.textContent));
    assert.ok(names.includes('mzda') && names.includes('sport & zdraví'), names.join());
  });

  test('a file that cannot be read says so and changes nothing; a file of nothing usable changes nothing', async () => {
    const before = await readStorage(app, `bgt4_empty_${YEAR}`);
    // A folder passes for a picked file and fails when read, even for root,
    // whom a file's mode does not stop.
    const locked = join(app.home, 'zamčený.csv');
    mkdirSync(locked);
    await importYear();
    await pick(locked);
    assert.match(await messageBox(app), /^Soubor „zamčený\.csv“ se nepodařilo přečíst\. Nic nebylo změněno\.$/);
    assert.equal(await readStorage(app, `bgt4_empty_${YEAR}`), before);

    const junk = join(app.home, 'obrázek.csv');
    writeFileSync(junk, Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0xFF, 0x22, 0x3B, 0x0A, 0xC3, 0x28]));
    await importYear();
    await pick(junk);
    assert.match(await messageBox(app), /^Ze souboru „obrázek\.csv“ se nepodařilo načíst nic\. Nic nebylo změněno\.\nPřeskočeno 3 řádky — řádky 2, 3, 4: mimo oddíl ročního souboru\.$/);
    assert.equal(await readStorage(app, `bgt4_empty_${YEAR}`), before);

    const empty = join(app.home, 'prázdný.csv');
    writeFileSync(empty, '\uFEFF"Název";"Den"\r\n\r\n');
    await importYear();
    await pick(empty);
    assert.equal(await messageBox(app), 'Soubor „prázdný.csv“ neobsahuje žádné řádky s daty. Nic nebylo změněno.');
    assert.equal(await readStorage(app, `bgt4_empty_${YEAR}`), before);
  });
});

// The files of the people who reported what went wrong, as their programs
// saved them: each ends as meant or with a clear message.
describe('files people bring', () => {
  const app = useApp({ ready: READY });
  const doc = async () => JSON.parse(await readStorage(app, `bgt4_empty_${YEAR}`) || 'null');
  const pick = async (path) => app.driver.findElement(By.id('csv-file')).sendKeys(path);
  const win1250 = (text) => {
    const dec = new TextDecoder('windows-1250');
    const map = new Map(Array.from({ length: 256 }, (_, b) => [dec.decode(new Uint8Array([b])), b]));
    return Buffer.from([...text].map((c) => map.get(c)));
  };
  const importInto = async (mi, file) => {
    await openMonth(app, mi);
    await (await headerButton(app, 'Import')).click();
    await pick(file);
    const said = await messageBox(app);
    await app.driver.findElement(By.css('.back-btn')).click();
    await waitFor(app, READY);
    return said;
  };
  const fresh = (lang) => app.seed({ profiles: PROFILES, activeProfile: 'empty', ...(lang ? { ps_empty: JSON.stringify({ lang }) } : {}) }, { clear: true });

  test('commas, Windows-1250, CR LF and a line break inside quotes', async () => {
    await fresh();
    const file = join(app.home, 'výdaje.csv');
    writeFileSync(file, win1250('Název,Den,Částka,Typ,Poznámka,Kategorie,recurring\r\n'
      + 'Řízek,5,"1 234,00 Kč",Ven,"první řádek\r\ndruhý řádek",,no\r\n'
      + 'Žluťoučký kůň,6,250,Ven,,,no\r\n'));
    assert.equal(await importInto(4, file), 'Importováno 2 položky.');
    assert.deepEqual((await doc()).ot[4].map((o) => [o.name, o.day, o.amount, o.type, o.note]), [
      ['Řízek', 5, 1234, 'ven', 'první řádek\ndruhý řádek'],
      ['Žluťoučký kůň', 6, 250, 'ven', ''],
    ]);
  });

  test('a year file written in English reads whole in Czech, and the other way round', async () => {
    for (const [write, read, said] of [['en', 'cs', /^Importováno 38 řádků\.\nRoční soubor nese/], ['cs', 'en', /^Imported 38 rows\.\nA year file carries only the latest balance/]]) {
      await fresh(read);
      const text = await inPage(app, async (y, lang) => {
        const csv = await import('/io/csv.js');
        const { freshTemplate } = await import('/core/data.js');
        return csv.yearCSV(freshTemplate(y), { ...csv.pageContext(), lang });
      }, YEAR, write);
      const file = join(app.home, `rok-${write}.csv`);
      writeFileSync(file, '\uFEFF' + text);
      await (await headerButton(app, 'Import')).click();
      const btn = await app.driver.wait(async () => (await app.driver.findElements(By.css('#modal-box .choice-btn')))[0], 5000);
      await btn.click();
      await pick(file);
      assert.match(await messageBox(app), said);
      const d = await doc();
      assert.equal(Object.values(d.ot).flat().length, 24, `${write} → ${read}: every one-time item`);
      assert.equal(d.ot[1].length, 2);
    }
  });

  test('counts in English: one item', async () => {
    await fresh('en');
    const file = join(app.home, 'one.csv');
    writeFileSync(file, 'Name;Day;Amount;Type\nBooks;3;650;Expense\n');
    assert.equal(await importInto(2, file), 'Imported 1 item.');
  });
});
