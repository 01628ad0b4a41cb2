// JSON.stringify in steps, for a document of many megabytes (a large
// import), whose text takes longer than a frame to make in one call. The
// same text, made a few thousand array members at a time: a generator that
// yields the share of the current long array done (0–1) after each batch and
// returns the text. Plain data only (what JSON.parse gives and the readers
// build): a value with its own toJSON is handed to JSON.stringify whole.

const BATCH = 2000;

function* write(v, parts) {
  if (Array.isArray(v)) {
    if (v.length <= BATCH) {
      parts.push(JSON.stringify(v));
      return;
    }
    parts.push('[');
    for (let i = 0; i < v.length; i += BATCH) {
      // "[a,b]" without its brackets; an empty slot or undefined reads null,
      // as in JSON.stringify.
      if (i) parts.push(',');
      parts.push(JSON.stringify(v.slice(i, i + BATCH)).slice(1, -1));
      yield Math.min(1, (i + BATCH) / v.length);
    }
    parts.push(']');
    return;
  }
  if (v === null || typeof v !== 'object' || typeof v.toJSON === 'function') {
    parts.push(JSON.stringify(v));
    return;
  }
  // An object member that JSON leaves out (undefined, a function, a
  // symbol) is left out here too.
  parts.push('{');
  let first = true;
  for (const k of Object.keys(v)) {
    const x = v[k];
    if (x === undefined || typeof x === 'function' || typeof x === 'symbol') continue;
    parts.push(first ? '' : ',', JSON.stringify(k), ':');
    first = false;
    yield* write(x, parts);
  }
  parts.push('}');
}

export function* jsonSteps(value) {
  const parts = [];
  yield* write(value, parts);
  return parts.join('');
}
