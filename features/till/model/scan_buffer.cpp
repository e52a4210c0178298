#include "features/till/model/scan_buffer.h"

#include <Qt>

namespace ivrelt {

namespace {

// 2^32 milliseconds in microseconds: the period of a wrapping 32-bit millisecond stamp.
constexpr std::uint64_t kScanWrapMicros = (std::uint64_t{1} << 32) * 1000;

// A scanner set to a Bengali keyboard layout types Bengali digits; codes are kept in ASCII.
QString scanFolded(const QString& text) {
  QString out = text.trimmed();
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    if (u >= 0x09E6 && u <= 0x09EF) c = QChar(u'0' + (u - 0x09E6));
  }
  return out;
}

}  // namespace

std::uint64_t keyMicros(std::uint64_t qtMillis) { return (qtMillis % (std::uint64_t{1} << 32)) * 1000; }

std::uint64_t microsBetween(std::uint64_t earlier, std::uint64_t later) {
  earlier %= kScanWrapMicros;
  later %= kScanWrapMicros;
  return later >= earlier ? later - earlier : kScanWrapMicros - earlier + later;
}

std::optional<QString> ScanBuffer::add(const QString& text, int key, std::uint64_t micros, bool autoRepeat) {
  const std::optional<std::uint64_t> previous = last_;
  last_ = micros;
  if (previous && microsBetween(*previous, micros) > kScanGapMicros) buffer_.clear();
  heldBefore_ = int(buffer_.size());
  if (autoRepeat && buffer_.isEmpty()) return std::nullopt;

  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // The length is that of what the scanner typed; blanks around it go only afterwards.
    const bool longEnough = buffer_.size() >= kScanMinLength;
    const QString code = scanFolded(buffer_);
    buffer_.clear();
    if (longEnough && !code.isEmpty()) return code;
    return std::nullopt;
  }
  if (text.size() == 1 && text.at(0).unicode() >= 32) {
    buffer_.append(text);
    return std::nullopt;
  }
  if (key == Qt::Key_Shift) return std::nullopt;
  buffer_.clear();
  return std::nullopt;
}

}  // namespace ivrelt
