#pragma once
// Phone numbers and social-network handles as people type them, cleaned for comparing and sending.
#include <QRegularExpression>
#include <QString>
#include <QStringView>

namespace ivrelt {

// The text with every Bengali digit (U+09E6 to U+09EF) replaced by its ASCII digit.
QString asciiDigits(QStringView text);

// The international form where one can be made: "০১৭১২-৩৪৫ ৬৭৮" and "8801712345678" give
// "+8801712345678", "0044 20 7946" gives "+44207946"; other numbers come back cleaned only
// (no blanks, brackets, hyphens or points).
QString normalizePhone(QStringView text);

// A Bangladeshi mobile number once normalised: "+8801" then 3 to 9 and eight more digits.
bool isBdMobile(QStringView text);

// A plus sign and 8 to 15 digits, the first not 0; screens test normalizePhone of a number with it.
const QRegularExpression& e164();

// A link to a social-network profile: links stay as they are, "www." gets "https://", and a
// handle (one leading "@" dropped) goes after the network's base address.
QString normalizeSocial(QStringView text, QStringView baseAddress);

}  // namespace ivrelt
