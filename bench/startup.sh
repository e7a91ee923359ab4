#!/usr/bin/env bash
# Start-up of the program beside a bare Qt main window with the same menu bar (bench/bare_window.cpp), on
# one virtual screen: each started in turn RUNS times (9 by default), the program on a portfolio of 100
# stocks whose histories hold 2,610 prices each. For each: the time from starting it to its window being
# on the screen, and its resident memory 5 s after start; then the medians (with min and max) and the
# ratio of the medians. Goals: the time within 1.2 times the bare window's, the memory within 8 MB of it.
# The processor time each spent until its window was seen (all its threads, from the scheduler's own
# count) is printed too: on a machine that others load, it moves far less than the time on the clock.
#   bench/startup.sh [folder of the built programs]        (build/bench/bin by default)
#   BEFORE_BIN=old/bin bench/startup.sh new/bin             also an earlier build, started in the same turns
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/bench/bin}
runs=${RUNS:-9}
before=${BEFORE_BIN:-}
for program in ZelmoorStocks bare_window; do
  [ -x "$bin/$program" ] || { echo "$bin/$program is missing: build it first (scripts/bench.sh builds it)" >&2; exit 1; }
done
[ -z "$before" ] || [ -x "$before/ZelmoorStocks" ] || { echo "$before/ZelmoorStocks is missing" >&2; exit 1; }
command -v Xvfb >/dev/null && command -v xwininfo >/dev/null || { echo "Xvfb and xwininfo are needed" >&2; exit 1; }

work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The portfolio and its Data folder: 100 stocks, each history 2,610 entries (ten years of trading days).
python3 - "$work" <<'PYTHON'
import os, sys
work = sys.argv[1]
data = os.path.join(work, "Data")
os.makedirs(data)
stocks = ["Stock %03d\tS%03d\t100\t12.5\t\t" % (i, i) for i in range(100)]
with open(os.path.join(work, "Startup.sjp"), "w", newline="") as f:
    f.write("Startup\r\n100\r\n" + "\r\n".join(stocks) + "\r\n15\r\n")
entries = 2610
quotes = ["%d" % entries] + ["%d/%d/2010\t4:00pm\t%d.25\t+0.125" % (1 + e % 12, 1 + e % 28, 10 + e % 90)
                             for e in range(entries)]
times = ["%d" % entries] + ["%.10f" % (40000 + e * 1.4) for e in range(entries)]
for i in range(100):
    for extension, lines in ((".SJS", quotes), (".SJT", times)):
        with open(os.path.join(data, "S%03d%s" % (i, extension)), "w", newline="") as f:
            f.write("\r\n".join(lines) + "\r\n")
PYTHON

# A display far from the numbers screenshots and tests take (they start at 0 or in the nineties), tried
# until a server of our own holds it: other programs on the machine may start screens at the same moment.
display=""
for _ in $(seq 20); do
  n=$((400 + RANDOM % 500))
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do xwininfo -display ":$n" -root >/dev/null 2>&1 && break; sleep 0.05; done
  if kill -0 "$xvfb" 2>/dev/null && xwininfo -display ":$n" -root >/dev/null 2>&1; then display=:$n; break; fi
  kill "$xvfb" 2>/dev/null || true
  xvfb=""
done
[ -n "$display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME=$work/config ZELMOOR_DATA_DIR=$work/Data

# The processor time of all the process's threads so far, in nanoseconds.
processor_ns() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ sum += $1 } END { printf "%d", sum }'
}

# Prints "milliseconds-to-window kilobytes-resident processor-milliseconds-to-window" for one start of a
# program whose window has `title`.
measure() {
  local title=$1
  shift
  local start shown pid processor
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 &
  pid=$!
  until xwininfo -name "$title" 2>/dev/null | grep -q IsViewable; do
    kill -0 "$pid" 2>/dev/null || { echo "$title did not start" >&2; exit 1; }
    [ $(($(date +%s%N) - start)) -gt 30000000000 ] && { echo "$title shown no window in 30 s" >&2; exit 1; }
    sleep 0.005
  done
  shown=$((($(date +%s%N) - start) / 1000000))
  processor=$(($(processor_ns "$pid") / 1000000))
  sleep "$(awk -v elapsed="$((($(date +%s%N) - start) / 1000000))" 'BEGIN { s = (5000 - elapsed) / 1000; print (s > 0 ? s : 0) }')"
  echo "$shown $(awk '/^VmRSS/ { print $2 }' "/proc/$pid/status") $processor"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

# The table of one program's starts beside the bare window's.
table() {
  python3 - "$1" "$work/bare" <<'PYTHON'
import statistics, sys
def load(path):
    rows = [line.split() for line in open(path) if line.strip()]
    return [int(r[0]) for r in rows], [int(r[1]) / 1024 for r in rows], [int(r[2]) for r in rows]
ours_ms, ours_mb, ours_cpu = load(sys.argv[1])
bare_ms, bare_mb, bare_cpu = load(sys.argv[2])
def figure(values, unit):
    return "%.0f %s (%.0f to %.0f)" % (statistics.median(values), unit, min(values), max(values)) if unit == "ms" \
        else "%.1f %s (%.1f to %.1f)" % (statistics.median(values), unit, min(values), max(values))
print("| work | ours: median (min to max) | bare window: median (min to max) | ratio |")
print("|---|---|---|---|")
print("| window shown after | %s | %s | %.2fx |" % (figure(ours_ms, "ms"), figure(bare_ms, "ms"),
                                                statistics.median(ours_ms) / statistics.median(bare_ms)))
print("| processor time until shown | %s | %s | %.2fx |" % (figure(ours_cpu, "ms"), figure(bare_cpu, "ms"),
                                                       statistics.median(ours_cpu) / statistics.median(bare_cpu)))
print("| resident memory 5 s after start | %s | %s | +%.1f MB |" % (figure(ours_mb, "MB"), figure(bare_mb, "MB"),
                                                            statistics.median(ours_mb) - statistics.median(bare_mb)))
PYTHON
}

: >"$work/bare"
: >"$work/ours"
for run in $(seq "$runs"); do
  echo "run $run of $runs" >&2
  measure "Bare Window" "$bin/bare_window" >>"$work/bare"
  [ -n "$before" ] && measure "Zelmoor Stocks - Startup" "$before/ZelmoorStocks" "$work/Startup.sjp" >>"$work/before"
  measure "Zelmoor Stocks - Startup" "$bin/ZelmoorStocks" "$work/Startup.sjp" >>"$work/ours"
done

if [ -n "$before" ]; then
  echo "Before ($before):"
  table "$work/before"
  echo
  echo "After:"
fi
table "$work/ours"

