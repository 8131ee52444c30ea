#!/usr/bin/env bash
# The Debian package cpack makes from the build folder: the game's files at their Debian places,
# the content as authored, the physics and navigation built in, and a dependency on the package
# of every library the binary loads, of the GL driver SDL opens and of the font the texts are
# drawn with.
#   debian_package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# One component, for the same reason as in installed_game_test.sh: build/install_manifest.txt
# stays the list of a person's own install.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" \
  -D CPACK_INSTALL_CMAKE_PROJECTS="$build;brushclash;Unspecified;/" >/dev/null
debs=("$work"/brushclash_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no brushclash .deb"
deb=${debs[0]}

listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for f in ./usr/bin/brushclash ./usr/share/brushclash/content/levels.json ./usr/share/brushclash/content/scene.json \
  ./usr/share/applications/brushclash.desktop ./usr/share/man/man6/brushclash.6.gz ./usr/share/doc/brushclash/copyright; do
  grep -qxF "$f" <<<"$listing" || fail "the package holds no $f"
done
for n in 16 32 48 64 128 256 512; do
  grep -qxF "./usr/share/icons/hicolor/${n}x${n}/apps/brushclash.png" <<<"$listing" || fail "the package holds no ${n}x${n} icon"
done

dpkg-deb -x "$deb" "$work/root"
diff -r "$source/content" "$work/root/usr/share/brushclash/content" >/dev/null \
  || fail "the packaged content differs from content/"
[ -x "$work/root/usr/bin/brushclash" ] || fail "the packaged binary is not executable"

[ "$(dpkg-deb -f "$deb" Package)" = brushclash ] || fail "the package is not named brushclash"
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "the package is not in the games section"
[ -n "$(dpkg-deb -f "$deb" Description | sed -n 2p)" ] || fail "the package has no long description"

# Depends, as package names without their versions.
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*)//; s/|.*//; s/^ *//; s/ *$//')
# The package that holds a file, wherever a merged /usr lets the file be reached from.
owner() {
  local real candidate
  real=$(readlink -f "$1")
  for candidate in "$1" "$real" "${real#/usr}" "/usr${1#/usr}"; do
    dpkg -S "$candidate" 2>/dev/null | head -n 1 | cut -d: -f1 && return 0
  done
  fail "no package holds $1"
}
needs() { grep -qxF "$1" <<<"$depends" || fail "the package does not depend on $1 ($2)"; }
binary=$work/root/usr/bin/brushclash
for lib in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  path=$(ldd "$binary" | awk -v lib="$lib" '$1 == lib {print $3}')
  [ -n "$path" ] || fail "$lib is not found on this machine"
  needs "$(owner "$path")" "it holds $lib"
done
fonts=$(grep -aoE '/usr/share/fonts/[^"[:space:][:cntrl:]]+\.ttf' "$build/brushclash" | sort -u)
[ -n "$fonts" ] || fail "the binary names no font file"
for font in $fonts; do
  needs "$(owner "$font")" "it holds the font $font"
done
# The physics and navigation are compiled in from third_party/, the same code as the browser's:
# a binary that loads a system copy of them plays other matches.
for lib in $(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  case $lib in
    *Bullet* | *LinearMath* | *Recast* | *Detour*) fail "the binary loads $lib instead of its own physics and navigation" ;;
  esac
done
grep -q "Bullet Physics" "$work/root/usr/share/doc/brushclash/copyright" \
  || fail "the copyright file does not name Bullet, which is built in"
grep -q "Recast/Detour" "$work/root/usr/share/doc/brushclash/copyright" \
  || fail "the copyright file does not name Recast/Detour, which is built in"
needs libgl1 "SDL opens libGL for an X11 window"
needs libegl1 "SDL opens libEGL for Wayland and offscreen windows"
echo "debian package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
