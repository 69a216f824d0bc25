// The sound calls reach the installed device with their name, their waiting mode and the
// program time; without a device they are quiet.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/sound.h"

namespace {

TEST(SoundService, RecordsFilesAndBeepsWithModeAndTime) {
  platform::ManualClock clock{5000};
  platform::SetClock(&clock);
  {
    platform::ScopedSoundRecorder recorder;
    EXPECT_TRUE(sndPlaySound(u"Alarm2.wav", SND_ASYNC | SND_NODEFAULT));
    clock.Advance(250);
    EXPECT_TRUE(sndPlaySound(u"dest.wav", SND_SYNC));
    EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
    const auto events = recorder.Take();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].name, CString(u"Alarm2.wav"));
    EXPECT_FALSE(events[0].synchronous);
    EXPECT_EQ(events[0].timeMs, 5000u);
    EXPECT_EQ(events[1].name, CString(u"dest.wav"));
    EXPECT_TRUE(events[1].synchronous);
    EXPECT_EQ(events[1].timeMs, 5250u);
    EXPECT_TRUE(events[2].name.IsEmpty());
    EXPECT_EQ(events[2].beep, MB_ICONEXCLAMATION);
    EXPECT_FALSE(events[2].synchronous);
    EXPECT_TRUE(recorder.Take().empty());
  }
  // Back on the quiet device: the call still succeeds and nobody keeps it.
  platform::ScopedSoundRecorder later;
  platform::SetSoundDevice(nullptr);
  EXPECT_TRUE(sndPlaySound(u"Alarm2.wav", SND_ASYNC));
  EXPECT_TRUE(later.Take().empty());
  platform::SetClock(nullptr);
}

}  // namespace
