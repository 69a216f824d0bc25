// The sounds the build makes: every file the program plays is there in both voice folders,
// is 16-bit mono PCM that our reader takes, is heard, and is short; a prompt played
// through the real device reaches the card sample for sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "card_output.h"
#include "platform/device_paths.h"
#include "platform/sdl_sound.h"

namespace {

const std::filesystem::path kDataDir = KAVIO_DATA_DIR;
const char* const kFolders[] = {"Program Files/Kavio", "Program Files/Kavio/Custom"};
// Every name the program plays, written out here rather than read from the build's table,
// so a name missing from the table fails.
const char* const kSoundNames[] = {
    "sltrn1.wav", "sltrn2.wav",  "ltrn1.wav",   "ltrn2.wav",   "srtrn1.wav",   "srtrn2.wav", "rtrn1.wav",  "rtrn2.wav",
    "utrn.wav",   "hwyext1.wav", "hwyext2.wav", "hwyjnc1.wav", "hwyjnc2.wav",  "onlt.wav",   "onrt.wav",   "rndabt.wav",
    "1ext.wav",   "2ext.wav",    "3ext.wav",    "4ext.wav",    "5ext.wav",     "6ext.wav",   "7ext.wav",   "8ext.wav",
    "9ext.wav",   "dest.wav",    "opps.wav",    "reroute.wav", "Voicbeep.wav", "Alarm2.wav", "Default.wav"};
constexpr double kMaxSeconds = 3.0;
// A peak below this (about -30 dB of full scale) would not be heard in a car.
constexpr int kAudiblePeak = 1000;

int Peak(const std::vector<int16_t>& samples) {
  int peak = 0;
  for (const int16_t s : samples) peak = std::max(peak, std::abs(int{s}));
  return peak;
}

TEST(VoiceFiles, EveryPlayedNameIsAShortAudibleMonoSoundInBothFolders) {
  for (const char* folder : kFolders) {
    for (const char* name : kSoundNames) {
      SCOPED_TRACE(std::string(folder) + "/" + name);
      const auto sound = platform::ReadWaveFile(kDataDir / folder / name);
      ASSERT_TRUE(sound) << "missing, or not 16-bit PCM";
      EXPECT_EQ(sound->channels, 1);
      EXPECT_GE(Peak(sound->samples), kAudiblePeak);
      EXPECT_LT(sound->Seconds(), kMaxSeconds);
    }
  }
  // The second folder speaks in its own voice.
  const auto first = platform::ReadWaveFile(kDataDir / kFolders[0] / "dest.wav");
  const auto second = platform::ReadWaveFile(kDataDir / kFolders[1] / "dest.wav");
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->samples, second->samples);
}

TEST(VoiceFiles, APromptPlayedThroughTheRealDeviceReachesTheCardUnchanged) {
  const std::filesystem::path card =
      std::filesystem::temp_directory_path() / ("kavio-card-" + std::to_string(::getpid()));
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", card.c_str(), 1);
  ::setenv("SDL_DISKAUDIODELAY", "1", 1);  // milliseconds per buffer, not its playing time
  platform::SetDataRoot(kDataDir);
  {
    platform::SdlSoundDevice device;
    platform::SoundDevice* previous = platform::SetSoundDevice(&device);
    EXPECT_TRUE(sndPlaySound(u"\\Program Files\\Kavio\\Custom\\reroute.wav", SND_SYNC));
    platform::SetSoundDevice(previous);
  }
  platform::SetDataRoot({});

  const auto prompt = platform::ReadWaveFile(kDataDir / kFolders[1] / "reroute.wav");
  ASSERT_TRUE(prompt);
  const auto heard = ReadCardFile(card);
  std::filesystem::remove(card);
  ExpectCardGot(heard, *prompt);
}

}  // namespace
