#!/usr/bin/env bash
# Brings a Debian 12 machine to the point where the program builds and every
# test suite can run: system packages, npm packages, fonts, then the build.
# Safe to run again: each step only does work when something is missing or
# out of date, so start.sh and test.sh can call it every time.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

log() { printf '[setup] %s\n' "$*"; }

if [ "$(id -u)" -eq 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null 2>&1; then
  SUDO=(sudo)
else
  SUDO=()
fi

# --- Debian packages ---------------------------------------------------------
packages=(
  build-essential g++ cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libglib2.0-dev-bin
  libgtest-dev
  webkit2gtk-driver
  xvfb xauth openbox wmctrl xdotool x11-utils dbus
  fonts-dejavu-core
  imagemagick
  poppler-utils
)
# Node comes from wherever the machine already has it; Debian's only when
# there is none at all.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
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
  npm ci --no-audit --no-fund || npm install --no-audit --no-fund
fi

# --- fonts -------------------------------------------------------------------
node scripts/fonts.mjs

# --- build -------------------------------------------------------------------
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2
