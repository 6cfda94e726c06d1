#!/usr/bin/env bash
# Installs everything Velmora needs to build, run and test on a fresh Debian 12 machine.
# Idempotent: a second run only checks. Usage: scripts/install-deps.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

APT_PACKAGES=(
  # native build of the core, CLI and tests
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libminizip-dev libpugixml-dev libutf8proc-dev nlohmann-json3-dev libfmt-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # WebAssembly build (emscripten's JS optimizer needs acorn)
  emscripten node-acorn dpkg-dev
  # fuzzing
  clang libclang-rt-14-dev
  # desktop host
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev brotli webkit2gtk-driver
  # desktop end-to-end test: screenshots, and dragging files in with XTest
  imagemagick libxtst-dev libx11-dev
  # native PNG in the CLI
  libcairo2-dev libpango1.0-dev fonts-noto-cjk
  # tests: browser, display, real consumers of the files we write
  chromium xvfb xauth file xdotool python3-openpyxl python3-xlsxwriter python3-docx
  libreoffice-calc-nogui libreoffice-writer-nogui poppler-utils
  # vector output: SVG rendered back in tests
  librsvg2-bin
  # benchmarks
  libxlsxwriter-dev hyperfine time
)

missing=()
for p in "${APT_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Sources of the libraries compiled to WebAssembly (same versions as the native -dev packages).
"$here/scripts/fetch-wasm-sources.sh"

# Front-end and browser-test packages from the committed lock file.
if [ -f "$here/package-lock.json" ]; then
  if [ ! -d "$here/node_modules" ] || [ "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]; then
    (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
echo "install-deps: ok"
