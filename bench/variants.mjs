// Where the start-up, the first frame and the memory go: the program against
// changed forms of itself and the floor, interleaved, each run on its own
// fresh data folder (and a copy of the large profile where asked).
//
// Three kinds of change:
// - css: a style sheet laid over the page's own by the bench build
//   (ZORVANTA_BENCH_CSS), so a family of properties is weighed without a
//   rebuild;
// - env: other environment for the same binary (window size, fontconfig);
// - change: a copy of the tree with one change to src/, built anew.
//
// Run as a section of run.mjs (--only variants).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { measureOnce, freshHome, copyHome, makeLargeTemplate } from './startup.mjs';
import { summary, fixed, median } from './stats.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const ALL = '*, *::before, *::after';

// The bundled fonts given to the engine as system fonts: a fontconfig file of
// our own that keeps the system's set-up and adds the font folder. The
// packages name Space Grotesk's static files "Space Grotesk Light"; the scan
// rule gives them the family the style sheets ask for.
function fontconfigFile(dir, fontDir) {
  const file = path.join(dir, 'fonts.conf');
  fs.mkdirSync(path.join(dir, 'fc-cache'), { recursive: true });
  fs.writeFileSync(file, `<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <cachedir>${path.join(dir, 'fc-cache')}</cachedir>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <dir>${fontDir}</dir>
  <match target="scan">
    <test name="family"><string>Space Grotesk Light</string></test>
    <edit name="family" mode="assign" binding="same"><string>Space Grotesk</string></edit>
  </match>
</fontconfig>
`);
  return file;
}

// name → { css | env | change, profiles }. `profiles` lists where it runs.
export const VARIANTS = {
  // Each module and style sheet a file of its own, fetched one after another
  // through our scheme, as before the page was built into one of each.
  'page as its sources (46 modules, 14 sheets)': { binary: 'zorvanta-bench-sources', profiles: ['fresh', 'large'] },
  'no shadows': { css: `${ALL} { box-shadow: none !important; text-shadow: none !important; }` },
  'no rounded corners': { css: `${ALL} { border-radius: 0 !important; }` },
  'no gradients or background images': { css: `${ALL} { background-image: none !important; }` },
  'no opacity': { css: `${ALL} { opacity: 1 !important; }` },
  'no transitions or animations': { css: `${ALL} { transition: none !important; animation: none !important; }` },
  'no filters or backdrop blur': { css: `${ALL} { filter: none !important; backdrop-filter: none !important; -webkit-backdrop-filter: none !important; }` },
  'no text-rendering or smoothing hints': { css: `${ALL} { text-rendering: auto !important; -webkit-font-smoothing: auto !important; }` },
  'all of the above at once': { css: null }, // filled in below
  // The highlighted cards' shadow as it was before it became an image.
  'cards with their blurred box-shadow, as before': {
    css: '.bil-card.highlight { box-shadow: var(--e1) !important; } .bil-card.highlight::before { display: none !important; }',
    profiles: ['fresh', 'large'],
  },
  // The dashboard's sections laid out apart, the ones below the screen not
  // laid out or painted until they come near it.
  'sections contained, off-screen ones skipped (content-visibility)': {
    css: '.bil-section, .acc-simple-wrap, .months-grid, .rec-section, .it-wrap { contain: layout style; } ' +
      '.acc-simple-wrap, .rec-section { content-visibility: auto; contain-intrinsic-size: auto 1200px; }',
    profiles: ['fresh', 'large'],
  },
  'one system font for all text (DejaVu Sans)': { css: `${ALL} { font-family: "DejaVu Sans" !important; }`, profiles: ['fresh', 'large'] },
  // On a screen of 1080 lines the window is fitted to the screen; this one
  // runs on the taller screen bench/run.sh starts, at the window's own size.
  'window at its full 1920×1800 (floor too)': {
    env: () => (process.env.ZORVANTA_BENCH_TALL_DISPLAY
      ? { DISPLAY: process.env.ZORVANTA_BENCH_TALL_DISPLAY, ZORVANTA_BENCH_WINDOW: '1920x1800' } : null),
    floorToo: true, profiles: ['fresh', 'large'],
  },
  'bundled fonts as system fonts (fontconfig)': {
    change: (src) => fs.writeFileSync(path.join(src, 'assets', 'fonts', 'fonts.css'), '/* the engine finds the faces through fontconfig */\n'),
    env: (dir) => ({ FONTCONFIG_FILE: fontconfigFile(dir, path.join(dir, 'src', 'assets', 'fonts')) }),
    profiles: ['fresh', 'large'],
  },
  // The page's web fonts arrive one by one during the first layouts, and each
  // arrival lays the page out again; this waits for the body font's three
  // weights (both subsets) before the first draw.
  'body font loaded before the first draw': {
    change: (src) => {
      const f = path.join(src, 'shell', 'app.js');
      const s = fs.readFileSync(f, 'utf8');
      const t = s.replace('  checkStartupAuth(render);\n', `  const fam = getComputedStyle(document.body).fontFamily;
  Promise.all([400, 600, 700].map((w) => document.fonts.load(\`\${w} 16px \${fam}\`, 'aář')))
    .catch(() => {}).then(() => checkStartupAuth(render));
`);
      if (t === s) throw new Error('checkStartupAuth(render) not found in app.js');
      fs.writeFileSync(f, t);
    },
    profiles: ['fresh', 'large'],
  },
  'every row of the long lists drawn at once (no window)': {
    change: (src) => {
      const f = path.join(src, 'toolkit', 'row-window.js');
      const s = fs.readFileSync(f, 'utf8');
      const t = s.replace(/const MARGIN_ROWS = \d+;/, 'const MARGIN_ROWS = Infinity;');
      if (t === s) throw new Error('MARGIN_ROWS not found in row-window.js');
      fs.writeFileSync(f, t);
    },
    profiles: ['large'],
  },
  // The dashboard's account tables with every row drawn, as before they
  // drew what is seen (the recurring lists stay windowed).
  'account tables drawn whole (no window)': {
    change: (src) => {
      const f = path.join(src, 'views', 'render-accounts.js');
      const s = fs.readFileSync(f, 'utf8');
      const t = s.replace('  return windowRows({\n    kind,', '  return wholeRows({\n    kind,')
        + '\nfunction wholeRows(o) { const w = windowRows(o); return { ...w, update: () => w.all() }; }\n';
      if (!t.includes('return wholeRows(')) throw new Error('windowRows( not found in render-accounts.js');
      fs.writeFileSync(f, t);
    },
    profiles: ['large'],
  },
  // Engine settings that trade speed for memory: the JavaScript engine's
  // optimizing tiers, all of its compilers, and the system allocator instead
  // of the engine's own.
  'JavaScript without the optimizing compilers (JSC_useDFGJIT=0)': { env: { JSC_useDFGJIT: '0' }, profiles: ['fresh', 'large'] },
  'JavaScript interpreted only (JSC_useJIT=0)': { env: { JSC_useJIT: '0' }, profiles: ['fresh', 'large'] },
  'system malloc for the engine (Malloc=1)': { env: { Malloc: '1' }, profiles: ['fresh', 'large'] },
  // The engine's set-up of GPU buffer sharing, which the program skips when
  // it does not composite (host/window/window.cpp): as before, and the floor spared
  // it too, to tell the program's own gain from the engine's.
  'engine sets up GPU buffer sharing, as before (WEBKIT_DISABLE_DMABUF_RENDERER=0)': {
    env: { WEBKIT_DISABLE_DMABUF_RENDERER: '0' }, profiles: ['fresh', 'large'],
  },
  'no GPU buffer sharing, floor too (WEBKIT_DISABLE_DMABUF_RENDERER=1)': {
    env: { WEBKIT_DISABLE_DMABUF_RENDERER: '1' }, floorToo: true, profiles: ['fresh', 'large'],
  },
  'no style sheets': {
    change: (src) => {
      const f = path.join(src, 'index.html');
      fs.writeFileSync(f, fs.readFileSync(f, 'utf8').replace(/^.*rel="stylesheet".*\n/gm, ''));
    },
    profiles: ['fresh', 'large'],
  },
};
VARIANTS['all of the above at once'].css = Object.values(VARIANTS).filter((v) => v.css).slice(0, 7).map((v) => v.css).join('\n');

export function buildVariant(name, change) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'zorvanta-variant-'));
  for (const entry of fs.readdirSync(ROOT)) {
    if (['build', 'node_modules', '.git'].includes(entry) || entry.startsWith('build-')) continue;
    fs.cpSync(path.join(ROOT, entry), path.join(dir, entry), { recursive: true });
  }
  // The page's build step needs the packages (esbuild); they are the same
  // for every copy.
  fs.symlinkSync(path.join(ROOT, 'node_modules'), path.join(dir, 'node_modules'));
  change(path.join(dir, 'src'));
  const b = path.join(dir, 'build');
  execFileSync('cmake', ['-S', dir, '-B', b, '-DCMAKE_BUILD_TYPE=RelWithDebInfo', '-DBUILD_TESTING=OFF'], { stdio: 'ignore' });
  execFileSync('cmake', ['--build', b, '-j4', '--target', 'zorvanta-bench'], { stdio: 'ignore' });
  process.stderr.write(`built "${name}"\n`);
  return { dir, bin: path.join(b, 'host', 'zorvanta-bench') };
}

export async function benchVariants(RUNS, BUILD, year) {
  const lines = [];
  const ours = path.join(BUILD, 'host', 'zorvanta-bench');
  const floor = path.join(BUILD, 'bench', 'zorvanta-floor');
  const dirs = [];
  const entries = [{ name: 'program', bin: ours, env: {}, profiles: ['fresh', 'large'] }];
  // ZORVANTA_BENCH_VARIANTS=name,name picks some (the rest take long).
  const picked = process.env.ZORVANTA_BENCH_VARIANTS ? process.env.ZORVANTA_BENCH_VARIANTS.split(',') : null;
  for (const [name, v] of Object.entries(VARIANTS)) {
    if (picked && !picked.some((p) => name.startsWith(p))) continue;
    let bin = v.binary ? path.join(BUILD, 'host', v.binary) : ours;
    let dir = null;
    if (v.change) ({ dir, bin } = buildVariant(name, v.change));
    if (dir) dirs.push(dir);
    const env = typeof v.env === 'function' ? v.env(dir) : { ...(v.env || {}) };
    if (env === null) {
      lines.push(`"${name}" left out: it needs ZORVANTA_BENCH_TALL_DISPLAY (bench/run.sh starts that screen).`, '');
      continue;
    }
    if (v.css) env.ZORVANTA_BENCH_CSS = v.css;
    entries.push({ name, bin, env, profiles: v.profiles || ['fresh'] });
    if (v.floorToo) entries.push({ name: `floor, ${name.replace(/ \(floor too\)/, '')}`, bin: floor, env, profiles: v.profiles, floor: true });
  }
  entries.push({ name: 'floor', bin: floor, env: {}, profiles: ['fresh', 'large'], floor: true });

  const template = await makeLargeTemplate(ours, year);
  const raw = {};
  try {
    for (const profile of ['fresh', 'large']) {
      const here = entries.filter((e) => e.profiles.includes(profile));
      const res = Object.fromEntries(here.map((e) => [e.name, []]));
      for (let r = 0; r <= RUNS; r++) {
        for (const e of here) {
          // The floor never gets the large profile: it has no page to draw it.
          const home = profile === 'large' && !e.floor ? copyHome(template, 'variant') : freshHome('variant');
          try {
            const x = await measureOnce(e.bin, { home, tag: e.name, env: e.env, idle: false });
            x.firstFrame = x.info.paintedMs - x.info.drawnMs;
            x.drawnMs = x.info.drawnMs;
            x.paintedMs = x.info.paintedMs;
            if (r) res[e.name].push(x);
            process.stderr.write(`  variants ${profile} ${e.name} #${r}: ${fixed(x.startMs)} ms, frame ${x.firstFrame} ms, ` +
              `${fixed(x.dirtyMb)} MB dirty, ${x.info.viewport}\n`);
          } finally {
            fs.rmSync(home, { recursive: true, force: true });
          }
        }
      }
      raw[profile] = res;
      const fl = (k) => median(res.floor.map((x) => x[k]));
      lines.push(`### ${profile === 'fresh' ? 'Fresh data folder' : 'Large profile'}`, '');
      lines.push(`${RUNS} interleaved runs of each after a warm-up round; medians; ratios to the floor of the same run ` +
        '(page times in ms after navigation start; "drawn → painted" is the first frame).', '');
      lines.push('| build | start-up | ratio | drawn | painted | drawn → painted | Pss MB | ratio | private dirty MB | ratio | viewport |');
      lines.push('|---|---|---|---|---|---|---|---|---|---|---|');
      for (const [name, xs] of Object.entries(res)) {
        const m = (k) => median(xs.map((x) => x[k]));
        const isFloor = name === 'floor';
        lines.push(`| ${name} | ${fixed(m('startMs'))} ms | ${fixed(m('startMs') / fl('startMs'), 2)} | ` +
          `${isFloor ? '–' : fixed(m('drawnMs'), 0)} | ${fixed(m('paintedMs'), 0)} | ${isFloor ? '–' : fixed(m('firstFrame'), 0)} | ` +
          `${fixed(m('pssMb'))} | ${fixed(m('pssMb') / fl('pssMb'), 2)} | ${fixed(m('dirtyMb'))} | ${fixed(m('dirtyMb') / fl('dirtyMb'), 2)} | ` +
          `${[...new Set(xs.map((x) => x.info.viewport))].join(', ')} |`);
      }
      const spread = Object.entries(res).map(([n, xs]) => `${n} ${fixed(summary(xs.map((x) => x.startMs)).min)}–${fixed(summary(xs.map((x) => x.startMs)).max)}`);
      lines.push('', `Start-up spread (min–max ms): ${spread.join('; ')}.`, '');
    }
  } finally {
    fs.rmSync(template, { recursive: true, force: true });
    for (const d of dirs) fs.rmSync(d, { recursive: true, force: true });
  }
  return { lines, raw };
}
