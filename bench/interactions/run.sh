#!/usr/bin/env bash
# Every interaction of the pages, side by side with SheetJS reading the same file in the
# same page: in headless Chromium (browser edition) and in the desktop program under
# Xvfb. Needs the built pages (scripts/build-pages.sh) and, for the desktop part, the test
# build of the program (built here). REPEATS (Chromium, default 5) and DESKTOP_RUNS
# (default 3) set the number of runs; PROFILE=1 adds the breakdown of every Chromium row;
# SKIP_DESKTOP=1 leaves the desktop program out.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
cd "$here"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
node bench/interactions/chromium.mjs
if [ "${SKIP_DESKTOP:-0}" != 1 ]; then
  cmake --build --preset native -j2 --target velmora-desktop-test >/dev/null
  /usr/bin/python3 bench/interactions/desktop.py --program build/native/host/velmora-desktop-test \
    --work build/native/bench/interactions --runs "${DESKTOP_RUNS:-3}"
fi
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
