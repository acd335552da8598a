#!/bin/sh
# The Windows console wrappers against a real console. Under wine a program
# whose standard output is a terminal gets a console of the terminal's size
# whose cursor follows what is written. The probe writes known texts through
# the platform table and records what the screen-buffer query gave before
# and after each write, and the largest window's rows; this script runs it
# on pseudo-terminals of two sizes and compares.
# Usage: console_pty.sh SCRIPT WINE_RUN PROBE
set -eu
script=$1
wine_run=$2
probe=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

failed=0
# check COLUMNS ROWS: a fresh console starts at the top left; each reading
# is width,column,row after the write it is named after.
check() {
    columns=$1
    rows=$2
    rm -f report.txt
    "$script" -qec "stty cols $columns rows $rows && '$wine_run' '$probe' console report.txt" \
        /dev/null </dev/null >terminal.txt || true
    expected="start $columns,0,0 lf $columns,0,1 abc $columns,3,1 defg $columns,7,1"
    expected="$expected lf $columns,0,2 lflf $columns,0,4 rows $rows"
    actual=$(tr -d '\r' <report.txt 2>/dev/null || echo "no report")
    if [ "$actual" != "$expected" ]; then
        echo "terminal of $columns columns and $rows rows:"
        echo "  expected: $expected"
        echo "  reported: $actual"
        echo "  on the terminal: $(cat -v terminal.txt)"
        failed=$((failed + 1))
    fi
}

check 50 20
check 61 13
[ "$failed" -eq 0 ] && echo "both terminals reported as written"
[ "$failed" -eq 0 ]
