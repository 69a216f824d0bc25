#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <thread>

#include "platform/device_paths.h"
#include "platform/sdl_sound.h"

namespace platform {
namespace {

constexpr uint32_t kBeepRate = 22050;
constexpr double kBeepHz = 880;
constexpr double kBeepSeconds = 0.12;
constexpr double kBeepEdgeSeconds = 0.01;
constexpr double kBeepLevel = 0.4 * INT16_MAX;
// Small enough that a prompt starts without a noticeable delay.
constexpr Uint16 kDeviceBufferFrames = 1024;
constexpr auto kPollInterval = std::chrono::milliseconds(10);

std::optional<WaveSound> LoadFile(const CString& name) {
  const auto host = DeviceToHost(name);
  if (!host) return std::nullopt;
  return ReadWaveFile(*host);
}

}  // namespace

WaveSound BeepSound() {
  WaveSound beep;
  beep.sampleRate = kBeepRate;
  beep.channels = 1;
  const auto frames = static_cast<size_t>(kBeepSeconds * kBeepRate);
  const auto edge = kBeepEdgeSeconds * kBeepRate;
  for (size_t i = 0; i < frames; ++i) {
    const double envelope = std::min({1.0, i / edge, (frames - i) / edge});
    const double phase = 2 * std::numbers::pi * kBeepHz * i / kBeepRate;
    beep.samples.push_back(static_cast<int16_t>(std::lround(kBeepLevel * envelope * std::sin(phase))));
  }
  return beep;
}

SdlSoundDevice::~SdlSoundDevice() {
  std::lock_guard lock(mutex_);
  StopLocked();
  if (audioReady_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

BOOL SdlSoundDevice::Play(const SoundEvent& event) {
  if (!event.isBeep && event.name.IsEmpty()) {
    std::lock_guard lock(mutex_);
    StopLocked();
    return TRUE;
  }
  {
    std::lock_guard lock(mutex_);
    if (audioMissing_) return FALSE;
  }
  const auto sound = event.isBeep ? std::optional(BeepSound()) : LoadFile(event.name);
  uint32_t device = 0;
  {
    std::lock_guard lock(mutex_);
    StopLocked();
    if (!sound || sound->samples.empty()) return FALSE;
    device = Start(*sound);
  }
  if (device == 0) return FALSE;
  if (event.synchronous) WaitForEnd(device);
  return TRUE;
}

bool SdlSoundDevice::StartAudio() {
  if (!audioTried_) {
    audioTried_ = true;
    audioReady_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  }
  return audioReady_;
}

// Every try at a missing device costs the audio libraries' own complaints on stderr, so
// there is one try: after it the program stays silent, and says so once.
void SdlSoundDevice::AudioMissingLocked() {
  audioMissing_ = true;
  std::fprintf(stderr, "No audio device (%s); sounds are off.\n", SDL_GetError());
}

uint32_t SdlSoundDevice::Start(const WaveSound& sound) {
  if (!StartAudio()) {
    AudioMissingLocked();
    return 0;
  }
  // Opened in the file's own format, so SDL converts nothing the device can take as it is.
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(sound.sampleRate);
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(sound.channels);
  want.samples = kDeviceBufferFrames;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    AudioMissingLocked();
    return 0;
  }
  // Queued whole before the device starts, so the sound plays without a gap.
  const auto bytes = static_cast<Uint32>(sound.samples.size() * sizeof(int16_t));
  if (SDL_QueueAudio(device, sound.samples.data(), bytes) != 0) {
    SDL_CloseAudioDevice(device);
    return 0;
  }
  SDL_PauseAudioDevice(device, 0);
  device_ = device;
  bufferMs_ = have.freq > 0 ? static_cast<uint32_t>(uint64_t{have.samples} * 1000 / have.freq) : 0;
  return device_;
}

void SdlSoundDevice::WaitForEnd(uint32_t device) {
  // Another call may stop this sound meanwhile; then the wait is over.
  uint32_t lastBufferMs = 0;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (device_ != device) return;
      lastBufferMs = bufferMs_;
      if (SDL_GetQueuedAudioSize(device) == 0) break;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  // The queue is empty once the device has taken the last buffer, which still plays.
  std::this_thread::sleep_for(std::chrono::milliseconds(lastBufferMs));
  std::lock_guard lock(mutex_);
  if (device_ == device) StopLocked();
}

void SdlSoundDevice::StopLocked() {
  if (device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

}  // namespace platform
