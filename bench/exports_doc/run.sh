#!/usr/bin/env bash
# PNG, Word document and preview fragment timings: native (CLI surface), WebAssembly under
# node, and the page surface in Chromium. Prints medians.
# Needs the native build, the wasm build and scripts/build-pages.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
cd "$here"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
build/native/bench/exports_doc/bench_exports_doc
# The command line as a user runs it: 25 racks x 42 U (2784 x 14772 pixels), processor
# time and peak memory of the whole process, three runs.
out=build/bench-exports-doc
mkdir -p "$out"
[ -f "$out/racks-25.xlsx" ] || /usr/bin/python3 - "$out/racks-25.xlsx" <<'PY'
import sys, openpyxl
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Equipment List"
sheet.append(["Device Type", "Device Name", "Rack Name", "Start U", "End U", "Model", "Serial Number", "Description"])
types = ["Server", "Network Device", "Storage Device", "Security Device", "PDU"]
for r in range(25):
    for j in range(12):
        sheet.append([types[(r + j) % 5], f"host-{r}-{j}", f"R{r + 1}", 3 * j + 1, 3 * j + 1 + j % 3, "M-1", f"SN{r}-{j}", "note"])
book.save(sys.argv[1])
PY
for i in 1 2 3; do
  /usr/bin/time -f "velmora export --format png (25 racks): %e s wall, %U s user + %S s system, peak %M KB" \
    build/native/cli/velmora export "$out/racks-25.xlsx" --format png -o "$out/racks-25.png" --lang en
done
if [ -f build/wasm/wasm/velmora-core.mjs ]; then
  VELMORA_CORE_MODULE=build/wasm/wasm/velmora-core.mjs node --no-experimental-fetch bench/exports_doc/bench_wasm.mjs
fi
if [ -f frontend/src/core/velmora-core.wasm ]; then
  node bench/exports_doc/bench_page.mjs
else
  echo "page timings skipped: run scripts/build-pages.sh first"
fi
