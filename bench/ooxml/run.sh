#!/usr/bin/env bash
# The workbook layer side by side with its peers on one generated 10,000-row device list:
#   reading:  velmora native, velmora WebAssembly (node), exceljs and SheetJS (node), openpyxl
#   writing:  velmora native against libxlsxwriter (C)
# Prints the median wall and CPU time of several runs and the peak memory of one run of
# each (/usr/bin/time -v). CPU time is the fairer figure on a shared, busy machine.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
cd "$here"
RUNS=${RUNS:-15}
PEER_RUNS=${PEER_RUNS:-5}
out="$here/build/bench-ooxml"
mkdir -p "$out"

cmake --preset native >/dev/null
cmake --build --preset native -j2 --target bench_ooxml bench_ooxml_libxlsxwriter >/dev/null
native="$here/build/native/bench/ooxml/bench_ooxml"

# The same benchmark source compiled to WebAssembly against the core of build/wasm.
wasm_js="$out/bench_ooxml_wasm.cjs"
if command -v emcmake >/dev/null; then
  emcmake cmake --preset wasm >/dev/null
  cmake --build --preset wasm -j2 --target velmora_core vm_zlib vm_pugixml vm_utf8proc vm_libdeflate >/dev/null
  w="$here/build/wasm"
  NODE_PATH=/usr/share/nodejs em++ -std=c++20 -O3 -fwasm-exceptions \
    -I "$here/core/include" -I "$here/bench/common" "$here/bench/ooxml/bench_ooxml.cpp" \
    "$w/core/libvelmora_core.a" "$w/libvm_pugixml.a" "$w/libvm_zlib.a" "$w/libvm_utf8proc.a" "$w/libvm_libdeflate.a" \
    -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2147483648 -sEXIT_RUNTIME=1 -o "$wasm_js"
fi

input="$out/devices-10000.xlsx"
/usr/bin/python3 "$here/bench/ooxml/make_input.py" "$input"
echo "input: $input ($(stat -c %s "$input") bytes, 10,000 rows x 8 columns, written by xlsxwriter)"

peak() {  # peak resident memory of one run, in MB
  /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ {printf "%.1f MB", $2/1024}'
}
row() {  # label, timing command..., then one-run command after "--"
  local label=$1; shift
  local timing=() once=()
  while [ "$1" != "--" ]; do timing+=("$1"); shift; done
  shift
  once=("$@")
  local line
  line=$("${timing[@]}" | tail -1)
  printf '%s   peak %s\n' "$line" "$(peak "${once[@]}")"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== reading"
row "velmora native" "$native" read "$input" "$RUNS" -- "$native" read "$input" 1
if [ -f "$wasm_js" ]; then
  row wasm node --no-experimental-fetch "$wasm_js" read "$input" "$RUNS" "velmora read (WebAssembly, node)" -- \
    node --no-experimental-fetch "$wasm_js" read "$input" 1
fi
row exceljs node bench/ooxml/peers.mjs exceljs "$input" "$PEER_RUNS" -- node bench/ooxml/peers.mjs exceljs "$input" 1
row sheetjs node bench/ooxml/peers.mjs sheetjs "$input" "$PEER_RUNS" -- node bench/ooxml/peers.mjs sheetjs "$input" 1
row openpyxl /usr/bin/python3 bench/ooxml/read_openpyxl.py "$input" "$PEER_RUNS" -- /usr/bin/python3 bench/ooxml/read_openpyxl.py "$input" 1

echo "== writing"
row "velmora write" "$native" write "$out/velmora-written.xlsx" "$RUNS" -- "$native" write "$out/velmora-written.xlsx" 1
row libxlsxwriter "$here/build/native/bench/ooxml/bench_ooxml_libxlsxwriter" "$out/libxlsxwriter-written.xlsx" "$RUNS" -- \
  "$here/build/native/bench/ooxml/bench_ooxml_libxlsxwriter" "$out/libxlsxwriter-written.xlsx" 1
