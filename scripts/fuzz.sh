#!/usr/bin/env bash
# Builds the libFuzzer targets of the workbook reader in build/fuzz (clang, ASan, UBSan)
# and runs each for the given number of seconds (default 30, split between the two
# targets) on a seed corpus made from the reader's fixture workbooks.
#
#   scripts/fuzz.sh            # 30 s
#   scripts/fuzz.sh 3600       # a long run; findings land in build/fuzz/findings
set -euo pipefail
seconds=${1:-30}
here=$(cd "$(dirname "$0")/.." && pwd)
build="$here/build/fuzz"
fixtures="$here/core/tests/data/ooxml"

# The sanitizer build is kept between runs: it is configured and built again only when
# what it is made of changed (the core's sources and build files, this script, the
# compiler), so a `make test` on an unchanged core goes straight to fuzzing.
fuzzers=("$build/core/fuzz/ooxml_reader_fuzzer" "$build/core/fuzz/ooxml_sheet_fuzzer")
inputs=$( (cat "$0"; clang++ --version
  find "$here/core" "$here/cmake" "$here/CMakeLists.txt" -type f \
    \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.c' -o -name 'CMakeLists.txt' -o -name '*.cmake' \) \
    -not -path '*/tests/data/*' -print0 | sort -z | xargs -0 sha256sum) | sha256sum | cut -d' ' -f1)
stamp="$build/sanitizer-build.inputs"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$inputs" ] && [ -x "${fuzzers[0]}" ] && [ -x "${fuzzers[1]}" ]; then
  echo "fuzz: sanitizer build unchanged, reused"
else
  rm -f "$stamp"
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMORA_FUZZ=ON -DVELMORA_HOST=OFF \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
  cmake --build "$build" -j2 --target ooxml_reader_fuzzer ooxml_sheet_fuzzer >/dev/null
  echo "$inputs" > "$stamp"
fi

# Seeds: the fixture packages as they are, and their sheet / shared strings / styles
# parts joined by NUL bytes for the XML target.
seeds="$build/seeds"
rm -rf "$seeds" "$build/findings"
mkdir -p "$seeds/reader" "$seeds/sheet" "$build/corpus/reader" "$build/corpus/sheet" "$build/findings"
cp "$fixtures"/*.xlsx "$seeds/reader/"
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
for target in reader sheet; do
  echo "fuzz: ooxml_${target}_fuzzer for ${half}s"
  "$build/core/fuzz/ooxml_${target}_fuzzer" -max_total_time="$half" -timeout=10 -rss_limit_mb=2048 \
    -max_len=262144 -artifact_prefix="$build/findings/${target}-" -print_final_stats=1 \
    "$build/corpus/$target" "$seeds/$target" 2>&1 | grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)" || true
  if ls "$build/findings/${target}-"* >/dev/null 2>&1; then
    echo "fuzz: findings in $build/findings" >&2
    exit 1
  fi
done
echo "fuzz: no findings"
