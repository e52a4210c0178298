// Money fields: what the filter lets into a real line edit, typed and pasted, and how the
// text is read back as an amount.
#include "features/till/model/money_input.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace ivrelt {
namespace {

// One key press per character, as a keyboard sends it (also for digits of other scripts).
void typeInto(QLineEdit& field, const QString& keys) {
  // The character travels in the event's text while the key code stays Key_unknown, because a line
  // edit inserts what the text holds. This lets digits without a key code of their own go through
  // the same path as "7".
  for (const QChar c : keys) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(&field, &press);
  }
}

// Typing is judged key by key: a refused key leaves the text as it was and the next one is tried
// on it. So "1,250.505" loses its comma, grows to "1250.50", and then loses the last 5, which
// would be a third decimal.
TEST(MoneyInput, TypedKeysThatDoNotFitAreRefused) {
  struct Case {
    const char* name;
    const char* start;
    int cursor;
    const char* keys;
    const char* want;
  };
  const Case cases[] = {
      {"comma and a third decimal", "", 0, "1,250.505", "1250.50"},
      {"a third decimal", "", 0, "12.345", "12.34"},
      {"minus sign, letters, a second point", "", 0, "-a5.5.", "5.5"},
      {"Bengali digits", "", 0, "১২৩", ""},
      {"Arabic-Indic and full-width digits", "", 0, "٣３7", "7"},
      {"a bad key in the middle keeps the rest", "1250.50", 2, "x", "1250.50"},
      {"a digit in the middle that would make three decimals", "12.34", 4, "5", "12.34"},
      {"a digit in the middle that fits", "1250.5", 1, "9", "19250.5"},
      {"a point alone", "", 0, ".", "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QLineEdit field;
    field.setValidator(moneyInput(&field));
    field.setText(QString::fromUtf8(c.start));
    field.setCursorPosition(c.cursor);
    typeInto(field, QString::fromUtf8(c.keys));
    EXPECT_EQ(field.text(), QString::fromUtf8(c.want));
  }
}

// Inserted text is cut at the first character that does not fit, and nothing after it is looked
// at. "3-4" after "12" gives "123", without the 4, and "1,250.505" gives "1" here although the
// same characters typed give "1250.50".
TEST(MoneyInput, PastedTextKeepsItsLongestLeadingPartThatFits) {
  struct Case {
    const char* name;
    const char* start;
    int cursor;
    const char* pasted;
    const char* want;
  };
  const Case cases[] = {
      {"thousands comma", "", 0, "1,250.505", "1"},
      {"too many decimals", "", 0, "99.999", "99.99"},
      {"fits whole", "", 0, "250.5", "250.5"},
      {"Bengali digits", "", 0, "১২", ""},
      {"appended to typed digits", "12", 2, "3-4", "123"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QLineEdit field;
    field.setValidator(moneyInput(&field));
    field.setText(QString::fromUtf8(c.start));
    field.setCursorPosition(c.cursor);
    // insert() puts the whole text in at the cursor in one step and passes it through the
    // validator, as a paste does, so no clipboard is needed.
    field.insert(QString::fromUtf8(c.pasted));
    EXPECT_EQ(field.text(), QString::fromUtf8(c.want));
  }
}

// Reading accepts more than the filter lets in, since a program can set text that was never typed:
// a comma or an exponent is read. A negative amount is not, yet "-0" counts as zero.
TEST(MoneyInput, ReadingTheFieldText) {
  struct Case {
    const char* name;
    const char* text;
    // No value means that the text is not an amount, which differs from an amount of zero.
    std::optional<const char*> want;
  };
  const Case cases[] = {
      {"set by program with a comma", "1,250.50", "1250.5"},
      {"blank", "   ", std::nullopt},
      {"empty", "", std::nullopt},
      {"negative", "-5", std::nullopt},
      {"zero", "0", "0"},
      {"negative zero", "-0", "0"},
      {"trailing point", "5.", "5"},
      {"leading point", ".5", "0.5"},
      {"lone point", ".", std::nullopt},
      {"exponent", "2.5e2", "250"},
      {"blanks around", " 12 ", "12"},
      {"Bengali digits", "১২", std::nullopt},
      {"letters", "12a", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Decimal> got = parseInput(QString::fromUtf8(c.text));
    // This has to stop the case on a mismatch: below, c.want is dereferenced whenever got has a
    // value.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(got->toStdString(), *c.want);
    }
  }
}

}  // namespace
}  // namespace ivrelt
