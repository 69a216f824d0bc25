#!/usr/bin/env bash
# Installs what is missing, builds optimised what the program and the home screen need (no
# tests, no benchmarks: scripts/test.sh builds those), places the sample map
# lehtola.tgx, its index, its POI files, its category list and its region file in the data root's "\My Documents\" and
# starts the program on it: in a real window when there is a display, else headless,
# writing a screenshot. With --home-screen it starts the phone's home screen instead, whose
# item starts the program.
set -euo pipefail
program=kavio
if [ "${1:-}" = --home-screen ]; then program=homescreen; fi
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=build/run
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKAVIO_TESTS=OFF -DKAVIO_BENCH=OFF
cmake --build "$build" -j"$(nproc)"

export KAVIO_ROOT="${KAVIO_ROOT:-${XDG_DATA_HOME:-$HOME/.local/share}/kavio}"
map="$KAVIO_ROOT/My Documents/lehtola.tgx"
mkdir -p "$KAVIO_ROOT/My Documents"
cp $build/data/lehtola.tgx "$map"
cp $build/data/lehtola.inx "${map%.tgx}.inx"
# Its quick category files of points of interest, beside it.
for category in cash food fuel hotel; do cp "$build/data/lehtola.$category" "${map%.tgx}.$category"; done
# The list of point-of-interest categories, as the online service would send it; a list the
# program keeps already (refreshed from a service) stays.
[ -e "$KAVIO_ROOT/My Documents/mPOI_Cat.lst" ] || cp $build/data/mPOI_Cat.lst "$KAVIO_ROOT/My Documents/"
# The region file of the sample town's region (EUR/FIN_Etelä-Suomi.src).
cp -R $build/data/EUR "$KAVIO_ROOT/My Documents/"
# The voice prompts and tones, both voice folders.
cp -R "$build/data/Program Files" "$KAVIO_ROOT/"

if [ "$program" = homescreen ]; then
  if [ -n "${DISPLAY:-}" ]; then
    exec $build/kavio/homescreen
  fi
  shot="$PWD/$build/homescreen-screen.png"
  QT_QPA_PLATFORM=offscreen $build/kavio/homescreen --screenshot "$shot" --quit-when-settled 60000
  echo "No display: the home screen ran headless; its screen is in $shot"
  exit
fi
if [ -n "${DISPLAY:-}" ]; then
  exec $build/kavio/kavio "$map"
fi
shot="$PWD/$build/kavio-screen.png"
# The screen once the start is done and the sample town's map shown (a minute at the most).
QT_QPA_PLATFORM=offscreen $build/kavio/kavio --screenshot "$shot" --quit-when-settled 60000 --accept-warning "$map"
echo "No display: kavio ran headless on $map; its screen is in $shot"
