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
#   OUT_DIR/share/mime/                  the MIME database, compiled
#   OUT_DIR/share/icons/Adwaita/         the icons GTK's dialogs draw
#   OUT_DIR/share/icons/hicolor/         the program's own icon
#   OUT_DIR/share/doc/                   the copyright file of the bundle and
#                                        the Debian copyright file of every
#                                        package something was taken from
#   OUT_DIR/LICENSE                      the program's licence (GPL 3)
#
# GTK aborts without its settings schemas (the file chooser reads
# org.gtk.Settings.FileChooser) and, in the save dialog, without a MIME
# database (it cannot tell an icon file's format), draws no SVG icon without
# the image loaders, draws "image-missing" for every icon of its dialogs
# without an icon theme, offers no printer (not even a file) without its
# print backends and falls back to settings it cannot keep without the dconf
# module; a machine without GTK has none of them, so the bundle carries its
# own and the program points GLib at them (host/start/bundle.cpp).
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
# Absolute from here on: a relative name would end up in the generated files.
mkdir -p "$out"
out=$(cd "$out" && pwd)
build=$(cd "$build" && pwd)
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
app_id=$(sed -n 's/.*kDesktopId = "\([^"]*\)".*/\1/p' "$root/host/identity.hpp")

rm -rf "$out"
mkdir -p "$out/bin" "$out/lib/webkit2gtk-4.1/injected-bundle" "$out/$pixbuf_dir/loaders" "$out/$gtk_dir/printbackends" \
  "$out/lib/gio/modules" "$out/share/glib-2.0/schemas" "$out/share/doc/zorvanta"
install -m 755 "$exe" "$out/bin/zorvanta"
strip --strip-unneeded "$out/bin/zorvanta"
# An old-style RPATH: searched before the system, and for the libraries' own
# dependencies too.
patchelf --force-rpath --set-rpath '$ORIGIN/../lib' "$out/bin/zorvanta"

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
# Whatever spelling of the folder the tool prints, the part up to lib/ goes.
"$query" "$out/$pixbuf_dir"/loaders/*.so |
  sed -E 's|^"/[^"]*/lib/(gdk-pixbuf-2\.0/2\.10\.0/loaders/[^"/]+\.so)"|"\1"|' >"$out/$pixbuf_dir/loaders.cache"
if grep -q '^"/.*\.so"$' "$out/$pixbuf_dir/loaders.cache"; then
  log "loaders.cache still names a loader by an absolute path:" >&2
  grep '^"/.*\.so"$' "$out/$pixbuf_dir/loaders.cache" >&2; exit 1
fi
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

# The MIME database, compiled for the bundle from the freedesktop.org source
# (the system's compiled files belong to no package: a trigger makes them).
mime_src=/usr/share/mime/packages/freedesktop.org.xml
[ -f "$mime_src" ] || { log "$mime_src is missing (apt-get install shared-mime-info)" >&2; exit 1; }
mkdir -p "$out/share/mime/packages"
cp "$mime_src" "$out/share/mime/packages/"
XDG_DATA_DIRS=$out/share update-mime-database "$out/share/mime"
rm -rf "$out/share/mime/packages"
took "share/mime/mime.cache" "$mime_src"

# Of the Adwaita icon theme, the icons GTK's file chooser, print dialog and
# message boxes draw (in every size and in their symbolic forms), with the
# theme's index; hicolor's index and the program's own icon in it. The
# pointer shapes stay the system's (X draws its own where there are none).
adwaita_src=/usr/share/icons/Adwaita
[ -f "$adwaita_src/index.theme" ] || { log "the Adwaita icon theme is missing (apt-get install adwaita-icon-theme)" >&2; exit 1; }
dialog_icons=(
  # the file chooser: its buttons, places, devices and rows
  pan-down pan-up pan-start pan-end go-up go-down go-previous go-next
  list-add list-remove folder-new bookmark-new media-eject edit-find edit-clear
  document-edit document-open-recent document-save document-open window-close
  object-select open-menu view-more view-refresh view-list view-grid process-stop
  user-home user-desktop user-trash user-trash-full user-bookmarks starred folder
  folder-documents folder-download folder-music folder-pictures folder-videos
  folder-publicshare folder-templates folder-remote network-workgroup network-server
  computer drive-harddisk drive-removable-media drive-optical media-removable
  inode-directory text-x-generic application-x-generic image-x-generic
  x-office-document x-office-spreadsheet
  # the print dialog
  printer printer-network printer-error printer-warning printer-printing document-print
  # message boxes and the fallback
  dialog-information dialog-warning dialog-error dialog-question dialog-password image-missing
)
while read -r f; do
  rel=${f#"$adwaita_src"/}
  mkdir -p "$out/share/icons/Adwaita/$(dirname "$rel")"
  cp "$f" "$out/share/icons/Adwaita/$rel"
  took "share/icons/Adwaita/$rel" "$f"
done < <(for n in "${dialog_icons[@]}"; do
           find "$adwaita_src" -path "$adwaita_src/cursors" -prune -o -type f \( -name "$n.png" -o -name "$n.svg" \
             -o -name "$n-symbolic.svg" -o -name "$n-symbolic.symbolic.png" \) -print
         done | sort -u)
install -m 644 "$adwaita_src/index.theme" "$out/share/icons/Adwaita/index.theme"
took "share/icons/Adwaita/index.theme" "$adwaita_src/index.theme"
install -D -m 644 /usr/share/icons/hicolor/index.theme "$out/share/icons/hicolor/index.theme"
took "share/icons/hicolor/index.theme" /usr/share/icons/hicolor/index.theme
for f in "$build"/data/icons/zorvanta-*.png; do
  size=$(basename "$f" .png); size=${size#zorvanta-}
  install -D -m 644 "$f" "$out/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
done
install -D -m 644 "$build/data/icons/zorvanta.svg" "$out/share/icons/hicolor/scalable/apps/$app_id.svg"
for theme in Adwaita hicolor; do
  gtk-update-icon-cache --quiet --force --ignore-theme-index "$out/share/icons/$theme"
done

# --- licences -------------------------------------------------------------------
# The program's own copyright file, then one paragraph per Debian package
# anything was taken from, with that package's licence (scripts/
# bundle-licences.py) and pointing at its copyright file, which comes along
# under share/doc/<package>/; and the source offer of the GPL and LGPL ones.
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
licences=$(/usr/bin/python3 "$root/scripts/bundle-licences.py" $(printf '%s\n' "${!files_of[@]}" | sort)) ||
  { log "the licences of the bundled packages are not all known" >&2; exit 1; }
maintainer=$(sed -n 's/^Maintainer: //p' "$root/debian/control")
copyleft=()
{
  cat "$docs/copyright"
  while IFS=$'\t' read -r pkg licence source version kind; do
    src=$(readlink -f "/usr/share/doc/$pkg/copyright")
    [ -f "$src" ] || { log "/usr/share/doc/$pkg/copyright is missing" >&2; exit 1; }
    mkdir -p "$out/share/doc/$pkg"
    install -m 644 "$src" "$out/share/doc/$pkg/copyright"
    [ "$kind" = copyleft ] && copyleft+=("$source $version")
    printf '\nFiles:'
    for f in ${files_of[$pkg]}; do printf '\n %s' "$f"; done
    printf '\nCopyright: see share/doc/%s/copyright\n' "$pkg"
    printf 'License: %s\n' "$licence"
    {
      printf 'From the Debian package %s %s (source package %s %s); its copyright file, with the text of every licence, is share/doc/%s/copyright.' \
        "$pkg" "$(dpkg-query -W -f='${Version}' "$pkg")" "$source" "$version" "$pkg"
      [ "$kind" = copyleft ] && printf ' Its source is offered in share/doc/zorvanta/SOURCE-OFFER.'
      printf '\n'
    } | fold -s -w 76 | sed 's/^/ /; s/ *$//'
  done <<<"$licences"
} >"$out/share/doc/zorvanta/copyright"

# The written offer the GPL and the LGPL ask of whoever passes their binaries
# on: the source packages they were built from, by name and version.
{
  cat <<OFFER
Source code of the libraries under the GNU GPL or LGPL in this bundle

This bundle carries libraries under the GNU General Public License or the
GNU Lesser General Public License, built by Debian. Their complete
corresponding source is that of the Debian source packages below, at the
versions given: every version Debian has published is kept at
https://snapshot.debian.org/package/<name>/<version>/, and
\`apt-get source <name>=<version>\` fetches one on a Debian system.

For three years from the day you received this bundle, whoever gave it to
you will also send that source, on a medium customarily used for software
interchange, for no more than the cost of making and sending the copy, to
anyone who asks: write to $maintainer.

OFFER
  printf '%s\n' "${copyleft[@]}" | sort -u | sed 's/^/  /'
} >"$out/share/doc/zorvanta/SOURCE-OFFER"
log "licences of ${#files_of[@]} packages in share/doc/"

size=$(du -sh "$out" | cut -f1)
log "done: $out ($size)"
