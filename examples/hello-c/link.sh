#!/bin/sh
# A linker for TRELK's LINK response file, called as "link.sh @TRELKPER.LNK".
# The file holds four fields, a line each, where a line ending in "+" goes on
# in the next one: the object files, the program, the map file (unused here)
# and the libraries. DOS paths (OBJ\MAIN.OBJ) become host paths; the program
# gets its name in lower case, as host programs have.
set -e
response=${1#@}
if [ ! -f "$response" ]; then
  echo "link.sh: no response file: $1"
  exit 1
fi
field=1
objects=
program=
libraries=
while IFS= read -r line || [ -n "$line" ]; do
  line=$(printf '%s' "$line" | tr -d '\r' | tr '\\' '/')
  more=no
  case $line in *+) line=${line%+}; more=yes ;; esac
  case $field in
    1) [ -n "$line" ] && objects="$objects $line" ;;
    2) program=$line ;;
    4) [ -n "$line" ] && libraries="$libraries $line" ;;
  esac
  [ $more = yes ] || field=$((field + 1))
done < "$response"
program=$(printf '%s' "${program:-a.out}" | tr 'A-Z' 'a-z')
# shellcheck disable=SC2086
cc -o "$program" $objects $libraries
echo "link.sh: linked $program from$objects"
