#pragma once
// A barcode scanner here is a keyboard: it types a code's characters within a few milliseconds
// of each other and ends with Enter. The buffer tells such a burst from a person typing by the
// time between keys.
#include <QString>

#include <cstdint>
#include <optional>

namespace ivrelt {

// Keys further apart than this start a new code.
inline constexpr std::uint64_t kScanGapMicros = 50'000;
inline constexpr int kScanMinLength = 4;

// A key event's time stamp in microseconds. Some platforms give Qt 32-bit millisecond stamps
// that wrap after about 49.7 days, so stamps are kept modulo that period.
std::uint64_t keyMicros(std::uint64_t qtMillis);
// Microseconds from `earlier` to `later`, across the wrap; a stamp that goes back reads as a
// long pause.
std::uint64_t microsBetween(std::uint64_t earlier, std::uint64_t later);

class ScanBuffer {
 public:
  // `text` is what the key typed (empty for none), `key` its Qt::Key, `micros` its stamp from
  // keyMicros. Returns the code an Enter completes when at least four characters came before
  // it, then trimmed and with Bengali digits as ASCII (none when only blanks came); else none.
  // `autoRepeat` is the platform's repeat mark: a scanner typing "00" fast can get its second
  // press marked so, hence a repeat inside a burst counts, while one that would start a run (a
  // held key) is ignored.
  std::optional<QString> add(const QString& text, int key, std::uint64_t micros, bool autoRepeat = false);

  // The characters collected so far.
  const QString& held() const { return buffer_; }
  // How many characters were held when the last key came (after a pause emptied the buffer):
  // 0 when that key started afresh.
  int heldBefore() const { return heldBefore_; }

 private:
  QString buffer_;
  std::optional<std::uint64_t> last_;
  int heldBefore_ = 0;
};

}  // namespace ivrelt
