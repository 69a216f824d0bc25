#!/usr/bin/env bash
# Draws the golden screenshots of the map afresh into kavio/frame/tests/goldens/ from the
# sample town as the build makes it now, then lists what changed. Look at every changed
# picture before committing it. Works from a clean checkout: it configures and builds what
# the goldens need in build/asan (the build the tests compare in).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/asan
# The goldens' tests, in the program with the other tests of the running program.
goldens='MapGoldens.*'
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DKAVIO_SANITIZE=ON >/dev/null
cmake --build "$build" -j"${KAVIO_JOBS:-2}" --target kavio_ui_test
# Pictures of shots the test no longer takes go; git shows them as deleted.
rm -f kavio/frame/tests/goldens/*.png
KAVIO_UPDATE_GOLDENS=1 QT_QPA_PLATFORM=offscreen "$build/kavio/kavio_ui_test" --gtest_filter="$goldens"
# The comparison must hold at once with what was written.
QT_QPA_PLATFORM=offscreen "$build/kavio/kavio_ui_test" --gtest_filter="$goldens" >/dev/null
git status --short -- kavio/frame/tests/goldens
