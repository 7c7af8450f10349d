#!/usr/bin/env bash
# scripts/album run from another folder, with the build up to date: its
# relative paths are taken from that folder and its outputs land there, the
# set-up and the build print nothing, and a missing album names the folder
# it looked for.  Usage: album_script_test.sh REPOSITORY
set -euo pipefail
root=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
mkdir scenes
printf 'wait 1\nscreenshot shot.png\n' >scenes/walk.txt

fail() { echo "FAIL: $*" >&2; exit 1; }
out=$("$root/scripts/album" --headless --script scenes/walk.txt --gif album.gif 2>&1) || fail "scripts/album: $out"
[ -s album.gif ] || fail "no album.gif in the folder it was run from"
[ -s shot.png ] || fail "no shot.png (the scenario's screenshot) in the folder it was run from"
if grep -E '^(bootstrap:|album:|-- |\[ *[0-9]+%\]|Built target|Consolidate)' <<<"$out"; then
  fail "a launch with nothing to rebuild printed the set-up's or the build's output"
fi

if out=$("$root/scripts/album" --headless --for 1 --album my-album 2>&1); then fail "a missing album ran"; fi
grep -qF "album-sim: --album my-album: no such folder (looked for $dir/my-album)" <<<"$out" ||
  fail "the error does not say where it looked: $out"
echo "ok"
