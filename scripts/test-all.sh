#!/usr/bin/env bash
# Sets up a fresh machine and runs every test: dependencies, the native and WebAssembly
# builds, the pages, then the core tests natively and under node, the page tests in
# Chromium and a short fuzzing run. Prints the time of every phase and one closing line
# with the totals. Exits non-zero when anything fails.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=${VELMORA_JOBS:-2}
log_dir=$here/build/test-logs
mkdir -p "$log_dir"

phases=()
failed_phases=()
passed=0
failed=0

phase() {  # phase NAME COMMAND...
  local name=$1; shift
  local start=$SECONDS
  echo "==> $name"
  if "$@"; then
    phases+=("$name $((SECONDS - start))s")
  else
    phases+=("$name $((SECONDS - start))s FAILED")
    failed_phases+=("$name")
    return 1
  fi
}

# Counts a ctest run's results from its summary line.
ctest_run() {  # ctest_run LOGNAME ctest-args...
  local name=$1; shift
  ctest "$@" -j"$jobs" --output-on-failure 2>&1 | tee "$log_dir/$name.log"
  local rc=${PIPESTATUS[0]}
  local line; line=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$log_dir/$name.log" | tail -1)
  if [ -n "$line" ]; then
    local f t; f=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    t=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
    passed=$((passed + t - f)); failed=$((failed + f))
  elif [ "$rc" -ne 0 ]; then
    failed=$((failed + 1))
  fi
  return "$rc"
}

# Counts a node --test run's results from its closing lines.
node_run() {  # node_run LOGNAME node-args...
  local name=$1; shift
  node "$@" 2>&1 | tee "$log_dir/$name.log"
  local rc=${PIPESTATUS[0]}
  local p f
  p=$(grep -E '^# pass [0-9]+' "$log_dir/$name.log" | tail -1 | awk '{print $3}')
  f=$(grep -E '^# fail [0-9]+' "$log_dir/$name.log" | tail -1 | awk '{print $3}')
  passed=$((passed + ${p:-0})); failed=$((failed + ${f:-0}))
  [ -z "$p" ] && [ "$rc" -ne 0 ] && failed=$((failed + 1))
  return "$rc"
}

build_ok=1
phase dependencies scripts/install-deps.sh || build_ok=0
if [ $build_ok = 1 ]; then
  # The page build needs the native CLI (it writes the template workbooks) and the
  # WebAssembly core; the desktop host embeds the built pages, so it comes last.
  phase native-cli bash -c "cmake --preset native >/dev/null && cmake --build --preset native -j$jobs --target velmora" || build_ok=0
  phase wasm-build bash -c "emcmake cmake --preset wasm >/dev/null && cmake --build --preset wasm -j$jobs" || build_ok=0
  phase pages scripts/build-pages.sh || build_ok=0
  phase native-build bash -c "cmake --preset native >/dev/null && cmake --build --preset native -j$jobs" || build_ok=0
fi

if [ $build_ok = 1 ]; then
  phase native-tests ctest_run native --preset native
  phase wasm-tests ctest_run wasm --preset wasm
  phase page-tests node_run pages --test tests/e2e/
  if [ -x scripts/fuzz.sh ]; then
    phase fuzz scripts/fuzz.sh "${VELMORA_FUZZ_SECONDS:-30}"
  fi
else
  failed=$((failed + 1))
fi

echo
echo "Phase times:"
printf '  %s\n' "${phases[@]}"
echo "tests: $passed passed, $failed failed"
[ ${#failed_phases[@]} -eq 0 ] && [ "$failed" -eq 0 ]
