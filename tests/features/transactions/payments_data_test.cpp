/*
 * Checks the rules behind the payments page as plain functions, with no window and no service. A
 * PaymentsQuery is the centre of the page's part: paymentsWith() edits it, paymentsSet() puts it
 * into the page's state, and the params functions turn it into a request. The other tests cover
 * how codes, amounts, waiting times and gateway events become texts and tones. Tables of cases
 * name the failing row through SCOPED_TRACE, and the tests share no state, so their order is free.
 */
#include <gtest/gtest.h>

#include <QDate>

#include <vector>

#include "core/api/generated/models/payments.h"
#include "features/transactions/model/payments_data.h"
#include "l10n/strings.h"

namespace ivrelt {
namespace {

// The shop's midnight is 18:00 UTC on the day before. For 1 to 3 March the window therefore opens
// on 28 February at 18:00, and it closes one millisecond before 4 March begins for the shop, which
// is 3 March at 17:59:59.999 UTC. The end belongs to the window.
TEST(PaymentsRules, TheWindowRunsFromTheFirstShopDayToAMillisecondBeforeTheDayAfterTheLast) {
  struct Case {
    const char* name;
    QDate first;
    QDate last;
    const char* from;
    const char* to;
  };
  const Case cases[] = {
      {"three days", QDate(2025, 3, 1), QDate(2025, 3, 3), "2025-02-28T18:00:00.000Z", "2025-03-03T17:59:59.999Z"},
      {"one day", QDate(2025, 3, 1), QDate(2025, 3, 1), "2025-02-28T18:00:00.000Z", "2025-03-01T17:59:59.999Z"},
      {"across the year", QDate(2024, 12, 31), QDate(2025, 1, 1), "2024-12-30T18:00:00.000Z",
       "2025-01-01T17:59:59.999Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaymentsQuery query;
    query.firstDay = c.first;
    query.lastDay = c.last;
    const std::optional<PaymentsWindow> window = paymentsWindow(query);
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->from.toIso8601(), c.from);
    EXPECT_EQ(window->to.toIso8601(), c.to);
  }
  // Both days are needed. With one alone, or with none, there is no window rather than a half-open
  // one.
  PaymentsQuery onlyFirst;
  onlyFirst.firstDay = QDate(2025, 3, 1);
  EXPECT_FALSE(paymentsWindow(onlyFirst).has_value());
  EXPECT_FALSE(paymentsWindow(PaymentsQuery()).has_value());
}

// Codes are matched exactly: CAPTURED becomes "Paid", while the lower-case "captured" counts as
// unknown. An unknown code is shown as it came, in a neutral tone, so a new status stays readable.
TEST(PaymentsRules, StatusTextsAndTones) {
  const PosStrings en(QStringLiteral("en"));
  struct Case {
    const char* code;
    const char* text;
    Tone tone;
  };
  const Case cases[] = {
      {"INITIATED", "Started", Tone::warn},     {"PENDING", "Pending", Tone::warn},
      {"AUTHORIZED", "Authorised", Tone::info}, {"CAPTURED", "Paid", Tone::good},
      {"FAILED", "Failed", Tone::bad},          {"CANCELLED", "Cancelled", Tone::neutral},
      {"REFUNDED", "Refunded", Tone::neutral},  {"PROCESSING", "Processing", Tone::info},
      {"COMPLETED", "Completed", Tone::good},   {"ON_HOLD", "ON_HOLD", Tone::neutral},
      {"captured", "captured", Tone::neutral},  {"", "", Tone::neutral},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(paymentStatusText(en, QString::fromUtf8(c.code)), QString::fromUtf8(c.text));
    EXPECT_EQ(paymentTone(QString::fromUtf8(c.code)), c.tone);
  }
  const PosStrings bn(QStringLiteral("bn"));
  // Only the difference from English is checked, so the Bengali wording can change freely. An
  // unknown code reads the same in both languages.
  EXPECT_NE(paymentStatusText(bn, QStringLiteral("CAPTURED")), QStringLiteral("Paid"));
  EXPECT_EQ(paymentStatusText(bn, QStringLiteral("ON_HOLD")), QStringLiteral("ON_HOLD"));
}

// The result is true where the amount shows as a dash: zero, below zero, not a number, or with
// more than two decimals. So 12.505 is a dash and not 12.51, while spaces around the number, a
// missing leading zero and Bengali digits are accepted.
TEST(PaymentsRules, AmountsThatShowAsADash) {
  struct Case {
    const char* text;
    bool dash;
  };
  const Case cases[] = {
      {"0.00", true},   {"", true},        {"abc", true},    {"-5.00", true},  {"0", true},   {".0", true},
      {"12.50", false}, {" 12.5 ", false}, {"১২.৫০", false}, {"12.505", true}, {".5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseMoneyOrZero(QString::fromUtf8(c.text)), c.dash);
  }
}

TEST(PaymentsRules, ConversionPendingAndMinutes) {
  // A whole of zero or less gives no ratio, so nothing is divided by it.
  EXPECT_FALSE(conversion(0, 0).has_value());
  EXPECT_FALSE(conversion(5, 0).has_value());
  EXPECT_FALSE(conversion(1, -2).has_value());
  EXPECT_DOUBLE_EQ(*conversion(3, 4), 0.75);
  // Rounded to whole percents with halves going up: 2 of 3 is 66.7 and shows 67%, 1 of 8 is 12.5
  // and shows 13%. No ratio shows a dash, not 0%.
  EXPECT_EQ(ratioPercentText(conversion(2, 3)), QStringLiteral("67%"));
  EXPECT_EQ(ratioPercentText(conversion(1, 8)), QStringLiteral("13%"));
  EXPECT_EQ(ratioPercentText(std::nullopt), QStringLiteral("\u2014"));

  // The limit is half an hour, and exactly 1800 seconds is still within it.
  EXPECT_FALSE(pendingNeedsAttention(1800));
  EXPECT_TRUE(pendingNeedsAttention(1801));
  EXPECT_FALSE(pendingNeedsAttention(0));

  struct Case {
    double seconds;
    qint64 minutes;
  };
  // Rounded to the nearest minute: 90 seconds are 1.5 and give 2, 89 are 1.48 and give 1, and 2000
  // are 33.3 and give 33. A wait of 1801 seconds thus needs attention and would still read as 30
  // minutes.
  const Case minutes[] = {{2000, 33}, {1800, 30}, {90, 2}, {89, 1}, {29, 0}, {0, 0}};
  for (const Case& c : minutes) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(waitingMinutes(c.seconds), c.minutes);
  }
}

// Dots and underscores separate words, the rest is lower-cased and the first letter raised, so IPN
// loses its capitals. Separators at the front are dropped, and a code made of nothing else shows a
// dash.
TEST(PaymentsRules, EventCodesForPeople) {
  struct Case {
    const char* code;
    const char* text;
  };
  const Case cases[] = {
      {"payment.captured", "Payment captured"},
      {"IPN_RECEIVED", "Ipn received"},
      {"gateway.refund_failed", "Gateway refund failed"},
      {"   ", "\u2014"},
      {"", "\u2014"},
      {"._.", "\u2014"},
      {" .created", "Created"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(humanizeEvent(QString::fromUtf8(c.code)), QString::fromUtf8(c.text));
  }
}

// Case does not matter and a word counts wherever it stands, so "unpaid_reminder" is good because
// it contains "paid". "refunded" is bad, but "refund.completed" has none of the words looked for
// and stays neutral.
TEST(PaymentsRules, EventToneIsBySubstring) {
  struct Case {
    const char* event;
    Tone tone;
  };
  const Case cases[] = {
      {"payment.captured", Tone::good},
      {"PAYMENT.AUTHORIZED", Tone::good},
      {"ipn.verified", Tone::good},
      {"settled", Tone::good},
      {"unpaid_reminder", Tone::good},
      {"payment.failed", Tone::bad},
      {"order.cancelled", Tone::bad},
      {"session.expired", Tone::bad},
      {"refunded", Tone::bad},
      {"refund.completed", Tone::neutral},
      {"created", Tone::neutral},
      {"", Tone::neutral},
      // "paid" wins over "failed" when both are in the text.
      {"paid_then_failed", Tone::good},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    EXPECT_EQ(eventTone(QString::fromUtf8(c.event)), c.tone);
  }
}

// The service lists the oldest entry first and the lines come out reversed. Of the five entries,
// the text and the array are dropped because they are not objects, which leaves three lines.
TEST(PaymentsRules, EventLogNewestFirstWithExtrasInMemberOrder) {
  const std::vector<api::AnyJson> entries{
      api::AnyJson(Json{{"event", "created"}, {"at", "2025-03-01T10:00:00Z"}}),
      api::AnyJson(Json("a text, not an object")),
      api::AnyJson(Json::array({1, 2})),
      api::AnyJson(Json{{"event", "captured"}, {"at", "x"}, {"code", "00"}, {"note", nullptr}}),
      api::AnyJson(Json{{"zeta", 1}, {"event", 7}, {"alpha", true}, {"at", 5}, {"detail", {{"k", "v"}}}}),
  };
  const std::vector<EventLine> lines = eventLines(entries);
  ASSERT_EQ(lines.size(), 3u);
  // An event or a time that is not text counts as missing. The 7 and the 5 do not turn up among
  // the extras either.
  EXPECT_EQ(lines[0].event, QString());
  EXPECT_FALSE(lines[0].at.has_value());
  // Members keep the order they were sent in, zeta before alpha, and a nested object is written as
  // compact JSON.
  EXPECT_EQ(lines[0].extras, QStringLiteral("zeta: 1 \u00b7 alpha: true \u00b7 detail: {\"k\":\"v\"}"));
  EXPECT_EQ(lines[1].event, QStringLiteral("captured"));
  // The text "x" is no time, so the line stays without one. Its null note is left out of the
  // extras.
  EXPECT_FALSE(lines[1].at.has_value());
  EXPECT_EQ(lines[1].extras, QStringLiteral("code: 00"));
  EXPECT_EQ(lines[2].event, QStringLiteral("created"));
  ASSERT_TRUE(lines[2].at.has_value());
  EXPECT_EQ(lines[2].at->toIso8601(), QStringLiteral("2025-03-01T10:00:00.000Z"));
  EXPECT_EQ(lines[2].extras, QString());
  EXPECT_TRUE(eventLines({}).empty());
}

TEST(PaymentsQueryRules, TheRequestCarriesOnlyWhatIsSetAndTheFailedViewAlwaysAsksForFailed) {
  PaymentsQuery query;
  api::AppPaymentsListQuery first = paymentsListParams(query);
  EXPECT_EQ(first.page, 1);
  EXPECT_EQ(first.limit, kPaymentsPageSize);
  // An unset filter is left out of the request instead of being sent empty.
  EXPECT_FALSE(first.status || first.provider || first.from || first.to || first.q);

  query.status = QStringLiteral("PENDING");
  query.provider = QStringLiteral("BKASH");
  query.q = QStringLiteral("TRX9");
  query.page = 3;
  const api::AppPaymentsListQuery all = paymentsListParams(query);
  EXPECT_EQ(all.page, 3);
  EXPECT_EQ(all.status->toString(), QStringLiteral("PENDING"));
  EXPECT_EQ(all.provider->toString(), QStringLiteral("BKASH"));
  EXPECT_EQ(all.q, QStringLiteral("TRX9"));

  // The failed view replaces the status only while the request is built, for the list and the
  // export alike. The query still holds PENDING, which is why it applies again in the first view.
  query.view = PaymentsView::failed;
  EXPECT_EQ(paymentsListParams(query).status->toString(), QStringLiteral("FAILED"));
  EXPECT_EQ(paymentsExportParams(query).status->toString(), QStringLiteral("FAILED"));
  query.view = PaymentsView::all;
  EXPECT_EQ(paymentsListParams(query).status->toString(), QStringLiteral("PENDING"));

  // A code outside the enumerations is never sent as a value the service cannot read.
  query.status = QStringLiteral("SOMETHING");
  query.provider = QStringLiteral("PIGEON");
  // An unknown code leaves its filter out, so the request asks for payments of every status and
  // gateway.
  EXPECT_FALSE(paymentsListParams(query).status.has_value());
  EXPECT_FALSE(paymentsListParams(query).provider.has_value());

  // The refunds request carries its page as text, unlike the payments request, where it is a
  // number.
  EXPECT_EQ(refundsListParams({.page = 2, .status = std::nullopt}).page, QStringLiteral("2"));
  EXPECT_FALSE(refundsListParams({.page = 2, .status = std::nullopt}).status.has_value());
}

TEST(PaymentsQueryRules, EveryChangeGoesBackToPageOneAndOnlyANewViewDropsThePick) {
  PaymentsPageState state;
  state.query.page = 3;
  state.query.status = QStringLiteral("CAPTURED");
  state.selected = QStringLiteral("pay-1");

  // paymentsWith() returns an edited copy with the page set back from 3 to 1, since a new search
  // may not reach a third page. The status is kept.
  const PaymentsQuery searched = paymentsWith(state.query, [](PaymentsQuery& q) { q.q = QStringLiteral("A"); });
  EXPECT_EQ(searched.page, 1);
  EXPECT_EQ(searched.status, QStringLiteral("CAPTURED"));
  PaymentsPageState same = paymentsSet(state, searched);
  EXPECT_EQ(same.selected, QStringLiteral("pay-1"));

  // Turning a page changes the query directly. Through paymentsWith() the 5 would become 1.
  PaymentsQuery paged = state.query;
  paged.page = 5;
  EXPECT_EQ(paymentsSet(state, paged).selected, QStringLiteral("pay-1"));
  EXPECT_EQ(paymentsSet(state, paged).query.status, QStringLiteral("CAPTURED"));

  const PaymentsQuery failed = paymentsWith(state.query, [](PaymentsQuery& q) { q.view = PaymentsView::failed; });
  // The pick is dropped because the view of the new query differs from the one in the state. The
  // status stays inside the query although the failed view does not use it.
  const PaymentsPageState moved = paymentsSet(state, failed);
  EXPECT_FALSE(moved.selected.has_value());
  EXPECT_EQ(moved.query.page, 1);
  // Back in the first view the status picked there applies again.
  const PaymentsQuery back = paymentsWith(moved.query, [](PaymentsQuery& q) { q.view = PaymentsView::all; });
  EXPECT_EQ(paymentsListParams(back).status->toString(), QStringLiteral("CAPTURED"));

  // Equal queries are one family member; the view is part of the key.
  PaymentsQuery a;
  PaymentsQuery b;
  // Equal queries must hash alike, or a lookup would miss the member already there. Two queries
  // that differ in the view alone must be unequal, or the views would share one loaded list.
  EXPECT_EQ(qHash(a), qHash(b));
  b.view = PaymentsView::refunds;
  EXPECT_NE(a, b);
  EXPECT_NE(qHash(a), qHash(b));
}

// The name is looked for in the catalogue first, then among the common names, and last the code
// itself is shown: UPAY has no common name and stays UPAY until the catalogue calls it "Upay
// wallet".
TEST(PaymentsRules, GatewayNamesComeFromTheCatalogueElseTheCommonName) {
  const PosStrings en(QStringLiteral("en"));
  const GatewayLabel none = gatewayLabelOf(en, nullptr);
  EXPECT_EQ(none(QStringLiteral("BKASH")), QStringLiteral("bKash"));
  EXPECT_EQ(none(QStringLiteral("COD")), QStringLiteral("Cash on delivery"));
  EXPECT_EQ(none(QStringLiteral("UPAY")), QStringLiteral("UPAY"));
  EXPECT_EQ(none(QString()), QString());

  std::vector<api::GatewayCatalogueEntryDto> catalogue(2);
  catalogue[0].provider = api::GatewayCatalogueEntryDtoProvider::fromJson(QStringLiteral("UPAY"));
  catalogue[0].label = QStringLiteral("Upay wallet");
  catalogue[1].provider = api::GatewayCatalogueEntryDtoProvider::fromJson(QStringLiteral("PIGEON"));
  catalogue[1].label = QStringLiteral("Unknown gateway");
  const GatewayLabel named = gatewayLabelOf(en, &catalogue);
  EXPECT_EQ(named(QStringLiteral("UPAY")), QStringLiteral("Upay wallet"));
  EXPECT_EQ(named(QStringLiteral("BKASH")), QStringLiteral("bKash"));
  // A catalogue value outside the enumeration names nothing, also not the empty code.
  EXPECT_EQ(named(QString()), QString());
}

}  // namespace
}  // namespace ivrelt
