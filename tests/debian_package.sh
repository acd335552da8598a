#!/bin/sh
# The Debian package as a packager checks it: made by cpack from the build
# folder, it passes lintian -i --pedantic with nothing but the commented
# overrides, names the C library the program carries in Built-Using, has a
# machine-readable copyright file that names that library and its licence,
# ships README.md and the examples, and its man page's footer carries the
# version and a full date.
# Usage: debian_package.sh BUILD_FOLDER VERSION
set -eu
. "$(dirname "$0")/packaged.sh"
deb=$(ls "$work"/cpack/*.deb)

# lintian: every tag it reports fails the check; the overridden ones are
# shown with the comment that says why.
lintian -i --pedantic --fail-on error,warning,info,pedantic "$deb" >"$work/lintian.txt" 2>&1 ||
    fail "lintian reports tags"
if grep -q '^[EWIPX]: ' "$work/lintian.txt"; then fail "lintian reports tags"; fi
lintian --pedantic --show-overrides "$deb" >"$work/overrides.txt" 2>&1 || true
awk '/^O: / && prev !~ /^N: ./ { print "FAILED: the override " substr($0, 4) " has no comment" } { prev = $0 }' \
    "$work/overrides.txt" | grep . && failed=1
[ "$failed" -eq 0 ] || cat "$work/lintian.txt" "$work/overrides.txt"

# Built-Using names the source package, at its installed version, of a
# package that holds a libc.a: the C library the static program carries.
built_using=$(dpkg-deb -f "$deb" Built-Using)
libraries=$(dpkg-query -S '*/libc.a' 2>/dev/null | cut -d: -f1 | sort -u |
    xargs -r dpkg-query -W -f '${source:Package} (= ${source:Version})\n')
echo "Built-Using: $built_using"
[ -n "$built_using" ] || fail "no Built-Using field"
echo "$libraries" | grep -qxF "$built_using" ||
    fail "Built-Using names no installed C library's source: $built_using (installed: $libraries)"

dpkg-deb -x "$deb" "$work/tree"
doc=$work/tree/usr/share/doc/glyphform
copyright=$doc/copyright
[ "$(head -n 1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "the copyright file is not in the machine-readable format"
for paragraph in 'Files: \*' 'Files: usr/bin/glyphform' 'License: Expat'; do
    grep -qx "$paragraph" "$copyright" || fail "the copyright file has no paragraph $paragraph"
done
library_source=${built_using%% *}
awk '/^Files: usr\/bin\/glyphform$/, /^$/' "$copyright" | grep -q "source package $library_source," ||
    fail "the copyright file does not name the C library's source $library_source for the program"
awk '/^Files: usr\/bin\/glyphform$/, /^$/' "$copyright" | sed -n 's/^License: //p' | tr ' ' '\n' | grep -v '^and$' |
    while read -r licence; do
        grep -qx "License: $licence" "$copyright" || echo "FAILED: the licence $licence has no text"
    done | grep . && failed=1

for file in README.md examples/ball.raw examples/Makefile examples/show-sprite.s examples/sheet.raw; do
    [ -s "$doc/$file" ] || fail "the package has no /usr/share/doc/glyphform/$file"
done
cmp -s "$doc/examples/show-sprite.s" "$(dirname "$0")/../examples/show-sprite.s" ||
    fail "the package's show-sprite.s is not the one in examples/"

footer=$(zcat "$work/tree/usr/share/man/man1/glyphform.1.gz" | grep '^\.TH ')
echo "man page: $footer"
echo "$footer" | grep -qE "^\.TH GLYPHFORM 1 [0-9]{4}-[0-9]{2}-[0-9]{2} \"glyphform $version\" " ||
    fail "the man page's footer does not carry the version $version and a full date"

[ "$failed" -eq 0 ] && echo "the Debian package passes"
