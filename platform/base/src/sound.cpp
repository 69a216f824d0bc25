/*
 * Turns the sound calls into SoundEvents, stamps them with the current clock and hands them to the
 * installed device. A silent device stands in when none is set, so g_device is never null.
 */
#include "platform/sound.h"

#include <atomic>
#include <utility>

#include "platform/clock.h"

namespace {

class QuietSoundDevice : public platform::SoundDevice {
 public:
  BOOL Play(const platform::SoundEvent&) override { return TRUE; }
};

QuietSoundDevice g_quiet;
std::atomic<platform::SoundDevice*> g_device{&g_quiet};

BOOL Play(platform::SoundEvent event) {
  event.timeMs = platform::CurrentClock().NowMs();
  return g_device.load()->Play(event);
}

}  // namespace

BOOL sndPlaySound(LPCTSTR name, UINT flags) {
  platform::SoundEvent event;
  if (name) event.name = name;
  // Synchronous unless SND_ASYNC is given.
  event.synchronous = (flags & SND_ASYNC) == 0;
  return Play(std::move(event));
}

BOOL MessageBeep(UINT type) {
  platform::SoundEvent event;
  event.beep = type;
  event.isBeep = true;
  return Play(std::move(event));
}

namespace platform {

SoundDevice* SetSoundDevice(SoundDevice* device) {
  // The device isn't owned here and must outlive its installation. Null restores the silent one,
  // which is reported back as null.
  SoundDevice* previous = g_device.exchange(device ? device : &g_quiet);
  return previous == &g_quiet ? nullptr : previous;
}

BOOL RecordingSoundDevice::Play(const SoundEvent& event) {
  std::lock_guard lock(mutex_);
  events_.push_back(event);
  return TRUE;
}

std::vector<SoundEvent> RecordingSoundDevice::Take() {
  std::lock_guard lock(mutex_);
  return std::exchange(events_, {});
}

}  // namespace platform
