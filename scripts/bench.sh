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
#   BEFORE_BIN=old/bin scripts/bench.sh     also the programs built from an earlier commit, each run
#                                           right before its new one, and their table first
#   CLOCK=cpu scripts/bench.sh              processor time of each benchmark's thread, not the clock's
#   STARTUP=1 scripts/bench.sh              then the start-up beside the bare window (bench/startup.sh,
#                                           with the earlier build in the same turns when BEFORE_BIN is set)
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
  targets=$(cd bench && ls ./*_bench.cpp | sed 's|^\./||; s|\.cpp$||')
  [ -n "${STARTUP:-}" ] && targets="$targets ZelmoorStocks bare_window"
  cmake --build "$build" -j "${JOBS:-2}" --target $targets >/dev/null
  bin=$build/bin
fi

programs=("$@")
[ ${#programs[@]} -eq 0 ] && programs=($(cd bench && ls ./*_bench.cpp | sed 's|^\./||; s|\.cpp$||'))

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
# Runs one program of the folder $1 and keeps its figures under the label $2.
run() {
  local folder=$1 label=$2 program=$3
  echo "running $label $program ($repetitions repetitions, interleaved)" >&2
  mkdir -p "$results/$label"
  if ! "$folder/$program" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
    --benchmark_out="$results/$label/$program.json" --benchmark_out_format=json >"$results/$label/$program.log" 2>&1; then
    cat "$results/$label/$program.log" >&2
    echo "$label $program failed" >&2
    exit 1
  fi
}
for program in "${programs[@]}"; do
  [ -n "${BEFORE_BIN:-}" ] && run "$BEFORE_BIN" before "$program"
  run "$bin" after "$program"
done
if [ -n "${BEFORE_BIN:-}" ]; then
  echo "Before ($BEFORE_BIN):"
  python3 bench/bench_table.py "$results"/before/*.json
  echo
  echo "After:"
fi
python3 bench/bench_table.py "$results"/after/*.json
if [ -n "${STARTUP:-}" ]; then
  echo
  echo "Start-up:"
  BEFORE_BIN=${BEFORE_BIN:-} bench/startup.sh "$bin"
fi
