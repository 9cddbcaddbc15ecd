#!/bin/sh
# Stands in for the DOS command interpreter in end-to-end tests. Run as
# "record_interpreter.sh /c TRELKPER" in the program's current directory, it
# keeps TRELKPER.BAT and TRELKPER.LNK (when present) and any files named in
# TRELK_KEEP_EXTRA (blank-separated) in "$TRELK_KEEP_DIR", appends its
# arguments as one line to "$TRELK_KEEP_DIR/args", and exits with
# TRELK_INTERPRETER_EXIT (default 0). It runs nothing.
keep="${TRELK_KEEP_DIR:?TRELK_KEEP_DIR must name the directory for kept files}"
mkdir -p "$keep" || exit 99
for name in TRELKPER.BAT TRELKPER.LNK ${TRELK_KEEP_EXTRA:-}; do
  if [ -f "$name" ]; then cp "$name" "$keep/$name" || exit 99; fi
done
printf '%s\n' "$*" >> "$keep/args"
exit "${TRELK_INTERPRETER_EXIT:-0}"
