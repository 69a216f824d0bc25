// Table sine and square root of Fixcalc against the floating-point library.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "fixcalc.h"

namespace {

// Times fixed-point sine and square root against std::sin and std::sqrt, one call per iteration.
// Each benchmark draws its inputs from randomWords before the timed loop and cycles through them
// with an index modulo kInputs. DoNotOptimize keeps the compiler from dropping results that
// nothing else reads.
constexpr size_t kInputs = 4096;
constexpr double kRadiansPerBinAngle = 3.14159265358979323846 / FC_HALF_TURN;

std::vector<uint32_t> randomWords() {
  // The fixed seed repeats the same words in every benchmark, so both sides of a comparison start
  // from identical bits.
  std::mt19937 rng(1);
  std::vector<uint32_t> words(kInputs);
  for (auto& w : words) w = rng();
  return words;
}

void BM_FcSin(benchmark::State& state) {
  const auto angles = randomWords();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(FcSin(static_cast<BinAngle>(angles[i++ % kInputs])));
  }
}
BENCHMARK(BM_FcSin);

void BM_StdSin(benchmark::State& state) {
  const auto words = randomWords();
  std::vector<double> angles;
  // Masking to 28 bits and scaling to radians happen here to stay outside the timed loop.
  for (uint32_t w : words) angles.push_back((w & 0x0fffffff) * kRadiansPerBinAngle);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(std::sin(angles[i++ % kInputs]));
}
BENCHMARK(BM_StdSin);

void BM_FcSqrt(benchmark::State& state) {
  const auto values = randomWords();
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(FcSqrt(values[i++ % kInputs]));
}
BENCHMARK(BM_FcSqrt);

void BM_StdSqrt(benchmark::State& state) {
  const auto words = randomWords();
  const std::vector<double> values(words.begin(), words.end());
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(std::sqrt(values[i++ % kInputs]));
}
BENCHMARK(BM_StdSqrt);

void BM_FcSqrt64(benchmark::State& state) {
  const auto values = randomWords();
  size_t i = 0;
  for (auto _ : state) {
    // Neighbouring words form a pair; index 4095 wraps round to word 0.
    benchmark::DoNotOptimize(FcSqrt64(values[i % kInputs], values[(i + 1) % kInputs]));
    ++i;
  }
}
BENCHMARK(BM_FcSqrt64);

}  // namespace
