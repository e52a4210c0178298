#pragma once
// How the purchase dialogs read what is typed: whole numbers and amounts with Bengali digits
// folded, the serial numbers of a line, and the stamp of a dialog's opening.
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

#include "core/money/decimal.h"

namespace ivrelt {

// The trimmed text as a whole number ("৫" is 5, "-3" is -3); none for anything else.
std::optional<qint64> readWholeNumber(QStringView text);
// The trimmed text as an amount, as a money field reads it; none when empty, a lone point or not
// a number.
std::optional<Decimal> readAmount(QStringView text);

// The serials of a delivery: one per line, or separated by commas or semicolons; blanks inside a
// piece stay part of it.
QStringList receiveSerials(const QString& text);
// The codes of a return: separated by any white space or commas.
QStringList returnCodes(const QString& text);
// The first serial written more than once, if any: one unit cannot arrive or go back twice.
std::optional<QString> repeatedSerial(const QStringList& serials);

// Microseconds since the epoch as digits, taken when a dialog opens.
QString openingStamp();

}  // namespace ivrelt
