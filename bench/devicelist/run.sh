#!/usr/bin/env bash
# Device list benchmark: readDeviceList (load and validate) on a generated 10,000-row list,
# natively and in WebAssembly under node and in headless Chromium, beside exceljs, SheetJS and openpyxl loading the
# same file. The list and the peer harness are the workbook layer's (bench/ooxml).
# Needs the native build (bench/run.sh makes it); uses build/wasm when it exists.
# Prints median wall and processor time (the fairer figure on a shared machine).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
cd "$here"
PEER_RUNS=${PEER_RUNS:-5}
out=build/bench-devicelist
mkdir -p "$out"
list="$out/devices-10000.xlsx"
[ -f "$list" ] || /usr/bin/python3 bench/ooxml/make_input.py "$list"
echo "list: $list ($(stat -c %s "$list") bytes, 10,000 device rows, written by xlsxwriter)"
build/native/bench/devicelist/bench_devicelist "$list"
core=build/wasm/wasm/velmora-core.mjs
if [ -f "$core" ]; then
  /usr/bin/node --no-experimental-fetch bench/devicelist/wasm.mjs "$list" "$here/$core"
  if [ -d node_modules/playwright-core ] && [ -x /usr/bin/chromium ]; then
    /usr/bin/node bench/devicelist/chromium.mjs "$list" "$here/$core"
  fi
else
  echo "(no WebAssembly build: make wasm)"
fi
if [ -d node_modules/exceljs ]; then
  /usr/bin/node bench/ooxml/peers.mjs exceljs "$list" "$PEER_RUNS"
  /usr/bin/node bench/ooxml/peers.mjs sheetjs "$list" "$PEER_RUNS"
else
  echo "(exceljs and SheetJS not installed: npm ci)"
fi
/usr/bin/python3 bench/ooxml/read_openpyxl.py "$list" "$PEER_RUNS"
