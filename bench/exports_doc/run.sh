#!/usr/bin/env bash
# PNG, Word document and preview fragment timings: native (CLI surface), WebAssembly under
# node, and the page surface in Chromium. Prints medians.
# Needs the native build, the wasm build and scripts/build-pages.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
cd "$here"
build/native/bench/exports_doc/bench_exports_doc
if [ -f build/wasm/wasm/velmora-core.mjs ]; then
  VELMORA_CORE_MODULE=build/wasm/wasm/velmora-core.mjs node --no-experimental-fetch bench/exports_doc/bench_wasm.mjs
fi
if [ -f frontend/src/core/velmora-core.wasm ]; then
  node bench/exports_doc/bench_page.mjs
else
  echo "page timings skipped: run scripts/build-pages.sh first"
fi
