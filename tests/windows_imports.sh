#!/bin/sh
# The Windows program is one file to copy: it may import from KERNEL32.dll
# and msvcrt.dll and from nothing else.
# Usage: windows_imports.sh OBJDUMP PROGRAM
set -eu
imports=$("$1" -p "$2" | sed -n 's/^[[:space:]]*DLL Name: //p' | LC_ALL=C sort | tr '\n' ' ')
echo "imports: $imports"
[ "$imports" = "KERNEL32.dll msvcrt.dll " ]
