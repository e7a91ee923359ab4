#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs and that are missing.
#   scripts/install-deps.sh run    what building and running the program needs
#   scripts/install-deps.sh test   that, plus what the tests and benchmarks need
set -euo pipefail

# qt6-webengine-dev builds the browser helper (zelmoor-browser-fetch) for the sources that answer only
# browsers; the program itself builds and runs without it.
# libproxy1v5 reads the desktop's proxy setting (loaded when a download asks; only its library is needed).
# ccache makes the second build of scripts/run.sh quick; x11-utils (xdpyinfo) tells when the virtual screen
# answers, and openbox gives the program's windows their title bars on it.
run_packages=(cmake ninja-build g++ qt6-base-dev libcurl4-openssl-dev fonts-liberation2 xvfb
              shared-mime-info desktop-file-utils qtkeychain-qt6-dev ca-certificates ccache x11-utils openbox
              qt6-webengine-dev libproxy1v5)
test_packages=(libgtest-dev libbenchmark-dev poppler-utils x11-apps x11-utils imagemagick libglib2.0-bin xdg-utils
               python3 python3-gi gir1.2-gmenu-3.0 libkf5service-bin dpkg-dev file lintian clang-format
               clang-tidy qt6-svg-dev)

packages=("${run_packages[@]}")
[ "${1:-run}" = test ] && packages+=("${test_packages[@]}")

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
$sudo apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=120 "${missing[@]}"
