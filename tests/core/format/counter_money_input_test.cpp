// Money fields: what the filter lets into a real line edit, typed and pasted, and how the
// text is read back as an amount.
#include "core/format/money_input.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace ivrelt {
namespace {

// One key press per character, as a keyboard sends it (also for digits of other scripts).
void typeInto(QLineEdit& field, const QString& keys) {
  for (const QChar c : keys) {
    // The line edit inserts the event's text, so the key code does not matter and a digit of
    // another script can be sent the same way.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    // sendEvent returns only after the field has handled the key, so each character is accepted or
    // refused against the text left by the one before.
    QCoreApplication::sendEvent(&field, &press);
  }
}

// Typed keys go in one key press at a time; a paste goes in at once (QLineEdit::insert, as
// the paste shortcut does).
TEST(MoneyInput, WhatTypedKeysAndPastedTextLeaveInTheField) {
  // A refused key is dropped alone and later keys still count, so typing 1,250.505 leaves 1250.50.
  // A paste is kept only up to the first character that does not fit, so the same text pasted
  // leaves 1. At most nine whole digits and two decimals fit.
  enum How { typed, pasted };
  struct Case {
    const char* name;
    const char* start;
    // Position at which the text goes in: at 1 in 1250.5 a typed 9 lands behind the leading 1 and
    // gives 19250.5.
    int cursor;
    How how;
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"comma and a third decimal typed", "", 0, typed, "1,250.505", "1250.50"},
      {"a third decimal typed", "", 0, typed, "12.345", "12.34"},
      {"minus sign, letters, a second point", "", 0, typed, "-a5.5.", "5.5"},
      {"Bengali digits typed", "", 0, typed, "১২৩", ""},
      {"Arabic-Indic and full-width digits", "", 0, typed, "٣３7", "7"},
      {"a bad key in the middle keeps the rest", "1250.50", 2, typed, "x", "1250.50"},
      {"a digit in the middle that would make three decimals", "12.34", 4, typed, "5", "12.34"},
      {"a digit in the middle that fits", "1250.5", 1, typed, "9", "19250.5"},
      {"a point alone", "", 0, typed, ".", "."},
      {"thousands comma pasted", "", 0, pasted, "1,250.505", "1"},
      {"too many decimals pasted", "", 0, pasted, "99.999", "99.99"},
      {"a paste that fits", "", 0, pasted, "250.5", "250.5"},
      {"Bengali digits pasted", "", 0, pasted, "১২", ""},
      {"pasted after typed digits", "12", 2, pasted, "3-4", "123"},
      {"a tenth whole digit typed", "", 0, typed, "8901234567890", "890123456"},
      {"a tenth whole digit in the middle", "123456789", 3, typed, "4", "123456789"},
      {"decimals after nine whole digits", "", 0, typed, "999999999.995", "999999999.99"},
      {"a long number pasted", "", 0, pasted, "12345678901.5", "123456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QLineEdit field;
    field.setValidator(moneyInput(&field));
    field.setText(QString::fromUtf8(c.start));
    // This has to follow setText, which moves the cursor to the end and would turn the cases in
    // the middle into cases at the end.
    field.setCursorPosition(c.cursor);
    if (c.how == typed)
      typeInto(field, QString::fromUtf8(c.text));
    else
      field.insert(QString::fromUtf8(c.text));
    EXPECT_EQ(field.text(), QString::fromUtf8(c.want));
  }
}

// Reading accepts more than typing does: a thousands comma and an exponent are understood, so
// 2.5e2 reads as 250. Negative amounts give nothing, yet -0 reads as plain 0.
TEST(MoneyInput, ReadingTheFieldText) {
  struct Case {
    const char* name;
    const char* text;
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
    // Stops the test on a mismatch, because the comparison below dereferences the wanted text
    // whenever an amount was read.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(got->toStdString(), *c.want);
    }
  }
}

}  // namespace
}  // namespace ivrelt
