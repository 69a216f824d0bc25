#!/usr/bin/env bash
# Installs what is missing, builds everything optimised, places the sample map
# lehtola.tgx, its index, its POI files and its region file in the data root's "\My Documents\" and
# starts the program on it: in a real window when there is a display, else headless,
# writing a screenshot. With --home-screen it starts the phone's home screen instead, whose
# item starts the program.
set -euo pipefail
program=kavio
if [ "${1:-}" = --home-screen ]; then program=homescreen; fi
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKAVIO_BENCH=ON
cmake --build build/release -j"$(nproc)"

export KAVIO_ROOT="${KAVIO_ROOT:-${XDG_DATA_HOME:-$HOME/.local/share}/kavio}"
map="$KAVIO_ROOT/My Documents/lehtola.tgx"
mkdir -p "$KAVIO_ROOT/My Documents"
cp build/release/data/lehtola.tgx "$map"
cp build/release/data/lehtola.inx "${map%.tgx}.inx"
# Its quick category files of points of interest, beside it.
for category in cash food fuel hotel; do cp "build/release/data/lehtola.$category" "${map%.tgx}.$category"; done
# The region file of the sample town's region (EUR/FIN_Etelä-Suomi.src).
cp -R build/release/data/EUR "$KAVIO_ROOT/My Documents/"
# The voice prompts and tones, both voice folders.
cp -R "build/release/data/Program Files" "$KAVIO_ROOT/"

if [ "$program" = homescreen ]; then
  if [ -n "${DISPLAY:-}" ]; then
    exec build/release/kavio/homescreen
  fi
  shot="$PWD/build/release/homescreen-screen.png"
  QT_QPA_PLATFORM=offscreen build/release/kavio/homescreen --screenshot "$shot" --quit-after 1000
  echo "No display: the home screen ran headless; its screen is in $shot"
  exit
fi
if [ -n "${DISPLAY:-}" ]; then
  exec build/release/kavio/kavio "$map"
fi
shot="$PWD/build/release/kavio-screen.png"
QT_QPA_PLATFORM=offscreen build/release/kavio/kavio --screenshot "$shot" --quit-after 1000 "$map"
echo "No display: kavio ran headless on $map; its screen is in $shot"
