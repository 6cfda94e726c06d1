#!/usr/bin/env bash
# The drawing workbook for 10,000 devices in 250 racks (42 U, 5 per row): ours natively,
# ours in WebAssembly under node, and libxlsxwriter writing the same cells, merges and
# styles. Prints medians. Expects the native preset built (bench/run.sh does it) and the
# wasm preset built for the node figure.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
native=$here/build/native/bench/exports_xlsx
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
echo "load average: $(cut -d" " -f1-3 /proc/loadavg)"
cmake --build "$here/build/native" -j2 --target bench_exports_xlsx bench_exports_xlsx_libxlsxwriter >/dev/null
"$native/bench_exports_xlsx" "$out/velmora.xlsx"
if [ -x "$native/bench_exports_xlsx_libxlsxwriter" ]; then
  "$native/bench_exports_xlsx_libxlsxwriter" "$out/libxlsxwriter.xlsx"
  echo "libxlsxwriter: $(stat -c %s "$out/libxlsxwriter.xlsx") bytes"
fi
if [ -f "$here/build/wasm/wasm/velmora-core.wasm" ]; then
  /usr/bin/node --no-experimental-fetch "$here/bench/exports_xlsx/bench_wasm.mjs" "$here/build/wasm"
else
  echo "velmora wasm: skipped (build the wasm preset first)"
fi
