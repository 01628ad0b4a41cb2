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
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
  bg_pids+=($!)
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "${bg_pids[0]}" 2>/dev/null || break
    sleep 0.1
  done
  [ -s "$work/display" ] || { log "Xvfb did not start:"; cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(tr -dc 0-9 <"$work/display")"
  unset WAYLAND_DISPLAY
  export GDK_BACKEND=x11
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-daemon >/dev/null 2>&1; then
    dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/bus" >/dev/null 2>&1 &
    bg_pids+=($!)
    for _ in $(seq 50); do [ -s "$work/bus" ] && break; sleep 0.1; done
    [ -s "$work/bus" ] && export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
  fi
  export NO_AT_BRIDGE=1
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  bg_pids+=($!)
  for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done
  wmctrl -m >/dev/null 2>&1 || { log "openbox did not start:"; cat "$work/openbox.log" >&2; exit 1; }
  log "display $DISPLAY"
fi

ZORVANTA_BUILD_DIR="$build" node bench/run.mjs "$@"
