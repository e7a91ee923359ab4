#!/usr/bin/env bash
# Installs what is missing, builds Zelmoor Stocks and starts it on the demo portfolio, with a few months of
# made-up quote history and the local quote service, so that every menu has something to work on. Without
# a desktop the program runs on a virtual screen of its own, and the script says how to see it.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install-deps.sh run

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELMOOR_TESTS=OFF -DZELMOOR_BENCH=OFF \
      "${launcher[@]}" >/dev/null
cmake --build build/run -j "$(nproc)"

# The demo works on its own copies, so that nothing in the repository changes.
demo=$root/build/demo
mkdir -p "$demo"
[ -f "$demo/Demo Portfolio.sjp" ] || cp "examples/Demo Portfolio.sjp" "$demo/"
export ZELMOOR_DATA_DIR=$demo/Data
build/run/bin/make_demo_history "$ZELMOOR_DATA_DIR" ACMW BOLT GLX INIT UMBR

helpers=()
trap 'for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done' EXIT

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

# Without a desktop, a virtual screen on a display number that is free. Xvfb picks the number and writes
# it only once it accepts connections, so the program never starts before its screen.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  display_file=$demo/xvfb-display
  : >"$display_file"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >"$demo/xvfb.log" 2>&1 &
  helpers+=($!)
  number=$(wait_for_line "$display_file" '/^[0-9][0-9]*$/p' "${helpers[-1]}")
  if [ -z "$number" ]; then
    echo "The virtual screen (Xvfb) did not start; see $demo/xvfb.log." >&2
    exit 1
  fi
  export DISPLAY=:$number
  hint="No desktop found: the program runs on the virtual screen $DISPLAY. See it with: import -display $DISPLAY -window root shot.png"
  command -v import >/dev/null || hint+=" (import is in the package imagemagick)"
  command -v x11vnc >/dev/null &&
    hint+="; or reach it with: x11vnc -display $DISPLAY -localhost -nopw -once, then a VNC viewer on localhost:5900"
  echo "$hint"
fi

build/run/bin/ZelmoorStocks "$demo/Demo Portfolio.sjp"
