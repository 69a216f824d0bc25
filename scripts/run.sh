#!/usr/bin/env bash
# Installs what is missing, builds everything optimised and runs the newest
# runnable program: for now the engine benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKAVIO_BENCH=ON
cmake --build build/release -j"$(nproc)"
for b in build/release/bench/*_bench; do
  "$b"
done
