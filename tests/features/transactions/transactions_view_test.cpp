// What the payments page and a payment's panel show, computed from the service's answers.
#include <gtest/gtest.h>

#include <QDate>

#include <optional>

#include "core/access/shop_access.h"
#include "core/format/dates.h"
#include "core/money/money.h"
#include "features/transactions/model/transactions_view.h"
#include "l10n/strings.h"
#include "transactions_rig.h"

namespace ivrelt {
namespace {

// Built on first use and shared by the tests here, which read it by const reference.
const PosStrings& english() {
  static const PosStrings strings(QStringLiteral("en"));
  return strings;
}

// Goes through the JSON form of the access answer, so the rights are parsed by AppAccessDto as
// well as read by ShopAccess.
ShopAccess accessWith(std::initializer_list<const char*> permissions) {
  std::vector<std::string> keys;
  for (const char* p : permissions) keys.emplace_back(p);
  return ShopAccess(api::AppAccessDto::fromJson(test::payAccessOf(keys)));
}

// Only the id, amount and status vary, as those are what the refund tests turn on; the currency
// and the time are fixed.
Json refundJson(const char* id, const char* amount, const char* status) {
  return Json{{"id", id},
              {"amount", amount},
              {"currency", "BDT"},
              {"status", status},
              {"createdAt", "2025-03-02T04:00:00.000Z"}};
}

// Lays the given fields over the standard payment and computes its panel view. Left out, the
// access holds all three rights, so a test that names no access sees actions limited by the
// payment alone; std::nullopt stands for rights that have not arrived.
PaymentDetailView detailOf(Json extra,
                           std::optional<ShopAccess> access = accessWith({"payments.read", "payments.refund",
                                                                          "orders.read"})) {
  const api::PaymentDetailDto payment =
      api::PaymentDetailDto::fromJson(test::paymentDetailJson("p1", std::move(extra)));
  return paymentDetailView(english(), payment, gatewayLabelOf(english(), nullptr), access);
}

TEST(PaymentsPageView, TheCardsGiveTheWaitAndTheConversionAndTheAlertOnlyPastHalfAnHour) {
  struct Case {
    const char* name;
    double oldest;
    const char* awaitingHint;
    bool alert;
  };
  // 2,000 seconds are 33.3 minutes, shown as 33. Exactly 1,800 seconds show 30 minutes but raise
  // no alert, so the limit itself is still allowed. An oldest wait of zero gives words in place of
  // a duration.
  const Case cases[] = {
      {"2,000 seconds", 2000, "Oldest 33 min", true},
      {"exactly half an hour", 1800, "Oldest 30 min", false},
      {"nothing waiting", 0, "Nothing waiting", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const api::PaymentStatsDto stats = api::PaymentStatsDto::fromJson(test::statsJson(30, c.oldest));
    int awaitingTaps = 0;
    int refundTaps = 0;
    const std::vector<ListStat> cards = paymentStatCards(
        english(), stats, QStringLiteral("BDT"), [&] { ++awaitingTaps; }, [&] { ++refundTaps; });
    ASSERT_EQ(cards.size(), 5u);
    EXPECT_EQ(cards[0].label, QStringLiteral("Collected"));
    EXPECT_EQ(cards[0].value, money(QStringLiteral("2000.00"), u"BDT"));
    EXPECT_EQ(cards[0].hint, QStringLiteral("Measured over 30 days"));
    // 2 of 3 is 66.7 percent, rounded to the nearest whole number.
    EXPECT_EQ(cards[1].value, QStringLiteral("67%"));
    EXPECT_EQ(cards[1].hint, QStringLiteral("2 of 3 attempts"));
    EXPECT_EQ(cards[2].label, QStringLiteral("Awaiting confirmation"));
    EXPECT_EQ(cards[2].value, QStringLiteral("1"));
    EXPECT_EQ(cards[2].hint, QString::fromUtf8(c.awaitingHint));
    EXPECT_EQ(cards[4].hint, QStringLiteral("A blank fee is unknown, not zero"));
    // These three cards carry an empty function, which is how a card says that it cannot be
    // tapped; calling one would throw.
    EXPECT_FALSE(cards[0].onTap || cards[1].onTap || cards[4].onTap);
    // One tap on each card must leave both counters at 1; two cards running the same callback
    // would leave 2 and 0.
    cards[2].onTap();
    cards[3].onTap();
    EXPECT_EQ(awaitingTaps, 1);
    EXPECT_EQ(refundTaps, 1);
    const std::optional<QString> alert = pendingAlert(english(), stats);
    EXPECT_EQ(alert.has_value(), c.alert);
    // Only the 2,000 second case gets here, hence the fixed 33. The check covers the opening
    // sentence and leaves the rest of the text free.
    if (alert) EXPECT_TRUE(alert->startsWith(QStringLiteral("A payment has been waiting 33 minutes.")));
  }
  // With no attempts there is nothing to divide by, so the conversion card shows a dash instead of
  // a percentage. The 7 passed here is the number of days that the first card's hint repeats.
  Json none = test::statsJson(7);
  none["totals"]["attempts"] = 0;
  none["totals"]["captured"] = 0;
  const std::vector<ListStat> empty = paymentStatCards(
      english(), api::PaymentStatsDto::fromJson(none), QStringLiteral("BDT"), [] {}, [] {});
  EXPECT_EQ(empty[1].value, QStringLiteral("\u2014"));
  EXPECT_EQ(empty[0].hint, QStringLiteral("Measured over 7 days"));
}

TEST(PaymentsPageView, ByMethodRowsShowADashForAZeroFeeAndTheRateAsAPercent) {
  Json stats = test::statsJson(30);
  // The second row starts as a copy of the first, so it differs only in the provider, the rate and
  // the fees changed below.
  Json second = stats["byProvider"][0];
  second["provider"] = "SOMETHING_NEW";
  // The rate is removed, not set to zero: a missing rate has to become a dash, since 0% would
  // claim that every attempt failed.
  second.erase("conversionRate");
  second["fees"] = "12.50";
  stats["byProvider"].push_back(second);
  const std::vector<TableRow> rows =
      byMethodRows(api::PaymentStatsDto::fromJson(stats), gatewayLabelOf(english(), nullptr), QStringLiteral("BDT"));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].cells[0].text, QStringLiteral("bKash"));
  EXPECT_EQ(rows[0].cells[3].text, QStringLiteral("67%"));
  EXPECT_EQ(rows[0].cells[5].text, QStringLiteral("\u2014"));
  EXPECT_EQ(rows[0].cells[6].text, money(QStringLiteral("300.00"), u"BDT"));
  // An enumeration value this program does not know reaches the label as the empty code.
  EXPECT_EQ(rows[1].cells[0].text, QString());
  EXPECT_EQ(rows[1].cells[3].text, QStringLiteral("\u2014"));
  // A fee of 12.50 in the same column comes out as money, so the dash in the first row depends on
  // that row's fee.
  EXPECT_EQ(rows[1].cells[5].text, money(QStringLiteral("12.50"), u"BDT"));
  EXPECT_EQ(byMethodHeaders(english()).size(), 8);
}

// A payment is one table cell that carries the whole row: the order and shopper in text, the
// amount in end, the gateway line in sub, the time paid in endSub, and the badges.
TEST(PaymentsPageView, RowsNameTheOrderTheShopperAndWhatTheGatewaySaid) {
  const GatewayLabel label = gatewayLabelOf(english(), nullptr);
  struct Case {
    const char* name;
    Json extra;
    const char* first;
    QString amount;
    const char* second;
    std::size_t badges;
  };
  // Without an order number the order id stands in, cut to eight characters: abcdefghijk gives
  // #abcdefgh, while abc is kept whole. A failure message takes the place of the gateway reference
  // and keeps its angle brackets as plain characters. An amount paid in another currency replaces
  // the BDT amount, sandbox adds a second badge, and a missing reference leaves the method alone
  // with no separator after it.
  const Case cases[] = {
      {"captured", Json::object(), "#10a \u00b7 Rahim Uddin", money(QStringLiteral("1000.00"), u"BDT"),
       "bKash \u00b7 TRXa", 1},
      {"no number, no name", Json{{"orderNumber", nullptr}, {"customerName", nullptr}, {"orderId", "abcdefghijk"}},
       "#abcdefgh \u00b7 Customer", money(QStringLiteral("1000.00"), u"BDT"), "bKash \u00b7 TRXa", 1},
      {"short order id", Json{{"orderNumber", nullptr}, {"orderId", "abc"}}, "#abc \u00b7 Rahim Uddin",
       money(QStringLiteral("1000.00"), u"BDT"), "bKash \u00b7 TRXa", 1},
      {"failed with a message", Json{{"status", "FAILED"}, {"failureMessage", "Insufficient <b>balance</b>"}},
       "#10a \u00b7 Rahim Uddin", money(QStringLiteral("1000.00"), u"BDT"), "bKash \u00b7 Insufficient <b>balance</b>",
       1},
      {"paid abroad, sandbox",
       Json{{"presentmentAmount", "9.20"}, {"presentmentCurrency", "USD"}, {"sandbox", true}, {"providerRef", nullptr}},
       "#10a \u00b7 Rahim Uddin", money(QStringLiteral("9.20"), u"USD"), "bKash", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TableRow row = paymentRow(english(), api::PaymentRowDto::fromJson(test::paymentRowJson("a", c.extra)), label);
    ASSERT_EQ(row.cells.size(), 1u);
    EXPECT_EQ(row.cells[0].text, QString::fromUtf8(c.first));
    EXPECT_EQ(row.cells[0].end, c.amount);
    EXPECT_EQ(row.cells[0].sub, QString::fromUtf8(c.second));
    EXPECT_EQ(row.cells[0].badges.size(), c.badges);
  }
  // 08:07 UTC is shown as 14:07, six hours ahead, with the day before the month.
  const TableRow paid = paymentRow(
      english(), api::PaymentRowDto::fromJson(test::paymentRowJson("a", {{"paidAt", "2025-03-05T08:07:00.000Z"}})),
      label);
  EXPECT_EQ(paid.cells[0].endSub, QStringLiteral("05/03/2025, 14:07"));
}

TEST(PaymentsPageView, PagesExportNameAndDates) {
  api::PaginationMetaDto meta;
  struct Case {
    std::int64_t totalPages;
    int pages;
  };
  // The page count is held between 1 and kPaymentsMaxPages: 0 and -3 both give 1, 4 stays 4, and
  // 5,000,000 is cut to the maximum. An empty list therefore still has one page.
  for (const Case& c : {Case{0, 1}, Case{-3, 1}, Case{4, 4}, Case{5'000'000, kPaymentsMaxPages}}) {
    SCOPED_TRACE(c.totalPages);
    meta.totalPages = api::JsonNumber(static_cast<long long>(c.totalPages));
    EXPECT_EQ(pagesOf(meta), c.pages);
  }
  // The day has no leading zero, so 5 March gives 5-Mar and not 05-Mar.
  EXPECT_EQ(paymentsExportName(QDate(2025, 3, 5)), QStringLiteral("payments-5-Mar-2025.csv"));
  EXPECT_EQ(paymentsExportName(QDate(2025, 12, 25)), QStringLiteral("payments-25-Dec-2025.csv"));
  PaymentsQuery query;
  // A query with no days set yields the prompt; once both are set, the label becomes the range.
  EXPECT_EQ(datesLabel(english(), query), QStringLiteral("Pick dates"));
  query.firstDay = QDate(2025, 3, 1);
  query.lastDay = QDate(2025, 3, 3);
  EXPECT_EQ(datesLabel(english(), query), QStringLiteral("1 Mar 2025 \u2013 3 Mar 2025"));
  // The sizes are fixed on purpose, so adding or dropping a choice fails here until the number is
  // changed too.
  EXPECT_EQ(methodChoices(english(), gatewayLabelOf(english(), nullptr)).size(), 12u);
  EXPECT_EQ(paymentStatusChoices(english()).size(), 8u);
  // Pins the order of the choices as well as the wording, since the label is looked up by
  // position.
  EXPECT_EQ(paymentStatusChoices(english())[4].label, QStringLiteral("Paid"));
}

TEST(PaymentPanelView, WhatIsLeftToRefundCountsEveryRefundButAFailedOne) {
  // The payment is 1,000.00. The completed 300.00 is taken off and the failed 200.00 is not, which
  // leaves 700.00.
  const PaymentDetailView open = detailOf(
      {{"refunds", Json::array({refundJson("r1", "300.00", "COMPLETED"), refundJson("r2", "200.00", "FAILED")})}});
  EXPECT_EQ(open.refundable.toStringFixed(2), QStringLiteral("700.00"));
  EXPECT_TRUE(open.refund);
  EXPECT_TRUE(open.requery);
  EXPECT_FALSE(open.processingNote);
  ASSERT_EQ(open.refunds.size(), 2u);
  EXPECT_EQ(open.refunds[1].cells[0].badges[0].text, QStringLiteral("Failed"));

  // A refund still in progress counts as spent: 1,000.00 less 300.00 and 700.00 is zero. Refunding
  // is then off, so the same money cannot be promised twice, and the note about a refund in
  // progress appears.
  const PaymentDetailView spent =
      detailOf({{"refunds", Json::array({refundJson("r1", "300.00", "COMPLETED"), refundJson("r2", "200.00", "FAILED"),
                                         refundJson("r3", "700.00", "PROCESSING")})}});
  EXPECT_TRUE(spent.refundable.isZero());
  EXPECT_FALSE(spent.refund);
  EXPECT_TRUE(spent.processingNote);

  // Nothing has been collected in these states, so nothing can be given back even though no refund
  // exists. Asking the gateway again stays possible, as the outcome may still change.
  for (const char* status : {"AUTHORIZED", "PENDING"}) {
    SCOPED_TRACE(status);
    const PaymentDetailView waiting = detailOf({{"status", status}});
    EXPECT_TRUE(waiting.refundable.isZero());
    EXPECT_FALSE(waiting.refund);
    EXPECT_TRUE(waiting.requery);
  }
}

TEST(PaymentPanelView, TheActionsFollowTheGatewayAndTheMembersRights) {
  struct Case {
    const char* name;
    const char* provider;
    std::optional<ShopAccess> access;
    bool requery;
    bool refund;
    bool openOrder;
  };
  // The first case allows everything, and the others show what switches each action off. Cash on
  // delivery, by hand and bank transfer have no requery or refund, even for a member who may
  // refund. Requery works with the read right alone, refund needs its own right, and opening the
  // order needs orders.read. Until the rights are known, all three stay off.
  const Case cases[] = {
      {"every right", "BKASH", accessWith({"payments.read", "payments.refund", "orders.read"}), true, true, true},
      {"cash on delivery", "COD", accessWith({"payments.read", "payments.refund", "orders.read"}), false, false, true},
      {"by hand", "MANUAL", accessWith({"payments.read", "payments.refund"}), false, false, false},
      {"bank transfer", "BANK_TRANSFER", accessWith({"payments.read", "payments.refund"}), false, false, false},
      {"no refund right", "NAGAD", accessWith({"payments.read"}), true, false, false},
      {"rights still loading", "BKASH", std::nullopt, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A case holding std::nullopt passes it as a real argument, so the default rights of detailOf
    // do not step in.
    const PaymentDetailView v = detailOf({{"provider", c.provider}}, c.access);
    EXPECT_EQ(v.requery, c.requery);
    EXPECT_EQ(v.refund, c.refund);
    EXPECT_EQ(v.openOrderId.has_value(), c.openOrder);
  }
}

TEST(PaymentPanelView, HeaderFactsAndReferences) {
  // Fills in the optional fields, so that the optional badges and facts appear; the bare payment
  // further down shows what remains without them.
  const PaymentDetailView full = detailOf({{"attempt", 2},
                                           {"sandbox", true},
                                           {"presentmentAmount", "9.20"},
                                           {"presentmentCurrency", "USD"},
                                           {"feeAmount", "18.00"},
                                           {"merchantRef", "ORD-1001-2"},
                                           {"failureMessage", "Timed out"}});
  EXPECT_EQ(full.title, QStringLiteral("bKash \u00b7 #1001"));
  // Sandbox and a second attempt each add a badge to the one that the bare payment also has.
  ASSERT_EQ(full.badges.size(), 3u);
  EXPECT_EQ(full.badges[1].label, QStringLiteral("Test"));
  EXPECT_EQ(full.badges[2].label, QStringLiteral("Attempt 2"));
  EXPECT_EQ(full.badges[2].tone, Tone::info);
  QStringList labels;
  for (const DetailFact& f : full.facts) labels << f.label;
  // Compares the whole list, so a fact that is missing, extra or out of order fails. Shopper paid
  // is present because 9.20 USD differs from the shop's own currency.
  EXPECT_EQ(labels, (QStringList{"Customer", "Customer phone", "Method", "Amount", "Shopper paid", "Gateway fee",
                                 "Started", "Paid"}));
  EXPECT_EQ(full.facts[4].value, money(QStringLiteral("9.20"), u"USD"));
  EXPECT_TRUE(full.facts[3].emphasised);
  EXPECT_EQ(full.gatewaySaid, QStringLiteral("Gateway said: Timed out"));
  ASSERT_EQ(full.references.size(), 2u);
  EXPECT_EQ(full.references[0].label, QStringLiteral("Gateway reference"));
  EXPECT_EQ(full.references[1].label, QStringLiteral("Our reference"));

  // Has no order, gateway reference, time paid or events. Its presentment amount is given but
  // equals the amount in BDT, which must not bring up Shopper paid.
  const PaymentDetailView bare = detailOf({{"order", nullptr},
                                           {"providerRef", nullptr},
                                           {"merchantRef", "ORD-9"},
                                           {"presentmentAmount", "1000.00"},
                                           {"presentmentCurrency", "BDT"},
                                           {"paidAt", nullptr},
                                           {"events", Json::array()}});
  // Without an order the number is empty, but the # stays in the title.
  EXPECT_EQ(bare.title, QStringLiteral("bKash \u00b7 #"));
  EXPECT_EQ(bare.badges.size(), 1u);
  EXPECT_FALSE(bare.openOrderId.has_value());
  // Refund is off although detailOf gives this payment every right by default.
  EXPECT_FALSE(bare.refund);
  labels.clear();
  for (const DetailFact& f : bare.facts) labels << f.label;
  // The phone and Shopper paid drop out altogether, while Gateway fee and Paid stay in the list
  // with a text that stands for the missing value.
  EXPECT_EQ(labels, (QStringList{"Customer", "Method", "Amount", "Gateway fee", "Started", "Paid"}));
  EXPECT_EQ(bare.facts[0].value, QStringLiteral("Customer"));
  // An unknown fee is put into words, because a zero would read as a payment that cost nothing.
  EXPECT_EQ(bare.facts[3].value, QStringLiteral("Not reported"));
  EXPECT_EQ(bare.facts[5].value, QStringLiteral("\u2014"));
  ASSERT_EQ(bare.references.size(), 2u);
  // With no gateway reference, our own moves up to first place. The gateway's line follows with a
  // placeholder, which is not copyable because it is no reference.
  EXPECT_EQ(bare.references[0].label, QStringLiteral("Our reference"));
  EXPECT_TRUE(bare.references[0].copyable);
  EXPECT_EQ(bare.references[1].value, QStringLiteral("Not issued yet"));
  EXPECT_FALSE(bare.references[1].copyable);
  EXPECT_TRUE(bare.events.empty());

  // With nothing overridden, the standard payment brings its own two events. The first cell of an
  // event carries the tone and the second the text; the capture is good, the other event neutral.
  const PaymentDetailView logged = detailOf(Json::object());
  ASSERT_EQ(logged.events.size(), 2u);
  EXPECT_EQ(logged.events[0].cells[1].text, QStringLiteral("Payment captured"));
  EXPECT_EQ(logged.events[0].cells[0].tone, Tone::good);
  EXPECT_EQ(logged.events[1].cells[0].tone, Tone::neutral);
}

// The sentence gives the status, then the gateway's message if there is one, and the full stop
// comes after both. Of the three statuses only FAILED makes the toast bad; PENDING counts as good,
// since the question itself was answered.
TEST(PaymentPanelView, TheRequeryMessageSaysWhatTheGatewaySaid) {
  struct Case {
    const char* status;
    const char* message;
    const char* text;
    ToastTone tone;
  };
  const Case cases[] = {
      {"PAID", nullptr, "The gateway says: Paid.", ToastTone::good},
      {"FAILED", "Card declined", "The gateway says: Failed Card declined.", ToastTone::bad},
      {"PENDING", nullptr, "The gateway says: Pending.", ToastTone::good},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Json reply{{"status", c.status}};
    // The key is left out when the case has no message, so the reply is parsed without that field.
    if (c.message) reply["message"] = c.message;
    const RequeryToast toast = requeryToast(english(), api::PaymentReturnResultDto::fromJson(reply));
    EXPECT_EQ(toast.text, QString::fromUtf8(c.text));
    EXPECT_EQ(toast.tone, c.tone);
  }
}

}  // namespace
}  // namespace ivrelt
