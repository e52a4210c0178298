#pragma once
// The till's short tones, synthesised once as 16-bit mono WAV images and played from memory.
#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ivrelt {

inline constexpr int kSoundRate = 22050;

// A sine tone at 5 % of full scale with 5 ms straight fades at both ends.
std::vector<double> toneSamples(double frequency, double seconds);
// Two notes (C6, then G6 0.12 s later) with exponential attack and decay, 0.42 s in all.
std::vector<double> chimeSamples();
// A RIFF/WAVE image: 44-byte header, then each sample clamped to [-1, 1] as signed 16-bit.
QByteArray wavImage(const std::vector<double>& samples);

// One sound being played; destroying it stops the sound.
class PlayingSound {
 public:
  virtual ~PlayingSound() = default;
};

// Starts a WAV image; none when it cannot be played (no audio device here, say).
using SoundStarter = std::function<std::unique_ptr<PlayingSound>(const QByteArray& wav)>;

// Plays through the default audio output, by the audio module beside the program's library
// (loaded with the first sound); none without the module or an output.
std::unique_ptr<PlayingSound> startOnAudioOutput(const QByteArray& wav);
// A starter over the audio module at `path`; empty when it does not load.
SoundStarter audioModuleAt(const QString& path);

class Sounds {
 public:
  explicit Sounds(SoundStarter starter = startOnAudioOutput);

  // The program's one player, on the UI thread.
  static Sounds& instance();

  // Each starts its sound and returns at once, cutting off the one playing; never fails.
  void scanOk();
  void scanBad();
  void saleDone();

  // The images, built on first use and kept.
  const QByteArray& okWav();
  const QByteArray& badWav();
  const QByteArray& chimeWav();

 private:
  void play(const QByteArray& wav);

  SoundStarter starter_;
  std::optional<QByteArray> ok_;
  std::optional<QByteArray> bad_;
  std::optional<QByteArray> chime_;
  std::unique_ptr<PlayingSound> playing_;
};

}  // namespace ivrelt
