// Builds the page the program ships: the ES modules of src/ bundled into one
// script and the style sheets into one sheet, both named by their content's
// hash, an index.html that loads just those two, and the assets they use.
// The engine otherwise fetched 46 modules and 14 sheets one after another
// through our scheme before the first draw. src/ stays as it is: it is what
// a reader reads, what Node's tests import and what the test build serves.
//
//   node scripts/build-page.mjs <src dir> <out dir> <gresource xml>
//
// Run by CMake (host/CMakeLists.txt) whenever a page file changes.
import { build } from 'esbuild';
import fs from 'node:fs';
import path from 'node:path';

const [srcArg, outArg, xmlArg] = process.argv.slice(2);
if (!srcArg || !outArg || !xmlArg) {
  console.error('usage: node scripts/build-page.mjs <src dir> <out dir> <gresource xml>');
  process.exit(2);
}
const SRC = path.resolve(srcArg);
const OUT = path.resolve(outArg);

const html = fs.readFileSync(path.join(SRC, 'index.html'), 'utf8');
// The entry document names the sheets and the module scripts in their order;
// the bundle keeps that order.
const sheets = [...html.matchAll(/^<link rel="stylesheet" href="([^"]+)">\n/gm)].map((m) => m[1]);
const scripts = [...html.matchAll(/^<script type="module" src="([^"]+)"><\/script>\n/gm)].map((m) => m[1]);
if (!sheets.length || !scripts.length) throw new Error('index.html: no style sheet or module script found');

fs.rmSync(OUT, { recursive: true, force: true });
fs.mkdirSync(OUT, { recursive: true });

const common = {
  bundle: true,
  write: true,
  outdir: OUT,
  outbase: SRC,
  entryNames: 'page-[hash]',
  assetNames: '[dir]/[name]',
  // Fonts and images a sheet points at keep their place under assets/.
  loader: { '.woff2': 'file', '.woff': 'file', '.png': 'file', '.svg': 'file' },
  minify: true,
  legalComments: 'none',
  target: 'safari17',
  logLevel: 'warning',
  metafile: true,
};
const js = await build({
  ...common,
  stdin: { contents: scripts.map((s) => `import './${s}';`).join('\n'), resolveDir: SRC, sourcefile: 'page.js', loader: 'js' },
  format: 'esm',
});
const css = await build({
  ...common,
  stdin: { contents: sheets.map((s) => `@import "./${s}";`).join('\n'), resolveDir: SRC, sourcefile: 'page.css', loader: 'css' },
});
// A warning here is a fault in the page (an unclosed rule swallows the ones
// after it), so it stops the build.
const warnings = [...js.warnings, ...css.warnings];
if (warnings.length) {
  console.error(`build-page: ${warnings.length} warning(s) above; the page is not built`);
  process.exit(1);
}
const outName = (result, ext) => {
  const f = Object.keys(result.metafile.outputs).find((o) => o.endsWith(ext) && path.basename(o).startsWith('page-'));
  return path.basename(f);
};
const jsName = outName(js, '.js');
const cssName = outName(css, '.css');

// Images the scripts and the entry document name by address are not seen by
// the bundler: every file of assets/ but the fonts (the sheet brought the
// faces it uses) goes along.
for (const e of fs.readdirSync(path.join(SRC, 'assets'), { withFileTypes: true })) {
  if (!e.isFile()) continue;
  fs.mkdirSync(path.join(OUT, 'assets'), { recursive: true });
  fs.copyFileSync(path.join(SRC, 'assets', e.name), path.join(OUT, 'assets', e.name));
}

let page = html.replace(/^<link rel="stylesheet" href="[^"]+">\n/gm, '');
page = page.replace(/^<script type="module" src="[^"]+"><\/script>\n/gm, '');
page = page.replace('</head>', `<link rel="stylesheet" href="${cssName}">\n</head>`);
page = page.replace('</body>', `<script type="module" src="${jsName}"></script>\n</body>`);
fs.writeFileSync(path.join(OUT, 'index.html'), page);

// The resource list for glib-compile-resources, written only when it
// changed, so an unchanged page does not recompile the bundle.
const files = [];
const walk = (dir, rel) => {
  for (const e of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name))) {
    if (e.isDirectory()) walk(path.join(dir, e.name), `${rel}${e.name}/`);
    else files.push(`${rel}${e.name}`);
  }
};
walk(OUT, '');
const esc = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
const xml = '<?xml version="1.0" encoding="UTF-8"?>\n<gresources>\n  <gresource prefix="/zorvanta/page">\n' +
  files.map((f) => `    <file>${esc(f)}</file>\n`).join('') + '  </gresource>\n</gresources>\n';
const old = fs.existsSync(xmlArg) ? fs.readFileSync(xmlArg, 'utf8') : '';
if (old !== xml) fs.writeFileSync(xmlArg, xml);
