// An in-memory object with the Storage interface, for tests of the modules
// that read and write the page's storage. With a quota it refuses a write
// the way the engine does, counting one byte a Latin-1 character and two
// for any other.
const cost = (s) => (/[^\u0000-\u00ff]/.test(s) ? 2 : 1) * s.length;
export function memStorage(initial = {}, { quota = Infinity } = {}) {
  const map = new Map(Object.entries(initial).map(([k, v]) => [k, String(v)]));
  const used = () => [...map].reduce((n, [k, v]) => n + cost(k) + cost(v), 0);
  return {
    getItem: (k) => (map.has(String(k)) ? map.get(String(k)) : null),
    setItem: (k, v) => {
      const key = String(k);
      const old = map.has(key) ? cost(key) + cost(map.get(key)) : 0;
      if (quota !== Infinity && used() - old + cost(key) + cost(String(v)) > quota) {
        throw Object.assign(new Error('The quota has been exceeded.'), { name: 'QuotaExceededError' });
      }
      map.set(key, String(v));
    },
    removeItem: (k) => { map.delete(String(k)); },
    clear: () => { map.clear(); },
    key: (i) => [...map.keys()][i] ?? null,
    get length() { return map.size; },
  };
}
