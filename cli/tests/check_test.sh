#!/usr/bin/env bash
# velmora check: exit status, report and JSON output on the device-list fixtures.
# Usage: check_test.sh VELMORA_BINARY SOURCE_ROOT
set -uo pipefail
bin=$1
data=$2/core/tests/data/devicelist
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0

# expect STATUS GREP_PATTERN -- ARGS...: runs the command, checks the exit status and that
# standard output holds the pattern (an empty pattern checks nothing).
expect() {
  local status=$1 pattern=$2
  shift 3
  "$bin" check "$@" >"$tmp/out" 2>"$tmp/err"
  local got=$?
  if [ "$got" != "$status" ]; then
    echo "FAIL: check $* exited $got, expected $status"; cat "$tmp/out" "$tmp/err"; failures=$((failures + 1)); return
  fi
  if [ -n "$pattern" ] && ! grep -qF -- "$pattern" "$tmp/out"; then
    echo "FAIL: check $* printed no '$pattern'"; cat "$tmp/out"; failures=$((failures + 1))
  fi
}

# JSON output must be one JSON value with the expected shape.
json_expect() {
  local status=$1 program=$2
  shift 2
  "$bin" check "$@" --json >"$tmp/out" 2>"$tmp/err"
  local got=$?
  if [ "$got" != "$status" ] || ! /usr/bin/python3 -c "import json,sys; d=json.load(open(sys.argv[1])); $program" "$tmp/out"; then
    echo "FAIL: check $* --json (exit $got)"; cat "$tmp/out" "$tmp/err"; failures=$((failures + 1))
  fi
}

expect 0 "已验证 4 台设备，2 个机柜；未发现 U 位冲突。" -- "$data/openpyxl-list.xlsx"
expect 0 "R1  3 devices" -- "$data/openpyxl-list.xlsx" --lang en
expect 1 "2. Row 4: K1 U3–U11 overlaps equipment in row(s) 2, 3." -- "$data/issues-list.xlsx" --lang en
expect 1 "第 3 列：設備名稱不能為空。" -- "$data/issues-list.xlsx" --lang zh-TW
expect 1 "Rack capacity must be an integer from 1 to 60." -- "$data/openpyxl-list.xlsx" --lang en --max-u 61
expect 1 "Racks per row must be an integer from 1 to 10." -- "$data/openpyxl-list.xlsx" --lang en --per-row abc
expect 1 "Cannot read Excel file." -- "$data/garbage.xlsx" --lang en
expect 1 "Cannot read Excel file." -- "$tmp/missing.xlsx" --lang en
expect 1 "Please choose an .xlsx Excel file." -- "$data/make_fixtures.py" --lang en
: >"$tmp/empty.XLSX"
expect 1 "The file is empty. Choose another file." -- "$tmp/empty.XLSX" --lang en

# A whole settings record: text numbers and a custom type are read like the pages' record.
cat >"$tmp/settings.json" <<'JSON'
{"maxU": "24", "perRow": 5, "colors": {}, "customTypes": [{"name": "server", "color": "#112233"}],
 "language": "en", "descriptionMode": "inside", "showRackStats": true}
JSON
expect 1 "Custom type 1: duplicate name \"server\"." -- "$data/openpyxl-list.xlsx" --settings "$tmp/settings.json"
echo '{"maxU": "24", "language": "en"}' >"$tmp/small.json"
expect 0 "Validated 4 devices in 2 racks" -- "$data/openpyxl-list.xlsx" --settings "$tmp/small.json"
expect 1 "Row 5: invalid U range 20–24" -- "$data/openpyxl-list.xlsx" --settings "$tmp/small.json" --max-u 23

json_expect 0 "assert d['ok'] is True and len(d['devices']) == 4 and [r['name'] for r in d['racks']] == ['R1', 'R2'] \
  and list(d['devices'][0]) == ['type','name','rack','start','end','description','model','serial','sourceRow'] \
  and d['devices'][0]['serial'] == '123456' and d['types'][1] == '网络设备'" "$data/openpyxl-list.xlsx"
json_expect 1 "assert d == {'ok': False, 'issues': ['Equipment sheet not found. Name it \"Equipment List\", \"设备列表\" or \"設備列表\".']}" \
  "$data/sheet1-only.xlsx" --lang en

# Wrong command lines.
expect 2 "" --
expect 2 "" -- "$data/openpyxl-list.xlsx" --lang fr
expect 2 "" -- "$data/openpyxl-list.xlsx" --max-u
expect 2 "" -- "$data/openpyxl-list.xlsx" --frobnicate
expect 2 "" -- "$data/openpyxl-list.xlsx" "$data/issues-list.xlsx"
echo 'not json' >"$tmp/bad.json"
expect 2 "" -- "$data/openpyxl-list.xlsx" --settings "$tmp/bad.json"
expect 2 "" -- "$data/openpyxl-list.xlsx" --settings "$tmp/none.json"

if [ "$failures" -gt 0 ]; then echo "$failures failure(s)"; exit 1; fi
echo "check: all cases passed"
