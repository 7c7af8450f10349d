#!/usr/bin/env bash
# Each script's --help prints the usage of its header and exits 0 without
# doing anything else (scripts/test's would otherwise set up the machine and
# build; scripts/album's is album-sim's own, checked with album-sim).
# Usage: scripts_help_test.sh REPOSITORY
set -euo pipefail
root=$1
status=0
for script in bootstrap test tidy fuzz web; do
  if ! out=$("$root/scripts/$script" --help 2>&1); then
    echo "FAIL: scripts/$script --help failed: $out" >&2; status=1; continue
  fi
  grep -qF "scripts/$script" <<<"$out" || { echo "FAIL: scripts/$script --help shows no usage: $out" >&2; status=1; }
  if grep -q '^#' <<<"$out"; then echo "FAIL: scripts/$script --help shows comment marks" >&2; status=1; fi
done
if out=$("$root/scripts/test" --bogus 2>&1); then echo "FAIL: scripts/test ran with --bogus" >&2; status=1; fi
grep -qF "test: unknown option '--bogus'" <<<"$out" || { echo "FAIL: scripts/test --bogus says: $out" >&2; status=1; }
exit $status
