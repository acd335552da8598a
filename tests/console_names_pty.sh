#!/bin/sh
# Names on a real console: under wine a program whose standard output is a
# terminal writes to a console, which shows characters, not the bytes of the
# program's code page. The program and its test copy that keeps the system's
# ANSI code page (1252 under wine) each convert a file in a pseudo-terminal;
# the terminal must show the name as it was typed.
# Usage: console_names_pty.sh SCRIPT WINE_RUN PROGRAM SYSTEM_CODE_PAGE_PROGRAM
set -eu
script=$1
wine_run=$2
program=$3
system_code_page_program=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# The terminal's characters are UTF-8, whatever the caller's locale is.
export LC_ALL=C.UTF-8

failed=0
# check PROGRAM NAME: converts NAME on a terminal and looks for its line.
check() {
    printf '\074\176' >"$2"
    "$script" -qec "stty cols 100 rows 30 && '$wine_run' '$1' '$2'" /dev/null </dev/null >terminal.txt || true
    # The console's own control sequences (cursor shown, hidden) are no text.
    shown=$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' terminal.txt | tr -d '\r')
    expected="Converting $2 to ACME data..."
    if ! printf '%s\n' "$shown" | grep -qxF "$expected" || ! printf '%s\n' "$shown" | grep -qxF "Done!" ||
        [ ! -s "$2.out" ]; then
        echo "$(basename "$1") on $2:"
        echo "  expected the line: $expected"
        echo "  on the terminal: $(cat -v terminal.txt)"
        failed=$((failed + 1))
    fi
}

check "$program" "спрайт.raw"
check "$program" "スプライト.raw"
check "$program" "café.raw"
check "$system_code_page_program" "café.raw"
[ "$failed" -eq 0 ] && echo "every name shown as typed"
[ "$failed" -eq 0 ]
