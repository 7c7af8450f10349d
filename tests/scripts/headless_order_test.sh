#!/usr/bin/env bash
# A headless run with stdout and stderr in one file: the board's state lines
# (stdout) and the fault reports (stderr) come in the order of their virtual
# times, and the summary comes last.  Usage: headless_order_test.sh ALBUM_SIM ELF
# (ELF: the digit counter, which shows E at 3.08 s and goes on counting).
set -euo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$1" --headless --elf "$2" --album "" --for 3.5 >"$log" 2>&1 || true
awk '
  match($0, /^\[ *[0-9.]+ s\]/) { t = substr($0, 2, RLENGTH - 4) + 0 }
  match($0, /^album-sim: at [0-9.]+ s:/) { t = substr($0, 15, RLENGTH - 17) + 0 }
  t + 0.001 < last { printf "FAIL: out of time order at line %d: %s\n", NR, $0; bad = 1 }
  { last = t > last ? t : last }
  END { exit bad }
' "$log" || { cat "$log" >&2; exit 1; }
grep -q "E on the digit" "$log" || { echo "FAIL: no fault report" >&2; cat "$log" >&2; exit 1; }
tail -n 1 "$log" | grep -q "^album-sim: ran to 3.500 s of virtual time; it failed (above)$" ||
  { echo "FAIL: the summary is not the last line" >&2; cat "$log" >&2; exit 1; }
echo "ok"
