// Page libraries from npm: copied out of node_modules into src/assets/vendor/,
// where the build embeds them with the rest of the page (the page loads
// nothing from the network). The table below is the only list; each entry
// names the module file the page imports and the licence shipped beside it.
//
// Run as a script by setup.sh; imported by the unit tests.
import { copyFileSync, existsSync, mkdirSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
export const VENDOR_DIR = join(root, 'src', 'assets', 'vendor');

// fflate: deflate and inflate in plain JavaScript, synchronous, so the
// storage door can keep large documents in a compact form.
export const VENDORED = [
  { pkg: 'fflate', file: 'esm/browser.js', as: 'fflate.js', licence: 'LICENSE' },
];

export function vendorFiles() {
  return VENDORED.flatMap(({ pkg, file, as, licence }) => [
    { from: join(root, 'node_modules', pkg, file), to: join(VENDOR_DIR, as) },
    { from: join(root, 'node_modules', pkg, licence), to: join(VENDOR_DIR, `${pkg}.LICENSE.txt`) },
  ]);
}

function copyVendored() {
  mkdirSync(VENDOR_DIR, { recursive: true });
  for (const { from, to } of vendorFiles()) {
    if (!existsSync(from)) throw new Error(`${from} is missing: run npm ci first`);
    // Copy only what changed, so the page bundle is not rebuilt for nothing.
    if (existsSync(to) && statSync(to).mtimeMs >= statSync(from).mtimeMs) continue;
    copyFileSync(from, to);
  }
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) copyVendored();
