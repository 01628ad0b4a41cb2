// Writes the package's copyright file (Debian's machine-readable format 1.0):
// data/copyright.in, our own code, followed by one paragraph per bundled font
// family and the text of their licence, all taken from the font packages'
// own LICENSE files, so the file names whoever the installed packages name.
//
//   node scripts/copyright.mjs OUT
//
// Run by the build (data/CMakeLists.txt); scripts/bundle.sh adds the
// libraries of the bundle to its own copy.
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { FAMILIES } from './fonts.mjs';
import { VENDORED } from './vendor.mjs';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const PACKAGES = join(root, 'node_modules', '@fontsource');

// A field's text in the format: continuation lines start with a space, an
// empty line is a lone full stop.
export const fieldBody = (text) => text.replace(/\n\s*\n(\s*\n)+/g, '\n\n').split('\n')
  .map((line) => line.trimEnd())
  .map((line) => (line === '' ? ' .' : ` ${line}`))
  .join('\n');

// A font package's LICENSE: its first paragraph holds the copyright lines
// (one line may name several files, "…: Copyright <year> <holder>"), the
// rest is the licence, which must be the OFL.
export function readFontLicence(text) {
  const norm = text.replace(/\r\n?/g, '\n').trim();
  const cut = norm.indexOf('\n\n');
  if (cut < 0) throw new Error('no licence text after the copyright lines');
  const holders = norm.slice(0, cut)
    .split(/\n|\s+(?=\S+: Copyright )/)
    .map((s) => s.replace(/^\S+: (?=Copyright )/, '').trim())
    .filter(Boolean)
    .map((s) => {
      const m = /^Copyright\s+(?:\(c\)\s*|©\s*)?(.+)$/i.exec(s);
      if (!m) throw new Error(`not a copyright line: ${s}`);
      return m[1];
    });
  const licence = norm.slice(cut + 2).trim();
  if (!/SIL OPEN FONT LICENSE Version 1\.1/.test(licence)) throw new Error('the licence is not the SIL OFL 1.1');
  return { holders: [...new Set(holders)], licence };
}

// An MIT licence file of a page library: its copyright line and the licence
// text after it.
export function readMitLicence(text) {
  const norm = text.replace(/\r\n?/g, '\n').trim();
  const m = /^MIT License\s*\n\s*Copyright\s+(?:\(c\)\s*)?(.+)\n\s*\n([\s\S]+)$/i.exec(norm);
  if (!m) throw new Error('not an MIT licence with a copyright line');
  return { holder: m[1].trim(), licence: m[2].trim() };
}

export function copyrightText(template, fonts, libs = []) {
  const paras = [template.trimEnd()];
  // The MIT text is the same for every library but for its copyright line:
  // written once, after their Files paragraphs.
  let mit = null;
  for (const lib of libs) {
    const { holder, licence } = readMitLicence(lib.licenceText);
    if (mit !== null && mit !== licence) throw new Error(`${lib.name}: its MIT text differs from the others'`);
    mit = licence;
    paras.push([
      `Files: src/assets/vendor/${lib.as}`,
      `Copyright: ${holder}`,
      'License: Expat',
      `Comment: The page library ${lib.name} ${lib.version}, from npm, built into the program.`,
    ].join('\n'));
  }
  if (mit !== null) paras.push(`License: Expat\n${fieldBody(mit)}`);
  let ofl = null;
  for (const f of fonts) {
    const { holders, licence } = readFontLicence(f.licenceText);
    if (ofl !== null && ofl !== licence) throw new Error(`${f.pkg}: its OFL text differs from the others'`);
    ofl = licence;
    paras.push([
      `Files: src/assets/fonts/${f.pkg}-*`,
      `Copyright: ${holders.join('\n ')}`,
      'License: OFL-1.1',
      `Comment: The font ${f.family}, from the npm package ${f.name} ${f.version}.`,
    ].join('\n'));
  }
  if (ofl !== null) paras.push(`License: OFL-1.1\n${fieldBody(ofl)}`);
  return `${paras.join('\n\n')}\n`;
}

function main() {
  const out = process.argv[2];
  if (!out) { console.error('usage: node scripts/copyright.mjs OUT'); process.exit(2); }
  const fonts = FAMILIES.map(({ pkg }) => {
    const dir = join(PACKAGES, pkg);
    const meta = JSON.parse(readFileSync(join(dir, 'package.json'), 'utf8'));
    const { family } = JSON.parse(readFileSync(join(dir, 'metadata.json'), 'utf8'));
    return { pkg, family, name: meta.name, version: meta.version, licenceText: readFileSync(join(dir, 'LICENSE'), 'utf8') };
  });
  let text;
  try {
    const libs = VENDORED.map(({ pkg, as, licence }) => {
      const dir = join(root, 'node_modules', pkg);
      const meta = JSON.parse(readFileSync(join(dir, 'package.json'), 'utf8'));
      return { as, name: meta.name, version: meta.version, licenceText: readFileSync(join(dir, licence), 'utf8') };
    });
    text = copyrightText(readFileSync(join(root, 'data', 'copyright.in'), 'utf8'), fonts, libs);
  } catch (e) {
    console.error(`copyright: ${e.message}`);
    process.exit(1);
  }
  writeFileSync(out, text);
}

if (process.argv[1] && fileURLToPath(import.meta.url) === process.argv[1]) main();
