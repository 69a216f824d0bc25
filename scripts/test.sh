#!/usr/bin/env bash
# Installs what is missing, checks that every source file is laid out as .clang-format says,
# builds every target under AddressSanitizer and UndefinedBehaviorSanitizer, runs every test,
# runs the GPS receiver's thread tests under ThreadSanitizer, builds the tests and benchmarks
# once more optimised (Release) and runs the tests there too, and fuzzes each fuzz target for
# twenty seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh --tests

git ls-files -z '*.cpp' '*.cc' '*.c' '*.h' | xargs -0 -n 40 -P "$(nproc)" clang-format --dry-run --Werror

jobs=$(nproc)
# Ninja compiles a program's files while the libraries it links are still being built, where
# make waits for each library in turn; a build folder keeps the generator it was made with.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DKAVIO_SANITIZE=ON -DKAVIO_WERROR=ON
cmake --build build/asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build/asan --output-on-failure -j"$jobs"

# The GPS receiver's thread tests once more, alone, under ThreadSanitizer.
cmake -S . -B build/tsan -DCMAKE_BUILD_TYPE=Debug -DKAVIO_TSAN=ON -DKAVIO_TESTS=OFF
cmake --build build/tsan -j"$jobs"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure -j"$jobs"

# What an assertion or a sanitizer hides shows in the program as built for users.
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKAVIO_TESTS=ON -DKAVIO_BENCH=ON -DKAVIO_WERROR=ON
cmake --build build/release -j"$jobs"
ctest --test-dir build/release --output-on-failure -j"$jobs"

FUZZ_SEED=1 fuzz/run.sh 20
