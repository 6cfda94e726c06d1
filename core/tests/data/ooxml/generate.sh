#!/usr/bin/env bash
# Regenerates the workbook fixtures of the reader tests from other producers:
# openpyxl and xlsxwriter (Debian python3 packages), exceljs (npm, root node_modules) and
# LibreOffice headless (re-saving the openpyxl fixture), plus hand-made packages.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
/usr/bin/python3 "$here/make_python_fixtures.py" "$here"
node "$here/make_exceljs_fixture.mjs" "$here" "$root"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp "$here/openpyxl.xlsx" "$tmp/libreoffice-source.xlsx"
timeout 120 soffice -env:UserInstallation=file://$tmp/profile --headless --norestore \
  --convert-to 'xlsx:Calc MS Excel 2007 XML' --outdir "$tmp/out" "$tmp/libreoffice-source.xlsx" >/dev/null 2>&1
cp "$tmp/out/libreoffice-source.xlsx" "$here/libreoffice.xlsx"
echo "fixtures written to $here"
