// Keys of drawn rows. A row's handlers close over the object it was drawn
// from, so a row may stay only while its list still holds that very object:
// its key names the object by a serial number given on first sight, never
// reused, together with what the row shows.

const serials = new WeakMap();
let last = 0;

export function serialOf(obj) {
  if (obj === null || typeof obj !== 'object') return 0;
  let s = serials.get(obj);
  if (s === undefined) {
    s = ++last;
    serials.set(obj, s);
  }
  return s;
}
