#!/usr/bin/env bash
# Device list benchmark: read and validate a generated 10,000-row list natively and in
# WebAssembly under node, beside exceljs, SheetJS and openpyxl loading the same file.
# Needs the native build (bench/run.sh makes it); uses build/wasm when it exists and the
# npm packages when installed. Prints medians.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
cd "$here"
list=build/bench/devicelist-10000.xlsx
mkdir -p build/bench
[ -f "$list" ] || /usr/bin/python3 bench/devicelist/make_list.py "$list"
echo "list: $list ($(stat -c %s "$list") bytes, 10000 device rows)"
build/native/bench/devicelist/bench_devicelist "$list"
core=build/wasm/wasm/velmora-core.mjs
if [ -f "$core" ]; then
  /usr/bin/node --no-experimental-fetch bench/devicelist/peers.mjs "$list" "$here/$core"
else
  echo "(no WebAssembly build: make wasm)"
  /usr/bin/node --no-experimental-fetch bench/devicelist/peers.mjs "$list"
fi
/usr/bin/python3 bench/devicelist/peer_openpyxl.py "$list"
