"""Reads a copyright file the way Debian's tools do (the machine-readable
format 1.0, strictly) and checks what it says about the files we ship:

    python3 tests/install/copyright_check.py COPYRIGHT FONT_DIR [BUNDLE_DIR]

- every Files paragraph has a licence with its text or a stand-alone
  License paragraph of that name;
- our own files are GPL-3+, every font file in FONT_DIR is OFL-1.1 and the
  OFL's text is there in full;
- with BUNDLE_DIR: every library of the bundle's lib/ is named by a Files
  paragraph of its own (not only the catch-all of our code), and the copyright
  file that paragraph points to is in the bundle.
"""
import os
import re
import sys

from debian import copyright as dep5


def main(path, font_dir, bundle=None):
    with open(path, encoding="utf-8") as f:
        cr = dep5.Copyright(f, strict=True)
    problems = []
    texts = {p.license.synopsis: p.license.text for p in cr.all_license_paragraphs()}
    for p in cr.all_files_paragraphs():
        lic = p.license
        if not lic.text.strip():
            for name in re.split(r"\s+(?:and|or)\s+|,\s*", lic.synopsis):
                name = re.sub(r"\s+with\s+.*$", "", name.strip())
                if name and name not in texts:
                    problems.append(f"{' '.join(p.files)}: licence {name} has no text")
        if not p.copyright:
            problems.append(f"{' '.join(p.files)}: no Copyright")

    def licence_of(name):
        para = cr.find_files_paragraph(name)
        return para.license.synopsis if para else None

    if licence_of("host/main.cpp") != "GPL-3+":
        problems.append(f"host/main.cpp: {licence_of('host/main.cpp')}, not GPL-3+")
    fonts = sorted(f for f in os.listdir(font_dir) if f.endswith(".woff2"))
    if not fonts:
        problems.append(f"no font files in {font_dir}")
    for f in fonts:
        got = licence_of(f"src/assets/fonts/{f}")
        if got != "OFL-1.1":
            problems.append(f"src/assets/fonts/{f}: {got}, not OFL-1.1")
    if "SIL OPEN FONT LICENSE Version 1.1" not in texts.get("OFL-1.1", "") or \
            "DISCLAIMER" not in texts.get("OFL-1.1", ""):
        problems.append("the OFL-1.1 text is missing or cut short")

    if bundle:
        catch_all = cr.find_files_paragraph("no/such/file")
        lib = os.path.join(bundle, "lib")
        for root, _dirs, files in os.walk(lib):
            for f in files:
                if ".so" not in f:
                    continue
                rel = os.path.relpath(os.path.join(root, f), bundle)
                para = cr.find_files_paragraph(rel)
                if para is None or para is catch_all:
                    problems.append(f"{rel}: no paragraph of its own")
                    continue
                m = re.search(r"(share/doc/[^ ]+/copyright)", para.license.text + " " + (para.comment or ""))
                if not m or not os.path.isfile(os.path.join(bundle, m.group(1))):
                    problems.append(f"{rel}: its package's copyright file is not in the bundle")

    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
