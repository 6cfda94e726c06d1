#!/usr/bin/env bash
# Main window timings in Chromium on the built pages (scripts/build-pages.sh first).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
node "$here/bench/mainwindow/measure.mjs"
