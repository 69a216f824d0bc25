#!/usr/bin/env bash
# Installs what is missing, builds everything optimised and runs the newest
# runnable program on the bundled sample map: for now the map dump tool.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKAVIO_BENCH=ON
cmake --build build/release -j"$(nproc)"
build/release/tools/tgxdump --records 3 build/release/data/lehtola.tgx
