import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { ui, setStorage } from '../../src/core/state.js';
import { SETTINGS, DEFAULT_CATEGORIES, copyDefaultCategories } from '../../src/core/settings-table.js';
import { saveScopedSetting, loadProfileSettings } from '../../src/core/settings-io.js';
import {
  optionRows, panelKeys, TABS, nextCategoryKey, newCategory, cappedTarget, sumTargets, sumTone, dotColor, renamedTo,
} from '../../src/settings/adv-settings.js';
import { steppedFontSize } from '../../src/settings/profile-settings-panel.js';
import { creditsModel } from '../../src/dialogs/modals-about.js';
import { MANUAL_CS, MANUAL_EN, BR } from '../../src/settings/manual-content.js';
import { CAT_COLOR_PALETTE } from '../../src/toolkit/categories.js';
import { memStorage } from './memstore.js';

let s;
const rec = (key) => JSON.parse(s.getItem(key) || 'null');
beforeEach(() => {
  s = memStorage({ activeProfile: 'p' });
  setStorage(s);
  loadProfileSettings();
});

describe('saving one option in a scope', () => {
  test('profile scope writes the profile record only; global scope the global record only', () => {
    s.setItem('ps_p', JSON.stringify({ lang: 'en' }));
    saveScopedSetting('profile', 'advShowNote', false);
    assert.deepEqual(rec('ps_p'), { lang: 'en', advShowNote: false });
    assert.equal(rec('globalSettings'), null);
    saveScopedSetting('global', 'advSortKey', 'name');
    assert.deepEqual(rec('globalSettings'), { advSortKey: 'name' });
    assert.deepEqual(rec('ps_p'), { lang: 'en', advShowNote: false });
    assert.equal(ui.advSortKey, 'name');
    assert.equal(ui.lang, 'en');
  });

  test('a global value shows only where the profile has none of its own', () => {
    saveScopedSetting('profile', 'advCompact', true);
    saveScopedSetting('global', 'advCompact', false);
    assert.equal(ui.advCompact, true);
    // Another profile without its own value follows the global one.
    s.setItem('activeProfile', 'q');
    loadProfileSettings();
    assert.equal(ui.advCompact, false);
  });

  test('the old asset flags count only while no record names a mode', () => {
    // [profile record, global save or null, expected mode]
    const cases = [
      [{ advAssetsNoLia: true }, null, 'noLia'],
      [{ advAssetsNoFixed: true, advAssetsNoLia: true }, null, 'noFixed'],
      [{ advAssetsNoLia: true }, ['global', 'noFixedNoLia'], 'noFixedNoLia'],
      [{ advAssetsNoLia: true }, ['profile', 'all'], 'all'],
    ];
    for (const [profile, save, want] of cases) {
      s.clear();
      s.setItem('activeProfile', 'p');
      s.setItem('ps_p', JSON.stringify(profile));
      loadProfileSettings();
      if (save) saveScopedSetting(save[0], 'advAssetsMode', save[1]);
      assert.equal(ui.advAssetsMode, want, JSON.stringify([profile, save]));
    }
  });

  test('the category list is stored as a copy, and a refused write keeps the choice in memory', () => {
    const cats = copyDefaultCategories();
    saveScopedSetting('profile', 'advCategories', cats);
    cats[0].name = 'changed later';
    assert.equal(rec('ps_p').advCategories[0].name, DEFAULT_CATEGORIES[0].name);

    setStorage({ getItem: (k) => s.getItem(k), setItem: () => { throw new Error('full'); } });
    ui.advShowCat = false;
    assert.equal(saveScopedSetting('profile', 'advShowCat', false), false);
    assert.equal(ui.advShowCat, false);
  });
});

describe('panel rows', () => {
  test('every row comes from the settings table and every button has a label in both languages', () => {
    const rows = TABS.flatMap((tb) => ['cs', 'en'].flatMap((lang) => optionRows(tb.key, ui, lang)));
    for (const r of rows) {
      const def = SETTINGS.find((x) => x.key === r.key);
      assert.ok(def, r.key);
      assert.equal(r.field, def.field);
      assert.ok(r.label, r.key);
      if (def.values) assert.deepEqual(r.options.map((o) => o.value).sort(), [...def.values].sort(), r.key);
      for (const o of r.options) assert.ok(o.label, `${r.key}=${o.value}`);
    }
    // The panel and the profile panel between them edit every setting.
    const elsewhere = ['lang', 'theme', 'currency', 'fontSize', 'advCategories'];
    assert.deepEqual([...panelKeys(), ...elsewhere].sort(), SETTINGS.map((x) => x.key).sort());
  });

  test('exactly the value in force is active, shared texts follow the language', () => {
    const state = { ...ui, advCompact: true, advOtType: 'dovnitr', currentFont: 'font-bogus' };
    const find = (tab, key, lang = 'cs') => optionRows(tab, state, lang).find((r) => r.key === key);
    const compact = find('zobrazeni', 'advCompact');
    assert.deepEqual(compact.options.map((o) => [o.label, o.active]), [['Vypnuto', false], ['Zapnuto', true]]);
    assert.deepEqual(find('polozky', 'advOtType', 'en').options.map((o) => [o.label, o.active]),
      [['↑ Income', true], ['↓ Expense', false]]);
    // An unknown stored font marks no button rather than a wrong one.
    assert.equal(find('zobrazeni', 'font').options.filter((o) => o.active).length, 0);
  });
});

describe('category editor rules', () => {
  const cats = (...keys) => keys.map((k) => ({ key: k, name: String(k), target: 0, goodBelow: true, color: '' }));

  test('a new category takes the lowest free multiple of ten', () => {
    assert.equal(nextCategoryKey([]), '10');
    const list = cats('10', '20', '40');
    list.push(newCategory(list, 'cs'));
    assert.equal(list[3].key, '30');
    assert.equal(newCategory(list, 'en').key, '50');
    assert.equal(newCategory(list, 'en').name, 'New category');
    // Keys compare as text: numbers from an old record still count as taken.
    assert.equal(nextCategoryKey(cats(10, 20, 'x')), '30');
  });

  test('a typed target is cut to what the others leave of 100', () => {
    const defaults = copyDefaultCategories();
    // [list, index, typed, stored]
    const cases = [
      [defaults, 0, '50', 10],
      [defaults, 3, '41', 40],
      [defaults, 3, '12', 12],
      [defaults, 1, '', 0],
      [defaults, 1, 'abc', 0],
      [defaults, 1, '12.7', 12],
      [defaults, 1, '-5', -5],
      [[{ target: 80 }, { target: 40 }, { target: 0 }], 2, '10', 0],
    ];
    for (const [list, i, typed, want] of cases) assert.equal(cappedTarget(list, i, typed), want, `${i} ${typed}`);
    assert.equal(sumTargets(defaults), 100);
    assert.deepEqual([99, 100, 101].map(sumTone), ['under', 'full', 'over']);
  });

  test('a dot without its own colour follows its position; an empty name keeps the old one', () => {
    const list = [...cats('10', '20', '30'), { key: '40', color: '#123456' }];
    list.splice(1, 1);
    assert.deepEqual(list.map(dotColor), [CAT_COLOR_PALETTE[0], CAT_COLOR_PALETTE[1], '#123456']);
    assert.equal(dotColor({ color: '' }, 9), CAT_COLOR_PALETTE[1]);
    assert.deepEqual([renamedTo('A', '  B '), renamedTo('A', '   '), renamedTo('A', '')], ['B', 'A', 'A']);
  });
});

test('font size steps stay within 12 to 22 px and report when nothing changes', () => {
  // [size, step, result]
  const cases = [[16, 1, 17], [16, -1, 15], [12, -1, null], [22, 1, null], [21, 1, 22], [30, -1, 21], [0, 1, 17]];
  for (const [size, step, want] of cases) assert.equal(steppedFontSize(size, step), want, `${size}${step > 0 ? '+' : '-'}`);
});

test('About shows only what the build supplies', () => {
  const bare = creditsModel({ version: '0.1.0', makerName: '', makerUrl: '', donationUrl: '' }, 'cs');
  assert.equal(bare.version, 'verze 0.1.0');
  assert.equal(bare.maker, null);
  assert.equal(bare.donation, null);
  assert.deepEqual(bare.actions.map((a) => a.tab), ['navod', 'zobrazeni']);

  const full = creditsModel({ version: '2.0', makerName: 'Jan', makerUrl: '', donationUrl: 'https://example.org/d' }, 'en');
  assert.deepEqual(full.maker, { by: 'Made by', name: 'Jan', url: '' });
  assert.deepEqual(full.donation, { label: 'Buy him a coffee:', url: 'https://example.org/d' });
  assert.deepEqual(full.actions.map((a) => a.label), ['User manual', 'Advanced settings']);
});

test('the manual has the same thirteen sections in both languages', () => {
  assert.deepEqual(MANUAL_CS.map((x) => x.title), ['Profily', 'Pevné účty', 'Tekuté účty', 'Opakující se položky',
    'Jednorázové položky', 'Nová platba', 'Bilance', 'Roky', 'Import / Export / Tisk', 'Importovat výpis', 'Nastavení',
    'Klávesnice', 'Zpět, zálohy a přenos']);
  assert.equal(MANUAL_EN.length, 13);
  // Same shape: bold runs and line breaks in the same places.
  const shape = (m) => m.map((x) => x.body.map((r) => (r === BR ? 'br' : typeof r === 'string' ? 't' : 'b')).join(''));
  assert.deepEqual(shape(MANUAL_EN), shape(MANUAL_CS));
  for (const sec of [...MANUAL_CS, ...MANUAL_EN]) {
    for (const r of sec.body) assert.ok(r === BR || (typeof r === 'string' ? r : r.b).length > 0, sec.title);
  }
  assert.ok(MANUAL_CS[2].body[0].includes('\u201EStav k dnešku"'));
});

test('the backup list: time taken in the interface language, kind and size, in the host order', async () => {
  const { backupRows } = await import('../../src/settings/adv-settings.js');
  const t0 = new Date(2026, 11, 20, 8, 5).getTime() / 1000;
  const list = [
    { name: 'localstorage-last-start.sqlite', kind: 'lastStart', size: 16384, mtime: t0 },
    { name: 'localstorage-2026-12-19.sqlite', kind: 'daily', size: 3 * 1024 * 1024 + 300000, mtime: t0 - 86400 },
    { name: 'localstorage-before-restore-2026-12-18-101500.sqlite', kind: 'beforeRestore', size: 100, mtime: t0 - 2 * 86400 },
  ];
  const cs = backupRows(list, 'cs');
  assert.deepEqual(cs.map((r) => [r.kind, r.size]), [
    ['Při posledním spuštění', '16 kB'], ['Denní záloha', '3,3 MB'], ['Stav před obnovením', '1 kB']]);
  assert.match(cs[0].when, /20\. ?12\. ?2026/);
  assert.match(cs[0].when, /8:05/);
  const en = backupRows(list, 'en');
  assert.equal(en[1].size, '3.3 MB');
  assert.match(en[0].when, /20 Dec 2026/);
  assert.deepEqual(backupRows(null, 'cs'), []);
});
