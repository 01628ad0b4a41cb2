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
#
# WebKit starts its helpers from a folder compiled into libwebkit2gtk, and a
# release build of the engine honours no variable to change it (only
# developer builds read WEBKIT_EXEC_PATH). The bundled copy of the library has
# that folder rewritten to the relative name "webkit2gtk-4.1", which the
# program, seeing it runs from a bundle, resolves by working in lib/ (see
# host/bundle.cpp). Needs patchelf and perl.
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

rm -rf "$out"
mkdir -p "$out/bin" "$out/lib/webkit2gtk-4.1/injected-bundle"
install -m 755 "$exe" "$out/bin/zorvanta"
strip --strip-unneeded "$out/bin/zorvanta"

objects=("$exe")
for f in "$helpers"/WebKit*Process "$helpers"/injected-bundle/*.so; do
  [ -e "$f" ] || continue
  if [ "$(dirname "$f")" = "$helpers" ]; then
    install -m 755 "$f" "$out/lib/webkit2gtk-4.1/"
    patchelf --force-rpath --set-rpath '$ORIGIN/..' "$out/lib/webkit2gtk-4.1/$(basename "$f")"
  else
    install -m 644 "$f" "$out/lib/webkit2gtk-4.1/injected-bundle/"
    patchelf --force-rpath --set-rpath '$ORIGIN/../..' \
      "$out/lib/webkit2gtk-4.1/injected-bundle/$(basename "$f")"
  fi
  objects+=("$f")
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

size=$(du -sh "$out" | cut -f1)
log "done: $out ($size)"
