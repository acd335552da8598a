#!/bin/sh
# The assembler as judge: converts inputs of many lengths, random bytes and
# every byte value, assembles each result with acme and compares the bytes
# it assembles with the input's first 63 bytes, zero-filled.
# Usage: acme_roundtrip.sh ACME COMMAND...   (COMMAND runs the converter)
# The random bytes come from a seed, printed first: GLYPHFORM_SEED=N runs the
# same inputs again.
set -eu
seed=${GLYPHFORM_SEED:-$(date +%s)}
echo "acme round trip: seed $seed"
acme=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

passed=0
failed=0
check() {
    "$@" sprite.raw >console.txt || { echo "conversion failed: $(cat console.txt)"; return 1; }
    "$acme" --setpc 0 -f plain -o assembled.bin sprite.raw.out || return 1
    head -c 63 sprite.raw >expected.bin
    truncate -s 63 expected.bin
    cmp -s expected.bin assembled.bin
}
run_case() {
    if check "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED for this input of $(wc -c <sprite.raw) bytes:"
        od -An -tx1 sprite.raw | head -5
        cat sprite.raw.out 2>/dev/null || true
    fi
}

for length in 0 1 2 20 21 22 41 42 43 62 63 64 65 100 127 128 255 256 300 511; do
    LC_ALL=C awk -v seed="$seed" -v count="$length" \
        'BEGIN { srand(seed + count); for (i = 0; i < count; i++) printf "%c", int(rand() * 256) }' \
        </dev/null >sprite.raw
    run_case "$@"
done
# Every byte value, 63 at a time.
for start in 0 63 126 189 252; do
    LC_ALL=C awk -v start="$start" 'BEGIN { for (i = start; i < start + 63 && i < 256; i++) printf "%c", i }' \
        </dev/null >sprite.raw
    run_case "$@"
done

echo "acme round trip: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
