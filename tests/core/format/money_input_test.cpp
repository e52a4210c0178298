/*
 * Checks a money field from keystroke to amount. A rule folds Bengali digits and accepts or
 * refuses the text as a whole, a validator applies that rule inside a live line edit, and a parser
 * turns the remaining text into a Decimal or nothing.
 */
#include "core/format/money_input.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace ivrelt {
namespace {

// Half-finished texts such as a lone point or 12. must pass, or nobody could type 12.5 key by key.
// The line break cases matter because a pattern ending in a dollar sign also matches before a
// final newline.
TEST(MoneyInputRule, FoldsBengaliDigitsAndRefusesAnythingButTwoDecimals) {
  const struct {
    const char16_t* text;
    // An empty string here means accepted and empty, while nullopt means refused.
    std::optional<QString> result;
  } cases[] = {
      {u"", u""_qs},           {u"12", u"12"_qs},         {u"১২.৫", u"12.5"_qs},
      {u"12.", u"12."_qs},     {u".", u"."_qs},           {u".5", u".5"_qs},
      {u"12.50", u"12.50"_qs}, {u"12.505", std::nullopt}, {u"12.5.", std::nullopt},
      {u"-12", std::nullopt},  {u"12a", std::nullopt},    {u"1,250", std::nullopt},
      {u" 12", std::nullopt},  {u"١٢", std::nullopt},     {u"+1", std::nullopt},
      {u"12\n", std::nullopt}, {u"\n", std::nullopt},     {u"12.5\r\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
    EXPECT_EQ(applyMoneyInputRule(QStringView(c.text)), c.result);
  }
}

// Types the text one character at a time, as a keyboard would.
void type(QLineEdit& field, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(&field, &press);
  }
}

TEST(MoneyInputRule, AFieldKeepsItsTextWhenAChangeIsRefused) {
  QLineEdit field;
  field.setValidator(moneyInputValidator());
  type(field, u"১২.৫"_qs);
  EXPECT_EQ(field.text(), u"12.5");
  type(field, u"0"_qs);
  EXPECT_EQ(field.text(), u"12.50");
  for (const QString& refused : {u"1"_qs, u"."_qs, u"-"_qs, u"x"_qs}) {
    type(field, refused);
    EXPECT_EQ(field.text(), u"12.50") << refused.toStdString();
    // The cursor must stay behind the last digit, so a refused key leaves no trace.
    EXPECT_EQ(field.cursorPosition(), 5);
  }
  // A Bengali digit typed in the middle is folded and the cursor moves past it.
  field.setCursorPosition(1);
  type(field, u"৩"_qs);
  EXPECT_EQ(field.text(), u"132.50");
  EXPECT_EQ(field.cursorPosition(), 2);
  // Both calls return the same object, so fields share it and must not delete it.
  EXPECT_EQ(moneyInputValidator(), moneyInputValidator());
}

// A lone point may be typed but is no amount. Values are compared, so 12.50 equals 12.5.
TEST(ParseMoneyInput, ReadsTheFieldOrGivesNothing) {
  EXPECT_EQ(parseMoneyInput(u"."), std::nullopt);
  EXPECT_EQ(parseMoneyInput(u"  "), std::nullopt);
  EXPECT_EQ(parseMoneyInput(u"abc"), std::nullopt);
  const auto whole = parseMoneyInput(u"12");
  ASSERT_TRUE(whole.has_value());
  EXPECT_EQ(*whole, Decimal(12));
  EXPECT_TRUE(whole->isWhole());
  EXPECT_EQ(parseMoneyInput(u" 12.50 "), Decimal::parse("12.5"));
  EXPECT_EQ(parseMoneyInput(u"12."), Decimal(12));
  EXPECT_EQ(parseMoneyInput(u".5"), Decimal::parse("0.5"));
}

}  // namespace
}  // namespace ivrelt
