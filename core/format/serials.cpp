/*
 * Splits text into serials in one pass.
 */
#include "core/format/serials.h"

#include <QRegularExpression>

namespace ivrelt {

QStringList parseSerials(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[\\r\\n,;]+"));
  QStringList out;
  for (const QString& piece : text.split(separators)) {
    const QString serial = piece.trimmed();
    // "A, ;B" splits into "A", a blank and "B"; trimming empties the blank one.
    if (!serial.isEmpty()) out.append(serial);
  }
  return out;
}

}  // namespace ivrelt
