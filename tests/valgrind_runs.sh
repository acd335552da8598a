#!/bin/sh
# Runs the converter under valgrind's memcheck on a conversion that succeeds,
# one that ends in the trap and one with no input: no memory error and no
# leak may show. The program must be linked dynamically for valgrind to see
# its allocations.
# Usage: valgrind_runs.sh VALGRIND PROGRAM
# The input's bytes come from a seed, printed first: GLYPHFORM_SEED=N runs
# with the same input again.
set -eu
seed=${GLYPHFORM_SEED:-$(date +%s)}
echo "valgrind runs: seed $seed"
valgrind=$1
program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
LC_ALL=C awk -v seed="$seed" 'BEGIN { srand(seed); for (i = 0; i < 100; i++) printf "%c", int(rand() * 256) }' \
    </dev/null >ball.raw

passed=0
failed=0
run() {
    expected_status=$1
    shift
    status=0
    # valgrind reports to a file of its own: a failed run's line on standard
    # error is no memory error.
    "$valgrind" -q --log-file=valgrind.txt --error-exitcode=99 --leak-check=full \
        --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible \
        "$program" "$@" >console.txt 2>error.txt || status=$?
    if [ "$status" -eq "$expected_status" ] && [ ! -s valgrind.txt ]; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: glyphform $* (status $status, expected $expected_status)"
        cat valgrind.txt
    fi
}
run 0 ball.raw
run 0 ball.raw -o out.asm
run 1 ball.raw -o missing/out.asm
run 1 nothing.raw
run 0 -h
echo "valgrind runs: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
