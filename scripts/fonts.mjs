// Copies the interface fonts out of the installed @fontsource packages into
// src/assets/fonts/, where the build embeds them with the rest of the page.
// The files keep the package's own names, which the @font-face rules use.
import { copyFileSync, existsSync, mkdirSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const outDir = join(root, 'src', 'assets', 'fonts');

const FAMILIES = [
  { pkg: 'space-grotesk', weights: [400, 600, 700] },
  { pkg: 'faculty-glyphic', weights: [400] },
  { pkg: 'jetbrains-mono', weights: [400, 600, 700] },
];
const SUBSETS = ['latin', 'latin-ext'];

function fontFiles() {
  const files = [];
  for (const { pkg, weights } of FAMILIES) {
    for (const subset of SUBSETS) {
      for (const w of weights) {
        files.push({ pkg, name: `${pkg}-${subset}-${w}-normal.woff2` });
      }
    }
  }
  return files;
}

function main() {
  mkdirSync(outDir, { recursive: true });
  let copied = 0;
  const missing = [];
  for (const { pkg, name } of fontFiles()) {
    const src = join(root, 'node_modules', '@fontsource', pkg, 'files', name);
    const dst = join(outDir, name);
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
  if (copied) console.log(`fonts: copied ${copied} file(s) to src/assets/fonts/`);
}

main();
