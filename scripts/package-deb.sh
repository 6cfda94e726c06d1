#!/usr/bin/env bash
# Builds the Debian package build/package/velmora_<version>_<arch>.deb: the CLI and the
# desktop program (stripped), desktop entry, icons, AppStream metadata, manual pages,
# bash completion, copyright and changelog. The version is the program's one version
# (the top-level CMake project); the dependencies are computed from the binaries by
# dpkg-shlibdeps.
# Usage: scripts/package-deb.sh [--no-build]   (--no-build: the native build, with the
# pages embedded, is already there and up to date)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
build=$here/build/native
out=$here/build/package

if [ "${1:-}" != "--no-build" ]; then
  scripts/install-deps.sh
  # The desktop program embeds the built pages: WebAssembly core, pages, then native.
  emcmake cmake --preset wasm >/dev/null
  cmake --build --preset wasm -j2 --target velmora_wasm
  cmake --preset native >/dev/null
  cmake --build --preset native -j2 --target velmora
  scripts/build-pages.sh
fi
# The date of the manual pages and of every packaged file: the latest changelog entry's.
export SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/changelog -S Timestamp)
# Configured again so the host sees the freshly built pages.
cmake --preset native >/dev/null
cmake --build --preset native -j2 --target velmora velmora-desktop velmora_package_files

version=$("$build/cli/velmora" --version | awk '{print $2}')
changelog_version=$(dpkg-parsechangelog -l packaging/changelog -S Version)
if [ "$version" != "$changelog_version" ]; then
  echo "package-deb: the program is version $version but packaging/changelog's latest entry is $changelog_version;" \
       "add an entry for $version" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root=$stage/root
umask 022
DESTDIR=$root cmake --install "$build" --prefix /usr --component velmora --strip >/dev/null
# As Debian strips: also the compiler's notes.
strip --remove-section=.comment --remove-section=.note "$root"/usr/bin/*

# Debian's places and forms: compressed manual pages, copyright and changelog.
doc=$root/usr/share/doc/velmora
install -d "$doc"
install -m 644 packaging/copyright "$doc/copyright"
gzip -9nc packaging/changelog >"$doc/changelog.gz"
gzip -9n "$root"/usr/share/man/man1/*.1
find "$root" -type d -exec chmod 755 {} +
find "$root" -type f -exec chmod 644 {} +
chmod 755 "$root"/usr/bin/*
find "$root" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +

# Dependencies from the binaries' shared libraries.
mkdir -p "$stage/debian"
printf 'Source: velmora\n\nPackage: velmora\nArchitecture: any\n' >"$stage/debian/control"
depends=$(cd "$stage" && dpkg-shlibdeps -O -e"$root/usr/bin/velmora" -e"$root/usr/bin/velmora-desktop" 2>/dev/null |
  sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package-deb: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

install -d "$root/DEBIAN"
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/md5sums"
cat >"$root/DEBIAN/control" <<EOF
Package: velmora
Version: $version
Architecture: $arch
Maintainer: Velmora <packages@velmora.local.site>
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Recommends: fonts-noto-cjk
Section: utils
Priority: optional
Homepage: https://velmora.local.site/
Description: rack elevation diagrams from an Excel device list
 Velmora turns a device list kept in an Excel workbook into rack elevation
 diagrams for data-centre and server-room staff. Every row of an imported
 list is checked, with clear messages in Simplified Chinese, Traditional
 Chinese or English; every rack is drawn with its devices coloured by type;
 and the diagram is exported as an Excel drawing workbook, a Word document
 with one rack per A4 page, or a PNG image.
 .
 The package holds the desktop program velmora-desktop, which opens .xlsx
 device lists from the file manager, and the command-line tool velmora.
 Everything runs on the user's machine; nothing is uploaded.
EOF

mkdir -p "$out"
deb=$out/velmora_${version}_${arch}.deb
rm -f "$out"/velmora_*.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "package-deb: $deb"
