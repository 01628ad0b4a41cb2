#!/usr/bin/env bash
# Makes the relocatable bundle: one folder that runs from anywhere, on a
# machine without GTK or WebKitGTK installed.
#
#   bash scripts/bundle.sh [OUT_DIR] [BUILD_DIR]    (default build/bundle, build)
#
#   OUT_DIR/bin/zorvanta                 the program (RPATH $ORIGIN/../lib)
#   OUT_DIR/lib/*.so*                    every library it and the helpers need,
#                                        except the C library itself
#   OUT_DIR/lib/webkit2gtk-4.1/          WebKit's helper processes and the
#                                        injected bundle, RPATH back to lib/
#   OUT_DIR/lib/gdk-pixbuf-2.0/2.10.0/   the image loaders and their cache
#   OUT_DIR/lib/gtk-3.0/3.0.0/printbackends/  GTK's print backends
#   OUT_DIR/lib/gio/modules/             the GIO modules the program needs
#   OUT_DIR/share/glib-2.0/schemas/      GTK's settings schemas, compiled
#   OUT_DIR/share/doc/                   the copyright file of the bundle and
#                                        the Debian copyright file of every
#                                        package something was taken from
#   OUT_DIR/LICENSE                      the program's licence (GPL 3)
#
# GTK aborts without its settings schemas (the file chooser reads
# org.gtk.Settings.FileChooser), draws no SVG icon without the image loaders,
# offers no printer (not even a file) without its print backends and falls back to settings it cannot keep without the dconf module; a
# machine without GTK has none of them, so the bundle carries its own and
# the program points GLib at them (host/start/bundle.cpp).
#
# WebKit starts its helpers from a folder compiled into libwebkit2gtk, and a
# release build of the engine honours no variable to change it (only
# developer builds read WEBKIT_EXEC_PATH). The bundled copy of the library has
# that folder rewritten to the relative name "webkit2gtk-4.1", which the
# program, seeing it runs from a bundle, resolves by working in lib/ (see
# host/start/bundle.cpp). Needs patchelf, perl and dpkg (the licences are looked up
# by the package each file comes from).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/build/bundle}
build=${2:-$root/build}
exe=$build/host/zorvanta
multiarch=$(gcc -print-multiarch 2>/dev/null || echo x86_64-linux-gnu)
libdir=/usr/lib/$multiarch
helpers=$libdir/webkit2gtk-4.1

log() { printf '[bundle] %s\n' "$*"; }
[ -x "$exe" ] || { log "$exe is missing: build first" >&2; exit 1; }
command -v patchelf >/dev/null || { log "patchelf is missing (apt-get install patchelf)" >&2; exit 1; }

pixbuf_src=$libdir/gdk-pixbuf-2.0/2.10.0
pixbuf_dir=lib/gdk-pixbuf-2.0/2.10.0
gtk_src=$libdir/gtk-3.0/3.0.0
gtk_dir=lib/gtk-3.0/3.0.0
gio_src=$libdir/gio/modules
# The GIO modules the program needs: dconf, the settings backend of the
# desktop (GTK keeps the file chooser's and the print dialog's settings
# there). The network modules (TLS, proxies) are left out: the page loads
# nothing from the network.
gio_modules=(libdconfsettings.so)
# The settings schemas: GTK 3's own (required) and the desktop's, which GTK
# reads for fonts and the like where there is a desktop to ask.
schema_packages=(libgtk-3-common gsettings-desktop-schemas)
docs=$build/data

rm -rf "$out"
mkdir -p "$out/bin" "$out/lib/webkit2gtk-4.1/injected-bundle" "$out/$pixbuf_dir/loaders" "$out/$gtk_dir/printbackends" \
  "$out/lib/gio/modules" "$out/share/glib-2.0/schemas" "$out/share/doc/zorvanta"
install -m 755 "$exe" "$out/bin/zorvanta"
strip --strip-unneeded "$out/bin/zorvanta"

# Every file taken from the system, as "bundle-path system-path", for the
# licences at the end.
taken=$(mktemp)
trap 'rm -f "$taken"' EXIT
took() { printf '%s %s\n' "$1" "$2" >>"$taken"; }

objects=("$exe")
for f in "$helpers"/WebKit*Process "$helpers"/injected-bundle/*.so; do
  [ -e "$f" ] || continue
  if [ "$(dirname "$f")" = "$helpers" ]; then
    install -m 755 "$f" "$out/lib/webkit2gtk-4.1/"
    patchelf --force-rpath --set-rpath '$ORIGIN/..' "$out/lib/webkit2gtk-4.1/$(basename "$f")"
    took "lib/webkit2gtk-4.1/$(basename "$f")" "$f"
  else
    install -m 644 "$f" "$out/lib/webkit2gtk-4.1/injected-bundle/"
    patchelf --force-rpath --set-rpath '$ORIGIN/../..' \
      "$out/lib/webkit2gtk-4.1/injected-bundle/$(basename "$f")"
    took "lib/webkit2gtk-4.1/injected-bundle/$(basename "$f")" "$f"
  fi
  objects+=("$f")
done

# The image loaders, their libraries found through RPATH back to lib/.
for f in "$pixbuf_src"/loaders/*.so; do
  [ -e "$f" ] || continue
  install -m 644 "$f" "$out/$pixbuf_dir/loaders/"
  patchelf --force-rpath --set-rpath '$ORIGIN/../../..' "$out/$pixbuf_dir/loaders/$(basename "$f")"
  took "$pixbuf_dir/loaders/$(basename "$f")" "$f"
  objects+=("$f")
done
[ -e "$out/$pixbuf_dir/loaders/libpixbufloader-svg.so" ] ||
  { log "the SVG image loader is missing (apt-get install librsvg2-common)" >&2; exit 1; }
# GTK's print backends: "Print to File" and the system's printers.
for f in "$gtk_src"/printbackends/*.so; do
  [ -e "$f" ] || continue
  install -m 644 "$f" "$out/$gtk_dir/printbackends/"
  patchelf --force-rpath --set-rpath '$ORIGIN/../../..' "$out/$gtk_dir/printbackends/$(basename "$f")"
  took "$gtk_dir/printbackends/$(basename "$f")" "$f"
  objects+=("$f")
done
[ -e "$out/$gtk_dir/printbackends/libprintbackend-file.so" ] ||
  { log "GTK's print backends are missing in $gtk_src/printbackends" >&2; exit 1; }
for m in "${gio_modules[@]}"; do
  if [ ! -e "$gio_src/$m" ]; then
    log "$gio_src/$m is missing (apt-get install dconf-gsettings-backend)" >&2; exit 1
  fi
  install -m 644 "$gio_src/$m" "$out/lib/gio/modules/"
  patchelf --force-rpath --set-rpath '$ORIGIN/../..' "$out/lib/gio/modules/$m"
  took "lib/gio/modules/$m" "$gio_src/$m"
  objects+=("$gio_src/$m")
done

# The C library, the dynamic loader and the libraries that belong to them
# must be the system's own: they are tied to the kernel interface and to each
# other, and every Linux system has them.
is_system_core() {
  case "$(basename "$1")" in
    ld-linux*|libc.so.*|libm.so.*|libdl.so.*|libpthread.so.*|librt.so.*|libresolv.so.*|\
    libutil.so.*|libanl.so.*|libnsl.so.*|libBrokenLocale.so.*|libmvec.so.*) return 0 ;;
  esac
  return 1
}

count=0
while read -r path; do
  is_system_core "$path" && continue
  name=$(basename "$path")
  [ -e "$out/lib/$name" ] && continue
  cp -L "$path" "$out/lib/$name"
  chmod 644 "$out/lib/$name"
  took "lib/$name" "$path"
  count=$((count + 1))
done < <(for o in "${objects[@]}"; do ldd "$o"; done | awk '$2 == "=>" && $3 ~ /^\// { print $3 }' | sort -u)
log "copied $count libraries"

# The helper folder, rewritten in place: the new name is shorter, the rest of
# the string's room is zeros, so no offset in the library moves.
webkit=$out/lib/libwebkit2gtk-4.1.so.0
perl -0777 -i -pe '
  my $from = "'"$helpers"'\0";
  my $to = "webkit2gtk-4.1\0";
  my $n = () = /\Q$from\E/g;
  die "expected the helper folder once in libwebkit2gtk, found it $n times\n" unless $n == 1;
  $to .= "\0" x (length($from) - length($to));
  s/\Q$from\E/$to/;
' "$webkit"

# The loaders' cache names each loader by a path relative to lib/, the
# program's working folder in a bundle, so the cache holds wherever the bundle
# is moved. Made by the system's query tool from the bundled loaders.
query=$pixbuf_src/../gdk-pixbuf-query-loaders
[ -x "$query" ] || query=$(command -v gdk-pixbuf-query-loaders)
"$query" "$out/$pixbuf_dir"/loaders/*.so | sed "s|\"$out/lib/|\"|" >"$out/$pixbuf_dir/loaders.cache"
grep -q "\"$out" "$out/$pixbuf_dir/loaders.cache" && { log "loaders.cache still names $out" >&2; exit 1; }
gio-querymodules "$out/lib/gio/modules"

# The schemas, compiled for the bundle alone.
schemas=$(mktemp -d)
for pkg in "${schema_packages[@]}"; do
  for f in $(dpkg -L "$pkg" 2>/dev/null | grep -E '^/usr/share/glib-2.0/schemas/.*\.(xml|override)$'); do
    cp "$f" "$schemas/"
    took "share/glib-2.0/schemas/gschemas.compiled" "$f"
  done
done
if [ ! -e "$schemas/org.gtk.Settings.FileChooser.gschema.xml" ]; then
  log "GTK 3's settings schemas are missing (apt-get install libgtk-3-common)" >&2; exit 1
fi
glib-compile-schemas --strict --targetdir="$out/share/glib-2.0/schemas" "$schemas"
rm -rf "$schemas"

# --- licences -------------------------------------------------------------------
# The program's own copyright file, then one paragraph per Debian package
# anything was taken from, pointing at that package's copyright file, which
# comes along under share/doc/<package>/.
install -m 644 "$root/LICENSE" "$out/LICENSE"
[ -f "$docs/copyright" ] || { log "$docs/copyright is missing: build first" >&2; exit 1; }
# The other spelling of a path on a merged /usr: dpkg knows each file by the
# name its package installed it under.
other_name() { case "$1" in /usr/*) echo "${1#/usr}" ;; *) echo "/usr$1" ;; esac; }
declare -A owner=()
while read -r pkg path; do
  owner[$path]=$pkg
done < <(while read -r _ src; do
           real=$(readlink -f "$src")
           printf '%s\n' "$src" "$(other_name "$src")" "$real" "$(other_name "$real")"
         done <"$taken" | sort -u | xargs -r dpkg -S 2>/dev/null |
         sed -E 's/^([^:, ]+)(:[^:, ]+)?(, [^:]+)?: /\1 /')
declare -A files_of=()
while read -r dest src; do
  pkg=""
  real=$(readlink -f "$src")
  for c in "$src" "$(other_name "$src")" "$real" "$(other_name "$real")"; do
    if [ -n "${owner[$c]:-}" ]; then pkg=${owner[$c]}; break; fi
  done
  [ -n "$pkg" ] || { log "no Debian package owns $src: its licence is unknown" >&2; exit 1; }
  case " ${files_of[$pkg]:-} " in *" $dest "*) ;; *) files_of[$pkg]+=" $dest" ;; esac
done <"$taken"
{
  cat "$docs/copyright"
  for pkg in $(printf '%s\n' "${!files_of[@]}" | sort); do
    src=$(readlink -f "/usr/share/doc/$pkg/copyright")
    [ -f "$src" ] || { log "/usr/share/doc/$pkg/copyright is missing" >&2; exit 1; }
    mkdir -p "$out/share/doc/$pkg"
    install -m 644 "$src" "$out/share/doc/$pkg/copyright"
    # The licences its copyright file names, as one expression; a file not
    # in the machine-readable format names none.
    names=$(sed -n 's/^License:[[:space:]]*//p' "$src" | sed 's/[[:space:]]*$//' | sort -u |
            awk '{ if ($0 ~ / (or|and|with) /) $0 = "(" $0 ")"; s = s (NR > 1 ? " and " : "") $0 } END { print s }')
    printf '\nFiles:'
    for f in ${files_of[$pkg]}; do printf '\n %s' "$f"; done
    printf '\nCopyright: see share/doc/%s/copyright\n' "$pkg"
    printf 'License: %s\n' "${names:-other}"
    printf 'From the Debian package %s %s; its copyright file, with the text of every licence, is share/doc/%s/copyright.\n' \
      "$pkg" "$(dpkg-query -W -f='${Version}' "$pkg")" "$pkg" | fold -s -w 76 | sed 's/^/ /; s/ *$//'
  done
} >"$out/share/doc/zorvanta/copyright"
log "licences of ${#files_of[@]} packages in share/doc/"

size=$(du -sh "$out" | cut -f1)
log "done: $out ($size)"
