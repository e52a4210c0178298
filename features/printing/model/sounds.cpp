/*
 * Makes the till's three sounds as WAV images in memory and plays them through a separately loaded
 * audio module. Sounds computes each image when it is first wanted, keeps it, and hands it to its
 * starter, which returns an object that stops the sound when destroyed. The starters here differ
 * in where the module comes from: the folder of this library, or a given path. A missing module or
 * a failed start leaves the till silent.
 */
#include "features/printing/public/sounds.h"

#include <QFileInfo>
#include <QLibrary>
#include <QtEndian>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ivrelt {

namespace {

// The bytes wavImage writes before the samples: 12 for RIFF and WAVE, 24 for the format chunk, 8
// for the data chunk's name and size. startWith skips the same number.
constexpr int kWavHeader = 44;

// WAV numbers are little-endian, so the bytes are put in that order whatever the machine's own.
void putU32(QByteArray& out, quint32 value) {
  char bytes[4];
  qToLittleEndian(value, bytes);
  out.append(bytes, 4);
}

void putU16(QByteArray& out, quint16 value) {
  char bytes[2];
  qToLittleEndian(value, bytes);
  out.append(bytes, 2);
}

// The audio module's two entry points, once loaded.
struct AudioModule {
  void* (*start)(const char* pcm, std::size_t size, int rate) = nullptr;
  void (*stop)(void* sound) = nullptr;
};

AudioModule loadAudioModule(const QString& path) {
  AudioModule m;
  QLibrary library(path);
  if (!library.load()) return m;
  m.start = reinterpret_cast<decltype(m.start)>(library.resolve("ivrelt_sound_start"));
  m.stop = reinterpret_cast<decltype(m.stop)>(library.resolve("ivrelt_sound_stop"));
  // A module with only one of the two functions counts as none, so later code needs to test start
  // alone.
  if (!m.start || !m.stop) m = {};
  // Kept loaded for the rest of the run (QLibrary does not unload on destruction).
  return m;
}

// The module lies beside the library this code is linked into (data/ for the program).
QString audioModuleBesideUs() {
  Dl_info info{};
  // dladdr reports the file that holds a given address; with a function of this library it yields
  // the library's own path. If that fails, the path is empty.
  if (dladdr(reinterpret_cast<void*>(&loadAudioModule), &info) == 0 || info.dli_fname == nullptr) return {};
  return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + QStringLiteral("/sound.so");
}

// Owns one running sound and returns it to the module that started it.
class ModulePlayingSound final : public PlayingSound {
 public:
  ModulePlayingSound(const AudioModule& module, void* sound) : module_(module), sound_(sound) {}
  ~ModulePlayingSound() override { module_.stop(sound_); }

 private:
  AudioModule module_;
  void* sound_;
};

// The module takes bare samples, so the header is cut off and the rate passed separately.
std::unique_ptr<PlayingSound> startWith(const AudioModule& module, const QByteArray& wav) {
  if (!module.start || wav.size() < kWavHeader) return nullptr;
  void* sound = module.start(wav.constData() + kWavHeader, std::size_t(wav.size() - kWavHeader), kSoundRate);
  if (!sound) return nullptr;
  return std::make_unique<ModulePlayingSound>(module, sound);
}

}  // namespace

std::vector<double> toneSamples(double frequency, double seconds) {
  const auto n = static_cast<std::ptrdiff_t>(std::round(seconds * kSoundRate));
  std::vector<double> out(static_cast<std::size_t>(std::max<std::ptrdiff_t>(n, 0)));
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    // Fades in and out over about 110 samples, so the tone does not start or end with a click. A
    // tone shorter than both fades together stays below the full level of 0.05.
    const double envelope = std::min(1.0, double(std::min(i, n - i)) / 110.25);
    out[std::size_t(i)] = std::sin(2 * std::numbers::pi * frequency * double(i) / kSoundRate) * 0.05 * envelope;
  }
  return out;
}

std::vector<double> chimeSamples() {
  constexpr std::size_t kLength = 9261;  // 0.42 s
  constexpr std::size_t kNote = 6615;    // 0.3 s
  struct Note {
    double frequency;
    std::size_t start;
  };
  // The second note starts at 2646 and lasts 6615 samples, ending exactly at 9261; until the first
  // note ends, the two are added together.
  const Note notes[] = {{1046.5, 0}, {1568.0, 2646}};
  std::vector<double> out(kLength, 0.0);
  for (const Note& note : notes) {
    for (std::size_t j = 0; j < kNote && note.start + j < kLength; ++j) {
      const double t = double(j) / kSoundRate;
      // Rises from 0.0001 to 0.06 within 0.02 s, then falls back to 0.0001 by 0.28 s and stays
      // there. Both curves give 0.06 where they meet, so there is no jump, and neither starts at
      // zero, which a power curve could not leave.
      const double envelope = t < 0.02 ? 0.0001 * std::pow(600.0, t / 0.02)
                                       : 0.06 * std::pow(1.0 / 600.0, std::min(1.0, (t - 0.02) / 0.26));
      out[note.start + j] += std::sin(2 * std::numbers::pi * note.frequency * t) * envelope;
    }
  }
  return out;
}

QByteArray wavImage(const std::vector<double>& samples) {
  const auto dataSize = quint32(samples.size() * 2);
  QByteArray out;
  out.reserve(kWavHeader + int(dataSize));
  out.append("RIFF", 4);
  // The size of all that follows this field: the 44 header bytes less the first 8, plus the
  // samples.
  putU32(out, 36 + dataSize);
  out.append("WAVE", 4);
  out.append("fmt ", 4);
  putU32(out, 16);
  putU16(out, 1);  // PCM
  putU16(out, 1);  // mono
  putU32(out, kSoundRate);
  // Bytes per second: one channel of 2 bytes per sample.
  putU32(out, kSoundRate * 2);
  putU16(out, 2);
  putU16(out, 16);
  out.append("data", 4);
  putU32(out, dataSize);
  for (double sample : samples) {
    // Clamped before scaling, as a sample beyond ±1 would not fit in 16 bits.
    const double clamped = std::clamp(sample, -1.0, 1.0);
    putU16(out, quint16(qint16(std::lround(clamped * 32767))));
  }
  return out;
}

std::unique_ptr<PlayingSound> startOnAudioOutput(const QByteArray& wav) {
  // Loaded at the first sound and kept. A failed load is kept too, so it is not tried again during
  // this run.
  static const AudioModule module = loadAudioModule(audioModuleBesideUs());
  return startWith(module, wav);
}

SoundStarter audioModuleAt(const QString& path) {
  const AudioModule module = loadAudioModule(path);
  // An empty starter lets the caller tell that the module is unusable before any sound is wanted.
  if (!module.start) return {};
  return [module](const QByteArray& wav) { return startWith(module, wav); };
}

Sounds::Sounds(SoundStarter starter) : starter_(std::move(starter)) {}

Sounds& Sounds::instance() {
  // Never destroyed: an audio sink must not outlive the application object at exit.
  static Sounds* sounds = new Sounds;
  return *sounds;
}

// The reference stays good as long as this object, since the image is made once and not replaced
// here.
const QByteArray& Sounds::okWav() {
  if (!ok_) ok_ = wavImage(toneSamples(1200, 0.08));
  return *ok_;
}

const QByteArray& Sounds::badWav() {
  if (!bad_) bad_ = wavImage(toneSamples(300, 0.25));
  return *bad_;
}

const QByteArray& Sounds::chimeWav() {
  if (!chime_) chime_ = wavImage(chimeSamples());
  return *chime_;
}

void Sounds::scanOk() { play(okWav()); }
void Sounds::scanBad() { play(badWav()); }
void Sounds::saleDone() { play(chimeWav()); }

void Sounds::play(const QByteArray& wav) {
  // The till goes on silently whatever the audio system does: nothing is shown or logged.
  try {
    // A null result is swapped in as well, so the previous sound stops even when the new one could
    // not start.
    std::unique_ptr<PlayingSound> next = starter_(wav);
    // The new sound is running before the old one is stopped and released.
    std::swap(playing_, next);
  } catch (...) {
  }
}

}  // namespace ivrelt
