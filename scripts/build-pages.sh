#!/usr/bin/env bash
# Builds the pages: copies the WebAssembly core (from the wasm build) and its facade into
# frontend/src/core/, writes the three template workbooks with our own writer (the native
# `velmora template` command, or the same writer in the WebAssembly core when the native
# build is absent) into frontend/templates/, from where the pages import them as hashed
# assets, then runs Vite into frontend/dist.
# Usage: scripts/build-pages.sh [wasm-build-dir] [native-build-dir]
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

# The template workbooks, one per language.
templates=$here/frontend/templates
mkdir -p "$templates"
velmora=${2:-$here/build/native}/cli/velmora
if [ -x "$velmora" ]; then
  for lang in zh-CN zh-TW en; do
    file=example-$(echo "$lang" | tr 'A-Z' 'a-z').xlsx
    "$velmora" template --lang "$lang" -o "$templates/$file"
  done
else
  node --no-experimental-fetch "$here/scripts/make-templates.mjs" "$core" "$templates"
fi
cd "$here"
npx vite build --config frontend/vite.config.js --logLevel error
