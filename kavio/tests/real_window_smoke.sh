#!/usr/bin/env bash
# The program in a real X11 window under Xvfb. First it starts on a map, writes a screenshot
# of its own screen and exits. Then a first drive by the window system's own input: xdotool
# taps and keys on the window, from the warning to Exit through the menu.
# Usage: real_window_smoke.sh KAVIO MAP SCREENSHOT
set -euo pipefail

# The drive, on the program's own clock. Points are device-screen pixels of the 240 x 320
# screen (zoom 1 on this desktop); the map covers the whole screen once the window is
# active, dialogs lie between the bars. Each step waits for the program to answer.
drive() {
  local program=$1 device_map=$2
  "$program" "$device_map" &
  local pid=$! window
  window=$(xdotool search --sync --onlyvisible --name '^Kavio$' | head -n 1)
  tap() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep "${3:-0.7}"; }
  double_tap() { xdotool mousemove --window "$window" "$1" "$2" click --repeat 2 --delay 80 1; sleep 1; }
  key() { xdotool key --window "$window" "$@"; sleep 0.7; }
  # The map's Menu button (above the navigation panel while guiding), then the touch menu's
  # Menu key.
  full_menu() { tap 30 "${1:-296}"; tap 45 278; }

  sleep 4                       # the start picture's three seconds
  tap 68 296                    # "I Agree"
  full_menu; tap 66 138; tap 171 169     # Tools > Select Comm Port (only while the GPS is off)
  key Down Down Return          #   two rows down from COM1: COM3 (the port map below)
  full_menu; tap 66 82; tap 175 178      # Tervo Navigator > Login: the user ID on the keys
  letter() { tap $(( ($1 % 6) * 40 + 20 )) $(( 132 + ($1 / 6) * 30 )) 0.4; }
  letter 0; letter 13; letter 13; letter 0      #   A N N A
  tap 197 282                   #   forward: the password
  tap 220 252; letter 18; letter 4; letter 2    #   the lower-case page: s e c
  tap 197 282                   #   forward: both are kept
  double_tap 200 98             # Kuusipolku: "Set as:"
  tap 120 33; tap 194 278       #   Destination, OK; the map centres on it
  double_tap 20 176             # Lehmuspolku
  tap 120 46; tap 194 278       #   Origin, OK
  full_menu; tap 66 58; tap 168 198 2    # Find > New Route
  full_menu; tap 66 138; tap 171 129 2   # Tools > Simulation: the panel comes up
  full_menu 240; tap 66 98; tap 178 98   # View > Text Directions
  tap 215 307                   #   its "Done" label
  full_menu 240; tap 66 158     # Exit: "Exit Kavio?"
  tap 68 269                    #   Yes
  local status=0
  wait "$pid" || status=$?
  echo "kavio ended with $status"
  [ "$status" -eq 0 ]
}
# Inside the X server of the second part (below): the drive itself.
if [ "${1:-}" = --drive ]; then
  shift
  drive "$@"
  exit
fi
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
# The port map: Select Comm Port lists its ports.
printf 'COM1:=/dev/null\nCOM2:=/dev/null\nCOM3:=/dev/null\n' > "$work/root/.ports"
rm -f "$shot"
mkdir -p "$(dirname "$shot")"

export KAVIO_ROOT="$work/root" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
export LSAN_OPTIONS="suppressions=$(dirname "$0")/../../platform/ui/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
device_map="$work/root/My Documents/$(basename "$map")"
timeout 60 xvfb-run -a -s "-screen 0 640x480x24" "$program" --screenshot "$shot" --quit-after 500 "$device_map"
test -s "$shot"

timeout 120 xvfb-run -a -s "-screen 0 640x480x24" bash "$0" --drive "$program" "$device_map"
grep -q 'ComPort=sz:"COM3:"' "$work/root/registry.ini"
grep -q 'Email_ID=sz:"ANNA"' "$work/root/registry.ini"
grep -q 'Password=sz:"sec"' "$work/root/registry.ini"
echo "real window: 1 passed, 0 failed"
