#!/usr/bin/env bash
# The browser edition's offline copy in Chromium on the built pages (scripts/build-pages.sh first).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
node "$here/bench/offline/measure.mjs"
