// The switch between the dashboard and the month view, builds of the bench
// program against each other, interleaved start by start on the same
// documents, the order turned round at each start:
// `node bench/switch.mjs NAME=BIN ... [--rounds N] [--starts N]` (the first
// is the one the others are held to). Each start opens the month of today
// from the header and goes back with Escape, a warm-up round and N counted;
// both marks (the page's frame and the pixels), and the first open of each
// start on its own line.
import fs from 'node:fs';
import { session, docs, ACTIONS } from './interact.mjs';
import { makeTemplate } from './startup.mjs';
import { summary, fixed } from './stats.mjs';
import { stopPixelWatcher } from './pixels.mjs';

const args = process.argv.slice(2);
const flag = (name, dflt) => { const i = args.indexOf(`--${name}`); return i >= 0 ? args.splice(i, 2)[1] : dflt; };
const ROUNDS = Number(flag('rounds', '3'));
const STARTS = Number(flag('starts', '2'));
// --scrolled: each round first clicks a recurring list's eye far down the
// dashboard (scrolling there with the wheel), so the month is opened from a
// dashboard scrolled away from its top.
const SCROLLED = args.includes('--scrolled') && args.splice(args.indexOf('--scrolled'), 1);
const bins = args.map((a) => a.split('='));
const first = bins[0][1];
const YEAR = new Date().getFullYear();
const actions = ACTIONS.filter((a) => a.click === 'thisMonth' || a.name.startsWith('month view → dashboard')
  || (SCROLLED && a.name === 'dashboard: collapse a recurring list'));
if (SCROLLED) actions.unshift(actions.pop());
const pick = process.env.BENCH_DOCS?.split(',');

const s = (xs) => (xs.length ? summary(xs) : null);
const show = (x) => (x ? `${fixed(x.median, 0)} ms (${fixed(x.min, 0)}–${fixed(x.max, 0)}, n ${x.n})` : '–');
const lines = [`| document | action | mark | ${bins.map((b) => b[0]).join(' | ')} |`, `|---|---|---|${bins.map(() => '---').join('|')}|`];
for (const doc of docs(YEAR, new Date().getMonth()).filter((d) => !pick || pick.includes(d.name))) {
  const template = await makeTemplate(first, doc.entries);
  const out = Object.fromEntries(bins.map(([tag]) => [tag, {}]));
  try {
    for (let i = 0; i < STARTS; i++) {
      const order = [...bins.slice(i % bins.length), ...bins.slice(0, i % bins.length)];
      for (const [tag, bin] of order) {
        await session(bin, template, { ...doc, readOnly: false }, ROUNDS, out[tag], { actions });
      }
    }
  } finally {
    fs.rmSync(template, { recursive: true, force: true });
  }
  for (const a of actions) {
    const recs = bins.map(([tag]) => out[tag][a.name]);
    if (recs.some((r) => !r)) continue;
    const f = (r) => s(r.first.map((x) => x.px).filter(Number.isFinite));
    lines.push(`| ${doc.name} | ${a.name} | page | ${recs.map((r) => show(s(r.xs))).join(' | ')} |`);
    lines.push(`| ${doc.name} | ${a.name} | pixels | ${recs.map((r) => show(s(r.px))).join(' | ')} |`);
    lines.push(`| ${doc.name} | ${a.name}, first in a start | pixels | ${recs.map((r) => show(f(r))).join(' | ')} |`);
  }
  console.log(lines.join('\n'));
}
stopPixelWatcher();
fs.mkdirSync('bench/out', { recursive: true });
fs.writeFileSync('bench/out/switch.md', lines.join('\n') + '\n');
