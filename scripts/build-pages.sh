#!/usr/bin/env bash
# Builds the pages: copies the WebAssembly core (from the wasm build) and its facade into
# frontend/src/core/, writes the three template workbooks with our own writer (the native
# `velmora template` command) into frontend/public/templates/, then runs Vite into
# frontend/dist. Usage: scripts/build-pages.sh [wasm-build-dir] [native-build-dir]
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

# The template workbooks, one per language; Vite copies public/ into dist as it is.
velmora=${2:-$here/build/native}/cli/velmora
[ -x "$velmora" ] || { echo "build-pages: $velmora missing; build the native preset first" >&2; exit 1; }
templates=$here/frontend/public/templates
mkdir -p "$templates"
for lang in zh-CN zh-TW en; do
  file=example-$(echo "$lang" | tr 'A-Z' 'a-z').xlsx
  "$velmora" template --lang "$lang" -o "$templates/$file"
done
cd "$here"
npx vite build --config frontend/vite.config.js --logLevel error
