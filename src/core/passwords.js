// Profile passwords: the stored hash and the password test.
//
// A stored hash names its function and carries its parameters and salt:
//
//   pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>
//
// so a later version can raise the cost for new passwords and still read the
// old entries. The password itself is never stored, logged or kept: it lives
// only in the call that tests or hashes it.

export const HASH_NAME = 'pbkdf2-sha256';
export const ITERATIONS = 600000;
const SALT_BYTES = 16;
const HASH_BITS = 256;
// A hand-edited entry with an absurd count would hang the test for minutes;
// such an entry reads as unreadable instead (and matches no password).
const MAX_ITERATIONS = 10000000;

const subtle = () => {
  const s = globalThis.crypto && globalThis.crypto.subtle;
  if (!s) throw new Error('WebCrypto is not available');
  return s;
};

const utf8 = (text) => new TextEncoder().encode(String(text));

function toBase64(bytes) {
  let bin = '';
  for (const b of bytes) bin += String.fromCharCode(b);
  return btoa(bin);
}

function fromBase64(text) {
  if (!/^[A-Za-z0-9+/]+={0,2}$/.test(text)) return null;
  try {
    const bin = atob(text);
    const out = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
    return out;
  } catch {
    return null;
  }
}

// Compares every byte whatever the earlier ones were, so the time taken does
// not tell how much of a guess was right.
export function sameBytes(a, b) {
  let diff = a.length ^ b.length;
  const n = Math.max(a.length, b.length);
  for (let i = 0; i < n; i++) diff |= (a[i] | 0) ^ (b[i] | 0);
  return diff === 0;
}

// The parts of a stored hash, or null when it is not one this version reads.
export function parseHash(stored) {
  if (typeof stored !== 'string') return null;
  const parts = stored.split('$');
  if (parts.length !== 4 || parts[0] !== HASH_NAME) return null;
  if (!/^[1-9][0-9]*$/.test(parts[1])) return null;
  const iterations = Number(parts[1]);
  if (iterations > MAX_ITERATIONS) return null;
  const salt = fromBase64(parts[2]);
  const hash = fromBase64(parts[3]);
  if (!salt || salt.length === 0 || !hash || hash.length !== HASH_BITS / 8) return null;
  return { iterations, salt, hash };
}

async function derive(password, salt, iterations) {
  const key = await subtle().importKey('raw', utf8(password), 'PBKDF2', false, ['deriveBits']);
  const bits = await subtle().deriveBits(
    { name: 'PBKDF2', hash: 'SHA-256', salt, iterations }, key, HASH_BITS);
  return new Uint8Array(bits);
}

// A fresh salt for every call, so two profiles with one password store
// different hashes. `iterations` is for tests; the program uses the default.
export async function hashPassword(password, iterations = ITERATIONS) {
  const salt = globalThis.crypto.getRandomValues(new Uint8Array(SALT_BYTES));
  const hash = await derive(password, salt, iterations);
  return [HASH_NAME, String(iterations), toBase64(salt), toBase64(hash)].join('$');
}

// The typed text as it is: no trimming, case counts. An unreadable stored
// hash matches nothing.
export async function verifyHash(password, stored) {
  const p = parseHash(stored);
  if (!p) return false;
  const got = await derive(password, p.salt, p.iterations);
  return sameBytes(got, p.hash);
}

const nonEmpty = (v) => typeof v === 'string' && v !== '';

// The password test of one profile entry. A stored hash decides when there is
// one; otherwise a plain password from an older version is compared as typed,
// and on success `entry` is the same profile with that password hashed and
// the plain text gone. `entry` is null when nothing needs storing.
export async function testPassword(profile, typed, iterations = ITERATIONS) {
  const text = typed == null ? '' : String(typed);
  if (profile && nonEmpty(profile.pwdHash)) {
    return { ok: await verifyHash(text, profile.pwdHash), entry: null };
  }
  if (profile && nonEmpty(profile.pwd)) {
    if (!sameBytes(utf8(text), utf8(profile.pwd))) return { ok: false, entry: null };
    return { ok: true, entry: { ...profile, pwd: '', pwdHash: await hashPassword(text, iterations) } };
  }
  return { ok: false, entry: null };
}

// Setting a password always writes the hash and empties the plain field.
export async function withPassword(profile, password, iterations = ITERATIONS) {
  return { ...profile, pwd: '', pwdHash: await hashPassword(password, iterations) };
}
