#!/usr/bin/env bash
# Builds the pages: copies the WebAssembly core (from the wasm build) and its facade into
# frontend/src/core/, then runs Vite into frontend/dist. Usage: scripts/build-pages.sh [wasm-build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
wasm_build=${1:-$here/build/wasm}
core=$here/frontend/src/core
mkdir -p "$core"
for f in velmora-core.mjs velmora-core.wasm; do
  [ -f "$wasm_build/wasm/$f" ] || { echo "build-pages: $wasm_build/wasm/$f missing; build the wasm preset first" >&2; exit 1; }
  cp "$wasm_build/wasm/$f" "$core/$f"
done
cp "$here"/wasm/*.js "$core/"
cd "$here"
npx vite build --config frontend/vite.config.js --logLevel error
