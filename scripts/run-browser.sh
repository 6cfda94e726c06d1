#!/usr/bin/env bash
# Builds the pages and serves them as the browser edition on 127.0.0.1.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
scripts/prepare.sh pages
port=${VELMORA_PORT:-5173}
echo "Velmora (browser edition): http://127.0.0.1:$port/"
exec npx vite preview --config frontend/vite.config.js --host 127.0.0.1 --port "$port" --strictPort
