#!/usr/bin/env bash
# Builds the pages and the desktop program (the pages embedded in it) and starts it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
scripts/install-deps.sh
emcmake cmake --preset wasm >/dev/null
cmake --build --preset wasm -j2
scripts/build-pages.sh
# Configure again so the host sees the freshly built frontend/dist.
cmake --preset native >/dev/null
cmake --build --preset native -j2 --target velmora-desktop
exec build/native/host/velmora-desktop
