// How values are kept in the engine's storage, and what they cost there.
//
// The engine gives the whole origin (every profile and year together) a
// quota of 5 MiB, counted per character: one byte for a string whose
// characters all fit in Latin-1, two bytes for any other (a Czech name
// anywhere in a document makes the whole document two bytes a character).
// A large year's document takes a sixth of it as plain JSON. Kept deflated
// and written in base64 (plain ASCII), the same document takes about a ninth
// of the bytes, which moves the wall from a few years to several decades.
//
// Only large JSON texts (documents, in practice) take the compact form:
// small records stay plain, readable in the store with any SQLite tool, and
// cost nothing to read. A stored value is read the same way whichever form
// it has, so values written before the compact form existed read unchanged.
// Only the storage door in state.js calls these.

import { Deflate, deflateSync, inflateSync, strFromU8, strToU8 } from '../assets/vendor/fflate.js';

// The engine's per-origin quota, in its own unit (see storedBytes).
export const STORAGE_QUOTA = 5 * 1024 * 1024;

// Texts shorter than this stay plain: deflating them saves little and makes
// the store harder to read by hand.
export const COMPACT_FROM = 8192;

// Marks the compact form. No JSON text starts with a letter, so a plain
// document can never be taken for a compact one.
export const COMPACT_MARK = 'zc1:';

// Deflate level 3: within a few per cent of the smallest output at less than
// two thirds of the time of the default level, which matters on every save of
// a large year.
const LEVEL = 3;

const isJSONText = (text) => text.charCodeAt(0) === 0x7b /* { */ || text.charCodeAt(0) === 0x5b /* [ */;

// The engine has base64 on typed arrays; Node 20 does not. btoa/atob take
// "binary strings" (one character a byte), built in slices, since one
// String.fromCharCode call over a large array overflows the stack.
function bytesToBase64(bytes) {
  if (typeof bytes.toBase64 === 'function') return bytes.toBase64();
  let bin = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    bin += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  }
  return btoa(bin);
}

function base64ToBytes(b64) {
  if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(b64);
  const bin = atob(b64);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
}

// Whether a value is one that the compact form is for.
export const mayCompact = (text) => typeof text === 'string' && text.length >= COMPACT_FROM && isJSONText(text);

// The text to store for a value: the compact form for a large JSON text
// when it is really smaller, the value itself otherwise.
export function toStored(text) {
  if (!mayCompact(text)) return text;
  const packed = COMPACT_MARK + bytesToBase64(deflateSync(strToU8(text), { level: LEVEL }));
  return storedBytes('', packed) < storedBytes('', text) ? packed : text;
}

// toStored in steps, for a text of many megabytes whose deflate would hold
// the page for seconds: a generator that deflates a piece of PIECE
// characters at each step, yields the share done so far (0–1) and returns
// what toStored returns. The output is a deflate stream like any other (not
// byte for byte the one deflateSync makes); fromStored reads both.
const PIECE = 1 << 16;
const isHighSurrogate = (c) => c >= 0xd800 && c <= 0xdbff;
export function* toStoredSteps(text) {
  if (!mayCompact(text)) return text;
  const out = [];
  let size = 0;
  const z = new Deflate({ level: LEVEL }, (chunk) => { out.push(chunk); size += chunk.length; });
  for (let i = 0; i < text.length;) {
    let j = Math.min(text.length, i + PIECE);
    // The two halves of a character beyond the basic plane stay together.
    if (j < text.length && isHighSurrogate(text.charCodeAt(j - 1))) j--;
    z.push(strToU8(text.slice(i, j)), j >= text.length);
    i = j;
    yield i / text.length;
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const c of out) { bytes.set(c, at); at += c.length; }
  const packed = COMPACT_MARK + bytesToBase64(bytes);
  return storedBytes('', packed) < storedBytes('', text) ? packed : text;
}

// The value a stored text stands for. Anything that is not a readable
// compact form is handed back as it is, so an unreadable value falls back
// the way any unreadable value does (its reader sees text that does not
// parse), and a plain text that merely starts with the mark is kept.
export function fromStored(raw) {
  if (typeof raw !== 'string' || !raw.startsWith(COMPACT_MARK)) return raw;
  try {
    const text = strFromU8(inflateSync(base64ToBytes(raw.slice(COMPACT_MARK.length))));
    return isJSONText(text) ? text : raw;
  } catch {
    return raw;
  }
}

// What one stored record costs against the quota, the way the engine counts.
const BEYOND_LATIN1 = /[^\u0000-\u00ff]/;
const weight = (s) => (BEYOND_LATIN1.test(s) ? 2 : 1) * s.length;
export function storedBytes(key, raw) {
  return weight(key) + (raw == null ? 0 : weight(raw));
}
