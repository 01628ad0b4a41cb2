#!/usr/bin/env bash
# Brings a Debian 12 machine to the point where the program builds, and with
# `--all` (the default) to where every test suite can run too.
#
#   bash scripts/setup.sh          build and run and test tools, npm packages,
#                                  fonts, every target (what test.sh needs)
#   bash scripts/setup.sh --run    only what building and running need, and
#                                  only the program itself (what start.sh needs)
#   bash scripts/setup.sh --bundle as --run, and what scripts/bundle.sh takes
#                                  from the system besides the libraries
#
# Safe to run again: each step only does work when something is missing or
# out of date, so start.sh and test.sh can call it every time.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

mode=all
case "${1:-}" in
  --run) mode=run ;;
  --bundle) mode=bundle ;;
  --all|"") mode=all ;;
  *) echo "usage: $0 [--run|--bundle|--all]" >&2; exit 2 ;;
esac

log() { printf '[setup] %s\n' "$*"; }

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  SUDO=()
fi

# --- Debian packages ---------------------------------------------------------
# To build the program (the page's fonts come from npm, so Node is needed too).
build_packages=(
  build-essential g++ cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libglib2.0-dev-bin libcairo2-dev libsqlite3-dev
)
# To run it: the libraries (pulled in by the -dev packages above) and a font.
run_packages=(
  libgtk-3-0 libwebkit2gtk-4.1-0 libsqlite3-0
  fonts-dejavu-core
)
# To test, package and benchmark it.
test_packages=(
  libgtest-dev
  sqlite3
  webkit2gtk-driver
  xvfb xauth openbox wmctrl xdotool x11-utils dbus
  # The clock set to other days for the tests that read the date.
  faketime
  imagemagick
  poppler-utils
  at-spi2-core python3-pyatspi python3-gi
  desktop-file-utils appstream
  dpkg-dev fakeroot file procps
  # Debian's checks of the package, the copyright file's parser, the manual
  # page's reader (col comes with bsdextrautils).
  lintian python3-debian man-db bsdextrautils
  # Building the Debian package the way Debian does (dpkg-buildpackage).
  debhelper
)
# What scripts/bundle.sh takes from the system besides the libraries: the
# tool that rewrites their search paths, the SVG image loader, the dconf
# module, the desktop's settings schemas, the MIME database's source and the
# icon themes GTK's dialogs draw from; and the copyright files' parser.
bundle_packages=(
  patchelf librsvg2-common dconf-gsettings-backend gsettings-desktop-schemas
  shared-mime-info adwaita-icon-theme hicolor-icon-theme python3-debian
)
packages=("${build_packages[@]}" "${run_packages[@]}")
[ "$mode" = bundle ] && packages+=("${bundle_packages[@]}")
[ "$mode" = all ] && packages+=("${test_packages[@]}" "${bundle_packages[@]}")
# Node.js comes from wherever the machine has it, at version 20 or newer:
# the test tools (selenium-webdriver) need 20, and npm ci installs them in
# every mode. Debian 12's own nodejs is 18, so it is not installed from here.
node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
if [ "$node_major" -lt 20 ]; then
  if [ "$node_major" -eq 0 ]; then
    log "Node.js is missing. Install Node.js 20 or newer (with npm), then run this again." >&2
  else
    log "Node.js $(node --version) is too old: version 20 or newer is needed (Debian 12's nodejs is 18)." >&2
    log "Install Node.js 20 or newer (with npm) in its place, then run this again." >&2
  fi
  exit 1
fi
command -v npm >/dev/null 2>&1 || { log "npm is missing: it comes with Node.js 20 or newer; install it, then run this again." >&2; exit 1; }

# One dpkg-query for the whole list: one call per package costs a second.
declare -A have=()
while IFS=' ' read -r name status; do
  [ "$status" = "installed" ] && have[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${have[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ] && [ ${#SUDO[@]} -eq 0 ]; then
    log "missing packages: ${missing[*]}; run as root or install sudo" >&2
    exit 1
  fi
  log "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -q
  "${SUDO[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# --- npm packages ------------------------------------------------------------
# npm writes node_modules/.package-lock.json on every install; when it is
# newer than the manifests the tree is already what they ask for.
stamp=node_modules/.package-lock.json
if [ ! -f "$stamp" ] || [ package-lock.json -nt "$stamp" ] || [ package.json -nt "$stamp" ]; then
  log "installing npm packages"
  # Exactly what package-lock.json names, or nothing: npm install could
  # rewrite the lock file and build a tree nobody reviewed.
  if ! npm ci --no-audit --no-fund; then
    log "npm ci failed; package-lock.json must agree with package.json (npm install <package> updates both)" >&2
    exit 1
  fi
fi

# --- fonts -------------------------------------------------------------------
node scripts/fonts.mjs
node scripts/vendor.mjs

# --- build -------------------------------------------------------------------
# A build folder made for another place (a moved or copied checkout) cannot be
# reused: CMake refuses it, so say what to do instead of its long message.
if [ -f build/CMakeCache.txt ]; then
  made_for=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' build/CMakeCache.txt)
  if [ -n "$made_for" ] && [ "$made_for" != "$(pwd -P)" ] && [ "$made_for" != "$(pwd)" ]; then
    log "build/ was made for $made_for, not for this checkout ($(pwd))." >&2
    log "Remove it (rm -rf build) and run this again; it is rebuilt from scratch." >&2
    exit 1
  fi
fi
# Configured once; afterwards the build re-runs CMake itself when a CMake file
# or the page's file list changes. The host's GoogleTests are only configured
# with the test tools installed (--run has no GoogleTest); a later full set-up
# turns them on in the same folder.
want_tests=OFF
[ "$mode" = all ] && want_tests=ON
if [ ! -f build/Makefile ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=$want_tests >/dev/null
elif [ "$want_tests" = ON ] && [ "$(sed -n 's/^BUILD_TESTING:BOOL=//p' build/CMakeCache.txt)" = OFF ]; then
  cmake -S . -B build -DBUILD_TESTING=ON >/dev/null
fi
jobs=$(nproc 2>/dev/null || echo 2)
if [ "$mode" != all ]; then
  cmake --build build -j"$jobs" --target zorvanta
else
  cmake --build build -j"$jobs"
fi
