// The real sound device, heard through SDL's disk driver: it writes what a sound card would
// get into a file, in real time, and each device opening starts the file anew.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "card_output.h"
#include "platform/sdl_sound.h"
#include "temp_root.h"

namespace {

using namespace std::chrono_literals;
using platform::WaveSound;

// A sound no two positions of which are alike, so a comparison sees any shift or cut.
WaveSound Pattern(uint32_t rate, uint16_t channels, double seconds, int step) {
  WaveSound s;
  s.sampleRate = rate;
  s.channels = channels;
  const auto count = static_cast<size_t>(seconds * rate) * channels;
  for (size_t i = 0; i < count; ++i) s.samples.push_back(static_cast<int16_t>(1 + (i * step) % 20000));
  return s;
}

class SdlSound : public ::testing::Test {
 protected:
  void SetUp() override {
    output_ = root_.path() / "card.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
    ::unsetenv("SDL_DISKAUDIODELAY");
    previous_ = platform::SetSoundDevice(device_.get());
  }
  void TearDown() override {
    platform::SetSoundDevice(previous_);
    device_.reset();
  }

  // Writes the sound as "\Program Files\Kavio\<name>" and returns that device path.
  CString Put(const char* name, const WaveSound& sound) {
    root_.Put(std::string("Program Files/Kavio/") + name, platform::EncodeWave(sound));
    return CString::FromUtf8(std::string("\\Program Files\\Kavio\\") + name);
  }
  // What the card got so far.
  std::vector<int16_t> Heard() const { return ReadCardFile(output_); }
  void ExpectHeardWhole(const WaveSound& sound) const { ExpectCardGot(Heard(), sound); }
  void StopDevice() {
    platform::SetSoundDevice(previous_);
    device_.reset();
  }

  TempDataRoot root_;
  std::filesystem::path output_;
  std::unique_ptr<platform::SdlSoundDevice> device_ = std::make_unique<platform::SdlSoundDevice>();
  platform::SoundDevice* previous_ = nullptr;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(SdlSound, UnplayableFilesPlayNothing) {
  WaveSound eightBit = Pattern(8000, 1, 0.1, 3);
  std::string eightBitBytes = platform::EncodeWave(eightBit);
  eightBitBytes[34] = 8;  // bits per sample
  root_.Put("Program Files/Kavio/8bit.wav", eightBitBytes);
  root_.Put("Program Files/Kavio/text.wav", "RIFF, but not a sound");
  Put("empty.wav", WaveSound{8000, 1, {}});
  const char16_t* names[] = {
      u"\\Program Files\\Kavio\\missing.wav", u"\\Program Files\\Kavio\\8bit.wav", u"\\Program Files\\Kavio\\text.wav",
      u"\\Program Files\\Kavio\\empty.wav",   u"\\Program Files\\Kavio",           u"\\..\\outside.wav"};
  for (const char16_t* name : names) {
    for (const UINT flags : {SND_SYNC, SND_ASYNC | SND_NODEFAULT})
      EXPECT_FALSE(sndPlaySound(name, flags)) << CString(name).ToUtf8();
  }
  EXPECT_FALSE(std::filesystem::exists(output_)) << "no device was opened";
}

TEST_F(SdlSound, SynchronousCallReturnsWhenTheWholeSoundHasPlayed) {
  // Stereo at 11,025 Hz: the device takes the file's own format, so the card gets the
  // file's samples unchanged.
  const WaveSound sound = Pattern(11025, 2, 0.4, 7);
  const CString name = Put("stereo.wav", sound);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(sndPlaySound(name, SND_SYNC));
  EXPECT_GE(SecondsSince(start), sound.Seconds());
  ExpectHeardWhole(sound);
}

TEST_F(SdlSound, NewSoundMissingFileOrNullNameStopThePlayingOne) {
  const WaveSound longSound = Pattern(16000, 1, 3.0, 11);
  const WaveSound shortSound = Pattern(22050, 1, 0.2, 5);
  const CString longName = Put("long.wav", longSound), shortName = Put("short.wav", shortSound);
  const auto stoppedQuickly = [&] {
    const auto size = Heard().size();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Heard().size(), size) << "the card still gets sound";
    EXPECT_LT(size, longSound.samples.size());
  };

  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(sndPlaySound(longName, SND_ASYNC));
  EXPECT_LT(SecondsSince(start), longSound.Seconds() / 2);
  EXPECT_TRUE(sndPlaySound(nullptr, SND_ASYNC));
  stoppedQuickly();

  EXPECT_TRUE(sndPlaySound(longName, SND_ASYNC));
  EXPECT_FALSE(sndPlaySound(u"\\Program Files\\Kavio\\missing.wav", SND_ASYNC));
  stoppedQuickly();

  // The new sound's device starts the card's file anew; nothing of the long one is mixed in.
  EXPECT_TRUE(sndPlaySound(longName, SND_ASYNC));
  EXPECT_TRUE(sndPlaySound(shortName, SND_SYNC));
  ExpectHeardWhole(shortSound);
}

TEST_F(SdlSound, MessageBeepPlaysOurBeepWithoutWaiting) {
  const WaveSound beep = platform::BeepSound();
  ASSERT_LT(beep.Seconds(), 0.3);
  EXPECT_TRUE(MessageBeep(MB_OK));
  // Ample time for the card to get the beep even on a loaded machine; then the device is
  // closed, so everything it got is in the file.
  std::this_thread::sleep_for(1s);
  StopDevice();
  ExpectHeardWhole(beep);
}

// Without audio the device is asked once: every sound plays nothing, and stderr gets one
// line however many the program tries. A card that turns up later is not asked either.
TEST(SdlSoundWithoutAudio, AskedOnceAndSaidOnce) {
  TempDataRoot root;
  root.Put("Program Files/Kavio/tick.wav", platform::EncodeWave(Pattern(22050, 1, 0.05, 3)));
  const CString name = u"\\Program Files\\Kavio\\tick.wav";
  const std::filesystem::path cardFolder = root.path() / "card";
  const struct {
    const char* driver;
    const char* why;
  } cases[] = {
      {"nonexistent", "no such driver"},
      {"disk", "the driver has no device: its file's folder is missing"},
  };
  for (const auto& c : cases) {
    ::setenv("SDL_AUDIODRIVER", c.driver, 1);
    ::setenv("SDL_DISKAUDIOFILE", (cardFolder / "card.raw").c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "1", 1);
    std::filesystem::remove_all(cardFolder);
    auto device = std::make_unique<platform::SdlSoundDevice>();
    platform::SoundDevice* previous = platform::SetSoundDevice(device.get());
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i) {
      EXPECT_FALSE(sndPlaySound(name, SND_SYNC)) << c.why;
      EXPECT_FALSE(sndPlaySound(name, SND_ASYNC)) << c.why;
      EXPECT_FALSE(MessageBeep(MB_OK)) << c.why;
      std::filesystem::create_directories(cardFolder);
    }
    EXPECT_TRUE(sndPlaySound(nullptr, SND_ASYNC)) << c.why;
    const std::string said = testing::internal::GetCapturedStderr();
    platform::SetSoundDevice(previous);
    device.reset();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.why << ": " << said;
    EXPECT_NE(said.find("sounds are off"), std::string::npos) << said;
    EXPECT_FALSE(std::filesystem::exists(cardFolder / "card.raw")) << c.why;
  }
}

}  // namespace
