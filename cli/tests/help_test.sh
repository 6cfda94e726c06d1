#!/usr/bin/env bash
# velmora's help: the program's and every command's, their exit statuses, the options each
# usage line names, and the example each help gives, run as printed.
# Usage: help_test.sh VELMORA_BINARY SOURCE_ROOT
set -uo pipefail
bin=$(realpath "$1")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# status EXPECTED ARGS...: the exit status of `velmora ARGS`; output in $tmp/out, $tmp/err.
status() {
  local expected=$1
  shift
  "$bin" "$@" >"$tmp/out" 2>"$tmp/err"
  local got=$?
  [ "$got" = "$expected" ] || { fail "velmora $* exited $got, expected $expected"; cat "$tmp/out" "$tmp/err"; }
}

commands="check export template table build version help"

# The program's help, three ways, on standard output.
for args in "--help" "-h" "help"; do
  status 0 $args
  grep -q '^Usage: velmora COMMAND' "$tmp/out" || fail "velmora $args printed no usage line"
  for c in $commands; do grep -qE "^  $c +[a-z]" "$tmp/out" || fail "velmora $args does not list $c"; done
  for section in "Exit status:" "Example:"; do grep -qx "$section" "$tmp/out" || fail "velmora $args: no $section"; done
done

status 0 --version
grep -qxE 'velmora [0-9]+\.[0-9]+\.[0-9]+' "$tmp/out" || fail "velmora --version printed '$(cat "$tmp/out")'"
cp "$tmp/out" "$tmp/version"
status 0 version
cmp -s "$tmp/out" "$tmp/version" || fail "velmora version and --version differ"

# Every command's help: the same text through --help, -h and `help COMMAND`; it names every
# option of its usage line in its option list, its exit statuses and one example.
for c in $commands; do
  status 0 "$c" --help
  cp "$tmp/out" "$tmp/help-$c"
  grep -q "^Usage: velmora $c" "$tmp/out" || fail "velmora $c --help printed no usage line"
  grep -qx "Exit status:" "$tmp/out" || fail "velmora $c --help lists no exit status"
  grep -qE '^  2  wrong command line' "$tmp/out" || fail "velmora $c --help does not name status 2"
  [ "$(grep -A1 -x 'Example:' "$tmp/out" | grep -c "^  velmora $c")" = 1 ] || fail "velmora $c --help has no example of $c"
  for option in $(head -1 "$tmp/out" | grep -oE -- '--[a-z-]+|-o\b' | sort -u); do
    grep -qE "^  (-[a-z], )?$option\b|^  -o, --output" "$tmp/out" || fail "velmora $c --help does not explain $option"
  done
  status 0 "$c" -h
  cmp -s "$tmp/out" "$tmp/help-$c" || fail "velmora $c -h differs from --help"
  status 0 help "$c"
  cmp -s "$tmp/out" "$tmp/help-$c" || fail "velmora help $c differs from velmora $c --help"
done
# --help wins wherever it stands, also on an otherwise wrong line.
status 0 export no-such.xlsx --format nope --help
cmp -s "$tmp/out" "$tmp/help-export" || fail "velmora export ... --help did not print the export help"

# Wrong command lines: status 2 and a message on standard error.
status 2
status 2 frobnicate
status 2 help frobnicate
status 2 help check export
status 2 version extra
status 2 check
status 2 check a.xlsx b.xlsx
status 2 export a.xlsx --format png
status 2 export a.xlsx --format tiff -o out.tiff
status 2 template --lang fr -o t.xlsx
status 2 table a.xlsx --frobnicate 1
status 2 build t.json
[ -s "$tmp/err" ] || fail "a wrong command line printed nothing on standard error"

# The examples, run as printed, one after the other in one folder (the list comes first,
# the table before the build that reads it).
(cd "$tmp" && "$bin" template --lang en -o racks.xlsx) || fail "cannot write the example list"
for c in template check export table build version help; do
  example=$(grep -A1 -x 'Example:' "$tmp/help-$c" | tail -1 | sed 's/^  velmora //')
  if ! (cd "$tmp" && eval "\"\$bin\" $example" >"$tmp/example.out" 2>&1); then
    fail "the example of $c failed: velmora $example"
    cat "$tmp/example.out"
  fi
done
[ -s "$tmp/racks.png" ] && [ -s "$tmp/racks.json" ] || fail "the examples wrote no racks.png or racks.json"

[ "$failures" = 0 ] && echo "help: all passed"
exit $((failures > 0))
