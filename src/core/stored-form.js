// The compact form older versions kept large texts in, in the engine's own
// storage: "zc1:" and the text's UTF-8 deflated and written in base64. Values
// are plain text again in the program's own store; this only reads what an
// older version left in the engine's storage while it moves in (the host
// reads the same form when it moves the engine's store at start).

import { inflateSync, strFromU8 } from '../assets/vendor/fflate.js';

export const COMPACT_MARK = 'zc1:';

const isJSONText = (text) => text.charCodeAt(0) === 0x7b /* { */ || text.charCodeAt(0) === 0x5b /* [ */;

function base64ToBytes(b64) {
  if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(b64);
  const bin = atob(b64);
  const out = new Uint8Array(bin.length);
  for (let i = 0; i < bin.length; i++) out[i] = bin.charCodeAt(i);
  return out;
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
