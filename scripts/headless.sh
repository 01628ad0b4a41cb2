# Sourced by the test and benchmark scripts: a private X server with a window
# manager (maximizing only exists with one) and a private session bus.
#
# start_headless WORKDIR: starts Xvfb, dbus-daemon and openbox, exports
# DISPLAY and the bus address, and appends the started pids to the caller's
# bg_pids array (the caller kills them on exit). Needs the caller's log().
# Returns non-zero when the X server or the window manager does not come up.

start_headless() {
  local work=$1

  # Xvfb picks a free display number itself and reports it once it accepts
  # connections, so two runs on one machine never fight over a number.
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
  local xvfb=$!
  bg_pids+=("$xvfb")
  for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -s "$work/display" ]; then
    log "Xvfb did not start:"; cat "$work/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$(tr -dc 0-9 <"$work/display")"
  unset WAYLAND_DISPLAY
  export GDK_BACKEND=x11
  log "display $DISPLAY"

  # The accessibility bus the engine asks the session bus for puts its socket
  # under the runtime folder, named by the display number; without one of
  # this run's own it is ~/.cache/at-spi, where another run of the same user
  # on a display of that number replaces or removes it (and the engine then
  # warns that it cannot connect).
  mkdir -p -m 0700 "$work/runtime"
  export XDG_RUNTIME_DIR="$work/runtime"

  # Without a session bus, GLib and WebKit try to reach one and print warnings
  # (or wait); a private bus also keeps the programs away from the user's desktop.
  if command -v dbus-daemon >/dev/null 2>&1; then
    dbus-daemon --session --nofork --nopidfile --print-address=3 \
      3>"$work/bus" >/dev/null 2>&1 &
    bg_pids+=($!)
    for _ in $(seq 50); do [ -s "$work/bus" ] && break; sleep 0.1; done
    if [ -s "$work/bus" ]; then
      DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
      export DBUS_SESSION_BUS_ADDRESS
    fi
  fi
  # The accessibility bridge would look for its own bus and stall start-up.
  export NO_AT_BRIDGE=1

  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  bg_pids+=($!)
  for _ in $(seq 100); do
    wmctrl -m >/dev/null 2>&1 && break
    sleep 0.1
  done
  if ! wmctrl -m >/dev/null 2>&1; then
    log "openbox did not start:"; cat "$work/openbox.log" >&2
    return 1
  fi
}
