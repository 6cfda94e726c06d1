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

# Counts the ok/FAIL lines of a shell test run.
shell_run() {  # shell_run LOGNAME
  local name=$1
  cmake --build --preset native -j"$jobs" --target velmora-desktop-test >/dev/null || { failed=$((failed + 1)); return 1; }
  /usr/bin/python3 tests/shell/main_window_shell.py --program build/native/host/velmora-desktop-test \
    --work build/shell-tests 2>&1 | tee "$log_dir/$name.log"
  local rc=${PIPESTATUS[0]}
  passed=$((passed + $(grep -c '^ok ' "$log_dir/$name.log")))
  failed=$((failed + $(grep -c '^FAIL ' "$log_dir/$name.log")))
  return "$rc"
}

# The Debian package built from the native build and checked (installed for real as root).
package_run() {  # package_run LOGNAME
  local name=$1
  { scripts/package-deb.sh --no-build &&
    /usr/bin/python3 tests/package/package_test.py --template frontend/templates/example-zh-cn.xlsx \
      --work build/package/test; } 2>&1 | tee "$log_dir/$name.log"
  local rc=${PIPESTATUS[0]}
  passed=$((passed + $(grep -c '^ok ' "$log_dir/$name.log")))
  failed=$((failed + $(grep -c '^FAIL ' "$log_dir/$name.log")))
  [ "$rc" -ne 0 ] && ! grep -q '^FAIL ' "$log_dir/$name.log" && failed=$((failed + 1))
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
  # The main window in the real shell: the desktop program is built again so that it
  # embeds the pages just built.
  if [ -f build/native/build.ninja ] && grep -q velmora-desktop-test build/native/build.ninja; then
    phase shell-tests shell_run main-window-shell
  fi
  phase package package_run package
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
