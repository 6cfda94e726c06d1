#!/usr/bin/env bash
# Builds the pages: copies the WebAssembly core (from the wasm build) and its facade into
# frontend/src/core/, writes the template workbooks into frontend/templates/, then runs Vite into frontend/dist. Usage: scripts/build-pages.sh [wasm-build-dir]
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
# The template workbooks, written by the core itself, are page resources of the build.
node --no-experimental-fetch "$here/scripts/make-templates.mjs" "$core" "$here/frontend/templates"
cd "$here"
npx vite build --config frontend/vite.config.js --logLevel error
