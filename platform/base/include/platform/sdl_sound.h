// The program's sound device: plays .wav files (16-bit PCM, see wave_file.h) and the beep
// through the host's audio over SDL, one sound at a time, as sndPlaySound does:
// - a synchronous call returns when the sound has ended, an asynchronous one at once;
// - every call first stops the sound that plays;
// - an empty name (sndPlaySound(NULL, ...)) only stops, and returns TRUE;
// - a file that is missing, unreadable or not a sound we read plays nothing: FALSE;
// - without audio (SDL finds no driver or device) every sound call returns FALSE; SDL is
//   asked once, and one line on stderr says that sounds are off.
// The file name is a device path, found under the data root. SDL starts its audio part on
// the first call, so SDL_AUDIODRIVER and the like set before it choose the driver.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/sound.h"
#include "platform/wave_file.h"

namespace platform {

class SdlSoundDevice : public SoundDevice {
 public:
  SdlSoundDevice() = default;
  ~SdlSoundDevice() override;
  SdlSoundDevice(const SdlSoundDevice&) = delete;
  SdlSoundDevice& operator=(const SdlSoundDevice&) = delete;

  BOOL Play(const SoundEvent& event) override;

 private:
  bool StartAudio();
  void AudioMissingLocked();
  // Opens a device in the sound's own format and starts it; the id, or 0.
  uint32_t Start(const WaveSound& sound);
  void WaitForEnd(uint32_t device);
  void StopLocked();

  std::mutex mutex_;
  bool audioTried_ = false;
  bool audioReady_ = false;
  bool audioMissing_ = false;  // SDL found no driver or no device: nothing plays
  uint32_t device_ = 0;        // the sound that plays, or 0
  uint32_t bufferMs_ = 0;      // how long the device's own buffer plays
};

// The beep MessageBeep plays: a short tone with soft edges.
WaveSound BeepSound();

}  // namespace platform
