#!/usr/bin/env bash
# Installs what is missing, builds Zelmoor Stocks and starts it on the demo portfolio, with a few months of
# made-up quote history and the local quote service, so that every menu has something to work on.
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

# The local quote service answers "Get Quotes" and the automatic downloads.
if [ -x build/run/bin/zelmoor-quote-service ]; then
  build/run/bin/zelmoor-quote-service --port 8765 >"$demo/quote-service.log" 2>&1 &
  service=$!
  trap 'kill $service 2>/dev/null' EXIT
  export ZELMOOR_QUOTE_URL=http://127.0.0.1:8765
fi

# Without a desktop, the program runs on a virtual screen of its own.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  Xvfb :77 -screen 0 1280x1024x24 >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb ${service:-} 2>/dev/null' EXIT
  export DISPLAY=:77
  echo "No desktop found: running on the virtual screen $DISPLAY (see it with: import -display :77 -window root shot.png)"
fi

build/run/bin/ZelmoorStocks "$demo/Demo Portfolio.sjp"
