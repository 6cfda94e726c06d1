#!/usr/bin/env bash
# LibreOffice opens the drawing workbook and converts it to PDF without error; the first
# page is rendered to PNG for a look. Usage: libreoffice_pdf.sh VELMORA_BINARY [OUT_DIR]
set -euo pipefail
velmora=$1
out=${2:-$(mktemp -d)}
mkdir -p "$out"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT

"$velmora" template --lang zh-CN -o "$out/template.xlsx"
"$velmora" export "$out/template.xlsx" --format xlsx -o "$out/diagram.xlsx"

# A private profile, so no other LibreOffice instance is joined and $HOME stays untouched.
HOME=$profile timeout 120 soffice -env:UserInstallation=file://$profile/user --headless --norestore \
  --convert-to pdf --outdir "$out" "$out/diagram.xlsx" >"$out/soffice.log" 2>&1 || {
  cat "$out/soffice.log" >&2; echo "libreoffice_pdf: conversion failed" >&2; exit 1; }
[ -s "$out/diagram.pdf" ] || { cat "$out/soffice.log" >&2; echo "libreoffice_pdf: no PDF written" >&2; exit 1; }
pages=$(pdfinfo "$out/diagram.pdf" | awk '/^Pages:/ {print $2}')
[ "$pages" -ge 1 ] || { echo "libreoffice_pdf: empty PDF" >&2; exit 1; }
timeout 60 pdftoppm -png -r 60 -f 1 -l 1 "$out/diagram.pdf" "$out/page"
ls "$out"/page*.png >/dev/null
echo "libreoffice_pdf: $pages page(s), first page at $(ls "$out"/page*.png | head -1)"
