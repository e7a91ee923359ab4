#!/usr/bin/env bash
# Checks every C++ file the project keeps against .clang-format; names the files that differ and exits 1
# when there is one. `clang-format -i FILE` mends a file.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests bench fuzz tools -name '*.cpp' -o -name '*.h')
differ=$(clang-format --dry-run "${files[@]}" 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning:.*/\1/p' | sort -u)
if [ -n "$differ" ]; then
  echo "These files differ from .clang-format (mend with clang-format -i):"
  echo "$differ"
  exit 1
fi
echo "Every C++ file (${#files[@]}) follows .clang-format."
