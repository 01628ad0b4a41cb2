// Where the time of one change goes, in the shipped configuration (bench
// build, compositing off, real input): the dashboard's save of a recurring
// item and a category chosen in the month view, the same clicks as the
// interaction bench, on the example and the large profile.
//
// One copy of the page is built with timers around the parts of commit():
// the save (the history's look-up, JSON.stringify, the storage write, the
// host's send, the history's record) and the redraw (render(), building
// the DOM). The page's mark adds the event's own time and the first
// animation frame, so the rest splits into the input's delivery, the
// handler around commit(), and the frame (style, layout, paint) up to the
// painted one. The same build runs in five modes, chosen by a custom
// property the bench build's style override sets (the page reads it once),
// so no mode needs a build of its own:
//   full      as shipped, timed;
//   layout    as shipped, and the style and layout of the new DOM forced
//             and timed right after render();
//   nosave    the save left out (nothing written);
//   noredraw  saved, but nothing redrawn: the best a patch of the changed
//             nodes could reach (it would still draw the changed cell);
//   nothing   neither: the input, its handler and two frames alone;
//   rebuild   as shipped, but the dashboard drops the parts it keeps and
//             draws the whole of itself anew, as before it kept them.
// ZORVANTA_BENCH_PARTS_MODES=full,rebuild runs some of the modes.
//
// Run as a section of run.mjs (--only parts).
import fs from 'node:fs';
import path from 'node:path';
import { session, docs, ACTIONS, makeTemplate } from './interact.mjs';
import { buildVariant } from './variants.mjs';
import { retried } from './startup.mjs';
import { median, fixed } from './stats.mjs';

export const MODES = ['full', 'layout', 'nosave', 'noredraw', 'nothing', 'rebuild'];
const RUN_MODES = process.env.ZORVANTA_BENCH_PARTS_MODES ? process.env.ZORVANTA_BENCH_PARTS_MODES.split(',') : MODES;

// The clicks: to the month view, a category, back, a recurring item saved.
const STEPS = [
  'dashboard → month view ("this month" in the header)',
  'month view: open the category picker',
  'month view: choose a category (commit)',
  'month view → dashboard (Escape)',
  // As in the interaction bench: these two bring the recurring list into
  // view (in the large profile it is below the screen) and leave it open.
  'dashboard: collapse a recurring list',
  'dashboard: open it again',
  'dashboard: open a recurring item',
  'dashboard: save it unchanged (commit)',
];
export const MEASURED = {
  'dashboard: save it unchanged (commit)': 'dashboard save',
  'month view: choose a category (commit)': 'month view category',
};

function replaceOnce(file, from, to) {
  const s = fs.readFileSync(file, 'utf8');
  if (!s.includes(from)) throw new Error(`${path.basename(file)}: the text to instrument is gone: ${from.split('\n')[0]}`);
  fs.writeFileSync(file, s.replace(from, to));
}

// The timers and the modes, written into a copy of src/.
function instrument(src) {
  const data = path.join(src, 'core', 'data.js');
  const state = path.join(src, 'core', 'state.js');
  const lap = `const benchP = (globalThis.benchParts ||= {});
  let benchT = performance.now();
  const benchLap = (k) => { const t = performance.now(); benchP[k] = (benchP[k] || 0) + t - benchT; benchT = t; };
`;
  replaceOnce(data, 'export function save({ removed = null, text: made = null } = {}) {\n  lastStep = null;\n',
    `export function save({ removed = null, text: made = null } = {}) {\n  lastStep = null;\n  ${lap}`);
  replaceOnce(data, '  const text = made ?? JSON.stringify(ui.data);\n  if (!writeItem(key, text)) return false;\n  lastStep = recordChange(key, before, text, removed);\n',
    `  benchLap('history');
  const text = made ?? JSON.stringify(ui.data);
  benchLap('stringify');
  if (!writeItem(key, text)) return false;
  benchLap('store');
  lastStep = recordChange(key, before, text, removed);
  benchLap('record');
`);
  replaceOnce(data, 'export function commit({ removed = null, text = null } = {}) {\n  const ok = save({ removed, text });\n',
    `let benchMode = null;
export function commit({ removed = null, text = null } = {}) {
  benchMode ??= getComputedStyle(document.documentElement).getPropertyValue('--bench-change').trim() || 'full';
  ${lap}  benchP.commitStart = benchT;
  benchP.mode = benchMode;
  const ok = benchMode === 'nosave' || benchMode === 'nothing' ? true : save({ removed, text });
  benchLap('save');
`);
  replaceOnce(data, '  redraw({ patch: true });\n',
    `  if (benchMode !== 'noredraw' && benchMode !== 'nothing') redraw({ patch: true });
  benchLap('render');
  if (benchMode === 'layout') { void document.body.offsetHeight; benchLap('layout'); }
  benchP.commitEnd = benchT;
  benchP.commits = (benchP.commits || 0) + 1;
`);
  replaceOnce(path.join(src, 'views', 'render-dash.js'), '  keptContext = context;\n',
    `  if (getComputedStyle(document.documentElement).getPropertyValue('--bench-change').trim() === 'rebuild') {
    kept.clear();
    el.textContent = '';
  }
  keptContext = context;
`);
  replaceOnce(state, '  return kept(key, text);\n}',
    `  const benchJ = performance.now();
  const benchOk = kept(key, text);
  const benchP = (globalThis.benchParts ||= {});
  benchP.journal = (benchP.journal || 0) + performance.now() - benchJ;
  return benchOk;
}`);
}

// `rounds` starts of each mode, interleaved, with `perStart` counted clicks
// in each (after a warm-up one).
export async function benchChangeParts(year, { rounds = 2, perStart = 2 } = {}) {
  const { dir, bin } = buildVariant('change timed in its parts', instrument);
  const actions = STEPS.map((n) => {
    const a = ACTIONS.find((x) => x.name === n);
    if (!a) throw new Error(`no action "${n}" in interact.mjs`);
    return a;
  });
  // The large profile's recurring rows are drawn a frame after the redraw,
  // later than the mark that reports the targets: a key the page has no use
  // for gives a mark with their places (not counted).
  actions.splice(actions.findIndex((a) => a.click === 'recRow'), 0, { name: 'a key the page does not use', key: 'F20' });
  const out = {};
  try {
    // BENCH_DOCS=name,… picks other documents (the month of 10 000 items).
    const picked = process.env.BENCH_DOCS ? process.env.BENCH_DOCS.split(',') : ['example', 'large'];
    for (const doc of docs(year, new Date().getMonth()).filter((d) => picked.includes(d.name))) {
      const template = await makeTemplate(bin, doc.entries);
      try {
        // The modes one after another, round after round, so a busy spell
        // of the machine falls on all of them.
        for (let r = 0; r < rounds; r++) {
          for (const mode of RUN_MODES) {
            const rec = {};
            await retried(`parts ${doc.name} ${mode}`, () => session(bin, template, doc, perStart, rec,
              { actions, env: { ZORVANTA_BENCH_CSS: `:root { --bench-change: ${mode}; }` } }), 2);
            for (const [name, label] of Object.entries(MEASURED)) {
              const x = rec[name];
              if (!x) continue;
              const key = `${doc.name}/${label}/${mode}`;
              const o = (out[key] ||= { total: [], marks: [] });
              o.total.push(...x.xs);
              o.marks.push(...x.marks);
            }
          }
        }
      } finally {
        fs.rmSync(template, { recursive: true, force: true });
      }
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  return out;
}

// One row per document, action and mode: medians of each part (ms).
export function partsRows(out) {
  const rows = [];
  for (const [key, o] of Object.entries(out)) {
    const [doc, action, mode] = key.split('/');
    const m = (f) => median(o.marks.map(f).filter(Number.isFinite));
    const p = (k) => m((x) => (x.parts ? x.parts[k] ?? 0 : NaN));
    rows.push({
      doc, action, mode, n: o.total.length,
      total: median(o.total),
      // xdotool, X and GTK up to the page's event, and the mark's message.
      outside: median(o.total.map((t, i) => t - (o.marks[i].exactPaintedMs - o.marks[i].inputMs))),
      queue: m((x) => x.exactDrawnMs - x.inputMs),
      before: m((x) => (x.parts ? x.parts.commitStart - x.exactDrawnMs : NaN)),
      history: p('history'), stringify: p('stringify'), store: p('store') - p('journal'), journal: p('journal'),
      record: p('record'), save: p('save'), render: p('render'), layout: mode === 'layout' ? p('layout') : NaN,
      toFrame: m((x) => (x.parts ? x.frameMs - x.parts.commitEnd : NaN)),
      frame: m((x) => x.exactPaintedMs - x.frameMs),
      commits: m((x) => x.parts?.commits ?? 0),
    });
  }
  return rows;
}

export function partsTable(rows) {
  const lines = [
    '| profile | change | mode | n | to the painted frame | outside the page | event queued | handler before commit() | history look-up | JSON.stringify | storage write | journal send | history record | save in all | render() | style + layout (forced) | after commit() to the first frame | first → painted frame |',
    '|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|',
  ];
  for (const r of rows) {
    const f = (x) => fixed(x, 1);
    lines.push(`| ${r.doc} | ${r.action} | ${r.mode} | ${r.n} | ${f(r.total)} | ${f(r.outside)} | ${f(r.queue)} | ${f(r.before)} | ` +
      `${f(r.history)} | ${f(r.stringify)} | ${f(r.store)} | ${f(r.journal)} | ${f(r.record)} | ${f(r.save)} | ${f(r.render)} | ` +
      `${f(r.layout)} | ${f(r.toFrame)} | ${f(r.frame)} |`);
  }
  return lines;
}
