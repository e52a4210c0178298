/*
 * Spells a decimal amount, given as text, in English or Bangla words. The text is cleaned and cut
 * at its point; the whole part becomes a big integer that is split by crore, lakh and thousand,
 * while the first two decimals become paisa. The splitting is shared, and each language supplies
 * its own words below a thousand and its own three scale names. 1250.50 gives "One Thousand Two
 * Hundred Fifty Taka and Fifty Paisa Only".
 */
#include "features/printing/public/invoice/amount_in_words.h"

#include <QStringList>

#include <gmpxx.h>

#include <array>
#include <functional>

namespace ivrelt::invoice {

namespace {

using Words = std::function<QStringList(int)>;

// Indexed by the number itself. Entry 0 is a placeholder that en99 never reads, since it returns
// no words for 0.
const std::array<const char*, 20> kEnOnes = {
    "",    "One",    "Two",    "Three",    "Four",     "Five",    "Six",     "Seven",     "Eight",    "Nine",
    "Ten", "Eleven", "Twelve", "Thirteen", "Fourteen", "Fifteen", "Sixteen", "Seventeen", "Eighteen", "Nineteen"};
// Indexed by the tens digit. The first two entries stay empty because numbers below 20 come from
// kEnOnes.
const std::array<const char*, 10> kEnTens = {"",      "",      "Twenty",  "Thirty", "Forty",
                                             "Fifty", "Sixty", "Seventy", "Eighty", "Ninety"};

// 0..99; 0 is the empty text.
const std::array<const char*, 100> kBn = {
    "",      "এক",      "দুই",       "তিন",      "চার",     "পাঁচ",      "ছয়",       "সাত",      "আট",      "নয়",
    "দশ",    "এগারো",   "বারো",     "তেরো",     "চৌদ্দ",    "পনেরো",    "ষোলো",     "সতেরো",    "আঠারো",   "উনিশ",
    "বিশ",   "একুশ",     "বাইশ",     "তেইশ",     "চব্বিশ",   "পঁচিশ",     "ছাব্বিশ",   "সাতাশ",    "আটাশ",    "ঊনত্রিশ",
    "ত্রিশ",  "একত্রিশ",  "বত্রিশ",    "তেত্রিশ",   "চৌত্রিশ",  "পঁয়ত্রিশ",   "ছত্রিশ",    "সাঁইত্রিশ",  "আটত্রিশ",  "ঊনচল্লিশ",
    "চল্লিশ", "একচল্লিশ", "বিয়াল্লিশ", "তেতাল্লিশ", "চুয়াল্লিশ", "পঁয়তাল্লিশ", "ছেচল্লিশ",  "সাতচল্লিশ", "আটচল্লিশ", "ঊনপঞ্চাশ",
    "পঞ্চাশ", "একান্ন",   "বায়ান্ন",   "তিপ্পান্ন",  "চুয়ান্ন",   "পঞ্চান্ন",   "ছাপ্পান্ন",  "সাতান্ন",   "আটান্ন",   "ঊনষাট",
    "ষাট",   "একষট্টি",  "বাষট্টি",   "তেষট্টি",   "চৌষট্টি",  "পঁয়ষট্টি",   "ছেষট্টি",   "সাতষট্টি",  "আটষট্টি",  "ঊনসত্তর",
    "সত্তর",  "একাত্তর",  "বাহাত্তর",  "তিয়াত্তর",  "চুয়াত্তর",  "পঁচাত্তর",   "ছিয়াত্তর",  "সাতাত্তর",  "আটাত্তর",  "ঊনআশি",
    "আশি",   "একাশি",   "বিরাশি",   "তিরাশি",   "চুরাশি",   "পঁচাশি",    "ছিয়াশি",   "সাতাশি",   "অষ্টাশি",  "ঊননব্বই",
    "নব্বই",  "একানব্বই", "বিরানব্বই", "তিরানব্বই", "চুরানব্বই", "পঁচানব্বই",  "ছিয়ানব্বই", "সাতানব্বই", "আটানব্বই", "নিরানব্বই",
};

// Returns a list, so a zero adds no word and no stray blank once the caller joins: 40 gives one
// word, 42 gives two.
QStringList en99(int n) {
  if (n <= 0) return {};
  if (n < 20) return {QString::fromLatin1(kEnOnes[n])};
  QStringList words{QString::fromLatin1(kEnTens[n / 10])};
  if (n % 10 != 0) words << QString::fromLatin1(kEnOnes[n % 10]);
  return words;
}

// Needs n below 1000, as the hundreds digit indexes kEnOnes. 500 gives "Five", "Hundred" and
// nothing from en99.
QStringList en999(int n) {
  QStringList words;
  if (n > 99) words << QString::fromLatin1(kEnOnes[n / 100]) << QStringLiteral("Hundred");
  words << en99(n % 100);
  return words;
}

// The hundreds digit and its suffix form one word here, unlike the two separate words of en999.
QStringList bn999(int n) {
  QStringList words;
  if (n > 99) words << QString::fromUtf8(kBn[n / 100]) + QStringLiteral("শত");
  if (n % 100 != 0) words << QString::fromUtf8(kBn[n % 100]);
  return words;
}

// Crores hold a count of their own, which may itself run to lakhs and thousands.
QStringList groups(const mpz_class& n, const Words& words, const std::array<QString, 3>& scales) {
  // Zero gives an empty list, which amountInWords turns into its own word for zero. 12345678
  // splits into 1 crore, 23 lakh, 45 thousand and 678; 10^12 is 100000 crores, so the recursion
  // reads it as "One Lakh Crore". The remainder stays below ten million and therefore fits an int.
  if (n == 0) return {};
  QStringList out;
  const mpz_class crores = n / 10000000;
  const int rest = static_cast<int>(mpz_class(n % 10000000).get_si());
  if (crores > 0) out << groups(crores, words, scales) << scales[0];
  if (rest / 100000 > 0) out << words(rest / 100000) << scales[1];
  if (rest % 100000 / 1000 > 0) out << words(rest % 100000 / 1000) << scales[2];
  out << words(rest % 1000);
  return out;
}

}  // namespace

// Any locale other than bn is written in English. Grouping commas and the first minus sign are
// removed, so the words carry no sign.
QString amountInWords(const QString& amount, const QString& locale) {
  QString text = amount;
  text.remove(u',');
  if (const qsizetype minus = text.indexOf(u'-'); minus >= 0) text.remove(minus, 1);
  const qsizetype point = text.indexOf(u'.');
  const QString wholeText = point < 0 ? text : text.left(point);
  QString fraction = point < 0 ? QString() : text.mid(point + 1);
  // Text after a second point is ignored: "1.2.3" leaves the fraction "2", which is 20 paisa.
  if (const qsizetype next = fraction.indexOf(u'.'); next >= 0) fraction.truncate(next);

  std::string digits;
  for (QChar c : wholeText)
    if (c >= u'0' && c <= u'9') digits.push_back(static_cast<char>(c.unicode()));
  // Base 10 whatever the digits start with: the default base would read "0100" as octal.
  const mpz_class whole(digits.empty() ? std::string("0") : digits, 10);
  // Padding with two zeros makes "5" mean 50 paisa and an absent fraction 0. Further decimals are
  // cut, not rounded, so "999" gives 99. A fraction that is no number counts as 0.
  bool paisaOk = false;
  const int paisa = (fraction + QStringLiteral("00")).left(2).toInt(&paisaOk);
  const int cents = paisaOk ? paisa : 0;

  if (locale == u"bn") {
    const QStringList words =
        groups(whole, bn999, {QStringLiteral("কোটি"), QStringLiteral("লক্ষ"), QStringLiteral("হাজার")});
    QString out = words.isEmpty() ? QStringLiteral("শূন্য") : words.join(u' ');
    out += QStringLiteral(" টাকা");
    // Between 1 and 99 here, which keeps the index inside kBn.
    if (cents > 0) return out + u' ' + QString::fromUtf8(kBn[cents]) + QStringLiteral(" পয়সা মাত্র");
    return out + QStringLiteral(" মাত্র");
  }
  const QStringList words =
      groups(whole, en999, {QStringLiteral("Crore"), QStringLiteral("Lakh"), QStringLiteral("Thousand")});
  QString out = words.isEmpty() ? QStringLiteral("Zero") : words.join(u' ');
  out += QStringLiteral(" Taka");
  if (cents > 0) return out + QStringLiteral(" and ") + en99(cents).join(u' ') + QStringLiteral(" Paisa Only");
  return out + QStringLiteral(" Only");
}

}  // namespace ivrelt::invoice
