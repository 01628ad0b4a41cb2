// The interface fonts: copies them out of the installed @fontsource packages
// into src/assets/fonts/, where the build embeds them with the rest of the
// page, and writes their @font-face rules next to them as fonts.css (base.css
// imports it). The table below is the only list of fonts and weights; family
// names and subset ranges come from the packages themselves.
//
// Run as a script by setup.sh; imported by the unit tests.
import { copyFileSync, existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
export const FONT_DIR = join(root, 'src', 'assets', 'fonts');
export const FONT_CSS = join(FONT_DIR, 'fonts.css');
const PACKAGES = join(root, 'node_modules', '@fontsource');

// A font that is offered in the settings but not listed here is taken from
// the system.
export const FAMILIES = [
  { pkg: 'space-grotesk', weights: [400, 600, 700] },
  { pkg: 'faculty-glyphic', weights: [400] },
  { pkg: 'jetbrains-mono', weights: [400, 600, 700] },
];

// Latin for English, latin-ext for the Czech letters (č, ř, ů and the like);
// the engine fetches a file only when the page shows characters of its range.
// Their ranges share a few combining marks; of two faces that both cover a
// character the one written later wins, so latin comes last.
export const SUBSETS = ['latin-ext', 'latin'];

const fileName = (pkg, subset, weight) => `${pkg}-${subset}-${weight}-normal.woff2`;

function packageJson(pkg, name) {
  return JSON.parse(readFileSync(join(PACKAGES, pkg, name), 'utf8'));
}

// Every face of the table: family, weight, subset, file name and the subset's
// range, in the order the rules are written.
export function fontFaces() {
  const faces = [];
  for (const { pkg, weights } of FAMILIES) {
    const { family } = packageJson(pkg, 'metadata.json');
    const ranges = packageJson(pkg, 'unicode.json');
    for (const weight of weights) {
      for (const subset of SUBSETS) {
        if (!ranges[subset]) throw new Error(`fonts: ${pkg} has no subset ${subset}`);
        faces.push({ pkg, family, weight, subset, file: fileName(pkg, subset, weight), range: ranges[subset] });
      }
    }
  }
  return faces;
}

export function fontFaceCss(faces = fontFaces()) {
  const rules = faces.map((f) => `@font-face {
  font-family: '${f.family}';
  font-style: normal;
  font-weight: ${f.weight};
  font-display: swap;
  src: url(${f.file}) format('woff2');
  unicode-range: ${f.range};
}
`);
  return `/* Written by scripts/fonts.mjs from its font table; edit the table, not this file. */
${rules.join('')}`;
}

function main() {
  let faces;
  try {
    faces = fontFaces();
  } catch (e) {
    console.error(`fonts: ${e.code === 'ENOENT' ? `not found (run npm ci): ${e.path}` : e.message}`);
    process.exit(1);
  }
  mkdirSync(FONT_DIR, { recursive: true });
  let copied = 0;
  const missing = [];
  for (const { pkg, file } of faces) {
    const src = join(PACKAGES, pkg, 'files', file);
    const dst = join(FONT_DIR, file);
    if (!existsSync(src)) {
      missing.push(src);
      continue;
    }
    // Same size is good enough: the package version is pinned.
    if (existsSync(dst) && statSync(dst).size === statSync(src).size) continue;
    copyFileSync(src, dst);
    copied++;
  }
  if (missing.length) {
    console.error(`fonts: not found (run npm ci):\n  ${missing.join('\n  ')}`);
    process.exit(1);
  }
  // Written only when it changes, so an unchanged run does not rebuild the page.
  const css = fontFaceCss(faces);
  const old = existsSync(FONT_CSS) ? readFileSync(FONT_CSS, 'utf8') : null;
  if (old !== css) writeFileSync(FONT_CSS, css);
  if (copied || old !== css) {
    console.log(`fonts: ${copied} file(s) copied to src/assets/fonts/${old !== css ? ', fonts.css written' : ''}`);
  }
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) main();
