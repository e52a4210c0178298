#pragma once
// The amount of an invoice in words, in the Indian grouping (crore, lakh, thousand), English or
// Bengali, with the paisa.
#include <QString>

namespace ivrelt::invoice {

// `amount` is a money text, with or without thousands separators; its sign is never spoken.
// "bn" gives Bengali, any other locale English.
QString amountInWords(const QString& amount, const QString& locale = QStringLiteral("en"));

}  // namespace ivrelt::invoice
