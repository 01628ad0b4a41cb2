"""The licence of each Debian package the bundle takes files from, for its
copyright file, and which of them are under the GPL or LGPL, for the source
offer. scripts/bundle.sh runs it:

    python3 scripts/bundle-licences.py PACKAGE...

prints one line per package: package, licence, source package, source
version and "copyleft" or "permissive", separated by tabs.

The licence is that of the package's copyright file's catch-all paragraph
("Files: *"), which covers what is not named by a narrower one: the library
itself. A copyright file not in the machine-readable format (or without such a
paragraph) has its licence in the table below, read off that file by hand,
per source package; one missing from it stops the bundle.
"""
import logging
import re
import subprocess
import sys
import warnings

from debian import copyright as dep5

# Source package: the licence of the library, as its copyright file states it.
BY_HAND = {
    'adwaita-icon-theme': 'LGPL-3 or CC-BY-SA-3.0',
    'avahi': 'LGPL-2.1+',
    'cairo': 'LGPL-2.1 or MPL-1.1',
    'flite': 'CMU-Flite',
    'fontconfig': 'HPND-sell-variant',
    'gcc-12': 'GPL-3+ with GCC-exception-3.1',
    'gnutls28': 'LGPL-2.1+',
    'gst-plugins-base1.0': 'LGPL-2+',
    'gstreamer1.0': 'LGPL-2+',
    'krb5': 'MIT-krb5',
    'libdrm': 'Expat',
    'libgcrypt20': 'LGPL-2.1+',
    'libjpeg-turbo': 'BSD-BY-LC-NE and BSD-3-clause and Zlib',
    'libselinux': 'public-domain',
    'libtasn1-6': 'LGPL-2.1+',
    'libwebp': 'BSD-3-clause',
    'libx11': 'MIT',
    'libxau': 'MIT',
    'libxcb': 'MIT',
    'libxcomposite': 'MIT',
    'libxcursor': 'HPND-sell-variant',
    'libxdamage': 'HPND-sell-variant',
    'libxdmcp': 'MIT',
    'libxext': 'MIT',
    'libxfixes': 'MIT',
    'libxi': 'MIT',
    'libxinerama': 'MIT',
    'libxkbcommon': 'MIT',
    'libxrandr': 'HPND-sell-variant',
    'libxrender': 'HPND-sell-variant',
    'libxslt': 'MIT',
    'orc': 'BSD-2-clause',
    'pixman': 'Expat',
    'shared-mime-info': 'GPL-2+',
    'wayland': 'Expat',
}

COPYLEFT = re.compile(r'\b(L?GPL|GNU (Lesser |Library )?General Public License)', re.I)


def source_of(package):
    out = subprocess.run(['dpkg-query', '-W', '-f=${source:Package}\t${source:Version}', package],
                         check=True, capture_output=True, text=True).stdout
    name, version = out.split('\t')
    return name, version


def catch_all_licence(text):
    try:
        cr = dep5.Copyright(text.splitlines(keepends=True), strict=False)
    except (dep5.NotMachineReadableError, ValueError):
        return None
    para = cr.find_files_paragraph('no/such/file/anywhere')
    if para is None or '*' not in para.files:
        return None
    return para.license.synopsis.strip() or None


def main(packages):
    # The parser's notes on old-style files ("Fixing Format URL") are no news here.
    logging.disable(logging.WARNING)
    warnings.simplefilter('ignore')
    missing = []
    for package in packages:
        with open(f'/usr/share/doc/{package}/copyright', encoding='utf-8', errors='replace') as f:
            text = f.read()
        source, version = source_of(package)
        licence = catch_all_licence(text) or BY_HAND.get(source)
        if not licence:
            missing.append(f'{package} (source {source})')
            continue
        # A library is offered in source when any part of its package is
        # under the GPL or LGPL: its catch-all may name a permissive licence
        # while files inside it are not.
        kind = 'copyleft' if COPYLEFT.search(licence) or COPYLEFT.search(text) else 'permissive'
        print('\t'.join([package, licence, source, version, kind]))
    if missing:
        print('no licence known for: ' + ', '.join(missing)
              + '; add it to BY_HAND in scripts/bundle-licences.py', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
