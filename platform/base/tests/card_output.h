// What SDL's disk audio driver wrote for the card, and the check that it is the sound.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/wave_file.h"

inline std::vector<int16_t> ReadCardFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<int16_t> samples;
  for (int16_t s; in.read(reinterpret_cast<char*>(&s), sizeof s);) samples.push_back(s);
  return samples;
}

// The card got the sound whole and unchanged, with silence around it only: a device plays
// silence from its opening until it starts, which on a loaded machine can be a buffer or
// more, so silence at the start of either side is not compared.
inline void ExpectCardGot(const std::vector<int16_t>& heard, const platform::WaveSound& sound) {
  const auto audible = [](int16_t s) { return s != 0; };
  const auto soundStart = std::find_if(sound.samples.begin(), sound.samples.end(), audible);
  const auto heardStart = std::find_if(heard.begin(), heard.end(), audible);
  const auto length = sound.samples.end() - soundStart;
  ASSERT_GE(heard.end() - heardStart, length) << "the card got part of the sound";
  EXPECT_TRUE(std::equal(soundStart, sound.samples.end(), heardStart)) << "the card got other samples";
  EXPECT_TRUE(std::none_of(heardStart + length, heard.end(), audible)) << "the card got more than the sound";
}
