#!/usr/bin/env bash
# Builds the pages and serves them as the browser edition on 127.0.0.1.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
scripts/install-deps.sh
emcmake cmake --preset wasm >/dev/null
cmake --build --preset wasm -j2
scripts/build-pages.sh
port=${VELMORA_PORT:-5173}
echo "Velmora (browser edition): http://127.0.0.1:$port/"
exec npx vite preview --config frontend/vite.config.js --host 127.0.0.1 --port "$port" --strictPort
