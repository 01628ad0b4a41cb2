#!/usr/bin/env bash
# One command for the benchmarks: set-up and build as for the tests (plus the
# bench targets), a private X server with a window manager when DISPLAY is
# unset, then bench/run.mjs. Arguments go to run.mjs (--runs N, --only
# calc,startup,interact,import,csv (the default) and variants,redraw,memory,
# --modes off,on). Figures: bench/out/last.md.
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

log() { printf '[bench] %s\n' "$*"; }

bash scripts/setup.sh || { log "set-up failed"; exit 1; }
build=${ZORVANTA_BUILD_DIR:-build}
cmake --build "$build" -j2 --target zorvanta-bench zorvanta-bench-sources zorvanta-floor zorvanta-test \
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

# A second, taller screen without a window manager, where the window can
# have the full size it asks for (on the first one it is fitted to the
# screen); the experiments compare the frame at both sizes.
if [ -z "${ZORVANTA_BENCH_TALL_DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
  Xvfb -displayfd 3 -screen 0 1920x1900x24 -nolisten tcp -noreset 3>"$work/tall" >"$work/tall.log" 2>&1 &
  bg_pids+=($!)
  for _ in $(seq 100); do [ -s "$work/tall" ] && break; sleep 0.1; done
  [ -s "$work/tall" ] && export ZORVANTA_BENCH_TALL_DISPLAY=":$(tr -dc 0-9 <"$work/tall")"
fi

ZORVANTA_BUILD_DIR="$build" node bench/run.mjs "$@"
