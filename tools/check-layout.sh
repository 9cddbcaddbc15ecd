#!/usr/bin/env bash
# The layout rules of docs/code-map.md, checked over the sources; each breach
# is printed as "file:line: rule" and makes the check fail.
#   tools/check-layout.sh include-direction [ROOT]  no include points up the folder order
#   tools/check-layout.sh os-headers [ROOT]         OS headers only in platform/posix/, windows/, dosbox/
#   tools/check-layout.sh file-length [ROOT]        no source file over 700 lines
#   tools/check-layout.sh self-test                 each check fails on a tree that breaks it
# ROOT is the source tree (default: the one this script is in).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
max_lines=700

# The source files of the checked folders, relative to the root, one a line.
sources() {
  local dirs=() d
  for d in trelk trelkcon platform; do [ -d "$1/$d" ] && dirs+=("$d"); done
  [ ${#dirs[@]} -gt 0 ] || return 0
  (cd "$1" && find "${dirs[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
}

# The folder order, top to bottom: a folder includes only folders of a higher
# rank number. Folders of one rank are peers and include none of each other;
# trelkcon/ sits beside trelk/ and includes only platform/. A platform file
# outside the named sub-folders belongs to platform/ itself.
include_direction() {
  local root=$1
  (cd "$root" && sources . | xargs -r grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' /dev/null || true) |
    awk '
      BEGIN {
        rank["trelk/driver"] = 0; rank["trelkcon"] = 0
        rank["trelk/help"] = 1; rank["trelk/preprocessor"] = 1; rank["trelk/interpreter"] = 1
        rank["trelk/planner"] = 2; rank["trelk/steps"] = 3; rank["trelk/core"] = 4
        rank["platform/posix"] = 10; rank["platform/windows"] = 10
        rank["platform/dosbox"] = 11; rank["platform/batch"] = 12; rank["platform/host"] = 13
        rank["platform/tasks"] = 14; rank["platform/memory"] = 15; rank["platform"] = 16
        bad = 0
      }
      # The folder a path (relative to the root) belongs to, or "" when none is ranked.
      function folder(path,   parts, n) {
        n = split(path, parts, "/")
        if (parts[1] == "trelkcon") return "trelkcon"
        if (parts[1] == "platform") return (n > 2 && (("platform/" parts[2]) in rank)) ? "platform/" parts[2] : "platform"
        if (parts[1] == "trelk" && n > 2 && (("trelk/" parts[2]) in rank)) return "trelk/" parts[2]
        return ""
      }
      {
        file = $0; sub(/:.*/, "", file)
        line = $0; sub(/^[^:]*:/, "", line); sub(/:.*/, "", line)
        target = $0; sub(/^[^"]*"/, "", target); sub(/".*/, "", target)
        from = folder(file)
        to = (target ~ /\//) ? folder(target) : from
        if (from == "" || to == "" || from == to) next
        # TRELKCON stands beside TRELK and uses the platform alone.
        if (from == "trelkcon" && to ~ /^trelk\//) {
          printf "%s:%s: trelkcon includes %s of %s (it uses platform/ only)\n", file, line, to, target
          bad = 1
          next
        }
        if (rank[to] > rank[from]) next
        how = (rank[to] == rank[from]) ? "a peer" : "a folder above it"
        printf "%s:%s: %s includes %s of %s (%s)\n", file, line, from, how, to, target
        bad = 1
      }
      END { exit bad }'
}

# OS headers, by name: POSIX, Linux and Windows ones.
os_headers() {
  local root=$1
  local pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(unistd|fcntl|dirent|spawn|signal|poll|termios|sched|windows|io|direct)\.h>|^[[:space:]]*#[[:space:]]*include[[:space:]]*<(sys|linux)/'
  (cd "$root" && sources . | grep -Ev '^platform/(posix|windows|dosbox)/' | xargs -r grep -HniE "$pattern" /dev/null || true) |
    awk '{
      file = $0; sub(/:.*/, "", file)
      line = $0; sub(/^[^:]*:/, "", line); sub(/:.*/, "", line)
      header = $0; sub(/^[^<]*</, "", header); sub(/>.*/, "", header)
      printf "%s:%s: includes the OS header <%s>; OS calls belong in platform/posix/, platform/windows/ or platform/dosbox/\n", file, line, header
      bad = 1
    }
    END { exit bad }'
}

file_length() {
  local root=$1
  (cd "$root" && sources . | xargs -r wc -l /dev/null) |
    awk -v max="$max_lines" '$2 != "total" && $2 != "/dev/null" && $1 > max {
      printf "%s:%d: %d lines, over the %d a source file may have\n", $2, max + 1, $1, max
      bad = 1
    }
    END { exit bad }'
}

# Each check passes on a tree that keeps its rule and fails, naming the file,
# on one that breaks it.
self_test() {
  local tmp failed=0
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' RETURN
  mkdir -p "$tmp"/good/{trelk/core,trelk/driver,platform/posix,platform/host,platform/batch} "$tmp"/bad
  printf '#include "trelk/core/RunState.h"\n#include "platform/Platform.h"\n' > "$tmp/good/trelk/driver/Run.cpp"
  printf '#include <unistd.h>\n#include "platform/host/HostIo.h"\n' > "$tmp/good/platform/posix/HostIo.cpp"
  printf '#include "platform/Platform.h"\n#include <string>\n' > "$tmp/good/platform/host/HostPaths.h"
  printf '#include "Local.h"\n#include <csignal>\n' > "$tmp/good/platform/batch/Session.cpp"
  seq 700 > "$tmp/good/trelk/core/Long.h"
  expect() {  # expect CHECK TREE pass|FILE
    local out rc=0
    out=$("$0" "$1" "$tmp/$2" 2>&1) || rc=$?
    if [ "$3" = pass ]; then
      [ $rc -eq 0 ] || { echo "self-test: $1 fails on a good tree: $out"; failed=1; }
    else
      [ $rc -ne 0 ] && grep -q "^$3:" <<<"$out" || { echo "self-test: $1 misses $3: $out"; failed=1; }
    fi
  }
  for check in include-direction os-headers file-length; do expect "$check" good pass; done
  local cases=(
    "include-direction trelk/core/State.h #include \"trelk/planner/Plan.h\""
    "include-direction platform/host/Paths.cpp #include \"platform/batch/Session.h\""
    "include-direction platform/posix/A.cpp #include \"platform/windows/WindowsProcess.h\""
    "include-direction platform/DosPath.cpp #include \"platform/memory/MemoryPlatform.h\""
    "include-direction platform/tasks/Pool.cpp #include \"trelk/core/RunState.h\""
    "include-direction trelk/help/Help.cpp #include \"trelk/interpreter/Dispatch.h\""
    "include-direction trelkcon/Converter.cpp #include \"trelk/core/LineReader.h\""
    "include-direction trelk/core/Name.cpp #include \"trelkcon/Converter.h\""
    "os-headers platform/batch/Session.cpp #include <unistd.h>"
    "os-headers platform/host/HostPaths.cpp #include <sys/stat.h>"
    "os-headers trelkcon/Main.cpp #  include <Windows.h>"
    "os-headers trelk/core/Clock.cpp #include <linux/limits.h>"
    "os-headers platform/Path.cpp #include <io.h>"
  )
  local c check file text
  for c in "${cases[@]}"; do
    read -r check file text <<<"$c"
    rm -rf "$tmp/bad" && cp -r "$tmp/good" "$tmp/bad"
    mkdir -p "$tmp/bad/$(dirname "$file")"
    printf '%s\n' "$text" >> "$tmp/bad/$file"
    expect "$check" bad "$file"
  done
  rm -rf "$tmp/bad" && cp -r "$tmp/good" "$tmp/bad" && seq 701 > "$tmp/bad/trelk/core/Long.h"
  expect file-length bad trelk/core/Long.h
  [ $failed -eq 0 ] && echo "self-test: every check catches what it is for"
  return $failed
}

case "${1:-}" in
  include-direction) include_direction "${2:-$here}" ;;
  os-headers) os_headers "${2:-$here}" ;;
  file-length) file_length "${2:-$here}" ;;
  self-test) self_test ;;
  *)
    echo "usage: $0 include-direction|os-headers|file-length [ROOT] | self-test" >&2
    exit 2
    ;;
esac
