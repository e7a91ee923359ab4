#!/usr/bin/env bash
# The Debian packages as a user meets them: built with CPack, checked with lintian, installed with apt on this
# machine, a portfolio opened through the desktop by a normal user, then removed with nothing of them left.
# The browser helper's package (zelmoor-stocks-browser) is built, installed and removed with the program's
# wherever the helper is built.
# Needs root and a working apt; otherwise it says so in one line and passes. Leaves an installed
# zelmoor-stocks alone.
#   tests/package/deb-test.sh [BUILD-FOLDER]     (default build/release, configured already)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:-build/release}")

skip() {
  echo "Debian package test skipped: $*"
  exit 0
}
fail() {
  echo "Debian package test FAILED: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || skip "it installs the package, which needs root"
command -v apt-get >/dev/null && command -v dpkg-deb >/dev/null || skip "apt-get and dpkg-deb are not there"
for name in zelmoor-stocks zelmoor-stocks-browser; do
  if dpkg-query -W "$name" >/dev/null 2>&1; then
    skip "$name is already known to dpkg on this machine, and is not ours to remove"
  fi
done

echo "== Building the package"
rm -f "$build"/zelmoor-stocks_*.deb "$build"/zelmoor-stocks-browser_*.deb
cmake --build "$build" --target package >"$build/deb-test-package.log" 2>&1 || {
  tail -20 "$build/deb-test-package.log"
  fail "cmake --build --target package failed"
}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/zelmoor-stocks_${version}_amd64.deb"
[ -f "$deb" ] || fail "no $deb"
browser_deb=""
if [ -x "$build/bin/zelmoor-browser-fetch" ]; then
  browser_deb="$build/zelmoor-stocks-browser_${version}_amd64.deb"
  [ -f "$browser_deb" ] || fail "no $browser_deb, though the browser helper is built"
else
  echo "The browser helper is not built here (no Qt WebEngine): its package is not checked"
fi

echo "== What the package holds"
work=$(mktemp -d)
program=""
ours=0
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  if [ "$ours" = 1 ]; then
    for name in zelmoor-stocks-browser zelmoor-stocks; do
      if dpkg-query -W "$name" >/dev/null 2>&1; then apt-get remove -y -qq "$name" >/dev/null 2>&1 || true; fi
    done
  fi
  rm -rf "$work"
}
trap cleanup EXIT

dpkg-deb -e "$deb" "$work/control"
scripts=$(ls "$work/control" | grep -v -x -e control -e md5sums || true)
[ -z "$scripts" ] || fail "maintainer scripts in the package: $scripts"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
grep -q 'libqt6widgets6' <<<"$depends" || fail "the dependencies were not computed from the program"
grep -q 'libcurl4' <<<"$depends" || fail "the package does not depend on libcurl4, which downloads load"
dpkg-deb -c "$deb" | grep -o ' \./.*' | cut -c2- >"$work/contents"
for entry in "./usr/bin/zelmoor-stocks -> ../lib/zelmoor-stocks/ZelmoorStocks" \
             ./usr/lib/zelmoor-stocks/ZelmoorStocks \
             "./usr/lib/zelmoor-stocks/Help -> ../../share/zelmoor-stocks/Help" \
             "./usr/share/zelmoor-stocks/Help/Zelmoor Stocks Help.hlp" \
             "./usr/share/zelmoor-stocks/Help/Zelmoor Stocks Help.cnt" \
             ./usr/share/applications/zelmoor-stocks.desktop ./usr/share/mime/packages/zelmoor-stocks.xml \
             ./usr/share/doc/zelmoor-stocks/copyright ./usr/share/doc/zelmoor-stocks/changelog.gz \
             ./usr/share/man/man1/zelmoor-stocks.1.gz ./usr/share/lintian/overrides/zelmoor-stocks; do
  grep -q -x -F -- "$entry" "$work/contents" || fail "$entry is not in the package"
done
grep -q -F './usr/lib/zelmoor-stocks/zelmoor-browser-fetch' "$work/contents" &&
  fail "the browser helper is in the program's package"
if [ -n "$browser_deb" ]; then
  grep -q 'zelmoor-stocks-browser' <<<"$(dpkg-deb -f "$deb" Recommends)" ||
    fail "the program's package does not recommend zelmoor-stocks-browser"
  browser_depends=$(dpkg-deb -f "$browser_deb" Depends)
  echo "zelmoor-stocks-browser Depends: $browser_depends"
  grep -q 'libqt6webenginecore6' <<<"$browser_depends" || fail "the helper's dependencies were not computed"
  grep -q -F "zelmoor-stocks (= $version)" <<<"$browser_depends" || fail "the helper does not depend on its program"
  dpkg-deb -c "$browser_deb" | grep -o ' \./.*' | cut -c2- >"$work/browser-contents"
  for entry in ./usr/lib/zelmoor-stocks/zelmoor-browser-fetch ./usr/share/doc/zelmoor-stocks-browser/copyright \
               ./usr/share/doc/zelmoor-stocks-browser/changelog.gz; do
    grep -q -x -F -- "$entry" "$work/browser-contents" || fail "$entry is not in the helper's package"
  done
fi
# Both icons in every size a desktop asks for, and scalable.
for icon in apps/zelmoor-stocks mimetypes/application-x-zelmoor-stocks-portfolio; do
  for size in 16 22 24 32 48 64 128 256; do
    grep -q -x -F -- "./usr/share/icons/hicolor/${size}x${size}/$icon.png" "$work/contents" ||
      fail "the ${size}x${size} icon $icon is not in the package"
  done
  grep -q -x -F -- "./usr/share/icons/hicolor/scalable/$icon.svg" "$work/contents" ||
    fail "the scalable icon $icon is not in the package"
done

echo "== The manual page against --help"
dpkg-deb -x "$deb" "$work/root"
# The program starts as fast as without the helper: it never loads the browser engine.
if ldd "$work/root/usr/lib/zelmoor-stocks/ZelmoorStocks" | grep -i webengine; then
  fail "the program links the browser engine"
fi
help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$work/root/usr/lib/zelmoor-stocks/ZelmoorStocks" --help) ||
  fail "--help failed"
# The manual page as text, its "\-" made plain dashes.
manual=$(zcat "$work/root/usr/share/man/man1/zelmoor-stocks.1.gz" | sed 's/\\-/-/g')
for option in $(grep -o -E -- '--[a-z][a-z-]*' <<<"$help" | sort -u); do
  grep -q -F -- "$option" <<<"$manual" || fail "the manual page does not document $option of --help"
done
for variable in $(grep -o -E '^  [A-Z][A-Z_]+' <<<"$help" | sort -u); do
  grep -q -F -- "$variable" <<<"$manual" || fail "the manual page does not document $variable of --help"
done
for status in 0 1 2; do
  grep -q -x -F -- ".B $status" <<<"$manual" || fail "the manual page does not document the exit status $status"
done

if command -v lintian >/dev/null; then
  # Every tag, informational and experimental ones too: none is left that could be mended; the one that
  # cannot (the program in /usr/lib) is explained by the package's override.
  lintian --pedantic -I -E --tag-display-limit 0 "$deb" $browser_deb >"$work/lintian" 2>&1 || true
  if grep -E '^[A-Z]: ' "$work/lintian"; then fail "lintian reports tags"; fi
else
  echo "lintian is not installed: not checked"
fi

apt-get install --simulate --no-install-recommends "$deb" $browser_deb >"$work/simulate" 2>&1 ||
  skip "apt cannot install the package here: $(tail -1 "$work/simulate")"

# What the package touches, with sizes and hashes; the desktop's caches in these folders included.
listing() {
  {
    find /usr/bin /usr/share/man/man1 -maxdepth 1 -name 'zelmoor*'
    find /usr/lib/zelmoor-stocks /usr/share/zelmoor-stocks /usr/share/doc/zelmoor-stocks \
      /usr/share/doc/zelmoor-stocks-browser 2>/dev/null || true
    find /usr/share/applications /usr/share/mime /usr/share/icons/hicolor
  } | sort | while read -r path; do
    if [ -f "$path" ] && [ ! -L "$path" ]; then
      echo "$path $(stat -c '%a %s' "$path") $(sha256sum <"$path" | cut -c1-64)"
    else
      echo "$path $(stat -c '%F %a' "$path")"
    fi
  done
}
listing >"$work/before"

echo "== Installing with apt"
ours=1
apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 "$deb" $browser_deb >"$work/install" 2>&1 || {
  cat "$work/install"
  fail "apt-get install failed"
}
dpkg -L zelmoor-stocks >"$work/installed"
if [ -n "$browser_deb" ]; then
  dpkg -L zelmoor-stocks-browser >>"$work/installed"
  [ -x /usr/lib/zelmoor-stocks/zelmoor-browser-fetch ] || fail "the helper is not beside the program"
fi
[ -f "/usr/lib/zelmoor-stocks/Help/Zelmoor Stocks Help.hlp" ] ||
  fail "the program does not find its help beside it"

echo "== Opening a portfolio as a normal user"
home="$work/home"
mkdir -p "$home/My Portfolios" "$work/runtime"
printf 'Family Savings\r\n0\r\n' >"$home/My Portfolios/Family Savings 2003.sjp"
chown -R nobody:nogroup "$home" "$work/runtime"
chmod 755 "$work"
chmod 700 "$work/runtime"
as_user() {
  runuser -u nobody -- env -i HOME="$home" PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$work/runtime" \
    QT_QPA_PLATFORM=offscreen ZELMOOR_DEB_TEST="$work" "$@"
}
portfolio="$home/My Portfolios/Family Savings 2003.sjp"
mime=$(as_user gio mime application/x-zelmoor-stocks-portfolio)
grep -q 'Default application for .*: zelmoor-stocks.desktop' <<<"$mime" || fail "not the default program: $mime"
type=$(as_user gio info -a standard::content-type "$portfolio" | sed -n 's/.*standard::content-type: //p')
[ "$type" = application/x-zelmoor-stocks-portfolio ] || fail "the portfolio's type is $type"
as_user gio open "$portfolio" >"$work/opened" 2>&1


# The program this test started: the package's, with our marker in its environment.
for _ in $(seq 100); do
  for pid in $(pgrep -u nobody || true); do
    if [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = /usr/lib/zelmoor-stocks/ZelmoorStocks ] &&
      tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -q -x -F "ZELMOOR_DEB_TEST=$work"; then
      program=$pid
    fi
  done
  [ -n "$program" ] && break
  sleep 0.1
done
[ -n "$program" ] || fail "gio open did not start the program"
mapfile -d '' arguments <"/proc/$program/cmdline"
[ "${arguments[*]:1}" = "$portfolio" ] || fail "the program was started with: ${arguments[*]}"
data="$home/.local/share/Zelmoor Technologies/Zelmoor Stocks/Data"
for _ in $(seq 100); do [ -d "$data" ] && break; sleep 0.1; done
[ -d "$data" ] || fail "the program made no Data folder in the user's data folder"
[ ! -e /usr/lib/zelmoor-stocks/Data ] || fail "the program made a Data folder under /usr"
echo "started as: ${arguments[*]}"
kill "$program"
program=""

echo "== Removing with apt"
apt-get remove -y -qq -o DPkg::Lock::Timeout=300 zelmoor-stocks ${browser_deb:+zelmoor-stocks-browser} >"$work/remove" 2>&1 || {
  cat "$work/remove"
  fail "apt-get remove failed"
}
ours=0
for name in zelmoor-stocks zelmoor-stocks-browser; do
  if dpkg-query -W "$name" >/dev/null 2>&1; then
    fail "dpkg still knows $name: $(dpkg-query -W -f='${db:Status-Abbrev}' "$name")"
  fi
done
while read -r path; do
  [ -d "$path" ] || [ ! -e "$path" ] || fail "$path is left"
done <"$work/installed"
listing >"$work/after"
diff "$work/before" "$work/after" || fail "the system's folders differ from before the installation"
echo "Debian package test passed: built, installed, opened a portfolio, removed without a trace."
