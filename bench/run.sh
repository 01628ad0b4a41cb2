#!/usr/bin/env bash
# One command for the benchmarks: set-up and build as for the tests (plus the
# bench targets), a private X server with a window manager when DISPLAY is
# unset, then bench/run.mjs. Arguments go to run.mjs (--runs N, --only
# calc,startup,variants,redraw, --modes off,on). Figures: bench/out/last.md.
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

log() { printf '[bench] %s\n' "$*"; }

bash scripts/setup.sh || { log "set-up failed"; exit 1; }
build=${ZORVANTA_BUILD_DIR:-build}
cmake --build "$build" -j2 --target zorvanta-bench zorvanta-floor zorvanta-test \
  || { log "build failed"; exit 1; }

work=$(mktemp -d /tmp/zorvanta-bench.XXXXXX)
bg_pids=()
cleanup() {
  local i
  for ((i = ${#bg_pids[@]} - 1; i >= 0; i--)); do kill "${bg_pids[$i]}" 2>/dev/null || true; done
  for pid in "${bg_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ -z "${DISPLAY:-}" ]; then
  . scripts/headless.sh
  start_headless "$work" || exit 1
fi

ZORVANTA_BUILD_DIR="$build" node bench/run.mjs "$@"
