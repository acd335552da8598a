#!/bin/sh
# The Windows tests choose the locale wine runs in, and so its code page and
# the encoding of Unix file names: a test program started in the POSIX, a
# Polish (code page 1250) or a Japanese (932) locale passes as in any other.
# Usage: caller_locales.sh COMMAND...   (COMMAND runs one test program)
set -eu
log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed=0
for locale in POSIX pl_PL.UTF-8 ja_JP.UTF-8; do
    # A locale the system lacks falls back to POSIX unseen, which would
    # leave the other two untried.
    if [ "$locale" != POSIX ] && [ "$(LC_ALL=$locale locale charmap 2>/dev/null)" != UTF-8 ]; then
        echo "locale $locale is not installed: install locales-all (scripts/install-deps)"
        failed=1
        continue
    fi
    if LANG=$locale LC_ALL=$locale "$@" >"$log" 2>&1; then
        echo "passed in $locale"
    else
        cat "$log"
        echo "FAILED in $locale"
        failed=1
    fi
done
[ "$failed" -eq 0 ]
