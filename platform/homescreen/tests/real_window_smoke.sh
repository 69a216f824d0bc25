#!/usr/bin/env bash
# The home screen in a real X11 window under Xvfb. First it starts, writes a screenshot of
# its own screen and exits. Then an xdotool tap on the item must start the program beside
# the home screen in its working folder. The home screen and its module are copied into a
# folder of their own, beside a stand-in `kavio` that notes where it was started.
# Usage: real_window_smoke.sh HOMESCREEN LIBGLIMTILE SCREENSHOT
set -euo pipefail

# Inside the X server of the second part: tap the item (the top row of the visible
# desktop, below the 26-pixel top bar) and wait for the program to start.
drive() {
  local home=$1 marker=$2
  "$home" --zoom 1 &
  local pid=$! window
  window=$(xdotool search --sync --onlyvisible --name '^Kavio$' | head -n 1)
  sleep 2
  xdotool mousemove --window "$window" 120 36 click 1
  local waited=0
  while [ ! -s "$marker" ] && [ "$waited" -lt 20 ]; do sleep 0.5; waited=$((waited + 1)); done
  kill "$pid"
  wait "$pid" || true
  test -s "$marker"
}
if [ "${1:-}" = --drive ]; then
  shift
  drive "$@"
  exit
fi

home=$1
module=$2
shot=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
mkdir -p "$work/bin" "$work/root/Program Files/Kavio"
cp "$home" "$work/bin/homescreen"
cp "$module" "$work/bin/libGlimtile.so"
marker="$work/started-in"
cat > "$work/bin/kavio" <<SCRIPT
#!/bin/sh
pwd > "$marker"
SCRIPT
chmod +x "$work/bin/kavio"
rm -f "$shot"
mkdir -p "$(dirname "$shot")"

export KAVIO_ROOT="$work/root" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
export LSAN_OPTIONS="suppressions=$(dirname "$0")/../../ui/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
timeout 60 xvfb-run -a -s "-screen 0 640x480x24" "$work/bin/homescreen" --screenshot "$shot" --quit-after 1000
test -s "$shot"
# The first start installed the product's item.
grep -qi 'DLL=sz:"Glimtile.dll"' "$work/root/registry.ini"

timeout 90 xvfb-run -a -s "-screen 0 640x480x24" bash "$0" --drive "$work/bin/homescreen" "$marker"
[ "$(cat "$marker")" = "$work/root/Program Files/Kavio" ]
echo "real window: 1 passed, 0 failed"
