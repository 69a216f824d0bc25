// The .wav reader takes what the writer and common tools write, chunks in any order, and
// refuses every other format and every damaged layout without reading past the bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/wave_file.h"
#include "temp_root.h"

namespace {

using platform::WaveSound;

// Both extremes and small values of either sign show up a wrong byte order or a lost sign. The
// count is even so that the same eight values make eight mono frames or four whole stereo ones.
WaveSound Sample(uint16_t channels) {
  WaveSound s;
  s.sampleRate = 22050;
  s.channels = channels;
  s.samples = {0, 1, -1, INT16_MAX, INT16_MIN, 1234, -4321, 77};
  return s;
}

// The span only views the string's bytes, so the string has to live until the parse returns; a
// temporary argument does.
std::optional<WaveSound> Parse(const std::string& bytes) {
  return platform::ParseWave(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

// Writes the low byte first, as RIFF stores numbers, whatever the host's order: 22050 is 0x5622
// and becomes 22 56 00 00. The four bytes must already exist, since nothing is checked or
// appended.
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}
void Put16(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v);
  b[at + 1] = static_cast<char>(v >> 8);
}

// Offsets in the 44-byte header the writer produces.
constexpr size_t kRiffSize = 4, kTag = 20, kChannels = 22, kRate = 24, kByteRate = 28, kBlockAlign = 32, kBits = 34,
                 kDataId = 36, kDataSize = 40;

TEST(WaveFile, WrittenSoundsReadBackWhateverTheChunkOrder) {
  for (const uint16_t channels : {1, 2}) {
    const WaveSound sound = Sample(channels);
    const auto back = Parse(platform::EncodeWave(sound));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sampleRate, 22050u);
    EXPECT_EQ(back->channels, channels);
    EXPECT_EQ(back->samples, sound.samples);
    // Samples of all channels are counted together, so stereo lasts half as long: 8 / 2 = 4 frames
    // at 22050 Hz.
    EXPECT_DOUBLE_EQ(back->Seconds(), 8.0 / channels / 22050);
  }
  // The data chunk first, then an unknown chunk of odd length with its pad byte, then the
  // format: the reader walks all of them.
  const std::string plain = platform::EncodeWave(Sample(1));
  // The format chunk is 8 bytes of header and 16 of content, from offset 12 up to the data chunk
  // at 36.
  const std::string format = plain.substr(12, 24), data = plain.substr(kDataId);
  // The length 12 is given because the literal holds zero bytes: 4 for the id, 4 for the size 3, 3
  // of content and 1 pad byte. A reader that forgot the pad would look for the format chunk one
  // byte too early. The dots hold the place of the RIFF size.
  std::string reordered = "RIFF....WAVE" + data + std::string("LIST\3\0\0\0abc\0", 12) + format;
  // The RIFF size leaves out its own first 8 bytes: 12 + 24 + 12 + 24 = 72 bytes in all, so 64 is
  // stored.
  Put32(reordered, kRiffSize, static_cast<uint32_t>(reordered.size() - 8));
  const auto back = Parse(reordered);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->samples, Sample(1).samples);
}

TEST(WaveFile, OtherFormatsAndDamagedLayoutsAreRefused) {
  const std::string good = platform::EncodeWave(Sample(1));
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  };
  // The good file has 44 bytes of header and 16 of samples. A data size of 15 therefore ends
  // inside the eighth sample, and 0xFFFFFFF0 added to 44 in 32 bits would wrap to 28, which looks
  // as if it lay inside the file.
  const Case cases[] = {
      {"empty", [](std::string& b) { b.clear(); }},
      {"not RIFF", [](std::string& b) { b[0] = 'X'; }},
      {"not WAVE", [](std::string& b) { b[8] = 'X'; }},
      {"float samples", [](std::string& b) { Put16(b, kTag, 3); }},
      {"extensible format", [](std::string& b) { Put16(b, kTag, 0xFFFE); }},
      {"8-bit samples",
       [](std::string& b) {
         // The block size and byte rate are changed to agree with 8 bits, so only the sample width
         // is left as a reason to refuse.
         Put16(b, kBits, 8);
         Put16(b, kBlockAlign, 1);
         Put32(b, kByteRate, 22050);
       }},
      {"no channels", [](std::string& b) { Put16(b, kChannels, 0); }},
      {"three channels",
       [](std::string& b) {
         Put16(b, kChannels, 3);
         // Three channels of 2 bytes make a block of 6, which keeps the header consistent apart
         // from the channel count.
         Put16(b, kBlockAlign, 6);
         Put32(b, kByteRate, 6 * 22050);
       }},
      {"rate 0",
       [](std::string& b) {
         Put32(b, kRate, 0);
         // A byte rate of 0 agrees with the rate of 0, so a check of one against the other would
         // not catch this case.
         Put32(b, kByteRate, 0);
       }},
      {"byte rate off", [](std::string& b) { Put32(b, kByteRate, 12345); }},
      {"block size off", [](std::string& b) { Put16(b, kBlockAlign, 4); }},
      {"short format chunk", [](std::string& b) { Put32(b, 16, 14); }},
      {"data runs past the file", [](std::string& b) { Put32(b, kDataSize, 1000); }},
      {"chunk size near 4 GB", [](std::string& b) { Put32(b, kDataSize, 0xFFFFFFF0u); }},
      {"file cut short", [](std::string& b) { b.resize(b.size() - 2); }},
      {"half a sample", [](std::string& b) { Put32(b, kDataSize, 15); }},
      {"no data chunk", [](std::string& b) { b[kDataId] = 'x'; }},
      {"no format chunk", [](std::string& b) { b[12] = 'x'; }},
      {"two format chunks",
       [](std::string& b) {
         // Repeats the 24-byte format chunk just before the data; the RIFF size is then corrected
         // so that the repetition is the only fault.
         b.insert(kDataId, b.substr(12, 24));
         Put32(b, kRiffSize, static_cast<uint32_t>(b.size() - 8));
       }},
  };
  for (const auto& c : cases) {
    // Each case damages its own copy, so no damage carries over to the next.
    std::string bytes = good;
    c.damage(bytes);
    EXPECT_FALSE(Parse(bytes)) << c.what;
  }
}

TEST(WaveFile, FilesThatCannotBeReadGiveNothing) {
  TempDataRoot root;
  const auto path = root.path() / "a.wav";
  // This has to come before the write below, which creates the file at the same path.
  EXPECT_FALSE(platform::ReadWaveFile(path));         // missing
  EXPECT_FALSE(platform::ReadWaveFile(root.path()));  // a folder
  ASSERT_TRUE(platform::WriteWaveFile(path, Sample(1)));
  const auto read = platform::ReadWaveFile(path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->samples, Sample(1).samples);
  // Too large to be one of ours: refused by its size, before anything is read.
  std::filesystem::resize_file(path, platform::kMaxWaveFileBytes + 1);
  // Growing the file kept its valid header and samples at the front and only added zeros behind
  // them.
  EXPECT_FALSE(platform::ReadWaveFile(path));
}

}  // namespace
