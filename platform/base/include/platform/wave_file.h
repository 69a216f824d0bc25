// Reading and writing .wav files of 16-bit PCM samples, the only kind the program plays.
// The reader takes the RIFF chunks in any order, skips the ones it does not know, and
// refuses anything else (other sample formats, a chunk that runs past the file, a file
// larger than kMaxWaveFileBytes) as damaged, so a bad file never costs more than that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

// A prompt lasts seconds; anything this large is not one of ours.
constexpr std::uintmax_t kMaxWaveFileBytes = 16u << 20;

struct WaveSound {
  uint32_t sampleRate = 0;
  uint16_t channels = 0;         // 1 or 2; samples of several channels are interleaved
  std::vector<int16_t> samples;  // all channels

  // The sound's length in seconds.
  double Seconds() const;
};

// The sound held by the bytes of a .wav file, or nothing when they are not 16-bit PCM
// with one or two channels at a rate from 1,000 to 192,000 Hz, or are damaged.
std::optional<WaveSound> ParseWave(std::span<const std::byte> bytes);
// The sound of the host file, or nothing when it is missing, unreadable, too large or not
// a sound ParseWave accepts.
std::optional<WaveSound> ReadWaveFile(const std::filesystem::path& path);

// The bytes of a .wav file holding the sound.
std::string EncodeWave(const WaveSound& sound);
// Writes the sound to the host file: true when all of it was written.
bool WriteWaveFile(const std::filesystem::path& path, const WaveSound& sound);

}  // namespace platform
