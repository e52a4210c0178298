#pragma once
// A fixed text inside a line edit before what is typed (a currency symbol before an amount):
// always shown, also over an empty field, and never part of the field's text, so it is neither
// selected, deleted nor read back with the amount.
//
//   setInputPrefix(amount_, currencySymbol(currency_) + u' ');
#include <QString>

class QLabel;
class QLineEdit;

namespace ivrelt {

// Gives the field its prefix, or changes the one it has; an empty text takes it away. The text
// is plain text in the muted ink, and the field's own text starts after it.
void setInputPrefix(QLineEdit* field, const QString& text);
// The label that shows the field's prefix; none without one.
QLabel* inputPrefix(const QLineEdit* field);

}  // namespace ivrelt
