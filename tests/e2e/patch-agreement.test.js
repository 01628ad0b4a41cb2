// A patched view is what a full draw of the same state shows. A commit lets
// the month view and the dashboard keep what they drew and redraw only what
// a key says changed: a key that leaves out anything a row or a part shows
// keeps showing the old value. So, on random documents, random edits of
// every field the views show (in place, as the writers change rows, and by
// a new object in the old one's place), additions, removals, moves and sorts
// are committed one after another; the patched content is then compared
// with a full draw of the same document, node by node, text and every
// attribute. The edits are made on the stored fields found in the document,
// so a field added later is edited too.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useApp, inPage } from './harness.js';
import { rng, randomDoc } from '../unit/random-doc.js';
import { recActive, isRecSkipped } from '../../src/core/calc.js';

const READY = `document.querySelectorAll('.mo-btn').length === 12`;
const PROFILES = JSON.stringify([{ name: 'empty', pwd: '' }, { name: 'template', pwd: '' }]);
const app = useApp({ seed: { profiles: PROFILES, activeProfile: 'empty' }, clear: true, ready: READY });

const CASES = 120;
const BATCH = 20;

const TEXTS = ['', 'a', 'Nájem', 'x y', 'Zimní pneumatiky', '<b>', 'zz'];
const CATS = ['', '10', '20', '30', '40', 'unknown'];

// Fields the generator knows how to fill, with a new value of the right
// kind; `where` is the list the object stands in ('rec', 'ot', 'pevne',
// 'tekute', 'override'). An unknown field gets a text.
function valueFor(r, key, where, doc) {
  const int = (lo, hi) => lo + Math.floor(r() * (hi - lo + 1));
  const pick = (list) => list[int(0, list.length - 1)];
  const recIds = [...doc.rec.dovnitr, ...doc.rec.ven].map((it) => it.id);
  switch (key) {
    case 'name': case 'note': return pick(TEXTS);
    case 'amount': return int(-3, 30) * 100;
    case 'day': return int(1, 31);
    case 'from': case 'to': return int(0, 11);
    case 'months': return [...new Set(Array.from({ length: int(0, 5) }, () => int(0, 11)))].sort((a, b) => a - b);
    case 'cat': return pick(CATS);
    case 'type': return pick(['dovnitr', 'ven']);
    case 'kind': return pick(['asset', 'liability']);
    case 'inNetAssets': return r() < 0.5;
    case 'linkedRecId': return pick([null, 'gone', ...recIds]);
    case 'v': return where === 'tekute' && r() < 0.3 ? null : int(0, 100) * (where === 'tekute' ? 100 : 1000);
    case 'vday': return int(1, 31);
    case 'skip': return [...new Set(Array.from({ length: int(0, 3) }, () => pick(['gone', ...recIds])))];
    case 'recNote': return pick(TEXTS);
    default: return pick(TEXTS);
  }
}

// Every place of the document an edit can set: { path, key, field, where }
// (the object at `path` gets `key`; `field` names the kind of value).
function places(doc) {
  const out = [];
  const fields = (path, obj, where, optional) => {
    for (const k of new Set([...Object.keys(obj), ...optional])) {
      if (k === 'id') continue;
      if (k === 'v' || k === 'vday') {
        for (let m = 0; m < 12; m++) out.push({ path: [...path, k], key: m, field: k, where });
      } else {
        out.push({ path, key: k, field: k, where });
      }
    }
  };
  for (const dir of ['dovnitr', 'ven']) {
    doc.rec[dir].forEach((it, i) => fields(['rec', dir, i], it, 'rec', ['cat', 'note', 'to']));
  }
  for (const m of Object.keys(doc.ot)) doc.ot[m].forEach((o, i) => fields(['ot', m, i], o, 'ot', ['cat', 'note']));
  doc.pevne.forEach((row, i) => fields(['pevne', i], row, 'pevne', []));
  doc.tekute.forEach((row, i) => fields(['tekute', i], row, 'tekute', []));
  for (const m of Object.keys(doc.recOverrides)) {
    for (const id of Object.keys(doc.recOverrides[m])) fields(['recOverrides', m, id], doc.recOverrides[m][id], 'override', ['name', 'amount', 'day']);
  }
  for (let m = 0; m < 12; m++) {
    out.push({ path: ['recSkip'], key: String(m), field: 'skip', where: 'skip' });
    for (const it of [...doc.rec.dovnitr, ...doc.rec.ven]) out.push({ path: ['recNotes', String(m)], key: it.id, field: 'recNote', where: 'note' });
  }
  return out;
}

// The month a place belongs to, when it belongs to one.
const monthOf = (p) => (['ot', 'recOverrides', 'recSkip', 'recNotes'].includes(p.path[0])
  ? Number(p.path[0] === 'recSkip' ? p.key : p.path[1]) : null);

// One edit, as data the page applies (see apply() below), to the document
// as it stands; `mi` is the shown month or null, `nm` today's month.
function randomEdit(r, doc, mi, nm) {
  const int = (lo, hi) => lo + Math.floor(r() * (hi - lo + 1));
  const x = r();
  if (mi != null && x < 0.08) {
    return { kind: 'sort', sortKey: ['day', 'name', 'amount', 'type'][int(0, 3)], sortDir: r() < 0.5 ? 1 : -1 };
  }
  if (x < 0.2) {
    // A list gains, loses or reorders an entry.
    const m = String(mi != null && r() < 0.7 ? mi : int(0, 11));
    const lists = [['rec', 'dovnitr'], ['rec', 'ven'], ['ot', m], ['pevne'], ['tekute']];
    const path = lists[int(0, lists.length - 1)];
    const list = path.reduce((o, k) => o?.[k], doc) || [];
    const y = r();
    if (y < 0.4 || list.length === 0) {
      const id = `n${int(0, 1e9)}`;
      const entry = {
        rec: { id, name: 'nové', amount: int(1, 30) * 100, day: int(1, 31), from: int(0, 5), to: int(6, 11) },
        ot: { id, name: 'nová', amount: int(1, 30) * 100, day: int(1, 31), type: r() < 0.5 ? 'dovnitr' : 'ven', note: '' },
        pevne: { id, name: 'fix', kind: 'asset', inNetAssets: true, v: Array(12).fill(0).map(() => int(0, 9) * 1000), vday: {}, note: '', linkedRecId: null },
        tekute: { id, name: 'liq', note: '', v: Array(12).fill(null).map(() => (r() < 0.5 ? null : int(0, 9) * 100)) },
      }[path[0]];
      return { kind: 'insert', path, index: int(0, list.length), value: entry };
    }
    if (y < 0.75) return { kind: 'remove', path, index: int(0, list.length - 1) };
    return { kind: 'move', path, from: int(0, list.length - 1), to: int(0, list.length - 1) };
  }
  // A kind of place first (what the view shows), then a field, then a place
  // of that field: every field is edited about as often as any other.
  const groups = new Map();
  for (const p of places(doc)) {
    const m = monthOf(p);
    if (mi != null && p.where !== 'rec' && m !== mi) continue;
    if (mi == null && p.where === 'note') continue; // notes show in their month only
    const g = groups.get(p.where) || new Map();
    groups.set(p.where, g);
    if (!g.has(p.field)) g.set(p.field, []);
    g.get(p.field).push(p);
  }
  const items = [...doc.rec.dovnitr, ...doc.rec.ven];
  if (mi != null && items.length && (x > 0.75 || groups.size === 0)) return overrideEdit(r, doc, mi, items);
  if (groups.size === 0) return { kind: 'sort', sortKey: 'day', sortDir: 1 };
  const fieldsOf = [...groups.values()][int(0, groups.size - 1)];
  let list = [...fieldsOf.values()][int(0, fieldsOf.size - 1)];
  // An account table shows today's month.
  if ((list[0].field === 'v' || list[0].field === 'vday') && r() < 0.5) list = list.filter((q) => q.key === nm);
  const p = list[int(0, list.length - 1)];
  const value = valueFor(r, p.field, p.where, doc);
  // A writer may also put a new object in the old one's place.
  const replace = p.field !== 'v' && p.field !== 'vday' && p.where !== 'skip' && p.where !== 'note' && r() < 0.25;
  return { kind: replace ? 'replace' : 'set', path: p.path, key: p.key, value };
}

// An override of a recurring item in the shown month: a new one (equal to
// its item or not), the item made equal to its override, or the item
// changed under it. The row shows the override's fields either way, and is
// marked as changed only while the two differ.
function overrideEdit(r, doc, mi, items) {
  const int = (lo, hi) => lo + Math.floor(r() * (hi - lo + 1));
  // Mostly the rows the month shows, and those with an override.
  const shown = items.filter((i) => recActive(i, mi) && !isRecSkipped(doc, mi, i.id));
  const withOv = shown.filter((i) => doc.recOverrides[mi]?.[i.id]);
  const from = withOv.length && r() < 0.7 ? withOv : shown.length && r() < 0.9 ? shown : items;
  const it = from[int(0, from.length - 1)];
  const ov = doc.recOverrides[mi]?.[it.id];
  const dir = doc.rec.dovnitr.includes(it) ? 'dovnitr' : 'ven';
  const item = ['rec', dir, doc.rec[dir].indexOf(it)];
  if (!ov || r() < 0.3) {
    const made = { name: it.name, amount: r() < 0.5 ? it.amount : int(0, 30) * 10, day: it.day };
    return { kind: 'set', path: ['recOverrides'], key: String(mi), value: { ...doc.recOverrides[mi], [it.id]: made } };
  }
  if (r() < 0.5) {
    const same = Object.fromEntries(['name', 'amount', 'day'].filter((f) => ov[f] != null).map((f) => [f, ov[f]]));
    return { kind: 'assign', path: item, value: same };
  }
  return { kind: 'set', path: item, key: 'amount', value: int(0, 30) * 10 };
}

// Applies an edit to a plain document, as the page will: the generator
// reads the document as it will stand before the next edit.
function applyHere(doc, e) {
  const at = (path) => path.reduce((o, k) => (o[k] ??= {}), doc);
  if (e.kind === 'set' || e.kind === 'replace') {
    const obj = at(e.path);
    obj[e.key] = structuredClone(e.value);
  } else if (e.kind === 'assign') {
    Object.assign(at(e.path), structuredClone(e.value));
  } else if (e.kind === 'insert') {
    const list = at(e.path.slice(0, -1))[e.path.at(-1)] ??= [];
    list.splice(e.index, 0, structuredClone(e.value));
  } else if (e.kind === 'remove') {
    at(e.path).splice(e.index, 1);
  } else if (e.kind === 'move') {
    const list = at(e.path);
    list.splice(e.to, 0, ...list.splice(e.from, 1));
  }
}

function makeCase(seed) {
  const r = rng(seed);
  const doc = randomDoc(r);
  // Names that tell the rows apart: the generator's are all alike.
  for (const it of [...doc.rec.dovnitr, ...doc.rec.ven]) it.name = TEXTS[Math.floor(r() * TEXTS.length)];
  const month = r() < 0.6 ? Math.floor(r() * 12) : null;
  const settings = {
    advShowNote: r() < 0.8, advShowCat: r() < 0.8, advShowSymbols: r() < 0.5, showRecDiff: r() < 0.7,
    advAssetsMode: ['all', 'noFixed', 'noLia', 'noFixedNoLia'][Math.floor(r() * 4)],
  };
  const today = new Date(2026, Math.floor(r() * 12), 1 + Math.floor(r() * 28), 12);
  const work = structuredClone(doc);
  const edits = [];
  const n = 2 + Math.floor(r() * 7);
  for (let i = 0; i < n; i++) {
    const e = randomEdit(r, work, month, today.getMonth());
    applyHere(work, e);
    // Compared after some of the edits and after the last; the others are
    // patched over a patched view.
    e.check = i === n - 1 || r() < 0.4;
    edits.push(e);
  }
  return {
    seed, doc, month, settings, edits,
    today: today.getTime(),
    sortKey: ['day', 'name', 'amount', 'type'][Math.floor(r() * 4)],
    sortDir: r() < 0.5 ? 1 : -1,
    charts: r() < 0.3,
  };
}

// In the page: each case drawn in full, its edits committed one by one
// (each a patch); after an edit marked `check` the content is taken, drawn
// in full again from the same document and compared, and the next edit
// patches that draw. Returns the first difference, or null.
async function runCases(list) {
  const { ui, setToday, redraw } = await import('/core/state.js');
  const { commit, replaceDocument } = await import('/core/data.js');
  const { showDash, showMonth, sortMonth } = await import('/toolkit/nav.js');
  const content = document.getElementById('content');
  const snap = () => {
    const lines = [];
    const walk = (node, depth) => {
      let text = '';
      const flush = () => { if (text) lines.push(`${depth} "${text}"`); text = ''; };
      for (const c of node.childNodes) {
        if (c.nodeType === Node.TEXT_NODE) { text += c.data; continue; }
        if (c.nodeType !== Node.ELEMENT_NODE) continue;
        flush();
        // data-key-clicks marks where the keyboard's listener of
        // reachClickables is set, which nothing shows.
        const attrs = [...c.attributes].filter((a) => a.name !== 'data-key-clicks')
          .map((a) => `${a.name}="${a.value}"`).sort().join(' ');
        lines.push(`${depth} <${c.localName} ${attrs}>`);
        walk(c, depth + 1);
      }
      flush();
    };
    walk(content, 0);
    return lines;
  };
  const at = (path) => path.reduce((o, k) => (o[k] ??= {}), ui.data);
  const apply = (e) => {
    if (e.kind === 'sort') { sortMonth(e); return; }
    if (e.kind === 'set') {
      at(e.path)[e.key] = structuredClone(e.value);
    } else if (e.kind === 'replace') {
      const holder = at(e.path.slice(0, -1));
      holder[e.path.at(-1)] = { ...holder[e.path.at(-1)], [e.key]: structuredClone(e.value) };
    } else if (e.kind === 'assign') {
      Object.assign(at(e.path), structuredClone(e.value));
    } else if (e.kind === 'insert') {
      const holder = at(e.path.slice(0, -1));
      holder[e.path.at(-1)] ??= [];
      holder[e.path.at(-1)].splice(e.index, 0, structuredClone(e.value));
    } else if (e.kind === 'remove') {
      at(e.path).splice(e.index, 1);
    } else if (e.kind === 'move') {
      const l = at(e.path);
      l.splice(e.to, 0, ...l.splice(e.from, 1));
    }
    commit();
  };
  const chartsOpen = () => content.querySelector('.mo-charts-row')?.hidden === false;
  for (const c of list) {
    setToday(new Date(c.today));
    Object.assign(ui, c.settings);
    ui.sortKey = c.sortKey;
    ui.sortDir = c.sortDir;
    replaceDocument(ui.data, c.doc);
    if (c.month == null) showDash(); else showMonth(c.month);
    redraw();
    if (c.charts) content.querySelector('.analytics-toggle-btn').click();
    for (const [step, e] of c.edits.entries()) {
      apply(e);
      if (!e.check) continue;
      const patched = snap();
      const open = chartsOpen();
      // The same document in new objects: nothing drawn before is kept.
      replaceDocument(ui.data, structuredClone(ui.data));
      redraw();
      if (open) content.querySelector('.analytics-toggle-btn').click();
      const full = snap();
      const i = patched.findIndex((line, k) => line !== full[k]);
      if (i >= 0 || patched.length !== full.length) {
        const k = i >= 0 ? i : Math.min(patched.length, full.length);
        const around = (lines) => lines.slice(Math.max(0, k - 3), k + 2);
        return { seed: c.seed, step, at: k, patched: around(patched), full: around(full) };
      }
    }
  }
  return null;
}

test('after any sequence of edits, the patched month view and dashboard equal a full draw of the same document', async () => {
  for (let from = 0; from < CASES; from += BATCH) {
    const cases = Array.from({ length: BATCH }, (_, i) => makeCase(1000 + from + i));
    const diff = await inPage(app, runCases, cases);
    if (diff) {
      const c = cases.find((x) => x.seed === diff.seed);
      assert.fail(`seed ${diff.seed} (${c.month == null ? 'dashboard' : `month ${c.month}`}), `
        + `edits ${JSON.stringify(c.edits.slice(0, diff.step + 1))}\n`
        + `at line ${diff.at}, patched:\n  ${diff.patched.join('\n  ')}\nfull draw:\n  ${diff.full.join('\n  ')}`);
    }
  }
});
