// The sound service: the handheld's two sound calls, a wave file by name and the system
// beeps. Each call goes to the installed sound device; without one the calls are quiet.
// Tests install a RecordingSoundDevice and read what was played, in order, with the
// program time of each call.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/cstring.h"
#include "platform/types.h"

constexpr UINT SND_SYNC = 0x0000;
constexpr UINT SND_ASYNC = 0x0001;
constexpr UINT SND_NODEFAULT = 0x0002;
constexpr UINT SND_FILENAME = 0x00020000;

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONASTERISK = 0x00000040;

// Plays the named wave file, waiting for its end unless SND_ASYNC is given: TRUE when the
// device took the sound. A null name stops the sound that plays.
BOOL sndPlaySound(LPCTSTR name, UINT flags);
// Plays the system sound of a message box type (MB_ICONEXCLAMATION and so on); always
// asynchronous.
BOOL MessageBeep(UINT type);

namespace platform {

struct SoundEvent {
  CString name;         // the wave file; empty for a beep
  UINT beep = 0;        // the message box type of a beep
  bool isBeep = false;  // a MessageBeep call (its type may be MB_OK, 0)
  bool synchronous = false;
  uint64_t timeMs = 0;  // the current clock's time of the call
};

class SoundDevice {
 public:
  virtual ~SoundDevice() = default;
  // TRUE when the sound was (or will be) played.
  virtual BOOL Play(const SoundEvent& event) = 0;
};

// Installs the device (null: back to the quiet one) and returns the one it replaces. The
// device must outlive its installation.
SoundDevice* SetSoundDevice(SoundDevice* device);

// Keeps every call instead of playing it.
class RecordingSoundDevice : public SoundDevice {
 public:
  BOOL Play(const SoundEvent& event) override;
  // The calls since the last Take, oldest first.
  std::vector<SoundEvent> Take();

 private:
  std::mutex mutex_;
  std::vector<SoundEvent> events_;
};

// Installs a recording device for the lifetime of the object.
class ScopedSoundRecorder {
 public:
  ScopedSoundRecorder() : previous_(SetSoundDevice(&device_)) {}
  ~ScopedSoundRecorder() { SetSoundDevice(previous_); }
  ScopedSoundRecorder(const ScopedSoundRecorder&) = delete;
  ScopedSoundRecorder& operator=(const ScopedSoundRecorder&) = delete;
  std::vector<SoundEvent> Take() { return device_.Take(); }

 private:
  RecordingSoundDevice device_;
  SoundDevice* previous_;
};

}  // namespace platform
