#!/bin/sh
# The Windows program started straight from a Unix shell, whose redirections
# wine hands the program as handles of its own kind: a standard stream on the
# input, or on the file named as the output, is refused as it is when a
# Windows shell made the redirection, and other files still convert.
# Usage: windows_unix_streams.sh WINE_RUN PROGRAM
set -eu
wine_run=$1
program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

banner=$(printf 'Simple raw sprite data to ACME compatible data converter.\nglyphform 1.0.0, MIT licence\n\n\n_')
banner=${banner%_}
converting=$(printf 'Converting in.raw to ACME data...\n_')
converting=${converting%_}
trap_lines=$(printf 'Fatal error occured!\nCheck your command line.\nIf that dosnt help check your disk space.\nIf all fails contact me!\n_')
trap_lines=${trap_lines%_}
trapped=$banner$converting$trap_lines
done_line=$(printf 'Done!\n_')
done_line=${done_line%_}

# The sprite: three bytes, the rest of the 63 read as 0; its lines in text
# mode, CR LF.
sprite=$(printf '\074\176\377_')
sprite=${sprite%_}
zeros='$0,$0,$0,$0,$0,$0,$0,$0,$0,$0,$0,$0,$0,$0,$0,$0,$0,$0'
source_lines=$(printf '!byte $3c,$7e,$ff,%s\r\n!byte $0,$0,$0,%s\r\n!byte $0,$0,$0,%s\r\n_' "$zeros" "$zeros" "$zeros")
source_lines=${source_lines%_}

failed=0
# expect WHAT FILE BYTES: FILE holds exactly BYTES.
expect() {
    if [ "$(cat "$2"; printf _)" != "${3}_" ]; then
        echo "$1: $2 holds:"
        od -c "$2" | sed 's/^/  /'
        failed=$((failed + 1))
    fi
}
# expect_status WHAT STATUS EXPECTED
expect_status() {
    if [ "$2" != "$3" ]; then
        echo "$1: exit status $2, expected $3"
        failed=$((failed + 1))
    fi
}
# fresh LOG_BYTES: a folder with the sprite and log.txt holding LOG_BYTES.
fresh() {
    rm -f ./*
    printf '%s' "$sprite" >in.raw
    printf '%s' "$1" >log.txt
}

what='ERR: with standard error appended to the input'
fresh ''
status=0
"$wine_run" "$program" in.raw -o ERR: >messages.txt 2>>in.raw || status=$?
expect_status "$what" $status 1
expect "$what" in.raw "$sprite"
expect "$what" messages.txt "$trapped"

what='CON: with standard output appended to the input'
fresh ''
status=0
"$wine_run" "$program" in.raw -o CON: >>in.raw 2>errors.txt || status=$?
expect_status "$what" $status 1
expect "$what" in.raw "$sprite"
expect "$what" errors.txt 'glyphform: "in.raw" is where standard output goes; it cannot be the input too
'

what='the file standard output goes to, named as the output'
fresh 'earlier
'
status=0
"$wine_run" "$program" in.raw -o log.txt >>log.txt 2>errors.txt || status=$?
expect_status "$what" $status 1
expect "$what" log.txt "earlier
$trapped"
expect "$what" errors.txt 'glyphform: "log.txt" is where standard output goes; it cannot be the output too
'
expect "$what" in.raw "$sprite"

what='the file standard error goes to, named as the output'
fresh 'earlier
'
status=0
"$wine_run" "$program" in.raw -o log.txt >messages.txt 2>>log.txt || status=$?
expect_status "$what" $status 1
expect "$what" log.txt 'earlier
glyphform: "log.txt" is where standard error goes; it cannot be the output too
'
expect "$what" messages.txt "$trapped"

what='CON: with standard output on a file'
fresh ''
status=0
"$wine_run" "$program" in.raw -o CON: >out.txt || status=$?
expect_status "$what" $status 0
grep -v '^!byte ' out.txt >messages.txt || true
grep '^!byte ' out.txt >lines.txt || true
expect "$what, its messages" messages.txt "$banner$converting$done_line"
expect "$what, its lines" lines.txt "$source_lines"

what='another existing file beside standard output and error on files'
fresh ''
printf 'old' >out.asm
status=0
"$wine_run" "$program" in.raw -o out.asm >log.txt 2>errors.txt || status=$?
expect_status "$what" $status 0
expect "$what" out.asm "$source_lines"
expect "$what" log.txt "$banner$converting$done_line"
expect "$what" in.raw "$sprite"

# A limit on the size of a file makes the system take only part of a
# write, with no error of its own, as a disk that fills up does; the test's
# wine server, started before, is not bound by it. The reason is the
# system's (wine's "Disk full."), not the C library's guess.
what='a write cut short by a full disk'
fresh ''
printf 'old' >out.asm
status=0
env --ignore-signal=XFSZ prlimit --fsize=100 "$wine_run" "$program" in.raw -o out.asm >/dev/null 2>errors.txt ||
    status=$?
expect_status "$what" $status 1
expect "$what" out.asm 'old'
expect "$what" errors.txt 'glyphform: cannot write the lines to "out.asm": Disk full.
'

[ "$failed" -eq 0 ] && echo "every run from the Unix shell refused or converted as expected"
