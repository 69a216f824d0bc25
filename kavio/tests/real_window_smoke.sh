#!/usr/bin/env bash
# Starts the program in a real X11 window under Xvfb, lets it write a screenshot of its own
# screen and exit, and checks that it did. Usage: real_window_smoke.sh KAVIO SCREENSHOT
set -euo pipefail
program=$1
shot=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime" "$work/root"
rm -f "$shot"
mkdir -p "$(dirname "$shot")"

export KAVIO_ROOT="$work/root" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
export LSAN_OPTIONS="suppressions=$(dirname "$0")/../../platform/ui/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
timeout 60 xvfb-run -a -s "-screen 0 640x480x24" "$program" --screenshot "$shot" --quit-after 500
test -s "$shot"
