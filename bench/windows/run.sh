#!/usr/bin/env bash
# Editor and preview window timings in Chromium on the built pages (scripts/build-pages.sh first).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
node "$here/bench/windows/measure.mjs"
