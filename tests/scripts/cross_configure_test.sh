#!/usr/bin/env bash
# Each ARM sub-project configures, as the host build passes it its options,
# without CMake's warning of a variable it does not use.
# Usage: cross_configure_test.sh REPOSITORY
set -euo pipefail
root=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for project in firmware emulator/board/bootrom tests/fixtures/arm; do
  out=$(cmake -S "$root/$project" -B "$dir/${project//\//_}" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/arm-none-eabi.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DALBUM_WERROR=ON 2>&1) || { echo "FAIL: $project does not configure: $out" >&2; exit 1; }
  if grep -q "Manually-specified variables were not used" <<<"$out"; then
    echo "FAIL: $project: $out" >&2
    exit 1
  fi
done
echo "ok"
