import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { ui, setStorage, setToday } from '../../src/core/state.js';
import {
  DEFAULT_CATEGORIES, getGlobalSettings, saveGlobalSettings, getProfileSettings, saveProfileSettings,
  loadProfileSettings, saveCurrentProfileSettings, loadRecCollapsed, saveRecCollapsed,
} from '../../src/core/settings-io.js';
import { getProfiles, saveProfiles, getActiveProfile, setActiveProfile, findProfile, hasPassword } from '../../src/core/profiles-core.js';
import { MO_CS, MO_EN, MS_EN } from '../../src/core/lists.js';
import { memStorage } from './memstore.js';

let s;
beforeEach(() => {
  s = memStorage();
  setStorage(s);
  setToday(new Date(2026, 2, 20));
});

const SETTINGS_VARS = ['lang', 'currentFont', 'themeMode', 'currency', 'showRecDiff', 'advSortKey', 'advOtType',
  'advShowNote', 'advShowSymbols', 'advCompact', 'advDefaultDay', 'advAssetsMode', 'advCatRecOnly', 'advShowCat',
  'fontSize', 'advCategories'];
const pick = () => Object.fromEntries(SETTINGS_VARS.map((k) => [k, ui[k]]));

const DEFAULTS = {
  lang: 'cs', currentFont: '', themeMode: 'auto', currency: 'CZK', showRecDiff: true, advSortKey: 'day',
  advOtType: 'ven', advShowNote: true, advShowSymbols: true, advCompact: false, advDefaultDay: '1',
  advAssetsMode: 'all', advCatRecOnly: false, advShowCat: true, fontSize: 16,
  advCategories: DEFAULT_CATEGORIES.map((c) => ({ ...c })),
};

function loadWith(global, profile) {
  if (global !== undefined) s.setItem('globalSettings', typeof global === 'string' ? global : JSON.stringify(global));
  if (profile !== undefined) s.setItem('ps_empty', typeof profile === 'string' ? profile : JSON.stringify(profile));
  loadProfileSettings();
  return pick();
}

describe('loadProfileSettings', () => {
  test('neither record, or unreadable ones: every default', () => {
    for (const [g, p] of [[undefined, undefined], ['{oops', 'null'], ['[]', '7']]) {
      s.clear();
      Object.assign(ui, { lang: 'en', fontSize: 20, advCompact: true, advCategories: [] });
      assert.deepEqual(loadWith(g, p), DEFAULTS);
      assert.equal(ui.MO, MO_CS);
    }
  });

  test('merge and absence rules', () => {
    // [global, profile, expected subset]
    const cases = [
      [{ advShowNote: false }, {}, { advShowNote: false }],
      [{ advShowNote: false }, { advShowNote: true }, { advShowNote: true }],
      [{ font: 'font-mono' }, { font: '' }, { currentFont: '' }],
      [{ font: 'font-mono' }, {}, { currentFont: 'font-mono' }],
      [{ fontSize: 18 }, { fontSize: 0 }, { fontSize: 16 }],
      [{ lang: 'en' }, { lang: '' }, { lang: 'cs' }],
      [{}, { lang: 'de' }, { lang: 'cs' }],
      [{ theme: 'dark', currency: 'USD' }, { theme: '' }, { themeMode: 'auto', currency: 'USD' }],
      [{ currency: 'GBP' }, {}, { currency: 'GBP' }],
      [{ advCompact: 'yes', advShowCat: 'no', showRecDiff: 0 }, {}, { advCompact: false, advShowCat: true, showRecDiff: true }],
      [{ advCompact: true, advCatRecOnly: true }, {}, { advCompact: true, advCatRecOnly: true }],
      [{ advDefaultDay: 'current', advOtType: 'dovnitr', advSortKey: 'amount' }, {}, { advDefaultDay: 'current', advOtType: 'dovnitr', advSortKey: 'amount' }],
      [{}, { advAssetsNoLia: true }, { advAssetsMode: 'noLia' }],
      [{ advAssetsNoLia: true }, { advAssetsNoFixed: true }, { advAssetsMode: 'noFixed' }],
      [{ advAssetsNoLia: true }, { advAssetsMode: 'all' }, { advAssetsMode: 'all' }],
      [{ advAssetsMode: 'noFixedNoLia', advAssetsNoLia: true }, { advAssetsMode: '' }, { advAssetsMode: 'noLia' }],
      [{}, { advCategories: [] }, { advCategories: DEFAULTS.advCategories }],
    ];
    for (const [g, p, want] of cases) {
      s.clear();
      const got = loadWith(g, p);
      for (const [k, v] of Object.entries(want)) assert.deepEqual(got[k], v, `${JSON.stringify(g)} + ${JSON.stringify(p)}: ${k}`);
    }
  });

  test('categories: loaded entries get an empty colour; defaults are copies', () => {
    loadWith({}, { advCategories: [{ key: '10', name: 'Jídlo', target: 50, goodBelow: true }, { key: '20', name: 'B', target: 1, goodBelow: false, color: '#112233' }] });
    assert.deepEqual(ui.advCategories.map((c) => c.color), ['', '#112233']);
    s.clear();
    loadProfileSettings();
    ui.advCategories[0].name = 'změněno';
    ui.advCategories.push({ key: '50' });
    assert.equal(DEFAULT_CATEGORIES[0].name, 'Krátkodobá rezerva');
    assert.equal(DEFAULT_CATEGORIES.length, 4);
    loadProfileSettings();
    assert.equal(ui.advCategories[0].name, 'Krátkodobá rezerva');
  });

  test('English sets the English month lists', () => {
    loadWith({}, { lang: 'en' });
    assert.equal(ui.MO, MO_EN);
    assert.equal(ui.MS, MS_EN);
  });

  test('reads the record of the profile active at the moment of the call', () => {
    saveProfileSettings('Jana Nová', { currency: 'EUR' });
    setActiveProfile('Jana Nová');
    loadProfileSettings();
    assert.equal(ui.currency, 'EUR');
    setActiveProfile('empty');
    loadProfileSettings();
    assert.equal(ui.currency, 'CZK');
  });
});

describe('saveCurrentProfileSettings', () => {
  test('writes exactly the sixteen keys in order; foreign and legacy keys are dropped', () => {
    s.setItem('ps_empty', JSON.stringify({ advAssetsNoLia: true, foreign: 1, currency: 'EUR' }));
    loadProfileSettings();
    saveCurrentProfileSettings();
    const rec = JSON.parse(s.getItem('ps_empty'));
    assert.deepEqual(Object.keys(rec), ['lang', 'font', 'theme', 'currency', 'showRecDiff', 'advSortKey', 'advOtType',
      'advShowNote', 'advShowSymbols', 'advCompact', 'advDefaultDay', 'advAssetsMode', 'advCatRecOnly', 'advShowCat',
      'fontSize', 'advCategories']);
    assert.equal(rec.currency, 'EUR');
    assert.equal(rec.advAssetsMode, 'noLia');
  });

  test('after it the profile no longer follows global changes; another profile still does', () => {
    saveProfiles([{ name: 'empty', pwd: '' }, { name: 'druhý', pwd: '' }]);
    loadProfileSettings();
    saveCurrentProfileSettings();
    const g = getGlobalSettings();
    g.advShowNote = false;
    saveGlobalSettings(g);
    loadProfileSettings();
    assert.equal(ui.advShowNote, true);
    setActiveProfile('druhý');
    loadProfileSettings();
    assert.equal(ui.advShowNote, false);
  });
});

test('settings records read as empty when absent, unreadable or null', () => {
  for (const v of [undefined, 'null', '{bad', '"str"']) {
    s.clear();
    if (v !== undefined) { s.setItem('globalSettings', v); s.setItem('ps_x', v); }
    assert.deepEqual(getGlobalSettings(), {});
    assert.deepEqual(getProfileSettings('x'), {});
  }
  saveProfileSettings('x', { lang: 'en' });
  assert.equal(s.getItem('ps_x'), '{"lang":"en"}');
});

describe('recCollapsed', () => {
  test('read from storage at start-up, missing members false, shared by all profiles', () => {
    s.setItem('recCollapsed', '{"ven":true}');
    loadRecCollapsed();
    assert.deepEqual(ui.recCollapsed, { dovnitr: false, ven: true });
    setActiveProfile('jiný');
    assert.deepEqual(loadRecCollapsed(), { dovnitr: false, ven: true });
    for (const v of [undefined, 'null', 'nonsense']) {
      s.clear();
      if (v) s.setItem('recCollapsed', v);
      assert.deepEqual(loadRecCollapsed(), { dovnitr: false, ven: false });
    }
  });

  test('saveRecCollapsed writes the whole record', () => {
    ui.recCollapsed.dovnitr = true;
    saveRecCollapsed();
    assert.deepEqual(JSON.parse(s.getItem('recCollapsed')), { dovnitr: true, ven: false });
    loadRecCollapsed();
    assert.equal(ui.recCollapsed.dovnitr, true);
  });
});

describe('profile list', () => {
  test('getProfiles is empty for a missing, null or unreadable list', () => {
    for (const v of [undefined, 'null', 'nope', '{"name":"x"}']) {
      s.clear();
      if (v) s.setItem('profiles', v);
      assert.deepEqual(getProfiles(), []);
    }
    saveProfiles([{ name: 'a', pwd: '' }]);
    assert.deepEqual(getProfiles(), [{ name: 'a', pwd: '' }]);
  });

  test('active profile: "empty" when missing or empty, stored unchanged otherwise, read at every use', () => {
    assert.equal(getActiveProfile(), 'empty');
    s.setItem('activeProfile', '');
    assert.equal(getActiveProfile(), 'empty');
    setActiveProfile('Žluťoučký kůň 2');
    assert.equal(s.getItem('activeProfile'), 'Žluťoučký kůň 2');
    s.setItem('activeProfile', 'jinak');
    assert.equal(getActiveProfile(), 'jinak');
  });

  test('lookups by name take the first entry; a password is either field', () => {
    const list = [{ name: 'A', pwd: '' }, { name: 'A', pwd: 'x' }, { name: 'B', pwd: '', pwdHash: 'h' }];
    assert.equal(findProfile('A', list), list[0]);
    assert.equal(findProfile('a', list), null);
    assert.deepEqual(list.map(hasPassword), [false, true, true]);
  });
});

describe('the settings table', () => {
  test('the UI state starts at the defaults the loader gives for empty records', async () => {
    // A fresh copy of the module graph shows the UI state as the page starts.
    const fresh = await import(`../../src/core/state.js?start=${Date.now()}`);
    for (const k of SETTINGS_VARS) assert.deepEqual(fresh.ui[k], DEFAULTS[k], k);
    assert.deepEqual(loadWith(undefined, undefined), DEFAULTS);
  });

  test('a written record reads back as the same UI state, for values off the defaults', () => {
    const custom = {
      lang: 'en', font: '', theme: 'dark', currency: 'USD', showRecDiff: false, advSortKey: 'name',
      advOtType: 'dovnitr', advShowNote: false, advShowSymbols: false, advCompact: true, advDefaultDay: 'current',
      advAssetsMode: 'noFixedNoLia', advCatRecOnly: true, advShowCat: false, fontSize: 21,
      advCategories: [{ key: '50', name: 'Jiné', target: 5, goodBelow: true, color: '#123456' }],
    };
    s.setItem('globalSettings', JSON.stringify({ font: 'font-mono' }));
    const first = loadWith(undefined, custom);
    saveCurrentProfileSettings();
    assert.deepEqual(JSON.parse(s.getItem('ps_empty')), custom);
    loadProfileSettings();
    assert.deepEqual(pick(), first);
  });
});
