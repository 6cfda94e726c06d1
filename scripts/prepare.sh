#!/usr/bin/env bash
# The build steps before the program can be run, in one place:
#   scripts/prepare.sh pages     dependencies, the WebAssembly core, the pages (frontend/dist)
#   scripts/prepare.sh desktop   the same, then the desktop program with the pages embedded
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
what=${1:-pages}
case "$what" in pages|desktop) ;; *) echo "usage: $0 pages|desktop" >&2; exit 2 ;; esac
jobs=${VELMORA_JOBS:-2}
scripts/install-deps.sh
emcmake cmake --preset wasm >/dev/null
cmake --build --preset wasm -j"$jobs"
scripts/build-pages.sh
if [ "$what" = desktop ]; then
  # Configure again so the host sees the freshly built frontend/dist.
  cmake --preset native >/dev/null
  cmake --build --preset native -j"$jobs" --target velmora-desktop
fi
