#!/usr/bin/env bash
# Runs every benchmark: builds the native preset, then each bench/<name>/run.sh (or the
# native bench_<name> binary when a folder has no script). Prints medians.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
cmake --preset native >/dev/null && cmake --build --preset native -j2 >/dev/null
for dir in bench/*/; do
  name=$(basename "$dir")
  [ "$name" = common ] && continue
  echo "== $name"
  if [ -x "$dir/run.sh" ]; then
    "$dir/run.sh"
  elif [ -x "build/native/bench/$name/bench_$name" ]; then
    "build/native/bench/$name/bench_$name"
  fi
done
