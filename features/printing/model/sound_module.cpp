// The audio output, as a module of its own (data/sound.so beside the app library): Qt
// Multimedia and the sound system's libraries it pulls in are loaded with the first sound, not
// at the program's start.
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QByteArray>
#include <QMediaDevices>

#include <cstddef>

namespace {

// Keeps the PCM bytes and the sink reading them alive together; the sink stops when destroyed.
class ModuleSound {
 public:
  ModuleSound(const QAudioDevice& device, const QAudioFormat& format, QByteArray pcm)
      : pcm_(std::move(pcm)), buffer_(&pcm_), sink_(device, format) {
    buffer_.open(QIODevice::ReadOnly);
    sink_.start(&buffer_);
  }
  ~ModuleSound() { sink_.stop(); }

 private:
  QByteArray pcm_;
  QBuffer buffer_;
  QAudioSink sink_;
};

}  // namespace

extern "C" {

// Starts 16-bit mono PCM at `rate` on the default output; null when there is none or it cannot
// play that format. Never throws.
__attribute__((visibility("default"))) void* ivrelt_sound_start(const char* pcm, std::size_t size, int rate) {
  try {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) return nullptr;
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) return nullptr;
    return new ModuleSound(device, format, QByteArray(pcm, qsizetype(size)));
  } catch (...) {
    return nullptr;
  }
}

__attribute__((visibility("default"))) void ivrelt_sound_stop(void* sound) { delete static_cast<ModuleSound*>(sound); }
}
