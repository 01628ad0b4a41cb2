// The undo history of the documents, for the program's run only.
//
// One history per storage key, so per profile and year: switching to another
// year and back finds it again, and nothing of it survives a restart. A step
// holds the way back from the text the history stands on to the text before
// the change, as the part that differs (the common start and end of the two
// texts are shared), so a hundred small edits of a large document cost a
// hundred small strings, not a hundred documents.
//
// The history trusts nothing it did not see: before it undoes or redoes a
// step, the stored text must still be the one it left. Anything else that
// wrote the key meanwhile (an import, a profile deleted and made again)
// makes the whole history of that key void, and nothing is offered.
//
// Pure apart from the texts it is handed: no storage, no DOM, no clock.

// At least this many steps back per document.
export const HISTORY_STEPS = 100;

const BLOCK = 4096;
const histories = new Map(); // key → { text, undo: [step], redo: [step] }
let lastId = 0;

// How to make `to` from `from`: the part of `to` between the start and the
// end it shares with `from`. A text of null is an absent key.
export function diffStep(from, to) {
  if (to === null) return { gone: true };
  if (from === null) return { p: 0, s: 0, mid: to, whole: true };
  const n = Math.min(from.length, to.length);
  // Whole blocks first: comparing two slices is done natively, many times
  // faster than a loop over the characters of a document of megabytes.
  let p = 0;
  while (p + BLOCK <= n && from.slice(p, p + BLOCK) === to.slice(p, p + BLOCK)) p += BLOCK;
  while (p < n && from.charCodeAt(p) === to.charCodeAt(p)) p++;
  let s = 0;
  const fl = from.length;
  const tl = to.length;
  while (s + BLOCK <= n - p && from.slice(fl - s - BLOCK, fl - s) === to.slice(tl - s - BLOCK, tl - s)) s += BLOCK;
  while (s < n - p && from.charCodeAt(fl - 1 - s) === to.charCodeAt(tl - 1 - s)) s++;
  return { p, s, mid: to.slice(p, to.length - s) };
}

export function applyStep(from, step) {
  if (step.gone) return null;
  if (step.whole || from === null) return step.mid;
  return from.slice(0, step.p) + step.mid + from.slice(from.length - step.s);
}

// The history of key when the stored text `current` is still the one it
// left; a history overtaken by another writer is dropped.
function live(key, current) {
  const h = histories.get(key);
  if (!h) return null;
  if (h.text !== current) {
    histories.delete(key);
    return null;
  }
  return h;
}

/**
 * A change of key from `before` to `after` (texts as stored; null: absent)
 * that went into storage. `label` says what the change removed, if anything.
 * Returns the step's id, by which a notice can tell whether its change is
 * still the one an undo would take back.
 */
export function recordChange(key, before, after, label = null) {
  if (before === after) return null;
  let h = histories.get(key);
  if (!h || h.text !== before) {
    h = { text: before, undo: [], redo: [] };
    histories.set(key, h);
  }
  lastId += 1;
  h.undo.push({ id: lastId, label, back: diffStep(after, before) });
  if (h.undo.length > HISTORY_STEPS) h.undo.splice(0, h.undo.length - HISTORY_STEPS);
  h.redo = [];
  h.text = after;
  return lastId;
}

/** The text the history of key stands on (undefined: it has none). */
export function historyText(key) {
  return histories.get(key)?.text;
}

/** The id of the step an undo of key would take back now, or null. */
export function undoTop(key, current) {
  const h = live(key, current);
  return h && h.undo.length ? h.undo[h.undo.length - 1].id : null;
}

export function canUndo(key, current) {
  return undoTop(key, current) !== null;
}

export function canRedo(key, current) {
  const h = live(key, current);
  return !!(h && h.redo.length);
}

/**
 * What an undo of key would store: { text, label, done() } (text null: the
 * key is to be removed), or null when there is nothing to undo. The history
 * moves only when the caller has stored the text and calls done(); a write
 * that storage refused leaves it where it was.
 */
export function undoPlan(key, current) {
  const h = live(key, current);
  if (!h || !h.undo.length) return null;
  const step = h.undo[h.undo.length - 1];
  const text = applyStep(h.text, step.back);
  return {
    text,
    label: step.label,
    done() {
      h.undo.pop();
      h.redo.push({ id: step.id, label: step.label, fwd: diffStep(text, h.text) });
      h.text = text;
    },
  };
}

/** The same for a redo of the step undone last. */
export function redoPlan(key, current) {
  const h = live(key, current);
  if (!h || !h.redo.length) return null;
  const step = h.redo[h.redo.length - 1];
  const text = applyStep(h.text, step.fwd);
  return {
    text,
    label: step.label,
    done() {
      h.redo.pop();
      h.undo.push({ id: step.id, label: step.label, back: diffStep(text, h.text) });
      h.text = text;
    },
  };
}

/** Forgets the histories of the keys `drop(key)` chooses, or all of them. */
export function forgetHistory(drop = () => true) {
  for (const key of [...histories.keys()]) if (drop(key)) histories.delete(key);
}

// --- a change of many keys at once (an import of everything) -----------------
//
// One step for the run, beside the histories of the documents: the texts of
// every key it wrote or removed, before and after (null: absent). It can be
// undone while every one of those keys still holds what the step left, and
// redone while they hold what the undo left; anything that wrote one of them
// since makes it void, as with a document's history. Only the latest such
// change is kept.
let storeStep = null; // { id, label, before, after, undone }

/** Records it; `before` and `after` are objects of key → text or null. */
export function recordStoreChange(before, after, label = null) {
  lastId += 1;
  storeStep = { id: lastId, label, before, after, undone: false };
  return lastId;
}

// Whether every key of `texts` holds the text named there, by `has(key,
// text)` (text null: the key is absent).
const holds = (texts, has) => Object.keys(texts).every((k) => has(k, texts[k]));

/**
 * The step of many keys an undo (`redo` false) or a redo would take now,
 * by `has` as above:
 * { id, label, writes: { key: text or null }, done() }, or null.
 */
export function storeStepPlan(has, redo = false) {
  const s = storeStep;
  if (!s || s.undone !== redo) return null;
  const [from, to] = redo ? [s.before, s.after] : [s.after, s.before];
  if (!holds(from, has)) {
    storeStep = null;
    return null;
  }
  return { id: s.id, label: s.label, writes: to, done() { s.undone = !redo; } };
}

/** The id of the step of many keys an undo would take back now, or null. */
export function storeUndoTop(has) {
  return storeStepPlan(has, false)?.id ?? null;
}

/** The smallest id among the steps a redo of key could take now (documents). */
export function redoTop(key, current) {
  const h = live(key, current);
  return h && h.redo.length ? h.redo[h.redo.length - 1].id : null;
}
