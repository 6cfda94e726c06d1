#!/usr/bin/env bash
# Builds the libFuzzer targets in build/fuzz (clang, ASan, UBSan) and runs them for the
# given number of seconds (default 30): the workbook reader's two targets share that
# time, on a seed corpus made from the reader's fixture workbooks; the device-list reader
# and table form (seeded with those and the device-list test workbooks, under a 512 MB
# RSS limit so that an exploding output is a finding) and the desktop bridge's message
# decoding and command dispatch get it each.
#
#   scripts/fuzz.sh            # 30 s per group: about 90 s
#   scripts/fuzz.sh 3600       # a long run; findings land in build/fuzz/findings
set -euo pipefail
seconds=${1:-30}
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build/fuzz"
fixtures="$here/core/tests/data/ooxml"

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORA_FUZZ=ON -DVELMORA_HOST=OFF \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
cmake --build "$build" -j2 --target ooxml_reader_fuzzer ooxml_sheet_fuzzer devicelist_fuzzer bridge_fuzzer >/dev/null

# Seeds: the fixture packages as they are, and their sheet / shared strings / styles
# parts joined by NUL bytes for the XML target.
seeds="$build/seeds"
rm -rf "$seeds" "$build/findings"
mkdir -p "$seeds/reader" "$seeds/sheet" "$seeds/devicelist" "$seeds/bridge" "$build/findings" \
  "$build/corpus/reader" "$build/corpus/sheet" "$build/corpus/devicelist" "$build/corpus/bridge"
cp "$fixtures"/*.xlsx "$seeds/reader/"
cp "$fixtures"/*.xlsx "$here"/core/tests/data/devicelist/*.xlsx "$here"/core/tests/data/device_table/*.xlsx \
  "$seeds/devicelist/"
cp "$here"/host/fuzz/seeds/* "$seeds/bridge/"
/usr/bin/python3 - "$fixtures" "$seeds/sheet" <<'PY'
import glob, os, sys, zipfile
src, dst = sys.argv[1], sys.argv[2]
for path in glob.glob(os.path.join(src, "*.xlsx")):
    with zipfile.ZipFile(path) as z:
        names = {n.lower(): n for n in z.namelist()}
        part = lambda n: z.read(names[n]) if n in names else b""
        data = b"\0".join([part("xl/worksheets/sheet1.xml"), part("xl/sharedstrings.xml"), part("xl/styles.xml")])
    with open(os.path.join(dst, os.path.basename(path) + ".bin"), "wb") as f:
        f.write(data)
PY

half=$(( seconds / 2 > 0 ? seconds / 2 : 1 ))
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
#     name        program                                seconds   RSS limit (MB)
runs=("reader     core/fuzz/ooxml_reader_fuzzer          $half     2048"
      "sheet      core/fuzz/ooxml_sheet_fuzzer           $half     2048"
      "devicelist core/fuzz/devicelist_fuzzer            $seconds  512"
      "bridge     host/fuzz/bridge_fuzzer                $seconds  2048")
for run in "${runs[@]}"; do
  read -r target program time rss <<<"$run"
  echo "fuzz: $(basename "$program") for ${time}s"
  "$build/$program" -max_total_time="$time" -timeout=10 -rss_limit_mb="$rss" \
    -max_len=262144 -artifact_prefix="$build/findings/${target}-" -print_final_stats=1 \
    "$build/corpus/$target" "$seeds/$target" 2>&1 | grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)" || true
  if ls "$build/findings/${target}-"* >/dev/null 2>&1; then
    echo "fuzz: findings in $build/findings" >&2
    exit 1
  fi
done
echo "fuzz: no findings"
