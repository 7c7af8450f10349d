#!/usr/bin/env bash
# What the README's and the docs' examples write when run from the
# repository's root (--gif, --console, --audio-out, --record, --record-script,
# album-pack's -o, a scenario's screenshot) is ignored by git, so that trying
# them leaves the checkout clean.  Usage: ignored_outputs_test.sh REPOSITORY
set -euo pipefail
root=$1
cd "$root"
git rev-parse --git-dir >/dev/null 2>&1 || { echo "not a git checkout: nothing to check"; exit 0; }
# A folder's name (-o, --record) with a slash, as git matches a folder.
names=$(git grep -hoE -- '(--gif|--console|--audio-out|--record|--record-script|-o|screenshot) +[A-Za-z0-9_.-]+' \
          -- README.md 'docs/*.md' 'docs/scenarios/*.txt' |
        awk '$2 !~ /^(FILE|DIR|of)$/ { sub("/$", "", $2); print $2 ($1 == "-o" || $1 == "--record" ? "/" : "") }' |
        sort -u)
[ -n "$names" ] || { echo "FAIL: no outputs found in the examples" >&2; exit 1; }
status=0
for name in $names; do
  git check-ignore -q --no-index "$name" || { echo "FAIL: $name (an example's output) is not ignored" >&2; status=1; }
done
exit $status
