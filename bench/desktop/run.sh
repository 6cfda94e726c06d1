#!/usr/bin/env bash
# Desktop program: start-up to first paint, memory with one and three windows, the
# executable's size and a 5 MB save_export, as medians of three runs of the end-to-end
# test (each on its own Xvfb display).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
cd "$here"
cmake --build --preset native -j2 --target velmora-desktop-test velmora_drag_source >/dev/null
dist=frontend/dist
[ -f "$dist/index.html" ] || dist=host/tests/stub-dist
exec /usr/bin/python3 bench/desktop/measure.py --runs "${VELMORA_BENCH_RUNS:-3}" \
  --program build/native/host/velmora-desktop-test --shipped build/native/host/velmora-desktop \
  --dist "$dist" --drag-source build/native/host/velmora_drag_source --work build/native/bench/desktop
