#!/usr/bin/env bash
# End-to-end runs of the cross-built trelk.exe and trelkcon.exe under Wine,
# with Wine's cmd.exe as COMSPEC and the stand-in compiler and linker
# (tests/windows/standin/, built by the same cross compiler) on PATH.
#   tests/windows/wine-e2e.sh BUILD_DIR     (WINEPREFIX must name a prefix)
# Prints one line per check and exits with 1 when any failed.
set -euo pipefail
build=$(realpath "$1")
: "${WINEPREFIX:?WINEPREFIX must name a Wine prefix}"
export WINEDEBUG=-all
# Wine's own path for a Linux path: the Z: drive is the Linux root.
winpath() { printf 'Z:%s' "${1//\//\\}"; }
export WINEPATH
WINEPATH=$(winpath "$build/standin")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
checks=0
pass() { checks=$((checks + 1)); echo "ok    $1"; }
fail() { checks=$((checks + 1)); failures=$((failures + 1)); echo "FAIL  $1"; }
# expect DESCRIPTION COMMAND...: the command must succeed.
expect() {
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}
contains() { grep -qF -- "$2" <<<"$1"; }
lacks() { ! grep -qF -- "$2" <<<"$1"; }
# Files TRELK makes for a run and must remove afterwards.
no_temporaries() {
  local f
  for f in TRELKPER.BAT TRELKPER.LNK TRELKPER.TK\$ TKDUMM.TK\$ TKDUMMY.TK\$ TRELKPER.CLP; do
    [ ! -e "$1/$f" ] || return 1
  done
}
# Runs a program of the build in a directory; its console output (CR LF
# line ends kept) goes to $dir/.out, its exit status to $status.
run_in() {
  local dir=$1 program=$2
  shift 2
  status=0
  (cd "$dir" && wine "$build/$program" "$@" </dev/null >.out 2>.err) || status=$?
}
text() { tr -d '\r' <"$1/.out"; }
crlf() { printf '%s\r\n' "$@"; }

# --- A Clipper project, built by the Clipper step through cmd.exe ---------
p=$scratch/clipper
mkdir -p "$p/OBJ"
crlf 'LINKER LINK @$F$' 'OUTPUT HELLO' 'OBJDIR OBJ' 'FILE MAIN,UTIL' >"$p/PROJ.TKL"
crlf 'PROCEDURE Main' >"$p/MAIN.PRG"
crlf 'PROCEDURE Util' >"$p/UTIL.PRG"

run_in "$p" trelk.exe PROJ
out=$(text "$p")
expect "compile that succeeds: exit status 0" test "$status" -eq 0
expect "compile that succeeds: both sources compiled" \
  contains "$out" "--- Compiling: UTIL.PRG to OBJ\\UTIL.OBJ ---"
expect "compile that succeeds: objects made" test -f "$p/OBJ/MAIN.OBJ" -a -f "$p/OBJ/UTIL.OBJ"
expect "compile that succeeds: linked" grep -q "OBJECT UTIL" "$p/HELLO.EXE"
expect "compile that succeeds: no errors line" lacks "$out" "ERRORS FOUND"
expect "compile that succeeds: temporaries removed" no_temporaries "$p"
expect "compile that succeeds: console lines end in CR LF" grep -q $'Compiling: MAIN.PRG to OBJ\\\\MAIN.OBJ ---\r$' "$p/.out"
expect "compile that succeeds: compiler output kept in TRELK.OUT" grep -q "CLIPPER: UTIL.PRG compiled" "$p/TRELK.OUT"

run_in "$p" trelk.exe PROJ
out=$(text "$p")
expect "rerun: nothing to compile" contains "$out" "Nothing needed compiling."
expect "rerun: only the link runs" contains "$out" "--- Linking the object files ---"
expect "rerun: no compile line ran" lacks "$out" "--- Compiling"

# UTIL breaks: the compiler leaves a broken object and fails.
rm -f "$p/HELLO.EXE"
sleep 2  # a DOS stamp counts two seconds
crlf 'PROCEDURE Util' '  ERROR here' >"$p/UTIL.PRG"
run_in "$p" trelk.exe PROJ
out=$(text "$p")
expect "compile that fails: errors line" contains "$out" "*********** ERRORS FOUND DURING COMPILATION *********"
expect "compile that fails: exit status 2" test "$status" -eq 2
expect "compile that fails: broken object erased" test ! -e "$p/OBJ/UTIL.OBJ"
expect "compile that fails: link skipped" test ! -e "$p/HELLO.EXE"
expect "compile that fails: the good object stays" test -f "$p/OBJ/MAIN.OBJ"
expect "compile that fails: temporaries removed" no_temporaries "$p"
run_in "$p" trelk.exe PROJ
out=$(text "$p")
expect "rerun after the failure: the broken source is compiled again" \
  contains "$out" "--- Compiling: UTIL.PRG to OBJ\\UTIL.OBJ ---"
expect "rerun after the failure: still failing, still not linked" test ! -e "$p/HELLO.EXE" -a ! -e "$p/OBJ/UTIL.OBJ"

# --- A rule whose own ERRORLEVEL line follows the $*$ line ----------------
r=$scratch/rule
mkdir -p "$r/OBJ"
crlf 'LINKER LINK @$F$' 'OUTPUT HELLO' 'OBJDIR OBJ' 'FEXT .C' \
  'EXT .C' 'DOS CLIPPER $F$ -oOBJ' 'DOS $*$' 'DOS If ERRORLEVEL 1 Erase OBJ\$FN$.OBJ' 'ENDEXT' \
  'FILE GOOD,BAD' >"$r/PROJ.TKL"
crlf 'int good;' >"$r/GOOD.C"
crlf 'ERROR' >"$r/BAD.C"
run_in "$r" trelk.exe PROJ
out=$(text "$r")
expect "rule step that fails: errors line" contains "$out" "ERRORS FOUND DURING COMPILATION"
expect "rule step that fails: exit status 2" test "$status" -eq 2
expect "rule step that fails: its own erase line still fires" test ! -e "$r/OBJ/BAD.OBJ"
expect "rule step that fails: the good object stays" test -f "$r/OBJ/GOOD.OBJ"
expect "rule step that fails: link skipped" test ! -e "$r/HELLO.EXE"
# Mended, every rule step is good: no step may raise the marker.
sleep 2  # a DOS stamp counts two seconds
crlf 'int bad;' >"$r/BAD.C"
run_in "$r" trelk.exe PROJ
out=$(text "$r")
expect "rule steps that succeed: exit status 0" test "$status" -eq 0
expect "rule steps that succeed: no errors line" lacks "$out" "ERRORS FOUND"
expect "rule steps that succeed: the mended source compiled" test -f "$r/OBJ/BAD.OBJ"
expect "rule steps that succeed: linked" test -f "$r/HELLO.EXE"
expect "rule steps that succeed: temporaries removed" no_temporaries "$r"

# --- The built-in interpreter, when COMSPEC names no program --------------
b=$scratch/builtin
mkdir -p "$b/OBJ"
cp "$p/PROJ.TKL" "$p/MAIN.PRG" "$b/"
crlf 'PROCEDURE Util' '  ERROR here' >"$b/UTIL.PRG"
crlf '@Set COMSPEC=C:\NONE\COMMAND.COM' "@$(winpath "$build/trelk.exe") PROJ" >"$b/GO.BAT"
(cd "$b" && wine cmd /c GO.BAT </dev/null >.out 2>.err) || true
out=$(text "$b")
expect "built-in interpreter: compiles with redirected output" grep -q "CLIPPER: MAIN.PRG compiled" "$b/TRELK.OUT"
expect "built-in interpreter: the failure is reported" contains "$out" "ERRORS FOUND DURING COMPILATION"
expect "built-in interpreter: broken object erased" test ! -e "$b/OBJ/UTIL.OBJ"
expect "built-in interpreter: temporaries removed" no_temporaries "$b"

# The built-in interpreter running compile steps side by side (TRELK_JOBS).
j=$scratch/jobs
mkdir -p "$j/OBJ"
crlf 'LINKER LINK @$F$' 'OUTPUT HELLO' 'OBJDIR OBJ' 'FILE ONE,TWO,THREE,FOUR' >"$j/PROJ.TKL"
for n in ONE TWO THREE FOUR; do crlf "PROCEDURE $n" >"$j/$n.PRG"; done
crlf '@Set COMSPEC=C:\NONE\COMMAND.COM' '@Set TRELK_JOBS=4' "@$(winpath "$build/trelk.exe") PROJ" >"$j/GO.BAT"
(cd "$j" && wine cmd /c GO.BAT </dev/null >.out 2>.err) || true
expect "steps side by side: every object made and linked" grep -q "OBJECT FOUR" "$j/HELLO.EXE"
expect "steps side by side: every compiler's output appended whole" \
  test "$(grep -c "compiled into" "$j/TRELK.OUT")" -eq 4
expect "steps side by side: temporaries removed" no_temporaries "$j"

# --- Windows names: blanks, letters beyond ASCII, a path 250 characters deep ---
# The project directory holds blanks, a letter of the console's code page and
# letters of none; its sources are found in it and through PRG (a directory
# with a blank), its library through LIB (another), its objects go to a
# directory with a blank; the command file is UTF-8 with a byte-order mark,
# as Notepad saves it. Every full name of the project is past 260 characters.
w="$scratch/Invoice App M$(printf '\xc3\xbc')ll $(printf '\xd0\x9f\xd1\x80\xd0\xbe\xd0\xb5\xd0\xba\xd1\x82')"
while [ "$(printf '%s' "$(winpath "$w")" | LC_ALL=C.UTF-8 wc -m)" -lt 250 ]; do w="$w/level"; done
mull="M$(printf '\xc3\x9c')LL"
mkdir -p "$w/OBJ FILES" "$scratch/Shared Code/src" "$scratch/Lib Dir"
{ printf '\xef\xbb\xbf'; crlf 'LINKER LINK @$F$' 'OUTPUT INVOICE' 'OBJDIR "OBJ FILES"' "FILE MAIN,$mull,UTIL" 'LIBRARY TOOLS'; } >"$w/PROJ.TKL"
crlf 'PROCEDURE Main' >"$w/MAIN.PRG"
crlf 'PROCEDURE Mull' >"$w/$mull.PRG"
crlf 'PROCEDURE Util' >"$scratch/Shared Code/src/UTIL.PRG"
crlf 'library' >"$scratch/Lib Dir/TOOLS.LIB"
export PRG LIB
PRG=$(winpath "$scratch/Shared Code/src")
LIB=$(winpath "$scratch/Lib Dir")
run_in "$w" trelk.exe PROJ
out=$(text "$w")
expect "Windows names: exit status 0" test "$status" -eq 0
expect "Windows names: the source through PRG compiled" test -f "$w/OBJ FILES/UTIL.OBJ"
expect "Windows names: the source named beyond ASCII reaches the compiler as named" test -f "$w/OBJ FILES/$mull.OBJ"
expect "Windows names: linked with the library" grep -q "OBJECT UTIL" "$w/INVOICE.EXE"
expect "Windows names: temporaries removed" no_temporaries "$w"
run_in "$w" trelk.exe PROJ
out=$(text "$w")
expect "Windows names: rerun: nothing to compile" contains "$out" "Nothing needed compiling."
expect "Windows names: rerun: exit status 0" test "$status" -eq 0
rm "$scratch/Lib Dir/TOOLS.LIB"
run_in "$w" trelk.exe PROJ
expect "Windows names: a library that is gone is said" grep -q "TOOLS.LIB not found" "$w/.out"
unset PRG LIB

# --- Ctrl-C --------------------------------------------------------------------
# The nearest Wine has to Ctrl-C in a console: SIGINT to every process of the
# run (trelk.exe, cmd.exe, the compiler), as a terminal sends it, while the
# compiler of SLOW has its object half written. The console tells each process
# in its own time; here TRELK hears first, then the others.
i=$scratch/interrupt
mkdir -p "$i/OBJ"
crlf 'LINKER LINK @$F$' 'OUTPUT HELLO' 'OBJDIR OBJ' 'FILE FAST,SLOW,LAST' >"$i/PROJ.TKL"
crlf 'PROCEDURE Fast' >"$i/FAST.PRG"
crlf 'PROCEDURE Slow' '  SLOW' >"$i/SLOW.PRG"
crlf 'PROCEDURE Last' >"$i/LAST.PRG"
: >"$i/HOLD"
(cd "$i" && exec setsid wine "$build/trelk.exe" PROJ </dev/null >.out 2>.err) &
run=$!
for _ in $(seq 200); do grep -q BROKEN "$i/OBJ/SLOW.OBJ" 2>/dev/null && break; sleep 0.1; done
kill -INT "$run"
sleep 0.5
kill -INT -- "-$(ps -o pgid= "$run" | tr -d ' ')" 2>/dev/null || true
status=0
wait "$run" || status=$?
rm -f "$i/HOLD"
out=$(text "$i")
expect "Ctrl-C: exit status 128 + SIGINT" test "$status" -eq 130
expect "Ctrl-C: and that is said" contains "$out" "Interrupted; the temporary files are removed."
expect "Ctrl-C: nothing more compiled, nothing linked" test ! -e "$i/OBJ/LAST.OBJ" -a ! -e "$i/HELLO.EXE"
expect "Ctrl-C: temporaries removed" no_temporaries "$i"
run_in "$i" trelk.exe PROJ
out=$(text "$i")
expect "Ctrl-C: the next run compiles the interrupted source again" \
  contains "$out" "--- Compiling: SLOW.PRG to OBJ\\SLOW.OBJ ---"
expect "Ctrl-C: and links what it compiled, not the half object" grep -q "OBJECT SLOW" "$i/HELLO.EXE"
expect "Ctrl-C: and leaves no journal" test ! -e "$i/TRELK.JNL"

# --- A first link that fails under cmd.exe ------------------------------------
# cmd.exe answers 0 whatever the linker did: on a clean build the only sign
# of a failed link is the program file that is not there.
l=$scratch/linkfails
mkdir -p "$l/OBJ"
crlf 'LINKER LINK @$F$' 'OUTPUT HELLO' 'OBJDIR OBJ' 'FILE MAIN' 'OBJECT OLD' >"$l/PROJ.TKL"
crlf 'PROCEDURE Main' >"$l/MAIN.PRG"
crlf 'BROKEN' >"$l/OLD.OBJ"
run_in "$l" trelk.exe PROJ
out=$(text "$l")
expect "first link that fails: the source compiled" test -f "$l/OBJ/MAIN.OBJ"
expect "first link that fails: exit status 2" test "$status" -eq 2
expect "first link that fails: and that is said" contains "$out" "The link failed: HELLO.EXE was not made."
expect "first link that fails: temporaries removed" no_temporaries "$l"

# --- Write errors and the system's reason ---------------------------------------
# A file-size limit too small for the files TRELK and TRELKCON write: Windows
# knows no signal for it, so a write past it is a write error, as on a full
# disk. The line after the program's own message is the system's reason.
# The wineserver runs before the limit, so that none is started under it.
reason_after() { awk -v m="$2" 'found { print; exit } index($0, m) { found = 1 }' <<<"$1"; }
limited_in() {
  local dir=$1
  shift
  wineserver -p 30 2>/dev/null || true
  status=0
  (cd "$dir" && trap '' XFSZ && ulimit -f 4 && wine "$@" </dev/null >.out 2>.err) || status=$?
}
f=$scratch/limit
mkdir -p "$f/OBJ"
list=S01
crlf 's' >"$f/S01.PRG"
for n in $(seq -w 2 60); do list="$list,S$n"; crlf 's' >"$f/S$n.PRG"; done
crlf 'LINKER LINK @$F$' 'OBJDIR OBJ' "FILE $list" >"$f/PROJ.TKL"
limited_in "$f" "$build/trelk.exe" PROJ
out=$(text "$f")
expect "write error: exit status 1" test "$status" -eq 1
expect "write error: said" contains "$out" "[TRELK] Internal error: Unable to write temporary file TRELKPER.BAT"
why=$(reason_after "$out" "Unable to write temporary file TRELKPER.BAT")
expect "write error: the system's reason on the next line ($why)" grep -Eq '^\[TRELK\] [^ ].' <<<"$why"
expect "write error: temporaries removed" no_temporaries "$f"
for n in $(seq 1 400); do crlf "FILE module$n"; done >"$f/big.tkl"
limited_in "$f" "$build/trelkcon.exe" big
out=$(text "$f")
expect "TRELKCON write error: exit status 1" test "$status" -eq 1
expect "TRELKCON write error: said" contains "$out" "Unable to write temporary conversion file: BIG.TK\$."
why=$(reason_after "$out" "Unable to write temporary conversion file")
expect "TRELKCON write error: the system's reason on the next line ($why)" grep -Eq '^[^ ].' <<<"$why"
expect "TRELKCON write error: the incomplete file removed, the original kept" \
  test ! -e "$f/BIG.TK\$" -a "$(wc -l <"$f/big.tkl")" -eq 400

# --- TRELKCON ---------------------------------------------------------------
c=$scratch/trelkcon
mkdir -p "$c"
old='MAP = PROG.MAP /F|  lib clipper|LINKOPT /NOE|FILE main'
IFS='|' read -r -a old_lines <<<"$old"
crlf "${old_lines[@]}" >"$c/old.tkl"
run_in "$c" trelkcon.exe old
out=$(text "$c")
expect "TRELKCON: conversion reported" contains "$out" "[TRELKCON] Conversion complete in file OLD.TKL"
expect "TRELKCON: the original kept as OLD.TKX" cmp -s "$c/OLD.TKX" <(crlf "${old_lines[@]}")
expect "TRELKCON: the converted file" cmp -s "$c/OLD.TKL" <(crlf 'LINKMAP PROG.MAP /F' '  LIBRARY clipper' '' 'FILE main')
crlf 'FILE keep' >"$c/prog.tkl"
crlf "${old_lines[@]}" >"$c/prog.lnk"
run_in "$c" trelkcon.exe prog.lnk
out=$(text "$c")
expect "TRELKCON: an existing result is never overwritten" cmp -s "$c/prog.tkl" <(crlf 'FILE keep')
expect "TRELKCON: and that is reported" contains "$out" "Unable to rename temporary file PROG.TK\$ to PROG.TKL"
expect "TRELKCON: with exit status 1" test "$status" -eq 1

echo "$checks checks, $failures failed"
[ "$failures" -eq 0 ]
