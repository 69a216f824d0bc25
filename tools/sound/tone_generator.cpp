// kavio_tones FOLDER...: writes the program's three tones into each folder, as 16-bit mono
// PCM: "Alarm2.wav" (a falling two-tone chime), "Voicbeep.wav" (a short beep) and
// "Default.wav" (a soft tick).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <numbers>

#include "platform/wave_file.h"

namespace {

constexpr uint32_t kRate = 22050;
// Every note fades in and out over this time, so no tone starts or ends with a click.
constexpr double kEdgeSeconds = 0.004;

struct Note {
  double hz;
  double seconds;
  double level;         // of full scale
  double decaySeconds;  // time to fall to 1/e; 0 for a steady note
  double overtone = 0;  // level of the second harmonic, of the note's
};

void Append(std::vector<int16_t>& samples, const Note& note) {
  const auto frames = static_cast<size_t>(note.seconds * kRate);
  const double edge = kEdgeSeconds * kRate;
  for (size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double fade = std::min({1.0, i / edge, (frames - i) / edge});
    const double decay = note.decaySeconds > 0 ? std::exp(-t / note.decaySeconds) : 1.0;
    const double phase = 2 * std::numbers::pi * note.hz * t;
    const double wave = (std::sin(phase) + note.overtone * std::sin(2 * phase)) / (1 + note.overtone);
    samples.push_back(static_cast<int16_t>(std::lround(INT16_MAX * note.level * fade * decay * wave)));
  }
}

platform::WaveSound Tone(std::initializer_list<Note> notes) {
  platform::WaveSound sound;
  sound.sampleRate = kRate;
  sound.channels = 1;
  for (const Note& note : notes) Append(sound.samples, note);
  return sound;
}

struct ToneFile {
  const char* name;
  platform::WaveSound sound;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kavio_tones FOLDER...\n");
    return 2;
  }
  const ToneFile tones[] = {
      {"Alarm2.wav", Tone({{880, 0.4, 0.6, 0.15, 0.3}, {659.25, 0.6, 0.6, 0.2, 0.3}})},
      {"Voicbeep.wav", Tone({{1000, 0.15, 0.5, 0}})},
      {"Default.wav", Tone({{2500, 0.02, 0.3, 0.004}})},
  };
  for (int i = 1; i < argc; ++i) {
    for (const ToneFile& tone : tones) {
      const std::filesystem::path path = std::filesystem::path(argv[i]) / tone.name;
      if (!platform::WriteWaveFile(path, tone.sound)) {
        std::fprintf(stderr, "kavio_tones: cannot write %s\n", path.c_str());
        return 1;
      }
    }
  }
  return 0;
}
