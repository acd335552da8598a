#!/bin/sh
# The Windows zip as a user unpacks it: one folder holding glyphform.exe,
# README.txt and LICENSE.txt, the two texts in ASCII with CR LF line ends, so
# that Explorer opens them and Notepad and type show them as they are.
# Usage: windows_zip.sh BUILD_FOLDER VERSION
set -eu
. "$(dirname "$0")/packaged.sh"
mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$work/cpack/glyphform-$version-win32.zip")
folder=glyphform-$version-win32
listing=$(cd "$work/unpacked" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
[ "$listing" = "./$folder/LICENSE.txt ./$folder/README.txt ./$folder/glyphform.exe " ] ||
    fail "the zip holds $listing"
for text in README.txt LICENSE.txt; do
    file=$work/unpacked/$folder/$text
    [ -s "$file" ] || { fail "no $text"; continue; }
    if LC_ALL=C grep -q '[^ -~[:cntrl:]]' "$file"; then fail "$text holds bytes outside ASCII"; fi
    lines=$(tr -cd '\n' <"$file" | wc -c)
    crlf=$(LC_ALL=C grep -c "$(printf '\r')\$" "$file" || true)
    [ "$lines" -gt 0 ] && [ "$crlf" -eq "$lines" ] || fail "$text: $crlf of its $lines lines end in CR LF"
    [ "$(tr -cd '\r' <"$file" | wc -c)" -eq "$lines" ] || fail "$text holds a CR that ends no line"
done
tr -d '\r' <"$work/unpacked/$folder/LICENSE.txt" | cmp -s - "$(dirname "$0")/../LICENSE" ||
    fail "LICENSE.txt is not LICENSE with CR LF line ends"
[ "$failed" -eq 0 ] && echo "the zip holds $listing"
[ "$failed" -eq 0 ]
