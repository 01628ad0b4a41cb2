import { test } from 'node:test';
import assert from 'node:assert/strict';
import { docKey, docYearOf, profileKeys, profileSettingsKey } from '../../src/core/keys.js';

test('document keys of a profile are told apart from those of a profile whose name extends it', () => {
  const cases = [
    // [profile, key, year or null]
    ['a', 'bgt4_a_2026', 2026],
    ['a', 'bgt4_a_2026_2027', null], // belongs to "a_2026"
    ['a_2026', 'bgt4_a_2026_2027', 2027],
    ['a', 'bgt4_ab_2026', null],
    ['a', 'bgt4_a_', null],
    ['a', 'bgt4_2026', null], // a legacy document belongs to no profile
    ['Můj rozpočet', docKey('Můj rozpočet', 2031), 2031],
    ['x.y', 'bgt4_xzy_2026', null], // a name is never a pattern
  ];
  for (const [profile, key, want] of cases) assert.equal(docYearOf(profile, key), want, `${profile} / ${key}`);
});

test('profileKeys finds every document and the settings record of a profile, nothing else', () => {
  const keys = [
    'profiles', 'activeProfile', 'globalSettings', 'recCollapsed',
    docKey('a', 2025), docKey('a', 2026), docKey('a_2026', 2027), docKey('b', 2026),
    profileSettingsKey('a'), profileSettingsKey('a_2026'), 'bgt4_2026',
  ];
  assert.deepEqual(profileKeys('a', keys), ['bgt4_a_2025', 'bgt4_a_2026', 'ps_a']);
  assert.deepEqual(profileKeys('a_2026', keys), ['bgt4_a_2026_2027', 'ps_a_2026']);
  assert.deepEqual(profileKeys('c', keys), []);
});
