#!/usr/bin/env bash
# Starts the program on a map in a real X11 window under Xvfb, lets it write a screenshot
# of its own screen and exit, and checks that it did.
# Usage: real_window_smoke.sh KAVIO MAP SCREENSHOT
set -euo pipefail
program=$1
map=$2
shot=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime" "$work/root"
mkdir -p "$work/root/My Documents"
cp "$map" "$work/root/My Documents/"
# The map's index file goes with it: without one the program asks about it first.
index="${map%.*}.inx"
if [ -f "$index" ]; then cp "$index" "$work/root/My Documents/"; fi
rm -f "$shot"
mkdir -p "$(dirname "$shot")"

export KAVIO_ROOT="$work/root" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
export LSAN_OPTIONS="suppressions=$(dirname "$0")/../../platform/ui/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
timeout 60 xvfb-run -a -s "-screen 0 640x480x24" \
  "$program" --screenshot "$shot" --quit-after 500 "$work/root/My Documents/$(basename "$map")"
test -s "$shot"
