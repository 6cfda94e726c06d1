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
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
log="$out/run.log"
: > "$log"
build/native/bench/devicelist/bench_devicelist "$list" | tee -a "$log"
core=build/wasm/wasm/velmora-core.mjs
if [ -f "$core" ]; then
  /usr/bin/node --no-experimental-fetch bench/devicelist/wasm.mjs "$list" "$here/$core" | tee -a "$log"
  if [ -d node_modules/playwright-core ] && [ -x /usr/bin/chromium ]; then
    /usr/bin/node bench/devicelist/chromium.mjs "$list" "$here/$core"
  fi
else
  echo "(no WebAssembly build: make wasm)"
fi
if [ -d node_modules/exceljs ]; then
  /usr/bin/node bench/ooxml/peers.mjs exceljs "$list" "$PEER_RUNS" | tee -a "$log"
  /usr/bin/node bench/ooxml/peers.mjs sheetjs "$list" "$PEER_RUNS" | tee -a "$log"
else
  echo "(exceljs and SheetJS not installed: npm ci)"
fi
/usr/bin/python3 bench/ooxml/read_openpyxl.py "$list" "$PEER_RUNS" | tee -a "$log"
# Processor time of ours against the fastest peer's (the goal: at least 12 times faster
# natively; WebAssembly at most 1.5 times native).
awk '
  /^native readDeviceList/ { native = $(NF - 1) }
  /^wasm readDeviceList/ { wasm = $(NF - 1) }
  /ms cpu$/ { v = $(NF - 2); if (peer == "" || v < peer) { peer = v; name = $1 } }
  END {
    if (native > 0 && peer > 0) printf "fastest peer (%s) %.1f ms cpu: native readDeviceList is %.1fx faster\n", name, peer, peer / native
    if (native > 0 && wasm > 0) printf "WebAssembly (node) / native: %.2fx\n", wasm / native
  }' "$log"
