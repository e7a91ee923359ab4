#!/usr/bin/env bash
# Builds the benchmarks (RelWithDebInfo by default, Release with BUILD_TYPE=Release) and runs every one of
# them, each repeated with the repetitions of all its benchmarks in random order, so that a piece of work
# and the raw baseline it is measured against share the machine's ups and downs. Prints one table: the
# work, our time and the baseline's (median, with min and max over the repetitions), and the ratio of the
# medians.
#   scripts/bench.sh                        build into build/bench and run all
#   REPETITIONS=9 scripts/bench.sh          more repetitions (5 by default)
#   BENCH_BIN=some/bin scripts/bench.sh     run programs built elsewhere, without building
#   scripts/bench.sh import_bench ...       only these programs
set -euo pipefail
cd "$(dirname "$0")/.."

repetitions=${REPETITIONS:-5}
bin=${BENCH_BIN:-}
if [ -z "$bin" ]; then
  build=${BUILD_DIR:-build/bench}
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" -DZELMOOR_TESTS=OFF \
        -DZELMOOR_BENCH=ON "${launcher[@]}" >/dev/null
  cmake --build "$build" -j "${JOBS:-2}" --target $(cd bench && ls ./*_bench.cpp | sed 's|^\./||; s|\.cpp$||') >/dev/null
  bin=$build/bin
fi

programs=("$@")
[ ${#programs[@]} -eq 0 ] && programs=($(cd bench && ls ./*_bench.cpp | sed 's|^\./||; s|\.cpp$||'))

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
for program in "${programs[@]}"; do
  echo "running $program ($repetitions repetitions, interleaved)" >&2
  if ! "$bin/$program" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_out="$results/$program.json" --benchmark_out_format=json >"$results/$program.log" 2>&1; then
    cat "$results/$program.log" >&2
    echo "$program failed" >&2
    exit 1
  fi
done
python3 bench/bench_table.py "$results"/*.json
