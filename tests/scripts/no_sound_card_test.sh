#!/usr/bin/env bash
# The window on a machine without a sound card (ALSA asked for, as SDL
# falls back to it): every line on stderr is album-sim's own, and one says
# the window runs silent.  On a machine with a card, album-sim says nothing
# of sound at all.  Usage: no_sound_card_test.sh ALBUM_SIM
set -euo pipefail
err=$(SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=alsa "$1" --for 0.1 --no-auto-calibrate 2>&1 >/dev/null)
if grep -v '^album-sim: ' <<<"$err" | grep -q .; then
  echo "FAIL: lines that are not album-sim's:" >&2
  echo "$err" >&2
  exit 1
fi
if [ -e /proc/asound/cards ] && grep -q '^ *[0-9]' /proc/asound/cards; then
  echo "ok (this machine has a sound card)"
  exit 0
fi
grep -q "the window runs silent" <<<"$err" || { echo "FAIL: no line about the silence: $err" >&2; exit 1; }
[ "$(grep -c "no sound" <<<"$err")" -eq 1 ] || { echo "FAIL: more than one line about it: $err" >&2; exit 1; }
echo "ok"
