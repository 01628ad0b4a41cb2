#!/usr/bin/env bash
# The program as users get it: `cmake --install`, the Debian package and the
# relocatable bundle, each checked for its files and started for real.
#
#   bash tests/install/run.sh [BUILD_DIR]
#
# Needs a display with a window manager (test.sh provides one) and the tools
# of setup.sh's test list. Starts a second, bare X server of 1366 x 768 for
# the window-size checks. The bundle check hides the system's GTK and
# WebKitGTK in a private mount namespace, which needs root or user
# namespaces; without either it is reported as skipped.
set -uo pipefail
[ -n "${ZORVANTA_INSTALL_TRACE:-}" ] && set -x

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build}
build=$(cd "$build" && pwd)
work=$(mktemp -d /tmp/zorvanta-install.XXXXXX)
shots=$build/install-artifacts
mkdir -p "$shots"

pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
pass() { printf '  ok   %s\n' "$*"; }
fail() { printf '  FAIL %s\n' "$*"; failures=$((failures + 1)); }
check() { # check DESCRIPTION COMMAND...
  local what=$1; shift
  local out
  if out=$("$@" 2>&1); then pass "$what"; else fail "$what"; printf '%s\n' "$out" | sed 's/^/       /'; fi
}
section() { printf '%s\n' "-- $*"; }

desktop_id=$(sed -n 's/.*kDesktopId = "\([^"]*\)".*/\1/p' "$root/host/identity.hpp")
# The project version of CMakeLists.txt is the only place the version is set.
version=$(sed -n 's/^project(zorvanta VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

# run_program NAME EXE [env...]: starts EXE on $DISPLAY with a fresh home,
# waits until its window is mapped and the page has written its first-run
# records (the dashboard is drawn right after), leaves a screenshot and the
# window id in $win, the pid in $app_pid, the home in $app_home. Fails after
# 30 s.
run_program() {
  local name=$1 exe=$2; shift 2
  app_home=$(mktemp -d "$work/home.XXXXXX")
  env HOME="$app_home" XDG_DATA_HOME="$app_home/data" XDG_CACHE_HOME="$app_home/cache" \
    XDG_CONFIG_HOME="$app_home/config" "$@" "$exe" >"$work/$name.log" 2>&1 &
  app_pid=$!
  pids+=("$app_pid")
  win=""
  local store=$app_home/data/Zorvanta i
  for i in $(seq 300); do
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/$name.log"; return 1; }
    [ -z "$win" ] && win=$(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | tail -n1)
    if [ -n "$win" ] && grep -aqs activeProfile "$store"/budget.sqlite*; then
      sleep 1  # the first draw follows the first-run records
      import -window root "$shots/$name.png" 2>/dev/null
      return 0
    fi
    sleep 0.1
  done
  echo "no window with the page after 30 s"; cat "$work/$name.log"
  return 1
}
stop_program() {
  kill "$app_pid" 2>/dev/null || true
  wait "$app_pid" 2>/dev/null || true
}
# A page that drew shows many colours; a blank or failed view one or two.
drawn() {
  local n
  n=$(convert "$1" -format '%k' info:)
  [ "$n" -gt 40 ] || { echo "only $n colours in $1"; return 1; }
}
wm_class_is() { xprop -id "$1" WM_CLASS | grep -q "\"$2\""; }
has_icon() { xprop -id "$1" _NET_WM_ICON | grep -q 'Icon ('; }

# --- cmake --install ----------------------------------------------------------------
section "cmake --install"
prefix=$work/prefix
if cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  pass "installs"
else
  fail "installs"; cat "$work/install.log"
fi
bin=$prefix/bin/zorvanta
desktop=$prefix/share/applications/$desktop_id.desktop
metainfo=$prefix/share/metainfo/$desktop_id.metainfo.xml
check "the program is installed stripped" bash -c "file -L '$bin' | grep -q ', stripped'"
check "desktop-file-validate passes" desktop-file-validate "$desktop"
check "appstreamcli validate passes" appstreamcli validate --no-net --pedantic "$metainfo"
check "the desktop entry starts the installed program and names the icon" bash -c "
  grep -qx 'Exec=zorvanta' '$desktop' && grep -qx 'Icon=$desktop_id' '$desktop' &&
  grep -qx 'StartupWMClass=$desktop_id' '$desktop'"
check "the metainfo names the entry, the licence and this release, and no address" bash -c "
  grep -q '<launchable type=\"desktop-id\">$desktop_id.desktop</launchable>' '$metainfo' &&
  grep -q '<project_license>GPL-3.0-or-later</project_license>' '$metainfo' &&
  grep -q '<release version=\"$version\"' '$metainfo' &&
  ! grep -Eo '(https?|mailto):[^<\" ]*' '$metainfo'"
check "the desktop entry has a Czech name and comment and keywords in both languages" bash -c "
  grep -q '^Name\[cs\]=.' '$desktop' && grep -q '^Comment\[cs\]=.' '$desktop' &&
  grep -q '^Keywords=.*budget;' '$desktop' && grep -q '^Keywords\[cs\]=.*rozpočet;' '$desktop'"
doc=$prefix/share/doc/zorvanta
check "the copyright file parses and covers our code and every font" \
  /usr/bin/python3 "$root/tests/install/copyright_check.py" "$doc/copyright" "$root/src/assets/fonts"
check "the changelog's top entry is this version" bash -c "
  zcat '$doc/changelog.gz' >'$work/changelog' &&
  [ \"\$(dpkg-parsechangelog -l '$work/changelog' -S Version)\" = '$version' ]"
# The manual page renders without a warning, and names every option --help does.
man_page() {
  local page=$prefix/share/man/man1/zorvanta.1.gz out warnings opt
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$warnings"; return 1; }
  out=$(MANWIDTH=80 man -l "$page" 2>/dev/null | col -b)
  grep -q "zorvanta $version" <<<"$out" || grep -q "Zorvanta $version" <<<"$out" || { echo "no version in the page"; return 1; }
  for opt in $("$bin" --help | grep -E '^ +-' | grep -Eo -- '--?[a-z][a-z-]*' | sort -u); do
    grep -q -- "$opt" <<<"$out" || { echo "the page does not name $opt"; return 1; }
  done
}
check "the manual page renders and names every option of --help" man_page
icons_ok() {
  local size f
  [ -s "$prefix/share/icons/hicolor/scalable/apps/$desktop_id.svg" ] || { echo "no scalable icon"; return 1; }
  for size in 16 24 32 48 64 128 256 512; do
    f=$prefix/share/icons/hicolor/${size}x${size}/apps/$desktop_id.png
    [ "$(identify -format '%wx%h' "$f" 2>&1)" = "${size}x${size}" ] || { echo "$f: not ${size}x${size}"; return 1; }
  done
}
check "the icon is in the hicolor theme at every size, as drawn" icons_ok

cli() {
  local out status
  out=$("$bin" --version); status=$?
  [ $status -eq 0 ] && [ "$out" = "Zorvanta $version" ] || { echo "--version: $status '$out'"; return 1; }
  out=$("$bin" --help); status=$?
  [ $status -eq 0 ] && grep -q -- '--version' <<<"$out" || { echo "--help: $status"; return 1; }
  out=$("$bin" --frobnicate 2>&1 >/dev/null); status=$?
  [ $status -eq 2 ] && [ "$(wc -l <<<"$out")" -eq 1 ] && grep -q -- "--frobnicate" <<<"$out" ||
    { echo "unknown option: $status '$out'"; return 1; }
  out=$("$bin" some-file.csv 2>&1); status=$?
  [ $status -eq 2 ] || { echo "stray argument: $status '$out'"; return 1; }
  local home=$work/nodisplay
  mkdir -p "$home"
  out=$(env -i HOME="$home" PATH=/usr/bin:/bin "$bin" 2>&1); status=$?
  [ $status -ne 0 ] && grep -q DISPLAY <<<"$out" && grep -q WAYLAND_DISPLAY <<<"$out" ||
    { echo "no display: $status '$out'"; return 1; }
  [ -z "$(ls -A "$home")" ] || { echo "made on disk without a display:"; find "$home"; return 1; }
}
check "command line: --help, --version, errors, no display" cli

if run_program installed "$bin"; then
  pass "the installed program starts and draws the page"
  check "its window carries the desktop id as class and has an icon" \
    bash -c "$(declare -f wm_class_is has_icon); wm_class_is $win $desktop_id && has_icon $win"
  stop_program
else
  fail "the installed program starts and draws the page"
fi

# --- a bare X server of 1366 x 768 ----------------------------------------------------
section "window on a bare 1366 x 768 screen"
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$work/bare-display" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/bare-display" ] && break; sleep 0.1; done
bare=":$(tr -dc 0-9 <"$work/bare-display")"
fits() {
  local geo
  geo=$(xwininfo -id "$win" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }')
  [ "$geo" = "1366x768" ] || { echo "window is $geo"; return 1; }
}
# Without a compositor GTK used to draw a light frame round the page: the
# left-most column then differs from the page's background beside it.
frameless() {
  local edge inside
  edge=$(convert "$shots/bare.png" -crop 1x1+0+500 -format '%[hex:p{0,0}]' info:)
  inside=$(convert "$shots/bare.png" -crop 1x1+12+500 -format '%[hex:p{0,0}]' info:)
  [ "$edge" = "$inside" ] || { echo "edge $edge, page $inside"; return 1; }
}
if DISPLAY=$bare run_program bare "$bin"; then
  check "the window fits the screen" env DISPLAY="$bare" bash -c "$(declare -f fits); win=$win; fits"
  check "no frame is drawn round the page" bash -c "shots='$shots'; $(declare -f frameless); frameless"
  check "the page is drawn" drawn "$shots/bare.png"
  stop_program
else
  fail "the program starts on a bare X server"
fi

# --- the Debian package ---------------------------------------------------------------
section "Debian package"
# Built as a distributor builds it: dpkg-buildpackage in a checkout with
# nothing made in it (the files git tracks or would track, as they are now),
# and the npm packages the set-up installed.
deb=""
debsrc=$work/debsrc/zorvanta
mkdir -p "$debsrc"
(cd "$root" && git ls-files -z --cached --others --exclude-standard) |
  (cd "$root" && xargs -0 cp --parents -P -t "$debsrc" 2>/dev/null)
ln -s "$root/node_modules" "$debsrc/node_modules"
if (cd "$debsrc" && dpkg-buildpackage -us -uc -b && dpkg-buildpackage -us -uc -S) >"$work/dpkg-buildpackage.log" 2>&1; then
  deb=$(ls "$work"/debsrc/zorvanta_*_amd64.deb)
  pass "dpkg-buildpackage builds $(basename "$deb") and the source package"
else
  fail "dpkg-buildpackage builds the package"; tail -n 40 "$work/dpkg-buildpackage.log"
fi
check "debian/copyright is the copyright file the build writes" cmp "$root/debian/copyright" "$build/data/copyright"
if [ -n "$deb" ]; then
  depends_ok() {
    local deps name
    deps=$(dpkg-deb -f "$deb" Depends)
    # Computed by dpkg-shlibdeps: every library the program links against.
    for name in libgtk-3-0 libwebkit2gtk-4.1-0 libjavascriptcoregtk-4.1-0 libsoup-3.0-0 \
                libsqlite3-0 libgdk-pixbuf-2.0-0 libglib2.0-0 libgcc-s1 libstdc++6 libc6; do
      grep -q "\b$name\b" <<<"$deps" || { echo "Depends lacks $name: $deps"; return 1; }
    done
    [ "$(dpkg-deb -f "$deb" Section)" = gnome ] || { echo "Section: $(dpkg-deb -f "$deb" Section)"; return 1; }
  }
  check "depends on every library the program links against, in section gnome" depends_ok
  hardened() {
    local x=$work/debx
    dpkg-deb -x "$deb" "$x"
    local dyn; dyn=$(readelf -d "$x/usr/bin/zorvanta")
    ! grep -qE 'R(UN)?PATH' <<<"$dyn" || { echo "an RPATH: $(grep -E 'R(UN)?PATH' <<<"$dyn")"; return 1; }
    grep -q 'BIND_NOW' <<<"$dyn" && grep -q 'Flags: NOW PIE' <<<"$dyn" || { echo "no bind-now or not PIE"; return 1; }
    readelf -lW "$x/usr/bin/zorvanta" | grep -q GNU_RELRO || { echo "no RELRO"; return 1; }
    local syms; syms=$(readelf --dyn-syms -W "$x/usr/bin/zorvanta")
    grep -q '__stack_chk_fail' <<<"$syms" || { echo "no stack protector"; return 1; }
    grep -qE '__[a-z]+_chk@' <<<"$syms" || { echo "not fortified"; return 1; }
  }
  check "/usr/bin/zorvanta is hardened (PIE, full RELRO, bind-now, stack protector, fortify) and has no RPATH" hardened
  # Debian's checks of the package and its source, every level.
  check "lintian --pedantic finds nothing in the package and the source" \
    lintian --allow-root --display-info --pedantic --fail-on error,warning,info,pedantic \
      "$deb" "$(ls "$work"/debsrc/zorvanta_*.dsc)"
  check "its description lines fit 80 columns" bash -c "
    dpkg-deb -f '$deb' Description | awk 'length > 79 { print; bad = 1 } END { exit bad }'"

  # A scratch root with its own package database: nothing of the test
  # machine is touched. Its database knows no other package, hence the forced
  # dependencies.
  droot=$work/debroot
  mkdir -p "$droot/var/lib/dpkg/updates" "$droot/var/lib/dpkg/info"
  : >"$droot/var/lib/dpkg/status"
  dpkg_s=(dpkg --root="$droot" --force-not-root --force-depends --force-script-chrootless
          --log=/dev/null)
  check "dpkg installs it" "${dpkg_s[@]}" -i "$deb"
  check "it puts the program, entry, metainfo, icons, copyright, changelog and manual under /usr" bash -c "
    test -x '$droot/usr/bin/zorvanta' &&
    test -f '$droot/usr/share/applications/$desktop_id.desktop' &&
    test -f '$droot/usr/share/metainfo/$desktop_id.metainfo.xml' &&
    test -f '$droot/usr/share/icons/hicolor/256x256/apps/$desktop_id.png' &&
    test -f '$droot/usr/share/doc/zorvanta/copyright' &&
    test -f '$droot/usr/share/doc/zorvanta/changelog.gz' &&
    test -f '$droot/usr/share/man/man1/zorvanta.1.gz'"
  if run_program deb "$droot/usr/bin/zorvanta"; then
    pass "the packaged program starts and draws the page"
    check "the page is drawn" drawn "$shots/deb.png"
    stop_program
  else
    fail "the packaged program starts and draws the page"
  fi
  check "dpkg removes it" "${dpkg_s[@]}" --purge zorvanta
  check "nothing of it is left" bash -c "! find '$droot/usr' -type f | grep -q ."
fi

# --- the relocatable bundle ------------------------------------------------------------
section "relocatable bundle"
# Made the README's way, into a folder named relative to the working folder.
if (cd "$work" && bash "$root/scripts/bundle.sh" bundle "$build") >"$work/bundle.log" 2>&1; then
  pass "scripts/bundle.sh makes the bundle"
else
  fail "scripts/bundle.sh makes the bundle"; cat "$work/bundle.log"
fi
# Moved after it was made: nothing in it may depend on where it was built.
moved=$work/elsewhere/Zorvanta
mkdir -p "$(dirname "$moved")"
mv "$work/bundle" "$moved" 2>/dev/null
check "the program's RPATH is \$ORIGIN/../lib" bash -c "
  readelf -d '$moved/bin/zorvanta' | grep -E 'R(UN)?PATH' | grep -qF '[\$ORIGIN/../lib]'"

check "the bundle carries its schemas, MIME database, icons, image loaders, print backends, GIO modules and licences" bash -c "
  test -s '$moved/share/glib-2.0/schemas/gschemas.compiled' &&
  test -s '$moved/share/mime/mime.cache' &&
  test -s '$moved/share/icons/Adwaita/icon-theme.cache' &&
  test -s '$moved/share/icons/hicolor/scalable/apps/$desktop_id.svg' &&
  test -s '$moved/lib/gdk-pixbuf-2.0/2.10.0/loaders.cache' &&
  ! grep -q '^\"/.*\\.so\"' '$moved/lib/gdk-pixbuf-2.0/2.10.0/loaders.cache' &&
  test -e '$moved/lib/gtk-3.0/3.0.0/printbackends/libprintbackend-file.so' &&
  test -e '$moved/lib/gio/modules/libdconfsettings.so' &&
  cmp -s '$moved/LICENSE' '$root/LICENSE' &&
  test -s '$moved/share/doc/libgtk-3-0/copyright' && test -s '$moved/share/doc/libwebkit2gtk-4.1-0/copyright'"
check "each library's licence is its package's, and the GPL and LGPL ones are offered in source" bash -c "
  ! grep -q '^License: other' '$moved/share/doc/zorvanta/copyright' &&
  grep -A2 '^ lib/libgtk-3.so.0' '$moved/share/doc/zorvanta/copyright' | grep -qx 'License: LGPL-2+ and LGPL-2.1+ and Expat' &&
  grep -q '^  gtk+3.0 [0-9]' '$moved/share/doc/zorvanta/SOURCE-OFFER' &&
  grep -q '^  webkit2gtk [0-9]' '$moved/share/doc/zorvanta/SOURCE-OFFER' &&
  grep -q '^  glib2.0 [0-9]' '$moved/share/doc/zorvanta/SOURCE-OFFER'"
check "the bundle's copyright file parses and names the licence of every library in it" \
  /usr/bin/python3 "$root/tests/install/copyright_check.py" "$moved/share/doc/zorvanta/copyright" \
  "$root/src/assets/fonts" "$moved"

# Loads an image through gdk-pixbuf in the environment and working folder the
# bundled program gave itself, with its libraries.
probe=$work/pixbuf-probe
cc -o "$probe" "$root/tests/install/pixbuf_probe.c" $(pkg-config --cflags --libs gdk-pixbuf-2.0) \
  >"$work/probe.log" 2>&1 || { fail "the image probe compiles"; cat "$work/probe.log"; }

# Inside a private mount namespace the system's copies of GTK and WebKitGTK
# (the libraries and the helper folder) and of everything a machine without
# GTK lacks (settings schemas, image loaders, GTK's modules, GIO modules, the
# MIME database, the icon themes) are covered up, so only the bundle's can be
# loaded. There the bundled program, with no session bus to reach, draws the
# page, exports the year through the save dialog (which, with no ~/Downloads,
# opens in the home folder), opens the print dialog and, in its environment,
# an SVG image, and writes nothing on standard error. Runs as a separate
# script so the mounts end with it.
cat >"$work/hidden.sh" <<'HIDDEN'
set -eu
libdir=/usr/lib/$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
for f in $libdir/libwebkit2gtk-4.1.so* $libdir/libjavascriptcoregtk-4.1.so* \
         $libdir/libgtk-3.so* $libdir/libgdk-3.so*; do
  [ -L "$f" ] || mount --bind /dev/null "$f"
done
for d in $libdir/webkit2gtk-4.1 $libdir/gtk-3.0 $libdir/gdk-pixbuf-2.0 $libdir/gio/modules \
         /usr/share/glib-2.0/schemas /usr/share/mime /usr/share/icons; do
  [ -d "$d" ] && mount -t tmpfs tmpfs "$d"
done
if ldd "$moved/bin/zorvanta" | grep -E 'libwebkit2gtk|libgtk-3' | grep -v "$moved/bin/../lib/"; then
  echo "a library still comes from outside the bundle"; exit 1
fi
# No session bus: the settings go to GLib's key file, not to dconf.
unset DBUS_SESSION_BUS_ADDRESS
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
cd /
eval "$functions"
run_program bundle "$moved/bin/zorvanta"
alive() { kill -0 "$app_pid" 2>/dev/null || { echo "the program ended: $1"; cat "$work/bundle.log"; exit 1; }; }
windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l; }
# dialog NAME KEY: presses KEY in the window and waits for a second window.
dialog() {
  local i
  xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
  sleep 0.3
  xdotool key "$2"
  for i in $(seq 100); do
    alive "$1"
    [ "$(windows)" -ge 2 ] && { sleep 1; import -window root "$shots/bundle-$1.png" 2>/dev/null; return 0; }
    sleep 0.1
  done
  echo "no $1 dialog after 10 s"; cat "$work/bundle.log"; exit 1
}
closed() {
  local i
  for i in $(seq 100); do [ "$(windows)" -le 1 ] && return 0; sleep 0.1; done
  echo "the $1 dialog did not close"; exit 1
}

dialog save ctrl+e
xdotool key Return   # saves under the offered name, in the folder shown
closed save
for i in $(seq 50); do ls "$app_home"/*.csv >/dev/null 2>&1 && break; sleep 0.1; done
if ! ls "$app_home"/*.csv >/dev/null 2>&1; then
  echo "the export did not land in the home folder:"; find "$app_home" "$moved/lib" -maxdepth 1 -name '*.csv'; exit 1
fi
dialog print ctrl+p
xdotool key Escape
closed print
alive "after the dialogs"

# The program's own variables do not show in /proc (they were set after it
# started); WebKit's helper processes start with them.
helper=$(pgrep -P "$app_pid" | head -n1)
[ -n "$helper" ] || { echo "no helper process of the program"; exit 1; }
env=$(tr '\0' '\n' <"/proc/$helper/environ")
for v in GSETTINGS_SCHEMA_DIR GDK_PIXBUF_MODULE_FILE GIO_MODULE_DIR GTK_PATH; do
  grep -q "^$v=$moved/" <<<"$env" || { echo "the program did not set $v to the bundle:"; grep "^$v=" <<<"$env"; exit 1; }
done
grep -q "^XDG_DATA_DIRS=.*:$moved/share$" <<<"$env" ||
  { echo "the program did not add the bundle's share/ to XDG_DATA_DIRS:"; grep "^XDG_DATA_DIRS=" <<<"$env"; exit 1; }
# gdk-pixbuf tells an image's format by its MIME type, from the bundle's database.
size=$(cd "/proc/$helper/cwd" && env -i LD_LIBRARY_PATH="$moved/lib" \
  "$(grep '^GDK_PIXBUF_MODULE_FILE=' <<<"$env")" "$(grep '^XDG_DATA_DIRS=' <<<"$env")" "$probe" "$icon" 2>&1) ||
  { echo "the bundle's loaders cannot open $icon: $size"; exit 1; }
stop_program
# Nothing on standard error: no missing schema, loader, module, MIME type or
# icon, and no settings backend that cannot reach its service. One thing
# belongs to the machine, not to the bundle: GTK's printer backend asks Avahi
# for network printers and warns where Avahi does not run (so does the
# system's own GTK; this machine has none).
if grep -v -e '^$' -e 'The name org.freedesktop.Avahi was not provided' "$work/bundle.log"; then
  echo "(standard error of the bundled program)"; exit 1
fi
HIDDEN
ns=()
if unshare -m true 2>/dev/null; then ns=(unshare -m)
elif unshare -rm true 2>/dev/null; then ns=(unshare -rm)
fi
# A system bus as every desktop has one (GTK's printer backend asks it for
# network printers and warns where there is none); a private one here.
dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/system-bus" \
  --print-address=3 3>"$work/system-bus.address" >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/system-bus.address" ] && break; sleep 0.1; done
if [ ${#ns[@]} -eq 0 ]; then
  printf '  skip the bundle run: no mount namespace can be made here (needs root or user namespaces)\n'
else
  check "the moved bundle, with the system's GTK, WebKitGTK, schemas, loaders, modules, MIME database and icons hidden and no session bus, draws the page, saves through the save dialog into the home folder, opens the print dialog and an SVG image, with nothing on standard error" \
    env DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system-bus" moved="$moved" work="$work" shots="$shots" probe="$probe" icon="$build/data/icons/zorvanta.svg" \
      functions="$(declare -f run_program stop_program)" "${ns[@]}" bash "$work/hidden.sh"
  check "the page is drawn" drawn "$shots/bundle.png"
  check "the save and print dialogs are drawn" bash -c "
    $(declare -f drawn); drawn '$shots/bundle-save.png' && drawn '$shots/bundle-print.png'"
fi

if [ $failures -gt 0 ]; then
  echo "$failures install check(s) failed (screenshots: $shots)"
  exit 1
fi
echo "all install checks passed (screenshots: $shots)"
