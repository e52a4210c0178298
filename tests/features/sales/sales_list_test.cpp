// The sales list's rules without a screen: the filter record and what it sends, the page count,
// a sale's status and row, the summary cards with the manager's profit, and the search pause.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../../core/sse/fake_scheduler.h"
#include "core/list/debounce.h"
#include "features/sales/model/sales_list.h"
#include "sales_fixtures.h"

namespace ivrelt {
namespace {

// Labels and hints are compared as English text, so each view below is built with these strings.
const PosStrings kEnglish(QStringLiteral("en"));

// Gives a missing instant a text of its own, so a lost bound shows up as a readable mismatch
// instead of reading an empty optional.
QString iso(const std::optional<Instant>& instant) { return instant ? instant->toIso8601() : QStringLiteral("none"); }

// Runs each filter through both salesQuery and exportQuery. The shop's day starts six hours ahead
// of UTC: 15 December begins at 18:00 UTC on the 14th, and the upper bound is the start of the
// 16th, 18:00 UTC on the 15th.
TEST(SalesFilter, EachFilterBecomesTheQueryOfItsPage) {
  const QDate day(2026, 12, 15);
  const SalesFilter today = startFilter(day);
  // Expected query for one filter. An empty optional means that the field must be absent from the
  // query, not sent as empty text.
  struct Case {
    const char* name;
    SalesFilter filter;
    const char* from;
    const char* to;
    std::optional<QString> q;
    std::optional<QString> registerId;
    std::optional<QString> tender;
    int page;
  };
  const Case cases[] = {
      {"today only: the shop day runs 18:00 to 18:00 UTC", today, "2026-12-14T18:00:00.000Z",
       "2026-12-15T18:00:00.000Z", std::nullopt, std::nullopt, std::nullopt, 1},
      {"several days end where the day after the last begins", withRange(today, QDate(2026, 12, 1), day),
       "2026-11-30T18:00:00.000Z", "2026-12-15T18:00:00.000Z", std::nullopt, std::nullopt, std::nullopt, 1},
      {"a receipt number with blanks around it is sent without them", withSearch(today, QStringLiteral("  R-1001 ")),
       "2026-12-14T18:00:00.000Z", "2026-12-15T18:00:00.000Z", QStringLiteral("R-1001"), std::nullopt, std::nullopt, 1},
      {"a search of blanks is no search", withSearch(today, QStringLiteral("   ")), "2026-12-14T18:00:00.000Z",
       "2026-12-15T18:00:00.000Z", std::nullopt, std::nullopt, std::nullopt, 1},
      {"register and tender", withTender(withRegister(today, QStringLiteral("r-2")), QStringLiteral("BANK_TRANSFER")),
       "2026-12-14T18:00:00.000Z", "2026-12-15T18:00:00.000Z", std::nullopt, QStringLiteral("r-2"),
       QStringLiteral("BANK_TRANSFER"), 1},
      {"a chosen page", withPage(today, 3), "2026-12-14T18:00:00.000Z", "2026-12-15T18:00:00.000Z", std::nullopt,
       std::nullopt, std::nullopt, 3},
  };
  for (const Case& c : cases) {
    // Adds the case's name to a failure message, since the cases share the same assertions.
    SCOPED_TRACE(c.name);
    const api::AppPosSalesQuery query = salesQuery(c.filter);
    EXPECT_EQ(iso(query.from), QString::fromLatin1(c.from));
    EXPECT_EQ(iso(query.to), QString::fromLatin1(c.to));
    EXPECT_EQ(query.q, c.q);
    EXPECT_EQ(query.registerId, c.registerId);
    // The tender in the query is a generated type, so it is compared through the JSON text it
    // would send. The assertion before it keeps an empty optional from being read.
    if (c.tender) {
      ASSERT_TRUE(query.tender.has_value());
      EXPECT_EQ(QString::fromStdString(query.tender->toJson().get<std::string>()), *c.tender);
    } else {
      EXPECT_FALSE(query.tender.has_value());
    }
    EXPECT_EQ(query.page, c.page);

    // The export sends the same filters and never the list's page.
    const api::AppShopExportSalesQuery exported = exportQuery(c.filter);
    // Compared with the list's query, not with the table, so the two cannot drift apart unnoticed.
    EXPECT_EQ(iso(exported.from), iso(query.from));
    EXPECT_EQ(iso(exported.to), iso(query.to));
    EXPECT_EQ(exported.q, query.q);
    EXPECT_EQ(exported.registerId, query.registerId);
    // Checks that the tender is there or not; its value is compared for the list's query above.
    EXPECT_EQ(exported.tender.has_value(), query.tender.has_value());
  }
}

TEST(SalesFilter, EveryChangeButAPageGoesBackToPageOneAndEqualFiltersAreOneKey) {
  // Starts away from page 1, because from page 1 a change that forgot to reset the page would
  // still pass.
  const SalesFilter onPage4 = withPage(startFilter(QDate(2026, 12, 15)), 4);
  EXPECT_EQ(withSearch(onPage4, QStringLiteral("x")).page, 1);
  EXPECT_EQ(withRegister(onPage4, QStringLiteral("r-1")).page, 1);
  EXPECT_EQ(withTender(onPage4, QStringLiteral("CASH")).page, 1);
  EXPECT_EQ(withRange(onPage4, QDate(2026, 12, 1), QDate(2026, 12, 2)).page, 1);
  // The other direction: choosing a page must keep the search already set.
  EXPECT_EQ(withPage(withSearch(onPage4, QStringLiteral("x")), 2).q, QStringLiteral("x"));

  // Both texts trim to "017", so the two filters must compare equal and hash alike. With unequal
  // hashes, a hash lookup for the same filter could miss the entry made under the other spelling.
  const SalesFilter a = withSearch(startFilter(QDate(2026, 12, 15)), QStringLiteral(" 017 "));
  const SalesFilter b = withSearch(startFilter(QDate(2026, 12, 15)), QStringLiteral("017"));
  EXPECT_EQ(a, b);
  EXPECT_EQ(qHash(a), qHash(b));
  // An empty register id is a chosen register, not "all".
  EXPECT_NE(withRegister(a, QString()), a);

  // A date range alone does not count as filtering; a search, a register or a tender does. The
  // profit card and its request depend on this distinction.
  EXPECT_FALSE(startFilter(QDate(2026, 12, 15)).filtered());
  EXPECT_TRUE(a.filtered());
  EXPECT_TRUE(withRegister(startFilter(QDate(2026, 12, 15)), QStringLiteral("r")).filtered());
  EXPECT_TRUE(withTender(startFilter(QDate(2026, 12, 15)), QStringLiteral("DUE")).filtered());
}

// The cases overlap on purpose to pin the order of the rules: a REFUNDED status comes first, then
// an amount given back, then an unpaid sale, then paid. For example, UNPAID with 200.00 refunded
// reads "Part returned", not "On due", so swapping those two rules would fail here.
TEST(SaleStatus, TheFirstRuleThatHoldsNamesIt) {
  struct Case {
    const char* name;
    const char* payment;
    const char* status;
    const char* refunded;
    const char* label;
    Tone tone;
  };
  const Case cases[] = {
      {"refunded in full", "PAID", "REFUNDED", "1000.00", "Returned", Tone::bad},
      {"refunded even when unpaid", "UNPAID", "REFUNDED", "0", "Returned", Tone::bad},
      {"something came back", "UNPAID", "RETURNED", "200.00", "Part returned", Tone::warn},
      {"left on due", "UNPAID", "DELIVERED", "0.00", "On due", Tone::warn},
      {"an unreadable refund counts as 0", "PAID", "DELIVERED", "abc", "Paid", Tone::good},
      {"paid", "PAID", "DELIVERED", "0.00", "Paid", Tone::good},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Payment, status and refunded amount go in as the raw texts of the service, which is how the
    // "abc" case can reach the parsing.
    const StatusLabel got = saleStatus(kEnglish, QString::fromLatin1(c.payment), QString::fromLatin1(c.status),
                                       QString::fromLatin1(c.refunded));
    EXPECT_EQ(got.label, QString::fromLatin1(c.label));
    EXPECT_EQ(got.tone, c.tone);
  }
}

TEST(SaleRow, NetAfterReturnsTendersOnceAndAWalkIn) {
  // Cash is listed twice with another tender between, so the row has to drop repeats that are not
  // neighbours while keeping the order of first appearance.
  const api::SaleListItemDto partly = api::SaleListItemDto::fromJson(test::saleListItemJson(
      "o-7", {{"totalRefunded", "200.00"},
              {"tenders", Json::array({test::tenderJson("CASH", "300"), test::tenderJson("CARD", "500"),
                                       test::tenderJson("CASH", "200"), test::tenderJson("GIFT_CARD", "1")})},
              {"cashier", {{"id", "u-1"}, {"name", "Rahim"}}},
              {"registerName", "Front till"},
              {"customerName", "Nasrin"},
              {"phone", "01711000000"}}));
  const SaleRowView row = saleRowView(kEnglish, partly);
  EXPECT_EQ(row.net, money(Decimal(800), u"BDT"));
  EXPECT_EQ(row.struck, money(Decimal(1000), u"BDT"));
  EXPECT_EQ(row.status, (StatusLabel{QStringLiteral("Part returned"), Tone::warn}));
  // An unknown tender has an empty label, which adds no comma.
  EXPECT_EQ(row.tenders, QStringLiteral("Cash, Card"));
  EXPECT_EQ(row.who, (QStringList{QStringLiteral("Rahim"), QStringLiteral("Front till")}));
  EXPECT_EQ(row.customer, QStringLiteral("Nasrin"));
  // Sent as 08:00 UTC and shown in shop time, six hours later.
  EXPECT_EQ(row.placedAt, QStringLiteral("15/12/2026, 14:00"));

  // The default list item has no customer, phone, cashier or register name. Nothing was returned
  // either, so there is no struck-out amount, and the missing names leave an empty list rather
  // than blank entries.
  const SaleRowView walkIn = saleRowView(kEnglish, api::SaleListItemDto::fromJson(test::saleListItemJson("o-8")));
  EXPECT_EQ(walkIn.customer, QStringLiteral("Walk-in"));
  EXPECT_FALSE(walkIn.phone.has_value());
  EXPECT_FALSE(walkIn.struck.has_value());
  EXPECT_EQ(walkIn.who, QStringList());
}

// Flattens each card to one line so that a whole set compares at once, for example "Still due =
// ... | Owed on these sales -> /pos/dues". A missing hint becomes "-", and a missing route adds
// nothing.
std::vector<std::string> brief(const std::vector<SummaryCardView>& cards) {
  std::vector<std::string> out;
  for (const SummaryCardView& c : cards) {
    out.push_back((c.label + QStringLiteral(" = ") + c.value + QStringLiteral(" | ") + c.hint.value_or(u"-"_qs) +
                   (c.route ? QStringLiteral(" -> ") + *c.route : QString()))
                      .toStdString());
  }
  return out;
}

// Checks the five cards built from the summary first, then the sixth one, profit, which depends on
// the manager flag, the filter and the report together.
TEST(SalesSummary, CardsAndTheManagersProfit) {
  const QString bdt = QStringLiteral("BDT");
  const SalesFilter plain = startFilter(QDate(2026, 12, 15));
  const api::SaleSummaryDto full =
      api::SaleSummaryDto::fromJson(test::summaryJson(12, {{"collected", "4800.00"}, {"due", "400.00"}}));
  // Has neither "collected" nor "due", and both cards are expected to show a dash with an
  // explanation instead of a zero.
  const api::SaleSummaryDto tooMany = api::SaleSummaryDto::fromJson(test::summaryJson(9000));
  const api::SaleSummaryDto settled =
      api::SaleSummaryDto::fromJson(test::summaryJson(2, {{"collected", "10.00"}, {"due", "0.00"}}));
  // Expected amounts go through the same money() as the cards, so these checks are about which
  // figure is shown and not about how currency is written.
  const auto m = [&](const char* v) { return money(QString::fromLatin1(v), bdt).toStdString(); };

  EXPECT_EQ(brief(summaryCards(kEnglish, full, bdt, false, plain, nullptr)),
            (std::vector<std::string>{"Sales = " + m("5400.00") + " | 12 receipts",
                                      "Returned = " + m("200.00") + " | Items brought back",
                                      "Net sales = " + m("5200.00") + " | Sales less returns",
                                      "Collected = " + m("4800.00") + " | Net sales less what is owed",
                                      "Still due = " + m("400.00") + " | Owed on these sales -> /pos/dues"}));
  // Indexes 3 and 4 are the collected and due cards; the order of the cards is fixed by the full
  // comparison above.
  const std::vector<std::string> many = brief(summaryCards(kEnglish, tooMany, bdt, false, plain, nullptr));
  EXPECT_EQ(many[3], "Collected = \u2014 | Too many sales to add up \u2014 pick fewer days");
  EXPECT_EQ(many[4], "Still due = \u2014 | Too many sales to add up \u2014 pick fewer days");
  // Nothing owed: the due card goes nowhere.
  EXPECT_EQ(brief(summaryCards(kEnglish, settled, bdt, false, plain, nullptr))[4],
            "Still due = " + m("0.00") + " | Owed on these sales");

  // The four reports differ in which fields they carry: profit with a margin, profit with some
  // uncosted lines, uncosted lines without a profit, and profit without a margin. Each combination
  // leads to its own value or hint.
  const api::SalesReportDto costed =
      test::salesReport("5200", 12, {{"grossProfit", "1300.50"}, {"marginPercent", 25.5}});
  const api::SalesReportDto partial = test::salesReport("5200", 12, {{"grossProfit", "900"}, {"uncostedLines", 2}});
  const api::SalesReportDto noCost = test::salesReport("5200", 12, {{"uncostedLines", 4}});
  const api::SalesReportDto noMargin = test::salesReport("5200", 12, {{"grossProfit", "10"}});
  // One state of the profit card. A null `report` stands for a report still loading or failed; the
  // card cannot tell which and shows a dash for both.
  struct Case {
    const char* name;
    bool manager;
    SalesFilter filter;
    const api::SalesReportDto* report;
    std::optional<std::string> profit;  // none: no profit card
  };
  // The filtered cases, and the one without a manager, still pass a fully costed report. That
  // proves the filter and the role decide even when a profit figure is at hand.
  const Case cases[] = {
      {"not a manager: no profit card", false, plain, &costed, std::nullopt},
      {"loading or failed: a dash, no hint", true, plain, nullptr, "Profit = \u2014 | -"},
      {"costed, with the margin as sent", true, plain, &costed,
       "Profit = " + m("1300.50") + " | 25.5% of what was sold, after cost"},
      {"some lines without cost", true, plain, &partial,
       "Profit = " + m("900") + " | Some items have no cost price, so profit is partial"},
      {"no line with a cost", true, plain, &noCost, "Profit = \u2014 | Add cost prices to see profit"},
      {"no margin sent: no hint", true, plain, &noMargin, "Profit = " + m("10") + " | -"},
      {"filtered by search", true, withSearch(plain, QStringLiteral("017")), &costed,
       "Profit = \u2014 | Clear the filters to see profit"},
      {"filtered by register", true, withRegister(plain, QStringLiteral("r-1")), &costed,
       "Profit = \u2014 | Clear the filters to see profit"},
      {"filtered by tender", true, withTender(plain, QStringLiteral("CASH")), &costed,
       "Profit = \u2014 | Clear the filters to see profit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> cards = brief(summaryCards(kEnglish, full, bdt, c.manager, c.filter, c.report));
    // Five cards, or six with profit. Stopping here on a wrong count keeps the index below within
    // range.
    ASSERT_EQ(cards.size(), c.profit ? 6u : 5u);
    if (c.profit) {
      EXPECT_EQ(cards[5], *c.profit);
    }
    // A filtered list never asks for the report.
    EXPECT_EQ(profitWanted(c.manager, c.filter), c.manager && !c.filter.filtered());
  }
}

// Traced on the hand-moved clock: "R" at 0 ms, "R-1" at 299 ms, still nothing at 598 ms, and the
// text arrives at 599 ms, which is 300 ms after the last change. A wait that did not restart on
// typing would have fired at 300 ms.
TEST(SalesSearch, OnlyAPauseOf300MsHandsTheTextOn) {
  // The list's search goes through the kit's pause.
  auto clock = std::make_shared<test::FakeScheduler>();
  // Declared outside the inner block because the callback refers to it and it is read again after
  // the Debounce is gone.
  std::vector<QString> settled;
  {
    Debounce search(clock, kSearchPause, [&](const QString& text) { settled.push_back(text); });
    search.typed(QStringLiteral("R"));
    clock->advance(std::chrono::milliseconds(299));
    search.typed(QStringLiteral("R-1"));
    clock->advance(std::chrono::milliseconds(299));
    EXPECT_TRUE(settled.empty());
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(settled, std::vector<QString>{QStringLiteral("R-1")});
    // A long quiet spell must not hand the same text on twice.
    clock->advance(std::chrono::seconds(5));
    EXPECT_EQ(settled.size(), 1u);
    // Leaves a wait pending when the block ends, which sets up the check after it.
    search.typed(QStringLiteral("R-10"));
  }
  // Gone with its screen, the pending wait hands nothing on.
  clock->advance(std::chrono::seconds(1));
  EXPECT_EQ(settled.size(), 1u);
}

}  // namespace
}  // namespace ivrelt
