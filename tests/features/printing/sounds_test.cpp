// The synthesised tones byte by byte, and how a new sound takes over from the one playing.
#include "features/printing/public/sounds.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace ivrelt {
namespace {

// WAV stores its numbers little-endian, so these helpers convert from that order whatever machine
// runs the test. They take byte offsets and check no bounds: the caller must know that the image
// is long enough.
quint32 u32At(const QByteArray& b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
quint16 u16At(const QByteArray& b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }
// Samples follow the 44 header bytes, two bytes each, so sample 200 is read from byte 444.
qint16 sampleAt(const QByteArray& b, int i) { return qFromLittleEndian<qint16>(b.constData() + 44 + 2 * i); }

TEST(SoundImages, HeaderAndSizesOfEachSound) {
  // Only the images are looked at here, so the starter hands back no sound.
  Sounds sounds([](const QByteArray&) { return nullptr; });
  struct Case {
    const char* name;
    const QByteArray& wav;
    // Length in seconds times 22050 samples a second: 0.08 gives 1764 and 0.42 gives 9261.
    quint32 samples;
  };
  const Case cases[] = {
      {"ok: 0.08 s", sounds.okWav(), 1764},
      {"bad: 0.25 s, 5512.5 rounds up", sounds.badWav(), 5513},
      {"chime: 0.42 s", sounds.chimeWav(), 9261},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray& w = c.wav;
    // An assertion, because the reads at fixed offsets below would run past the end of a shorter
    // image.
    ASSERT_EQ(quint32(w.size()), 44 + 2 * c.samples);
    EXPECT_EQ(w.left(4), "RIFF");
    // The RIFF size leaves out its own first eight bytes: 44 - 8 = 36, plus the sample data.
    EXPECT_EQ(u32At(w, 4), 36 + 2 * c.samples);
    EXPECT_EQ(w.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32At(w, 16), 16u);
    EXPECT_EQ(u16At(w, 20), 1u);
    EXPECT_EQ(u16At(w, 22), 1u);
    EXPECT_EQ(u32At(w, 24), 22050u);
    // Bytes a second: 22050 samples of two bytes on one channel.
    EXPECT_EQ(u32At(w, 28), 44100u);
    EXPECT_EQ(u16At(w, 32), 2u);
    EXPECT_EQ(u16At(w, 34), 16u);
    EXPECT_EQ(w.mid(36, 4), "data");
    EXPECT_EQ(u32At(w, 40), 2 * c.samples);
  }
  // The three sizes differ, which lets the player tests below name a sound by its size.
  EXPECT_EQ(sounds.okWav().size(), 3572);
  EXPECT_EQ(sounds.badWav().size(), 11070);
  EXPECT_EQ(sounds.chimeWav().size(), 18566);
}

TEST(SoundImages, ToneEnvelopeAndLevel) {
  struct Case {
    const char* name;
    double frequency;
    double seconds;
  };
  const Case cases[] = {{"ok", 1200, 0.08}, {"bad", 300, 0.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> tone = toneSamples(c.frequency, c.seconds);
    const QByteArray wav = wavImage(tone);
    const int n = int(tone.size());
    EXPECT_EQ(sampleAt(wav, 0), 0);
    int loudest = 0;
    for (int i = 0; i < n; ++i) loudest = std::max(loudest, std::abs(int(sampleAt(wav, i))));
    // The strength of 0.05 times 32767 is 1638.35, so no rounded sample may pass 1638.
    EXPECT_LE(loudest, 1638);
    EXPECT_GE(loudest, 1600);  // the full strength is reached between the fades
    // Inside the fade-in a sample is scaled by i / 110.25; from sample 111 on it is not.
    const auto raw = [&](int i) { return std::sin(2 * M_PI * c.frequency * i / 22050) * 0.05; };
    // 110.25 samples are 5 ms at 22050 a second. Sample 50 therefore has about 0.45 of its full
    // strength.
    EXPECT_NEAR(tone[50], raw(50) * 50 / 110.25, 1e-12);
    EXPECT_NEAR(tone[200], raw(200), 1e-12);
    // The fade-out mirrors the fade-in and counts from the end: ten samples before it, the factor
    // is 10 / 110.25.
    EXPECT_NEAR(tone[n - 10], raw(n - 10) * 10 / 110.25, 1e-12);
    // Written as round(sample × 32767).
    EXPECT_EQ(sampleAt(wav, 200), qint16(std::lround(tone[200] * 32767)));
  }
}

// The second note starts at sample 2646 (0.12 s) and each note lasts 6615 samples (0.3 s). They
// overlap from 2646 to 6614, and 2646 + 6615 gives the 9261 in all.
TEST(SoundImages, ChimeNotesAddWhereTheyOverlap) {
  const std::vector<double> chime = chimeSamples();
  ASSERT_EQ(chime.size(), 9261u);
  // The expected note, worked out apart from the code under test. Its envelope grows 600-fold from
  // 0.0001 to 0.06 in 0.02 s, then shrinks back by 0.28 s; the min holds it at 0.0001 after that.
  // Sample 9000 is 6354 samples into the second note, 0.288 s, and so on that floor.
  const auto note = [](double f, int j) {
    const double t = j / 22050.0;
    const double env =
        t < 0.02 ? 0.0001 * std::pow(600.0, t / 0.02) : 0.06 * std::pow(1.0 / 600.0, std::min(1.0, (t - 0.02) / 0.26));
    return std::sin(2 * M_PI * f * t) * env;
  };
  struct Case {
    const char* name;
    int at;
    double want;
  };
  const Case cases[] = {
      {"first note alone, rising", 100, note(1046.5, 100)},
      {"first note at its peak", 441, note(1046.5, 441)},
      {"both notes", 3000, note(1046.5, 3000) + note(1568, 3000 - 2646)},
      {"last sample of the first note", 6614, note(1046.5, 6614) + note(1568, 6614 - 2646)},
      {"second note alone, held at the floor", 9000, note(1568, 9000 - 2646)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(chime[std::size_t(c.at)], c.want, 1e-12);
  }
  EXPECT_EQ(chime[0], 0.0);
  const QByteArray wav = wavImage(chime);
  // The peak envelope is 0.06 per note: the sum stays well inside 16 bits.
  for (int i = 0; i < 9261; ++i) ASSERT_LE(std::abs(int(sampleAt(wav, i))), 2 * 1967);
}

TEST(SoundImages, SamplesAreClampedToFullScale) {
  const QByteArray wav = wavImage({2.0, -3.0, 0.5, -0.5});
  EXPECT_EQ(sampleAt(wav, 0), 32767);
  // The clamp is symmetric: -1.0 becomes -32767, and -32768 does not occur.
  EXPECT_EQ(sampleAt(wav, 1), -32767);
  EXPECT_EQ(sampleAt(wav, 2), 16384);  // 16383.5 rounds away from zero
  EXPECT_EQ(sampleAt(wav, 3), -16384);
}

// Logs when each fake sound starts and stops.
struct SoundLog {
  std::vector<std::string> events;
  int next = 0;
};

// Its lifetime stands for the playing: construction logs the start and destruction the stop. It
// keeps a reference to the log, which must outlive it.
class LoggedSound final : public PlayingSound {
 public:
  LoggedSound(SoundLog& log, std::string name) : log_(log), name_(std::move(name)) {
    log_.events.push_back("start " + name_);
  }
  ~LoggedSound() override { log_.events.push_back("stop " + name_); }

 private:
  SoundLog& log_;
  std::string name_;
};

TEST(SoundPlayer, ANewSoundStartsBeforeTheOldOneIsReleased) {
  SoundLog log;
  auto sounds = std::make_unique<Sounds>([&log](const QByteArray& wav) -> std::unique_ptr<PlayingSound> {
    return std::make_unique<LoggedSound>(log, std::to_string(wav.size()));
  });
  sounds->saleDone();
  sounds->scanOk();
  sounds->scanOk();
  // The second scanOk also starts its own sound before the first one stops, though both play the
  // same image.
  EXPECT_EQ(log.events,
            (std::vector<std::string>{"start 18566", "start 3572", "stop 18566", "start 3572", "stop 3572"}));
  sounds.reset();
  EXPECT_EQ(log.events.back(), "stop 3572");
}

TEST(SoundPlayer, FailuresAreSilent) {
  // Declared before the sounds, so it is still there when their destruction logs a last stop.
  SoundLog log;
  int calls = 0;
  Sounds sounds([&](const QByteArray& wav) -> std::unique_ptr<PlayingSound> {
    ++calls;
    if (calls == 2) throw std::runtime_error("no audio");
    if (calls == 3) return nullptr;  // nothing to play on
    return std::make_unique<LoggedSound>(log, std::to_string(wav.size()));
  });
  sounds.saleDone();
  EXPECT_NO_THROW(sounds.scanBad());  // the chime goes on
  // No stop was logged: a starter that throws leaves the current sound in place, unlike one that
  // returns null.
  EXPECT_EQ(log.events, (std::vector<std::string>{"start 18566"}));
  sounds.scanOk();  // plays nothing, and still cuts the chime
  EXPECT_EQ(log.events, (std::vector<std::string>{"start 18566", "stop 18566"}));
}

TEST(SoundPlayer, TheRealOutputNeverFails) {
  // Whether or not this machine has an audio device: each sound starts or stays silent.
  Sounds sounds;
  EXPECT_NO_THROW(sounds.scanOk());
  EXPECT_NO_THROW(sounds.scanBad());
  EXPECT_NO_THROW(sounds.saleDone());
  EXPECT_NO_THROW(startOnAudioOutput(sounds.okWav()));
}

TEST(SoundPlayer, TheAudioModuleLoadsAndItsSoundsStartOrStaySilent) {
  const SoundStarter start = audioModuleAt(QStringLiteral(IVRELT_SOUND_MODULE));
  // The lines below call the starter, so an empty one ends the test here.
  ASSERT_TRUE(start) << "the module and both entry points";
  Sounds sounds(start);
  EXPECT_NO_THROW(sounds.saleDone());
  EXPECT_NO_THROW(sounds.scanOk());            // cuts the chime, whether or not one played
  EXPECT_NO_THROW(start(QByteArray("RIFF")));  // shorter than a header: nothing
  EXPECT_FALSE(audioModuleAt(QStringLiteral("/nonexistent/sound.so")));
}

}  // namespace
}  // namespace ivrelt
