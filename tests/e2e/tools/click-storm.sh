#!/usr/bin/env bash
# Fast double and triple clicks with the real pointer on the shipped program,
# many times over each kind of control, watching whether the engine's page
# process ends. Not part of the test run: a probe for a crash seen by hand.
#
#   bash tests/e2e/tools/click-storm.sh [ROUNDS] [BINARY]
#
# Runs under a private X server (scripts/headless.sh), in a fresh home, with
# core dumps allowed (they land in that home). Prints one line per control:
# clicks made and page processes that ended, and at the end where the home
# and the program's standard error are.
set -u
cd "$(dirname "$0")/../../.."
ROUNDS=${1:-50}
BIN=${2:-build/host/zorvanta}
log() { echo "$*"; }
bg_pids=()
work=$(mktemp -d)
. scripts/headless.sh
start_headless "$work" || exit 1
trap 'kill "${prog:-}" "${bg_pids[@]}" 2>/dev/null' EXIT

home="$work/home"
mkdir -p "$home"
ulimit -c unlimited
(cd "$home" && HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
  XDG_CACHE_HOME="$home/.cache" exec "$OLDPWD/$BIN" >"$work/stdout" 2>"$work/stderr") &
prog=$!

win=
for _ in $(seq 200); do
  win=$(xdotool search --pid "$prog" --onlyvisible 2>/dev/null | head -n1)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || { echo "no window"; cat "$work/stderr"; exit 1; }
wmctrl -i -r "$win" -b add,maximized_vert,maximized_horz
sleep 2
import -window root "$work/start.png" 2>/dev/null && echo "screen: $work/start.png"

# The engine's page processes of this home.
pages() {
  for p in $(pgrep -f WebKitWebProcess); do
    tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "HOME=$home" && echo "$p"
  done
}

# Points of a 1920x1080 maximized window on the first start's dashboard.
declare -A AT=(
  [tile-feb]="483 397" [tile-jan]="168 397" [tile-dec]="1740 467"
  [year-prev]="430 24" [year-next]="513 24"
  [hdr-year]="250 24" [hdr-month]="353 24" [hdr-new]="959 24" [hdr-profile]="168 24"
  [add-liquid]="1858 250" [add-rec]="50 594"
)
# Back to the dashboard between rounds: Escape closes what a click opened,
# the header's year view leaves a month.
home_view() {
  xdotool key --window "$win" Escape Escape
  xdotool mousemove 250 24 click 1
  sleep 0.25
}

before=$(pages | sort | tr '\n' ' ')
total_ended=0
ONLY=${ONLY:-}
for name in "${!AT[@]}"; do
  [ -n "$ONLY" ] && [ "$name" != "$ONLY" ] && continue
  read -r x y <<<"${AT[$name]}"
  ended=0
  for i in $(seq "$ROUNDS"); do
    # Double clicks at 80 ms, every third round a triple click.
    n=2; [ $((i % 3)) -eq 0 ] && n=3
    xdotool mousemove "$x" "$y" click --repeat "$n" --delay 80 1
    sleep 0.3
    now=$(pages | sort | tr '\n' ' ')
    if [ "$now" != "$before" ]; then
      ended=$((ended + 1))
      before=$now
      echo "  $name round $i: the page process changed"
      import -window root "$work/changed-$name-$i.png" 2>/dev/null && echo "  screen: $work/changed-$name-$i.png"
      sleep 2
    fi
    kill -0 "$prog" 2>/dev/null || { echo "the program ended"; break 2; }
    home_view
  done
  total_ended=$((total_ended + ended))
  echo "$name: $ROUNDS rounds, page processes ended: $ended"
done
echo "total page processes ended: $total_ended"
echo "home: $home"
echo "stderr: $work/stderr ($(wc -l <"$work/stderr") lines)"
ls "$home"/core* 2>/dev/null
