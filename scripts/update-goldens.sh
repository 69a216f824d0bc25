#!/usr/bin/env bash
# Draws the golden screenshots of the map afresh into kavio/frame/tests/goldens/ from the
# sample town as the build makes it now, then lists what changed. Look at every changed
# picture before committing it. Works from a clean checkout: it configures and builds what
# the goldens need in build/asan (the build the tests compare in).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/asan
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKAVIO_SANITIZE=ON >/dev/null
cmake --build "$build" -j"${KAVIO_JOBS:-2}" --target kavio_golden_test
# Pictures of shots the test no longer takes go; git shows them as deleted.
rm -f kavio/frame/tests/goldens/*.png
KAVIO_UPDATE_GOLDENS=1 QT_QPA_PLATFORM=offscreen "$build/kavio/kavio_golden_test"
# The comparison must hold at once with what was written.
QT_QPA_PLATFORM=offscreen "$build/kavio/kavio_golden_test" >/dev/null
git status --short -- kavio/frame/tests/goldens
