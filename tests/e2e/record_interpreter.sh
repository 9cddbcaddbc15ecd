#!/bin/sh
# Stands in for the DOS command interpreter in end-to-end tests. Run as
# "record_interpreter.sh /c TRELKPER" in the program's current directory, it
# keeps TRELKPER.BAT and TRELKPER.LNK (when present) and any files named in
# TRELK_KEEP_EXTRA (blank-separated) in "$TRELK_KEEP_DIR", appends its
# arguments as one line to "$TRELK_KEEP_DIR/args", and exits with
# TRELK_INTERPRETER_EXIT (default 0). It runs nothing. A test that stands for
# a run whose link worked names the program files the link made in
# TRELK_LINK_WRITES (one a line); they are written after the others are kept.
keep="${TRELK_KEEP_DIR:?TRELK_KEEP_DIR must name the directory for kept files}"
mkdir -p "$keep" || exit 99
for name in TRELKPER.BAT TRELKPER.LNK ${TRELK_KEEP_EXTRA:-}; do
  if [ -f "$name" ]; then cp "$name" "$keep/$name" || exit 99; fi
done
printf '%s\n' "$*" >> "$keep/args"
if [ -n "${TRELK_LINK_WRITES:-}" ]; then
  printf '%s\n' "$TRELK_LINK_WRITES" | while IFS= read -r name; do
    printf 'linked\r\n' > "$name" || exit 99
  done || exit 99
fi
exit "${TRELK_INTERPRETER_EXIT:-0}"
