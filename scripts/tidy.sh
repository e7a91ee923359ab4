#!/usr/bin/env bash
# clang-tidy with the checks of .clang-tidy over every C++ source file of src/ and tools/ (and the headers
# of both that they include), compiled as the build folder's compile_commands.json says. Fails when any
# finding is left. Slow on two cores, so it is run by hand and not by the tests:
#   cmake --build build/release --target tidy       (or: scripts/tidy.sh build/release [FILE...])
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: scripts/tidy.sh BUILD-FOLDER [FILE...]}" && pwd)
shift
tidy=$(command -v clang-tidy-14 || command -v clang-tidy) ||
  { echo "clang-tidy is missing: scripts/install-deps.sh test installs it" >&2; exit 1; }
[ -f "$build/compile_commands.json" ] || { echo "$build has no compile_commands.json: configure it first" >&2; exit 1; }

cd "$root"
if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(find src tools -name '*.cpp' | sort)
fi

# One log per file, printed whole at the end, so that the parallel runs do not mix their lines.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
export tidy build root logs
printf '%s\0' "${files[@]}" | xargs -0 -P "${TIDY_JOBS:-$(nproc)}" -I{} sh -c '
  log="$logs/$(printf %s "$1" | tr / _).log"
  "$tidy" -p "$build" --quiet --warnings-as-errors="*" --header-filter="^$root/(src|tools)/" "$1" >"$log" 2>&1 ||
    printf "%s\n" "$1" >>"$logs/failed"
' sh {}

if [ ! -f "$logs/failed" ]; then
  echo "clang-tidy: no finding in ${#files[@]} files"
  exit 0
fi
sort "$logs/failed" | while read -r file; do cat "$logs/$(printf %s "$file" | tr / _).log"; done
# A header included by several files is reported once for each; count every finding once.
findings=$(cat "$logs"/*.log | grep -E '(warning|error): .*\[[a-z0-9.,-]+\]$' | sort -u | wc -l)
echo "clang-tidy: $findings findings in $(wc -l <"$logs/failed") of ${#files[@]} files" >&2
exit 1
