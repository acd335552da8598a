#!/bin/sh
# README.txt of the Windows zip as a Windows user reads and follows it.
#
# It is ASCII with CR LF line ends, and type README.txt in a Command Prompt
# whose code page is 437, on the console that wine makes of a terminal,
# shows it as it is.
#
# Its cmd sessions run in one cmd, as a user who follows the text from the
# top would type them, and print what the text shows. A session is a run of
# lines indented by two blanks: a prompt with a command ("C:\Users\Anna\
# Sprites>glyphform ball.raw"), what the command prints, an empty line, the
# next prompt, and so on, up to a prompt with nothing after it. The folders
# the text names are made in the wine prefix's drive C: C:\Users\Anna\Sprites
# with ball.raw and "my sprites\ball.raw", the folders Game and My Game beside
# it, and C:\Tools\glyphform-VERSION-win32 with glyphform.exe.
# Usage: windows_readme.sh SCRIPT WINE_RUN PROGRAM README VERSION EXAMPLES
set -eu
script=$1
wine_run=$2
program=$3
readme=$4
version=$5
examples=$6
work=$(mktemp -d)
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# The file itself: CR LF on every line, and no byte outside ASCII.
if LC_ALL=C grep -n '[^ -~[:cntrl:]]' "$readme" | head -n 5 | grep .; then
    fail "README.txt holds bytes outside ASCII (the lines above)"
fi
if tr -d '\r' <"$readme" | cmp -s - "$readme"; then fail "README.txt has no CR LF line ends"; fi
if [ "$(tr -cd '\r' <"$readme" | wc -c)" -ne "$(tr -cd '\n' <"$readme" | wc -c)" ]; then
    fail "README.txt has lines that do not end in CR LF"
fi

drive_c=$("$wine_run" winepath -u 'C:\' </dev/null 2>/dev/null)
users=$("$wine_run" winepath -u 'C:\Users' </dev/null 2>/dev/null)
anna=$users/Anna
tools=$drive_c/Tools/glyphform-$version-win32
trap 'rm -rf "$work" "$anna" "$drive_c/Tools" "$drive_c/readme-sessions.bat"' EXIT
rm -rf "$anna" "$drive_c/Tools"
mkdir -p "$anna/Sprites/my sprites" "$anna/Game" "$anna/My Game" "$tools"
cp "$examples/ball.raw" "$anna/Sprites/"
cp "$examples/ball.raw" "$anna/Sprites/my sprites/"
cp "$program" "$tools/glyphform.exe"
cp "$readme" "$anna/Sprites/README.txt"

# type README.txt under code page 437, on a terminal wide enough for every
# line: what shows is the file, once the terminal's control sequences are
# read (wine moves the cursor over some blanks instead of writing them).
(cd "$anna/Sprites" &&
    "$script" -qec "stty cols 200 rows 50 && '$wine_run' cmd /c 'chcp 437 >nul & type README.txt'" /dev/null) \
    </dev/null >"$work/terminal.txt" 2>&1 || true
perl -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[A-Za-z]//g' "$work/terminal.txt" | tr -d '\r' >"$work/shown.txt"
tr -d '\r' <"$readme" >"$work/readme.txt"
if ! cmp -s "$work/readme.txt" "$work/shown.txt"; then
    fail "type README.txt under code page 437 shows other text (- the file, + the console):"
    diff -u "$work/readme.txt" "$work/shown.txt" | head -n 20
fi

# The sessions, as a plan: S for a session's start (its line), C for a
# command (the prompt's folder, a tab, the command), E for its last prompt.
tr -d '\r' <"$readme" | awk '
    /^  [A-Z]:\\[^>]*>/ {
        prompt = substr($0, 3); folder = substr(prompt, 1, index(prompt, ">") - 1)
        command = substr(prompt, length(folder) + 2)
        if (!inside) { print "S " NR; inside = 1 }
        if (command == "") { print "E " folder; inside = 0 } else print "C " folder "\t" command
        next
    }
    inside && /^  / { print "O " substr($0, 3); next }
    inside && /^$/ { print "O "; next }
    inside { print "X " NR; exit }
' >"$work/plan.txt"
if grep -q '^X ' "$work/plan.txt"; then
    fail "README.txt line $(sed -n 's/^X //p' "$work/plan.txt"): a session ends without its last prompt"
fi
sessions=$(grep -c '^S ' "$work/plan.txt" || true)
[ "$sessions" -gt 0 ] || fail "README.txt shows no cmd session"

# What the text shows, and the batch file that types the commands: before
# each command it prints a mark with the current folder, and it starts every
# session in the folder of its first prompt.
awk '
    /^S / { print "== session at line " substr($0, 3) }
    /^C / { sub(/\t/, ">", $0); print substr($0, 3) }
    /^O / { print substr($0, 3) }
    /^E / { print substr($0, 3) ">" }
' "$work/plan.txt" >"$work/expected.txt"
awk '
    BEGIN { print "@echo off" }
    /^S / { start = 1; print "echo @@@ session at line " substr($0, 3) }
    /^C / {
        split(substr($0, 3), part, "\t")
        if (start) { print "cd /d " part[1]; start = 0 }
        print "echo @@@ %CD%"; print part[2]
    }
    /^E / { print "echo @@@ %CD%" }
' "$work/plan.txt" | sed 's/$/\r/' >"$drive_c/readme-sessions.bat"
(cd "$anna/Sprites" && "$wine_run" cmd /c 'C:\readme-sessions.bat') </dev/null >"$work/printed.txt" 2>&1 || true

# What the commands printed, as cmd shows it: each prompt with its command,
# what the command printed, and an empty line before the next prompt.
tr -d '\r' <"$work/printed.txt" | awk -v plan="$work/plan.txt" '
    /^@@@ / { marks[++count] = substr($0, 5); next }
    { output[count] = output[count] $0 "\n" }
    END {
        mark = 0
        while ((getline step <plan) > 0) {
            kind = substr(step, 1, 1)
            if (kind == "S") printf "== %s\n", marks[++mark]
            else if (kind == "C") {
                split(substr(step, 3), part, "\t")
                mark++
                printf "%s>%s\n%s\n", marks[mark], part[2], output[mark]
            } else if (kind == "E") printf "%s>\n", marks[++mark]
        }
    }
' >"$work/actual.txt"
if ! cmp -s "$work/expected.txt" "$work/actual.txt"; then
    fail "the cmd sessions print other lines than README.txt shows (- shown, + printed):"
    diff -u "$work/expected.txt" "$work/actual.txt" | tail -n +3
fi

[ "$failed" -eq 0 ] && echo "README.txt: ASCII, CR LF, shown as it is by type under code page 437, and its $sessions cmd sessions print what it shows"
[ "$failed" -eq 0 ]
