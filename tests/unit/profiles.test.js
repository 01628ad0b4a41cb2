import { test, describe, beforeEach } from 'node:test';
import assert from 'node:assert/strict';
import { ui, setStorage, hooks } from '../../src/core/state.js';
import {
  HASH_NAME, ITERATIONS, hashPassword, parseHash, verifyHash, testPassword, sameBytes,
} from '../../src/core/passwords.js';
import {
  hashing, renamePlan, checkRename, checkNewName, createProfile, editProfile, removeProfile,
  profilePasswordTest, migrateLegacyPasswords,
} from '../../src/core/profile-ops.js';
import {
  getProfiles, saveProfiles, getActiveProfile, setActiveProfile, setUnlocked,
} from '../../src/core/profiles-core.js';
import { docKey } from '../../src/core/keys.js';
import { save } from '../../src/core/data.js';
import { saveProfileSettings } from '../../src/core/settings-io.js';
import { memStorage } from './memstore.js';

// The real cost is kept for the format test; the rest run cheap.
const FAST = 1000;
hashing.iterations = FAST;

let s;
beforeEach(() => {
  s = memStorage();
  setStorage(s);
  setUnlocked(true);
});
const all = () => Object.fromEntries(Array.from({ length: s.length }, (_, i) => [s.key(i), s.getItem(s.key(i))]));

describe('password hash', () => {
  test('names its function and holds the cost and a fresh 16-byte salt', async () => {
    const a = await hashPassword('heslo');
    const b = await hashPassword('heslo');
    const [name, cost, salt, hash] = a.split('$');
    assert.deepEqual([name, Number(cost)], [HASH_NAME, ITERATIONS]);
    assert.ok(ITERATIONS >= 600000);
    assert.equal(Buffer.from(salt, 'base64').length, 16);
    assert.equal(Buffer.from(hash, 'base64').length, 32);
    assert.notEqual(a, b, 'two hashes of one password differ by their salt');
    assert.ok(!a.includes('heslo'));
    assert.equal(await verifyHash('heslo', a), true);
  });

  test('an entry of another cost still verifies; unreadable entries match nothing', async () => {
    const cheap = await hashPassword('p', 2);
    assert.equal(parseHash(cheap).iterations, 2);
    assert.equal(await verifyHash('p', cheap), true);
    const [n, c, salt, hash] = cheap.split('$');
    const broken = [
      '', 'p', null, 42, `${n}$${c}$${salt}`, `argon2id$${c}$${salt}$${hash}`, `${n}$0$${salt}$${hash}`,
      `${n}$2.5$${salt}$${hash}`, `${n}$99999999$${salt}$${hash}`, `${n}$${c}$$${hash}`,
      `${n}$${c}$${salt}$${hash.slice(0, 8)}`, `${n}$${c}$not*base64$${hash}`,
    ];
    for (const b of broken) {
      assert.equal(parseHash(b), null, String(b));
      assert.equal(await verifyHash('p', b), false, String(b));
    }
  });

  test('byte comparison looks at every byte and at the length', () => {
    const u = (...b) => Uint8Array.from(b);
    assert.equal(sameBytes(u(1, 2, 3), u(1, 2, 3)), true);
    assert.equal(sameBytes(u(1, 2, 3), u(1, 2, 4)), false);
    assert.equal(sameBytes(u(1, 2, 3), u(1, 2)), false);
    assert.equal(sameBytes(u(1, 2), u(1, 2, 0)), false);
    assert.equal(sameBytes(u(), u()), true);
  });
});

describe('password test', () => {
  test('the typed text as is: case and spaces count', async () => {
    const hashed = { name: 'a', pwd: '', pwdHash: await hashPassword('Heslo 1', FAST) };
    const plain = { name: 'a', pwd: 'Heslo 1' };
    for (const p of [hashed, plain]) {
      for (const [typed, want] of [['Heslo 1', true], ['heslo 1', false], [' Heslo 1', false], ['Heslo 1 ', false],
        ['Heslo', false], ['', false]]) {
        assert.equal((await testPassword(p, typed, FAST)).ok, want, `${p.pwdHash ? 'hash' : 'plain'} / "${typed}"`);
      }
    }
  });

  test('a stored hash wins over a plain field; a plain password that passes comes back hashed', async () => {
    const both = { name: 'a', pwd: 'old', pwdHash: await hashPassword('new', FAST) };
    assert.equal((await testPassword(both, 'old', FAST)).ok, false);
    const r = await testPassword({ name: 'a', pwd: 'ž heslo', extra: 1 }, 'ž heslo', FAST);
    assert.equal(r.ok, true);
    assert.deepEqual({ ...r.entry, pwdHash: undefined }, { name: 'a', pwd: '', extra: 1, pwdHash: undefined });
    assert.equal(await verifyHash('ž heslo', r.entry.pwdHash), true);
  });

  test('against the list: the first entry of the name; a passing plain password is stored hashed', async () => {
    saveProfiles([{ name: 'a', pwd: 'one' }, { name: 'a', pwd: 'two' }, { name: 'b', pwd: '' }]);
    assert.equal(await profilePasswordTest('a', 'two'), false);
    assert.equal(await profilePasswordTest('nobody', ''), false);
    assert.equal(await profilePasswordTest('a', 'one'), true);
    const [first, second] = getProfiles();
    assert.equal(first.pwd, '');
    assert.ok(parseHash(first.pwdHash));
    assert.equal(second.pwd, 'two', 'the second entry of the name is not touched');
    assert.equal(await profilePasswordTest('a', 'one'), true);
  });

  test('plain passwords are hashed at page start, before anything is typed', async () => {
    saveProfiles([{ name: 'a', pwd: 'tajné' }, { name: 'b', pwd: '' }, { name: 'c', pwd: 'x', pwdHash: await hashPassword('y', FAST) }]);
    await migrateLegacyPasswords();
    assert.ok(!JSON.stringify(all()).includes('tajné'));
    const [a, b, c] = getProfiles();
    assert.equal(a.pwd, '');
    assert.equal(await verifyHash('tajné', a.pwdHash), true);
    assert.deepEqual(b, { name: 'b', pwd: '' });
    assert.equal(c.pwd, '');
    assert.equal(await verifyHash('y', c.pwdHash), true);
    assert.equal(await profilePasswordTest('a', 'tajné'), true);
  });
});

describe('create', () => {
  test('trims the name; refuses an empty or used one', async () => {
    const list = [{ name: 'Jana', pwd: '' }];
    assert.deepEqual(checkNewName('  Petr ', list), { name: 'Petr' });
    assert.deepEqual(checkNewName('   ', list), { error: 'empty' });
    assert.deepEqual(checkNewName(' Jana ', list), { error: 'taken' });
    assert.deepEqual(checkNewName('jana', list), { name: 'jana' });
  });

  test('hashes the password, clones settings as stored (an empty record from a profile without one) and copies no document', async () => {
    saveProfiles([{ name: 'a', pwd: '' }, { name: 'b', pwd: '' }]);
    s.setItem('ps_a', JSON.stringify({ lang: 'en' }));
    s.setItem(docKey('a', 2026), '{}');
    assert.deepEqual(await createProfile(' Nový ', 'pw', 'a'), { name: 'Nový' });
    assert.deepEqual(await createProfile('Bez', '', 'b'), { name: 'Bez' });
    assert.deepEqual(await createProfile('Nic', '', ''), { name: 'Nic' });
    const [, , nov, bez, nic] = getProfiles();
    assert.equal(await verifyHash('pw', nov.pwdHash), true);
    assert.deepEqual([bez, nic], [{ name: 'Bez', pwd: '' }, { name: 'Nic', pwd: '' }]);
    assert.equal(s.getItem('ps_Nový'), '{"lang":"en"}');
    assert.equal(s.getItem('ps_Bez'), '{}');
    assert.equal(s.getItem('ps_Nic'), null);
    assert.equal(s.getItem(docKey('Nový', 2026)), null);
  });
});

describe('rename', () => {
  const keys = [docKey('a', 2024), docKey('a', 2025), docKey('a', 2026), 'ps_a', docKey('a_2026', 2027), 'ps_ab', 'profiles'];

  test('moves every year and the settings record, and only those', () => {
    assert.deepEqual(renamePlan('a', 'Nové jméno', keys), [
      [docKey('a', 2024), docKey('Nové jméno', 2024)],
      [docKey('a', 2025), docKey('Nové jméno', 2025)],
      [docKey('a', 2026), docKey('Nové jméno', 2026)],
      ['ps_a', 'ps_Nové jméno'],
    ]);
    assert.deepEqual(renamePlan('a', 'a', keys), []);
  });

  test('an empty field keeps the name; a used name or one with stored records is refused', () => {
    const list = [{ name: 'a' }, { name: 'b' }];
    const cases = [
      ['', { name: 'a' }], ['  ', { name: 'a' }], [' c ', { name: 'c' }], ['a', { name: 'a' }],
      ['b', { error: 'taken' }], [' b', { error: 'taken' }], ['a_2026', { error: 'records' }],
    ];
    for (const [raw, want] of cases) assert.deepEqual(checkRename('a', raw, list, keys), want, `"${raw}"`);
  });

  test('the active profile with three years and settings: everything under the new name, the old keys gone', async () => {
    saveProfiles([{ name: 'a', pwd: '', pwdHash: await hashPassword('old', FAST) }, { name: 'b', pwd: '' }]);
    setActiveProfile('a');
    for (const y of [2024, 2025, 2026]) s.setItem(docKey('a', y), `{"year":${y}}`);
    s.setItem('ps_a', '{"lang":"en"}');
    s.setItem(docKey('b', 2026), '{"b":1}');
    assert.deepEqual(await editProfile('a', ' c ', 'new'), { name: 'c' });
    assert.equal(getActiveProfile(), 'c');
    const [c] = getProfiles();
    assert.equal(c.name, 'c');
    assert.equal(await verifyHash('new', c.pwdHash), true);
    const got = all();
    for (const y of [2024, 2025, 2026]) {
      assert.equal(got[docKey('c', y)], `{"year":${y}}`);
      assert.equal(got[docKey('a', y)], undefined);
    }
    assert.equal(got.ps_c, '{"lang":"en"}');
    assert.equal(got.ps_a, undefined);
    assert.equal(got[docKey('b', 2026)], '{"b":1}');
  });

  test('an empty new password keeps the old one; a refused rename changes nothing', async () => {
    const hash = await hashPassword('old', FAST);
    saveProfiles([{ name: 'a', pwd: '', pwdHash: hash }, { name: 'b', pwd: '' }]);
    s.setItem(docKey('a', 2026), '{}');
    const before = all();
    assert.deepEqual(await editProfile('a', 'b', 'x'), { error: 'taken' });
    assert.deepEqual(await editProfile('zz', 'c', ''), { error: 'gone' });
    assert.deepEqual(all(), before);
    assert.deepEqual(await editProfile('a', '', ''), { name: 'a' });
    assert.equal(getProfiles()[0].pwdHash, hash);
  });

  test('storage refusing halfway leaves the profile whole under its old name', async () => {
    saveProfiles([{ name: 'a', pwd: '' }]);
    setActiveProfile('a');
    s.setItem(docKey('a', 2025), '1');
    s.setItem(docKey('a', 2026), '2');
    const before = all();
    const setItem = s.setItem;
    let told = 0;
    const saved = hooks.storageError;
    hooks.storageError = () => { told += 1; };
    s.setItem = (k, v) => { if (k === docKey('c', 2026)) throw new Error('quota'); setItem(k, v); };
    try {
      assert.deepEqual(await editProfile('a', 'c', ''), { error: 'storage' });
    } finally {
      s.setItem = setItem;
      hooks.storageError = saved;
    }
    assert.deepEqual(all(), before);
    assert.equal(told, 1);
  });
});

describe('remove and lock', () => {
  test('a protected profile takes its records along, an unprotected one leaves them', async () => {
    saveProfiles([{ name: 'p', pwd: '', pwdHash: await hashPassword('x', FAST) }, { name: 'u', pwd: '' }, { name: 'k', pwd: '' }]);
    for (const n of ['p', 'u']) { s.setItem(docKey(n, 2026), '{}'); s.setItem('ps_' + n, '{}'); }
    assert.equal(removeProfile('p'), true);
    assert.equal(removeProfile('u'), true);
    assert.equal(removeProfile('nobody'), false);
    assert.deepEqual(getProfiles().map((p) => p.name), ['k']);
    const got = all();
    assert.equal(got[docKey('p', 2026)], undefined);
    assert.equal(got.ps_p, undefined);
    assert.equal(got[docKey('u', 2026)], '{}');
    assert.equal(got.ps_u, '{}');
  });

  test('a locked active profile is never written; other profiles still are', () => {
    setActiveProfile('a');
    ui.data = { year: 2026, pevne: [] };
    setUnlocked(false);
    assert.equal(save(), false);
    assert.equal(saveProfileSettings('a', { lang: 'en' }), false);
    assert.equal(saveProfileSettings('b', { lang: 'en' }), true);
    assert.deepEqual(Object.keys(all()).sort(), ['activeProfile', 'ps_b']);
    setUnlocked(true);
    assert.equal(save(), true);
  });
});
