#!/usr/bin/env bash
# The commands that read a device list (check, export, table) take the file as an import
# takes a chosen one: an .xlsx name in any case, at most 20 MB, not empty; each refusal is
# one issue in the chosen language and exit status 1. check prints it on standard output
# (or as JSON), export and table on standard error.
# Usage: import_checks_test.sh VELMORA_BINARY SOURCE_ROOT
set -uo pipefail
bin=$1
data=$2/core/tests/data/devicelist
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

limit=$((20 * 1024 * 1024))
truncate -s $((limit + 1)) "$tmp/big.xlsx"
truncate -s "$limit" "$tmp/limit.XLSX"
truncate -s $((limit + 1)) "$tmp/big.csv"
: >"$tmp/empty.xlsx"
cp "$data/openpyxl-list.xlsx" "$tmp/list.xlsx.bak"

unreadable="Cannot read Excel file. Check that it is a valid .xlsx file and is not damaged or encrypted."
# file | the one issue (exactly 20 MB passes the file checks; the reader then refuses it)
cases=(
  "$tmp/big.xlsx|File exceeds 20 MB. Split the equipment list and try again."
  "$tmp/limit.XLSX|$unreadable"
  "$tmp/big.csv|Please choose an .xlsx Excel file."
  "$tmp/empty.xlsx|The file is empty. Choose another file."
  "$tmp/list.xlsx.bak|Please choose an .xlsx Excel file."
  "$tmp/missing.txt|Please choose an .xlsx Excel file."
  "$tmp/missing.xlsx|$unreadable"
)

for entry in "${cases[@]}"; do
  file=${entry%%|*} issue=${entry#*|}
  name=$(basename "$file")
  for command in check export table; do
    case $command in
      check) args=(check "$file" --lang en) stream=out ;;
      export) args=(export "$file" --format xlsx -o "$tmp/out.xlsx" --lang en) stream=err ;;
      table) args=(table "$file" --lang en) stream=err ;;
    esac
    rm -f "$tmp/out.xlsx"
    "$bin" "${args[@]}" >"$tmp/out" 2>"$tmp/err"
    got=$?
    [ "$got" = 1 ] || fail "$command $name exited $got, expected 1"
    if [ "$command" = check ]; then
      [ "$(head -1 "$tmp/out")" = "1 issues found" ] && [ "$(tail -n +2 "$tmp/out")" = "  1. $issue" ] ||
        fail "check $name printed: $(cat "$tmp/out")"
    elif [ "$issue" = "$unreadable" ] && [ "$name" = missing.xlsx ]; then
      # A file that cannot be read at all: the command's own message with the reason.
      grep -q "No such file or directory" "$tmp/err" || fail "$command $name printed: $(cat "$tmp/err")"
    else
      grep -qxF -- "$issue" "$tmp/err" || fail "$command $name printed: $(cat "$tmp/err")"
    fi
    [ ! -e "$tmp/out.xlsx" ] || fail "$command $name wrote a file"
  done
done

# The same refusal as JSON, and in another language.
"$bin" check "$tmp/big.xlsx" --json >"$tmp/out" 2>/dev/null
/usr/bin/python3 -c "import json,sys; assert json.load(open(sys.argv[1])) == {'ok': False, 'issues': ['文件超过 20 MB，请拆分设备清单后重试。']}" \
  "$tmp/out" || fail "check --json of a file over 20 MB printed: $(cat "$tmp/out")"
"$bin" check "$tmp/empty.xlsx" --lang zh-TW >"$tmp/out" 2>/dev/null
grep -qF "檔案為空，請重新選擇。" "$tmp/out" || fail "check in zh-TW printed: $(cat "$tmp/out")"

# Unknown options are refused alike by every command, short ones included.
for args in "check $data/openpyxl-list.xlsx -x" "table $data/openpyxl-list.xlsx -x" "check $data/openpyxl-list.xlsx --json=1"; do
  "$bin" $args >/dev/null 2>"$tmp/err"
  got=$?
  [ "$got" = 2 ] && grep -q "unknown option" "$tmp/err" || fail "velmora $args exited $got: $(cat "$tmp/err")"
done

[ "$failures" = 0 ] && echo "import checks: all passed"
exit $((failures > 0))
