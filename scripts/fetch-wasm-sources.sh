#!/usr/bin/env bash
# Fetches Debian's source packages of the libraries that the WebAssembly build compiles
# itself (zlib with contrib/minizip, pugixml, utf8proc, libdeflate), so both builds use the same
# versions. A deb-src entry is added only for the fetch and removed again.
# Sources land outside the git tree, in $VELMORA_DEPS (default ~/.cache/velmora/src).
set -euo pipefail
dest=${VELMORA_DEPS:-$HOME/.cache/velmora/src}
mkdir -p "$dest"
need=()
for pkg in zlib pugixml utf8proc libdeflate; do
  ls -d "$dest/$pkg"-*/ >/dev/null 2>&1 || need+=("$pkg")
done
[ ${#need[@]} -eq 0 ] && exit 0

list=/etc/apt/sources.list.d/velmora-deb-src.sources
cleanup() { rm -f "$list"; apt-get update -qq || true; }
trap cleanup EXIT
sed -e 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources > "$list"
apt-get update -qq
cd "$dest"
# The binary package whose installed version the WebAssembly build must match.
declare -A binary=([zlib]=zlib1g-dev [pugixml]=libpugixml-dev [utf8proc]=libutf8proc-dev [libdeflate]=libdeflate-dev)
for pkg in "${need[@]}"; do
  ver=$(dpkg-query -W -f='${source:Version}' "${binary[$pkg]}" 2>/dev/null || true)
  echo "fetch-wasm-sources: $pkg ${ver:-(newest)}"
  # The installed version first; failing that (a point release whose sources the mirror
  # no longer serves), the release suite's version.
  apt-get source -qq "$pkg${ver:+=$ver}" >/dev/null || apt-get source -qq "$pkg/bookworm" >/dev/null
done
rm -f ./*.dsc ./*.tar.* ./*.diff.gz
