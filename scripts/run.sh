#!/usr/bin/env bash
# Installs what is missing, builds Zelmoor Stocks and starts it on the demo portfolio, with five years of past
# prices (a split and a dividend among them) from the local quote service's series and the local quote service
# itself, so that every menu, graph and past report has something to work on. Without
# a desktop the program runs on a virtual screen of its own, and the script says how to see it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh run

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMOOR_TESTS=OFF -DZELMOOR_BENCH=OFF \
      "${launcher[@]}" >/dev/null
# A first build takes minutes: say so before it starts. About 12 seconds of one core a file to compile.
cores=$(nproc)
if [ -x build/run/bin/ZelmoorStocks ]; then
  pending=$(cmake --build build/run -- -n 2>/dev/null | grep -c 'Building CXX' || true)
else
  pending=$(find src tools -name '*.cpp' | wc -l)
fi
if [ "$pending" -gt 20 ]; then
  echo "Building, about $(((pending * 12 + cores * 60 - 1) / (cores * 60))) minutes on $cores cores ($pending files)."
fi
if ! cmake --build build/run -j "$cores" >build/run/build.log 2>&1; then
  grep -v '^\[' build/run/build.log | tail -n 40 >&2
  echo "The build failed; the lines above say why (all of it in build/run/build.log)." >&2
  exit 1
fi

# The demo works on its own copies, so that nothing in the repository changes.
demo=$root/build/demo
mkdir -p "$demo"
[ -f "$demo/Demo Portfolio.sjp" ] || cp "examples/Demo Portfolio.sjp" "$demo/"
export ZELMOOR_DATA_DIR=$demo/Data
build/run/bin/make_demo_history --service-history "$ZELMOOR_DATA_DIR" ACMW BOLT GLX INIT UMBR

helpers=()
# The window manager goes before the screen it runs on, so neither reports the other's end.
stop_helpers() {
  local i
  for ((i = ${#helpers[@]} - 1; i >= 0; i--)); do
    kill "${helpers[i]}" 2>/dev/null || true
    wait "${helpers[i]}" 2>/dev/null || true
  done
}
trap stop_helpers EXIT

# Waits up to ten seconds for a line of FILE to match the sed expression and prints what it picks out;
# gives up early when the process PID has ended.
wait_for_line() {
  local file=$1 expression=$2 pid=$3 found=""
  for _ in $(seq 100); do
    found=$(sed -n "$expression" "$file" | head -n 1)
    [ -n "$found" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "$found"
}

# The local quote service answers "Get Quotes" and the automatic downloads, on a port that is free.
if [ -x build/run/bin/zelmoor-quote-service ]; then
  build/run/bin/zelmoor-quote-service --port 0 >"$demo/quote-service.log" 2>&1 &
  helpers+=($!)
  port=$(wait_for_line "$demo/quote-service.log" 's/^Listening on .*(port \([0-9]*\)).*/\1/p' "${helpers[-1]}")
  if [ -n "$port" ]; then
    export ZELMOOR_QUOTE_URL=http://127.0.0.1:$port
  else
    echo "The local quote service did not start (see $demo/quote-service.log)." >&2
  fi
fi

# Starts Xvfb and waits until its display answers. With no number given Xvfb picks a free one and writes it
# once it listens; given a number, it takes that one. A screen that does not answer is given up. Sets
# screen_number, or leaves it empty; tried_number is the number tried.
start_virtual_screen() {
  local display_file=$demo/xvfb-display pid number
  screen_number=""
  : >"$display_file"
  if [ -n "${1:-}" ]; then
    Xvfb ":$1" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >>"$demo/xvfb.log" 2>&1 &
  else
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >>"$demo/xvfb.log" 2>&1 &
  fi
  pid=$!
  number=$(wait_for_line "$display_file" '/^[0-9][0-9]*$/p' "$pid")
  tried_number=${number:-${1:-0}}
  if [ -n "$number" ]; then
    for _ in $(seq 50); do
      if ! command -v xdpyinfo >/dev/null || xdpyinfo -display ":$number" >/dev/null 2>&1; then
        helpers+=("$pid")
        screen_number=$number
        return
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.2
    done
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# Without a desktop, a virtual screen of its own with a window manager, so that windows have title bars
# and can be moved, maximised and closed.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  : >"$demo/xvfb.log"
  start_virtual_screen
  # Another display for each retry: the next number above the last one tried that no server has locked.
  for _ in 2 3; do
    [ -n "$screen_number" ] && break
    next=$((tried_number + 1))
    while [ -e "/tmp/.X$next-lock" ]; do next=$((next + 1)); done
    start_virtual_screen "$next"
  done
  if [ -z "$screen_number" ]; then
    echo "No virtual screen could be started: Xvfb gave up three times (see $demo/xvfb.log)." >&2
    exit 1
  fi
  export DISPLAY=:$screen_number
  if command -v openbox >/dev/null; then
    openbox >"$demo/openbox.log" 2>&1 &
    helpers+=($!)
  fi
  hint="No desktop found: the program runs on the virtual screen $DISPLAY. See it with: import -display $DISPLAY -window root shot.png"
  command -v import >/dev/null || hint+=" (import is in the package imagemagick)"
  command -v x11vnc >/dev/null &&
    hint+="; or reach it with: x11vnc -display $DISPLAY -localhost -nopw -once, then a VNC viewer on localhost:5900"
  echo "$hint"
fi

build/run/bin/ZelmoorStocks "$demo/Demo Portfolio.sjp"
