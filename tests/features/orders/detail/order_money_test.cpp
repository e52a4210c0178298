// The typed-money rules of the order screens: reading, checking, what may be refunded, and the
// JSON number an amount is sent as.
#include <gtest/gtest.h>

#include <vector>

#include "core/orders/order_money.h"

namespace ivrelt::orders {
namespace {

// The expected text is the parsed Decimal printed back, so trailing zeros are gone: "12.50" must
// come out as "12.5" and "১২৫০.৫০" as "1250.5". Blanks are accepted around the amount but not
// inside it, and of the two non-Latin digit rows only the Bengali one is an amount.
TEST(OrderMoney, ParseAmountReadsOnlyPlainAmountsOfAtMostTwoDecimals) {
  struct Case {
    const char* name;
    const char* typed;
    const char* want;  // nullptr: not an amount
  };
  const Case cases[] = {
      {"whole", "12", "12"},
      {"one decimal", "12.5", "12.5"},
      {"two decimals", "12.50", "12.5"},
      {"leading point", ".5", "0.5"},
      {"leading point, two decimals", ".75", "0.75"},
      {"blanks around", "  99.9 ", "99.9"},
      {"Bengali digits", "১২০", "120"},
      {"Bengali with decimals", "১২৫০.৫০", "1250.5"},
      {"empty", "", nullptr},
      {"point without decimals", "7.", nullptr},
      {"three decimals", "12.345", nullptr},
      {"negative", "-5", nullptr},
      {"thousands separator", "1,200", nullptr},
      {"inner blank", "12 50", nullptr},
      {"lone point", ".", nullptr},
      {"exponent", "1e3", nullptr},
      {"other script's digits", "١٢", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Decimal> got = parseAmount(QString::fromUtf8(c.typed));
    if (c.want == nullptr) {
      EXPECT_FALSE(got.has_value()) << got->toStdString();
    } else {
      // Stops the test before the next line dereferences an empty optional.
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(got->toStdString(), c.want);
    }
  }
}

// The limit of 100 is inclusive: "100" passes and "100.01" is tooMuch. Zero is invalid rather than
// acceptable, in the same class as text that cannot be read, so a caller sees no problem only for
// amounts above 0 and up to the limit.
TEST(OrderMoney, CheckAmountAcceptsUpToTheLargestAllowed) {
  struct Case {
    const char* name;
    const char* typed;
    std::optional<AmountProblem> want;
  };
  const Case cases[] = {
      {"the largest exactly", "100", std::nullopt},
      {"a cent over", "100.01", AmountProblem::tooMuch},
      {"below", "0.01", std::nullopt},
      {"zero", "0", AmountProblem::invalid},
      {"zero with decimals", "0.00", AmountProblem::invalid},
      {"unreadable", "abc", AmountProblem::invalid},
      {"empty", "", AmountProblem::invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(checkAmount(QString::fromUtf8(c.typed), Decimal(100)), c.want);
  }
}

// 500.00 less 120.50 leaves 379.5, while 100 less 150 would be -50 and is held at 0. Text that is
// not money counts as 0 on either side: an unreadable paid amount leaves nothing to refund, and an
// unreadable refund leaves the full 300.
TEST(OrderMoney, RefundableOnOrderIsPaidLessRefundedNeverBelowZero) {
  EXPECT_EQ(refundableOnOrder(QStringLiteral("500.00"), QStringLiteral("120.50")).toStdString(), "379.5");
  EXPECT_EQ(refundableOnOrder(QStringLiteral("500.00"), QStringLiteral("500.00")), Decimal());
  EXPECT_EQ(refundableOnOrder(QStringLiteral("100"), QStringLiteral("150")), Decimal());
  EXPECT_EQ(refundableOnOrder(QStringLiteral("not money"), QStringLiteral("0")), Decimal());
  EXPECT_EQ(refundableOnOrder(QStringLiteral("300"), QStringLiteral("n/a")), Decimal(300));
}

TEST(OrderMoney, RefundableOnPaymentCountsOnlyCapturedMoneyLessRefundsNotFailed) {
  // Against a captured payment of 500 these take off 100 + 50 = 150, which leaves 350. The FAILED
  // 200 gives its money back to the balance and "junk" counts as 0. Against a payment of 100 the
  // same 150 is held at 0.
  const std::vector<RefundPair> refunds{{QStringLiteral("100"), QStringLiteral("COMPLETED")},
                                        {QStringLiteral("50"), QStringLiteral("PENDING")},
                                        {QStringLiteral("200"), QStringLiteral("FAILED")},
                                        {QStringLiteral("junk"), QStringLiteral("PROCESSING")}};
  struct Case {
    const char* name;
    const char* amount;
    std::vector<RefundPair> refunds;
    const char* status;
    const char* want;
  };
  const Case cases[] = {
      {"captured, no refunds", "500", {}, "CAPTURED", "500"},
      {"completed and pending spent, failed not, unreadable as 0", "500", refunds, "CAPTURED", "350"},
      {"completed payment is not captured", "500", {}, "COMPLETED", "0"},
      {"failed payment", "500", {}, "FAILED", "0"},
      {"pending payment", "500", {}, "PENDING", "0"},
      {"refunded beyond the amount", "100", refunds, "CAPTURED", "0"},
      {"unreadable amount", "lots", {}, "CAPTURED", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refundableOnPayment(QString::fromUtf8(c.amount), c.refunds, QString::fromUtf8(c.status)).toStdString(),
              c.want);
  }
}

// The JSON type follows the value and not the typing: "1250.00" has no fraction left and goes out
// as the integer 1250, while 99.9 must print as 99.9 with no binary rounding digits behind it.
TEST(OrderMoney, ApiNumberSendsWholeAmountsAsIntegersAndKeepsTypedDecimals) {
  const Json whole = apiNumber(*parseAmount(u"1250"));
  EXPECT_TRUE(whole.is_number_integer());
  EXPECT_EQ(whole.dump(), "1250");
  const Json cents = apiNumber(*parseAmount(u"99.9"));
  EXPECT_TRUE(cents.is_number_float());
  EXPECT_EQ(cents.dump(), "99.9");
  EXPECT_EQ(apiNumber(*parseAmount(u"1250.00")).dump(), "1250");
  EXPECT_EQ(apiNumber(*parseAmount(u".75")).dump(), "0.75");
}

}  // namespace
}  // namespace ivrelt::orders
