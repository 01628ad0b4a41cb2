// The switch between the dashboard and the month view, two builds of the
// bench program against each other, interleaved start by start on the same
// documents: `node bench/switch.mjs OLD_BIN [NEW_BIN] [--rounds N]`
// (NEW_BIN: build/host/zorvanta-bench). Each start opens the month of today
// from the header and goes back with Escape, a warm-up round and N counted;
// both marks (the page's frame and the pixels), and the first open of each
// start on its own line.
import fs from 'node:fs';
import path from 'node:path';
import { session, docs, ACTIONS } from './interact.mjs';
import { makeTemplate } from './startup.mjs';
import { summary, fixed } from './stats.mjs';
import { stopPixelWatcher } from './pixels.mjs';

const args = process.argv.slice(2);
const flag = (name, dflt) => { const i = args.indexOf(`--${name}`); return i >= 0 ? args.splice(i, 2)[1] : dflt; };
const ROUNDS = Number(flag('rounds', '3'));
const STARTS = Number(flag('starts', '2'));
const [oldBin, newBin = path.join(process.env.ZORVANTA_BUILD_DIR || 'build', 'host', 'zorvanta-bench')] = args;
const YEAR = new Date().getFullYear();
const actions = ACTIONS.filter((a) => a.click === 'thisMonth' || a.name.startsWith('month view → dashboard'));
const pick = process.env.BENCH_DOCS?.split(',');

const s = (xs) => (xs.length ? summary(xs) : null);
const show = (x) => (x ? `${fixed(x.median, 0)} ms (${fixed(x.min, 0)}–${fixed(x.max, 0)}, n ${x.n})` : '–');
const lines = ['| document | action | mark | old | new |', '|---|---|---|---|---|'];
for (const doc of docs(YEAR, new Date().getMonth()).filter((d) => !pick || pick.includes(d.name))) {
  const template = await makeTemplate(newBin, doc.entries);
  const out = { old: {}, new: {} };
  try {
    for (let i = 0; i < STARTS; i++) {
      for (const [tag, bin] of [['old', oldBin], ['new', newBin]]) {
        await session(bin, template, { ...doc, readOnly: false }, ROUNDS, out[tag], { actions });
      }
    }
  } finally {
    fs.rmSync(template, { recursive: true, force: true });
  }
  for (const a of actions) {
    const o = out.old[a.name];
    const n = out.new[a.name];
    if (!o || !n) continue;
    lines.push(`| ${doc.name} | ${a.name} | page | ${show(s(o.xs))} | ${show(s(n.xs))} |`);
    lines.push(`| ${doc.name} | ${a.name} | pixels | ${show(s(o.px))} | ${show(s(n.px))} |`);
    const f = (r) => s(r.first.map((x) => x.px).filter(Number.isFinite));
    lines.push(`| ${doc.name} | ${a.name}, first in a start | pixels | ${show(f(o))} | ${show(f(n))} |`);
  }
  console.log(lines.join('\n'));
}
stopPixelWatcher();
fs.mkdirSync('bench/out', { recursive: true });
fs.writeFileSync('bench/out/switch.md', lines.join('\n') + '\n');
