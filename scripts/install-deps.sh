#!/usr/bin/env bash
# Installs the Debian packages the program's build needs, only those that are missing. With
# --tests it adds what the tests, benchmarks and the format check need, and the comma-decimal
# locale that the tests of number texts run under.
set -euo pipefail

packages=(build-essential cmake pkg-config zlib1g-dev libboost-graph-dev
  # The stand-in service of the online pages (tools/tervo_standin).
  libcpp-httplib-dev
  # The program's window layer and its pinned fonts.
  qt6-base-dev fonts-liberation fonts-dejavu-core
  # The program's sound output (SDL's audio part only) and the speech of the voice prompts.
  libsdl2-dev espeak-ng
  # HTTP for the online services.
  libcurl4-openssl-dev
  # The Bluetooth stack over the system bus (sd-bus).
  libsystemd-dev)
tests=false
if [ "${1:-}" = --tests ]; then
  tests=true
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang-format ninja-build
    # The X server and input of the real-window tests.
    xvfb xauth xdotool curl
    # The tests' private bus with its mock of the Bluetooth stack.
    dbus-daemon python3-dbusmock
    # Locale data: numbers must read and print the same under a locale whose decimal mark is a comma.
    locales)
fi
test_locale=de_DE.UTF-8

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

$tests || exit 0
# locale -a spells the codeset "utf8"; the locale is enabled in locale.gen so that it stays
# when the locales package is reconfigured.
if ! locale -a 2>/dev/null | grep -qix "${test_locale%.*}\.utf-\?8"; then
  "${as_root[@]}" sed -i "s/^# *\(${test_locale} UTF-8\)/\1/" /etc/locale.gen
  grep -q "^${test_locale} UTF-8" /etc/locale.gen || echo "${test_locale} UTF-8" | "${as_root[@]}" tee -a /etc/locale.gen >/dev/null
  "${as_root[@]}" locale-gen
fi
