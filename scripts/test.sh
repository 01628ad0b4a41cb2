#!/usr/bin/env bash
# Set-up with the test tools, then every test suite, headless: the host's
# GoogleTests, the install checks (tests/install/run.sh), the page's Node
# unit tests and the end-to-end tests, which
# drive the test build of the program on a private X server with a window
# manager (maximizing only exists with one). Fails when any suite fails, but
# runs them all first so one failure does not hide another.
set -uo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."

bash scripts/setup.sh || { echo "[test] set-up failed" >&2; exit 1; }

log() { printf '[test] %s\n' "$*"; }

# Runs a command with the clock of every process it starts set to "$1"
# ("YYYY-MM-DD HH:MM:SS", then running on). Monotonic clocks stay real, so
# timers and timeouts behave.
on_day() {
  local day=$1; shift
  FAKETIME_DONT_FAKE_MONOTONIC=1 faketime -f "@$day" "$@"
}

work=$(mktemp -d /tmp/zorvanta-test.XXXXXX)
bg_pids=()
cleanup() {
  local i
  for ((i = ${#bg_pids[@]} - 1; i >= 0; i--)); do
    kill "${bg_pids[$i]}" 2>/dev/null || true
  done
  for pid in "${bg_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- a private display with a window manager ----------------------------------
. scripts/headless.sh
start_headless "$work" || exit 1

# --- the suites -----------------------------------------------------------------
failed=()
suite() {
  local name=$1; shift
  log "== $name"
  if "$@"; then log "$name: ok"; else log "$name: FAILED"; failed+=("$name"); fi
}

suite "host (ctest)" ctest --test-dir build --output-on-failure

# The installed program, the Debian package and the relocatable bundle.
suite "install" bash tests/install/run.sh build

# Import cycles and the other rules of eslint.config.js.
suite "lint (eslint)" npx --no-install eslint .

shopt -s nullglob
unit=(tests/unit/*.test.js)
e2e=(tests/e2e/*.test.js)
shopt -u nullglob

if [ ${#unit[@]} -gt 0 ]; then
  suite "unit (node)" node --test "${unit[@]}"
  # The same again with the clock on days where date rules go wrong: New
  # Year's night, a leap day, New Year's Eve late, a day in summer.
  # (libfaketime; every process starts at the given moment and runs on.)
  unit_on_awkward_days() {
    local day rc=0
    for day in "2028-01-01 00:30:00" "2028-02-29 12:00:00" "2027-12-31 23:30:00" "2027-07-15 12:00:00"; do
      log "unit (node) on $day"
      on_day "$day" node --test "${unit[@]}" >"$work/unit-day.log" 2>&1 || { cat "$work/unit-day.log"; rc=1; }
    done
    return $rc
  }
  suite "unit (node) on awkward days" unit_on_awkward_days
else
  log "unit (node): no tests"
fi

if [ ${#e2e[@]} -gt 0 ]; then
  # One program at a time: the tests share the display and the window manager.
  # A test stuck on an unresponsive window fails after this long instead of
  # using up the whole run (where Node knows the option).
  limit=()
  node --test-timeout=1000 -e '' >/dev/null 2>&1 && limit=(--test-timeout=300000)
  # Older Node has no --test-concurrency; then the files run one by one.
  if node --test-concurrency=1 -e '' >/dev/null 2>&1; then
    suite "e2e" node --test --test-concurrency=1 "${limit[@]}" "${e2e[@]}"
  else
    run_e2e_one_by_one() {
      local f rc=0
      for f in "${e2e[@]}"; do node --test "${limit[@]}" "$f" || rc=1; done
      return $rc
    }
    suite "e2e" run_e2e_one_by_one
  fi
  # The files whose tests read today's date run once more on 2 January of
  # this year, when most of the year's months are still ahead and the one
  # before is in another year: a test that set no date of its own, or read
  # its result by position, shows it there.
  dated=()
  for f in "${e2e[@]}"; do grep -q '^// Reads the date' "$f" && dated+=("$f"); done
  if [ ${#dated[@]} -gt 0 ]; then
    suite "e2e on 2 January" on_day "$(date +%Y)-01-02 10:00:00" \
      node --test --test-concurrency=1 "${limit[@]}" "${dated[@]}"
  fi
else
  log "e2e: no tests"
fi

if [ ${#failed[@]} -gt 0 ]; then
  log "FAILED: ${failed[*]}"
  exit 1
fi
log "all suites passed"
