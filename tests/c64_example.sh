#!/bin/sh
# The C64 example as a user builds it: make -j in a copy of examples/, with
# the converter on the PATH as glyphform, runs its pattern rule and assembles
# show-sprite.s with acme -f cbm. The program's bytes are compared with the
# program that show-sprite.s spells out, worked out here by hand, and with
# the sprite's first 63 bytes; a second make must find everything up to date.
# Usage: c64_example.sh EXAMPLES COMMAND...   (COMMAND runs the converter)
set -eu
examples=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$examples/." "$work"
mkdir "$work/bin"
{
    echo '#!/bin/sh'
    printf 'exec'
    for word in "$@"; do printf " '%s'" "$(printf '%s' "$word" | sed "s/'/'\\\\''/g")"; done
    echo ' "$@"'
} >"$work/bin/glyphform"
chmod +x "$work/bin/glyphform"
cd "$work"
unset MAKEFLAGS MFLAGS MAKELEVEL GNUMAKEFLAGS
PATH="$work/bin:$PATH" make -j >make.txt 2>&1 || { cat make.txt; echo "make failed"; exit 1; }

# The program, from its load address on. The code ends at $0825, so the
# sprite's block starts at the next multiple of 64, $0840: block 33 ($21).
{
    printf '0108'                              # load address $0801
    printf '0b080a009e3230363100'              # 10 SYS 2061, next line at $080b
    printf '0000'                              # end of the BASIC program
    printf %s a921 8df807                      # lda #$21, sta $07f8
    printf %s a9ac 8d00d0                      # lda #172, sta $d000
    printf %s a98b 8d01d0                      # lda #139, sta $d001
    printf %s a901 8d27d0 8d15d0               # lda #1, sta $d027, sta $d015
    printf '60'                                # rts
    printf '%054d' 0                           # 27 zeros, $0825 to $083f
    od -An -v -tx1 -N 63 ball.raw | tr -d ' \n'  # the sprite, $0840 to $087e
    printf '00'                                # the block's 64th byte
} >expected.hex
od -An -v -tx1 show-sprite.prg | tr -d ' \n' >assembled.hex
if ! cmp -s expected.hex assembled.hex; then
    echo "show-sprite.prg is not the program that show-sprite.s spells out"
    echo "expected:  $(cat expected.hex)"
    echo "assembled: $(cat assembled.hex)"
    exit 1
fi

# Nothing is left to do after a make that succeeded.
PATH="$work/bin:$PATH" make -q || { echo "a second make finds work to do"; exit 1; }
echo "show-sprite.prg: the program of show-sprite.s with ball.raw's sprite, $(wc -c <show-sprite.prg) bytes"
