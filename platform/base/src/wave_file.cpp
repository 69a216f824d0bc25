/*
 * Converts between 16-bit PCM WAVE bytes and a WaveSound, in memory or through a file. ParseWave
 * walks the chunks of the RIFF body, checks the format through ParseFormat and copies the samples
 * only once both needed chunks are known to fit together. Any inconsistency gives an empty result,
 * not a partial sound. EncodeWave writes the simplest layout that ParseWave accepts: one format
 * chunk followed by one data chunk.
 */
#include "platform/wave_file.h"

#include <fstream>
#include <span>

#include "platform/file.h"

namespace platform {
namespace {

constexpr uint16_t kPcmFormat = 1;
constexpr uint16_t kBitsPerSample = 16;
constexpr uint16_t kMaxChannels = 2;
constexpr uint32_t kMinRate = 1000;
constexpr uint32_t kMaxRate = 192000;
constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kRiffHeaderBytes = 12;
constexpr size_t kFormatBytes = 16;

uint16_t Le16(std::span<const std::byte> b, size_t at) {
  // Built from single bytes, so the result depends neither on the byte order of the machine nor on
  // alignment. Callers must make sure that the bytes exist.
  return static_cast<uint16_t>(std::to_integer<unsigned>(b[at]) | std::to_integer<unsigned>(b[at + 1]) << 8);
}

uint32_t Le32(std::span<const std::byte> b, size_t at) { return Le16(b, at) | uint32_t{Le16(b, at + 2)} << 16; }

bool IsTag(std::span<const std::byte> b, size_t at, const char (&tag)[5]) {
  for (size_t i = 0; i < 4; ++i)
    if (std::to_integer<char>(b[at + i]) != tag[i]) return false;
  return true;
}

struct Format {
  uint16_t channels = 0;
  uint32_t rate = 0;
};

std::optional<Format> ParseFormat(std::span<const std::byte> chunk) {
  // A longer chunk is accepted and its extra bytes are ignored.
  if (chunk.size() < kFormatBytes) return std::nullopt;
  const uint16_t tag = Le16(chunk, 0);
  const uint16_t channels = Le16(chunk, 2);
  const uint32_t rate = Le32(chunk, 4);
  const uint32_t byteRate = Le32(chunk, 8);
  const uint16_t blockAlign = Le16(chunk, 12);
  const uint16_t bits = Le16(chunk, 14);
  if (tag != kPcmFormat || bits != kBitsPerSample || channels == 0 || channels > kMaxChannels) return std::nullopt;
  if (rate < kMinRate || rate > kMaxRate) return std::nullopt;
  // The derived fields must agree with the others: stereo at 44100 needs a block of 4 bytes and
  // 176400 bytes per second. The rate limit keeps this product within 32 bits.
  if (blockAlign != channels * sizeof(int16_t) || byteRate != rate * blockAlign) return std::nullopt;
  return Format{channels, rate};
}

void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

}  // namespace

double WaveSound::Seconds() const {
  if (sampleRate == 0 || channels == 0) return 0;
  // Samples of all channels share one vector, so 88200 samples in stereo at 44100 last one second.
  return static_cast<double>(samples.size()) / channels / sampleRate;
}

std::optional<WaveSound> ParseWave(std::span<const std::byte> bytes) {
  if (bytes.size() < kRiffHeaderBytes || !IsTag(bytes, 0, "RIFF") || !IsTag(bytes, 8, "WAVE")) return std::nullopt;
  // A RIFF size larger than the file means the file was cut short; bytes after it are
  // not part of the sound.
  const uint64_t riffEnd = uint64_t{Le32(bytes, 4)} + kChunkHeaderBytes;
  // The size field leaves out the first eight bytes, hence the addition above, done in 64 bits so
  // that it cannot wrap.
  if (riffEnd > bytes.size()) return std::nullopt;
  const auto riff = bytes.first(static_cast<size_t>(riffEnd));

  std::optional<Format> format;
  std::optional<std::span<const std::byte>> data;
  for (size_t at = kRiffHeaderBytes; at + kChunkHeaderBytes <= riff.size();) {
    const uint32_t size = Le32(riff, at + 4);
    const size_t body = at + kChunkHeaderBytes;
    // The loop condition ensures that `body` is within the data, so this subtraction cannot wrap,
    // as adding an untested size might.
    if (size > riff.size() - body) return std::nullopt;
    const auto chunk = riff.subspan(body, size);
    if (IsTag(riff, at, "fmt ")) {
      if (format) return std::nullopt;
      format = ParseFormat(chunk);
      if (!format) return std::nullopt;
    } else if (IsTag(riff, at, "data")) {
      if (data) return std::nullopt;
      data = chunk;
    }
    at = body + size + (size & 1);  // chunks are padded to an even length
  }
  // The data must hold whole frames, 4 bytes each in stereo. An empty data chunk passes and gives
  // a sound without samples.
  if (!format || !data || data->size() % (format->channels * sizeof(int16_t)) != 0) return std::nullopt;

  WaveSound sound;
  sound.sampleRate = format->rate;
  sound.channels = format->channels;
  sound.samples.resize(data->size() / sizeof(int16_t));
  for (size_t i = 0; i < sound.samples.size(); ++i)
    sound.samples[i] = static_cast<int16_t>(Le16(*data, i * sizeof(int16_t)));
  return sound;
}

std::optional<WaveSound> ReadWaveFile(const std::filesystem::path& path) {
  const auto bytes = ReadRegularFile(path.c_str(), kMaxWaveFileBytes);
  if (!bytes) return std::nullopt;
  return ParseWave(std::as_bytes(std::span(bytes->data(), bytes->size())));
}

std::string EncodeWave(const WaveSound& sound) {
  const uint32_t blockAlign = sound.channels * sizeof(int16_t);
  const auto dataBytes = static_cast<uint32_t>(sound.samples.size() * sizeof(int16_t));
  std::string out = "RIFF";
  // Counts what follows this field: 36 bytes of tags and headers plus the samples. No padding is
  // needed, as 16-bit samples always fill an even number of bytes.
  PutLe(out, static_cast<uint32_t>(4 + kChunkHeaderBytes + kFormatBytes + kChunkHeaderBytes + dataBytes), 4);
  out += "WAVEfmt ";
  PutLe(out, kFormatBytes, 4);
  PutLe(out, kPcmFormat, 2);
  PutLe(out, sound.channels, 2);
  PutLe(out, sound.sampleRate, 4);
  PutLe(out, sound.sampleRate * blockAlign, 4);
  PutLe(out, blockAlign, 2);
  PutLe(out, kBitsPerSample, 2);
  out += "data";
  PutLe(out, dataBytes, 4);
  for (const int16_t s : sound.samples) PutLe(out, static_cast<uint16_t>(s), 2);
  return out;
}

bool WriteWaveFile(const std::filesystem::path& path, const WaveSound& sound) {
  const std::string bytes = EncodeWave(sound);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Flushing before the test brings out write errors that would otherwise stay hidden in the
  // buffer until the stream closes.
  return static_cast<bool>(out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush());
}

}  // namespace platform
