#!/usr/bin/env bash
# Builds the pages and the desktop program (the pages embedded in it) and starts it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
scripts/prepare.sh desktop
exec build/native/host/velmora-desktop
