#!/usr/bin/env bash
# Checks that every library of the model and the download library includes only what it may use, so the
# arrows between them point one way (docs/DEVELOPING.md draws them):
#   - a library's own headers and those of the libraries below it, always named with their folder;
#   - of Qt, only Qt Core (no widgets, no GUI).
# Prints each include that breaks a rule and exits 1 when there is one.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A may_use=(
  [core/base]="base"
  [core/files]="base files"
  [core/portfolio]="base files portfolio"
  [core/history]="base files portfolio history"
  [core/sources]="base files portfolio history sources"
  [core/reportrows]="base files portfolio history reportrows"
  [download]="base files portfolio history sources download"
)
qtcore=$(dirname "$(find /usr/include -path '*qt6/QtCore/QString' -print -quit)")

faults=0
for folder in "${!may_use[@]}"; do
  while IFS= read -r line; do
    file=${line%%:*}
    header=$(sed -E 's/^[^#]*#include [<"]([^>"]+)[>"].*/\1/' <<<"$line")
    case "$line" in
      *'#include "'*)
        library=${header%%/*}
        if [ "$library" = "$header" ] || [[ " ${may_use[$folder]} " != *" $library "* ]]; then
          echo "$file: includes \"$header\", which src/$folder may not use"
          faults=1
        fi
        ;;
      *'#include <Q'*)
        if [ -n "$qtcore" ] && [ ! -e "$qtcore/$header" ] && [[ "$header" != QtCore/* ]]; then
          echo "$file: includes <$header>, which is not Qt Core"
          faults=1
        fi
        ;;
    esac
  done < <(grep -H '^#include' "src/$folder"/*.h "src/$folder"/*.cpp 2>/dev/null)
done
[ "$faults" -eq 0 ] && echo "Every library includes only what it may use."
exit "$faults"
