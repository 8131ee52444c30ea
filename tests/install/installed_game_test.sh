#!/usr/bin/env bash
# The game installed into a prefix, as a player gets it: every file where a Linux desktop looks
# for it, and a binary that plays its own installed content from any working folder and never
# falls back to the source tree's. Uses the binary the build folder already holds.
#   installed_game_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Installing one component writes its list of files to install_manifest_<component>.txt, which
# leaves build/install_manifest.txt, the list of a person's own install, alone.
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" --component Unspecified >/dev/null

for f in bin/brushclash share/brushclash/content/levels.json share/brushclash/content/scene.json \
  share/applications/brushclash.desktop share/man/man6/brushclash.6.gz share/doc/brushclash/copyright; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
[ -x "$prefix/bin/brushclash" ] || fail "bin/brushclash is not executable"

# Each icon is a PNG of its folder's size.
for n in 16 32 48 64 128 256 512; do
  icon=$prefix/share/icons/hicolor/${n}x${n}/apps/brushclash.png
  [ -f "$icon" ] || fail "no ${n}x${n} icon"
  size=$(python3 -c 'import struct, sys
head = open(sys.argv[1], "rb").read(24)
assert head[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
print("%dx%d" % struct.unpack(">II", head[16:24]))' "$icon")
  [ "$size" = "${n}x${n}" ] || fail "the ${n}x${n} icon is $size"
done

# The menu entry starts the installed binary by name and shows the installed icon.
entry=$prefix/share/applications/brushclash.desktop
[ "$(head -n 1 "$entry")" = "[Desktop Entry]" ] || fail "the desktop entry does not start with its group"
grep -qx 'Type=Application' "$entry" || fail "the desktop entry is not an application"
grep -qx "Exec=$(basename "$prefix/bin/brushclash")" "$entry" || fail "the desktop entry does not start brushclash"
grep -qx 'Icon=brushclash' "$entry" || fail "the desktop entry does not name the brushclash icon"
grep -q '^Categories=.*Game;' "$entry" || fail "the desktop entry is not in the Game menu"

# The man page names every option --help names.
page=$(gzip -dc "$prefix/share/man/man6/brushclash.6.gz")
grep -q '^\.TH BRUSHCLASH 6 ' <<<"$page" || fail "the man page has no title line for section 6"
for option in $("$prefix/bin/brushclash" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -qF -- "${option//-/\\-}" <<<"$page" || fail "the man page does not name $option"
done

# Played from another folder, the installed binary reads the installed content: the player has
# a name there that the source tree's content does not use.
levels=$prefix/share/brushclash/content/levels.json
sed -i 's/"playerName": "You"/"playerName": "Installed"/' "$levels"
grep -q '"playerName": "Installed"' "$levels" || fail "the installed levels.json names no player \"You\" to rename"
mkdir "$work/elsewhere"
cd "$work/elsewhere"
"$prefix/bin/brushclash" --headless --autopilot --data-dir "$work/data" --trace trace.jsonl \
  || fail "the installed game did not play (exit $?)"
tail -n 1 trace.jsonl | grep -q '"event":"summary"' || fail "the trace does not end with its summary line"
grep -q '"name":"Installed"' trace.jsonl || fail "the match did not play the installed content"
if grep -q '"name":"You"' trace.jsonl; then fail "the match played the source tree's content"; fi

# Without its installed content the binary stops with the reason; it does not play the source
# tree's content instead.
rm -rf "$prefix/share/brushclash/content"
status=0
"$prefix/bin/brushclash" --headless --autopilot --data-dir "$work/data" --trace again.jsonl 2>stderr.txt || status=$?
[ "$status" -eq 2 ] || fail "without its content the installed binary exited $status, not 2"
grep -qF "$prefix/share/brushclash/content" stderr.txt || fail "the message does not say where it looked: $(cat stderr.txt)"
if [ -s again.jsonl ]; then fail "without its content the installed binary still played"; fi
echo "installed game: files in place, plays its own content from $work/elsewhere"
