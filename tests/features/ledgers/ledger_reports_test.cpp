// The ledger reports' rules by table: how the state changes, what each report family sends and
// exports, the controls of each view, the rows with their totals and colours, where a row leads,
// the pager and the key figures.
#include <gtest/gtest.h>

#include "features/ledgers/model/ledger_reports.h"
#include "ledger_reports_fixtures.h"

namespace ivrelt {
namespace {

using test::reportToday;

// The parse result is dereferenced without a check, so pass only a well-formed ISO 8601 literal; a
// typo here is undefined behaviour, not a failed expectation.
Instant reportAt(const char* iso) { return *Instant::parseIso8601(QString::fromLatin1(iso)); }

// English strings let the expectations below spell out whole texts such as "Total (3)", "2 Mar" or
// "In this period".
const PosStrings kReportsEn(QStringLiteral("en"));
// This code is what puts ৳ in front of the expected amounts.
const QString kReportsBdt = QStringLiteral("BDT");

// The with... helpers return a changed copy and leave their argument alone, so one starting state
// can feed many independent cases.
TEST(LedgerReportsState, EveryChangeButAPageStartsAgainAtPageOne) {
  const LedgerReportsState first = initialLedgerReports(reportToday());
  EXPECT_EQ(first.view, LedgerReportView::customers);
  EXPECT_EQ(first.period, lastDays(90, reportToday()));
  EXPECT_TRUE(first.q.isEmpty());
  EXPECT_FALSE(first.owing);
  EXPECT_EQ(first.page, 1);

  // Customers with owing on and a search, on page 3.
  LedgerReportsState on = withReportSearch(withReportOwing(first, true), QStringLiteral("  Karim "));
  // The search text is trimmed before it is stored: "  Karim " becomes "Karim".
  EXPECT_EQ(on.q, QStringLiteral("Karim"));
  // The page has to be set last, because a later change of search or owing would put it back to 1.
  on = withReportPage(on, 3);
  // The cases below prove a reset only if they start away from page 1, so the test stops here when
  // the page did not take.
  ASSERT_EQ(on.page, 3);
  EXPECT_TRUE(on.owing) << "a page keeps the rest";

  struct Case {
    const char* name;
    LedgerReportsState got;
    LedgerReportView view;
    bool owing;
  };
  // Each case makes one change to the same state: customers, owing on, search "Karim", page 3. The
  // first two both change the view but differ on owing: a chip clears it, a key figure carries it
  // over.
  const Case cases[] = {
      {"a view chip turns owing off", withReportViewChip(on, LedgerReportView::suppliers), LedgerReportView::suppliers,
       false},
      {"a key figure keeps owing", withReportCard(on, LedgerReportView::cash), LedgerReportView::cash, true},
      {"a period", withReportPeriod(on, LedgerPeriod::everything()), LedgerReportView::customers, true},
      {"a search", withReportSearch(on, QStringLiteral("Rahim")), LedgerReportView::customers, true},
      {"owing off", withReportOwing(on, false), LedgerReportView::customers, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got.page, 1);
    EXPECT_EQ(c.got.view, c.view);
    EXPECT_EQ(c.got.owing, c.owing);
  }
  // The search and the period survive a change of view.
  const LedgerReportsState moved =
      withReportViewChip(withReportPeriod(on, LedgerPeriod::everything()), LedgerReportView::agingCustomers);
  // Both values were set before the chip was applied, so finding them afterwards shows that the
  // chip touches only the view, owing and the page.
  EXPECT_EQ(moved.q, QStringLiteral("Karim"));
  EXPECT_TRUE(moved.period.allTime);
}

// All time is replaced by 1 January of today's year up to today, while a range with real bounds
// passes through unchanged, even one from an earlier year.
TEST(LedgerReportsState, CashPeriodMakesAllTimeThisYear) {
  const LedgerPeriod year = LedgerPeriod::of({QDate(2025, 1, 1), reportToday()});
  EXPECT_EQ(cashPeriod(LedgerPeriod::everything(), reportToday()), year);
  const LedgerPeriod march = LedgerPeriod::of({QDate(2024, 3, 1), QDate(2024, 3, 31)});
  EXPECT_EQ(cashPeriod(march, reportToday()), march);
}

// An unset filter is left out of the query instead of being sent as an empty or false value. That
// is why the expected q and owing are optionals: nullopt means absent, which differs from an empty
// string or false.
TEST(LedgerReportsQuery, SendsToQAndOwingOnlyWithAValue) {
  const Instant now = reportAt("2025-03-20T06:00:00Z");
  // This range ends on 28 February, before the 20 March of now, so it is the one case that must
  // send its end as well.
  const LedgerPeriod march = LedgerPeriod::of({QDate(2025, 2, 1), QDate(2025, 2, 28)});
  struct Case {
    const char* name;
    // The braces below fill the key in the order owing, page, period, search text.
    PartySummaryKey key;
    bool to;
    std::optional<QString> q;
    std::optional<bool> owing;
  };
  const Case cases[] = {
      {"first open: last 90 days, nothing else", partySummaryKey(initialLedgerReports(reportToday())), false,
       std::nullopt, std::nullopt},
      {"owing on is true", {true, 1, lastDays(90, reportToday()), QString()}, false, std::nullopt, true},
      {"a past range ends", {false, 2, march, QStringLiteral("01711")}, true, QStringLiteral("01711"), std::nullopt},
      {"all time is open", {false, 1, LedgerPeriod::everything(), QString()}, false, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const api::AppLedgersCustomersQuery got = customersReportQuery(c.key, now);
    EXPECT_EQ(got.to.has_value(), c.to);
    EXPECT_EQ(got.q, c.q);
    EXPECT_EQ(got.owing, c.owing);
  }
  // The aging query follows the same rule: an empty search gives no q at all, and "x" is sent as
  // it is.
  EXPECT_FALSE(agingReportQuery({api::LedgerAgingKind::customers, 1, QString()}).q.has_value());
  EXPECT_EQ(agingReportQuery({api::LedgerAgingKind::suppliers, 1, QStringLiteral("x")}).q, QStringLiteral("x"));
}

TEST(LedgerReportsQuery, KeysOfEachViewAndOfTheKeyFigures) {
  LedgerReportsState state = withReportSearch(initialLedgerReports(reportToday()), QStringLiteral("Rahim"));
  // Chip first, page second: the other way round the chip would reset page 2 to 1 and the page
  // check below would fail.
  state = withReportPage(withReportViewChip(state, LedgerReportView::agingSuppliers), 2);
  const AgingKey view = agingKey(state);
  EXPECT_EQ(view.kind, api::LedgerAgingKind::suppliers);
  EXPECT_EQ(view.page, 2);
  EXPECT_EQ(view.q, QStringLiteral("Rahim"));
  // The card watches page 1 without search: the view's key only when it is that page.
  EXPECT_NE(view, kpiAgingKey(api::LedgerAgingKind::suppliers));
  // Page 1 with no search gives a key equal to the card's, though this state still holds a 90-day
  // period. The aging key is made of kind, page and search only, so the period cannot tell the two
  // apart.
  const LedgerReportsState plain =
      withReportViewChip(initialLedgerReports(reportToday()), LedgerReportView::agingCustomers);
  EXPECT_EQ(agingKey(plain), kpiAgingKey(api::LedgerAgingKind::customers));
  // The cash key is just a period, already narrowed from all time to this year. It comes out right
  // although the state is on an aging view, so it does not depend on the view.
  EXPECT_EQ(cashKey(withReportPeriod(plain, LedgerPeriod::everything()), reportToday()),
            LedgerPeriod::of({QDate(2025, 1, 1), reportToday()}));
}

// The export is derived from the view's state alone: path, file name and query. Each case fixes
// which of the state's filters the view passes on and which it drops.
TEST(LedgerReportsExport, EachViewsPathQueryAndName) {
  const Instant now = reportAt("2025-03-20T06:00:00Z");
  LedgerReportsState base = initialLedgerReports(reportToday());
  base = withReportOwing(withReportSearch(base, QStringLiteral("Karim")), true);
  const LedgerReportsState allTime = withReportPeriod(base, LedgerPeriod::everything());
  // Taken from the shared query helper rather than written out, so the expectation moves along
  // with the fixture's today.
  const QString from90 = query(lastDays(90, reportToday()), now).value(QStringLiteral("from"));
  // Midnight of 1 January 2025 at UTC+6, written in UTC: 18:00 on 31 December plus six hours.
  const QString fromYear = QStringLiteral("2024-12-31T18:00:00.000Z");
  // All time still sends a start in the customers export, namely this fixed constant, and no end.
  const QString allFrom = QString::fromLatin1(kLedgerAllTimeFrom);
  struct Case {
    const char* name;
    LedgerReportsState state;
    const char* path;
    const char* file;
    LedgerQuery query;
  };
  // The view is set directly because the chip would clear owing. With owing still on, the aging
  // and cash cases prove that the export itself leaves it out, not that the state had already lost
  // it.
  const auto withOwing = [](LedgerReportsState s, LedgerReportView view) {
    s.view = view;  // as a key figure leaves it: owing kept
    return s;
  };
  // The two aging views have separate paths but share the file name "aging". The cash cases keep
  // the search "Karim" in their state and still expect a query with from alone.
  const Case cases[] = {
      {"customers",
       base,
       "ledger-reports/customers/export",
       "customers",
       {{"from", from90}, {"q", "Karim"}, {"owing", "true"}}},
      {"suppliers",
       withOwing(base, LedgerReportView::suppliers),
       "ledger-reports/suppliers/export",
       "suppliers",
       {{"from", from90}, {"q", "Karim"}, {"owing", "true"}}},
      {"who owes you: q at most",
       withOwing(base, LedgerReportView::agingCustomers),
       "ledger-reports/aging/customers/export",
       "aging",
       {{"q", "Karim"}}},
      {"whom you owe without search",
       withReportViewChip(withReportSearch(base, QString()), LedgerReportView::agingSuppliers),
       "ledger-reports/aging/suppliers/export",
       "aging",
       {}},
      {"cash: no q, no owing",
       withOwing(base, LedgerReportView::cash),
       "ledger-reports/cash/export",
       "cash",
       {{"from", from90}}},
      {"cash of all time is this year, from only",
       withOwing(allTime, LedgerReportView::cash),
       "ledger-reports/cash/export",
       "cash",
       {{"from", fromYear}}},
      {"customers of all time",
       allTime,
       "ledger-reports/customers/export",
       "customers",
       {{"from", allFrom}, {"q", "Karim"}, {"owing", "true"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const LedgerReportFile file = ledgerReportFile(c.state, reportToday(), now);
    EXPECT_EQ(file.path, QString::fromLatin1(c.path));
    EXPECT_EQ(file.fileName, QString::fromLatin1(c.file));
    // Whole queries are compared, so an unexpected extra parameter fails as surely as a missing
    // one.
    EXPECT_EQ(file.query, c.query);
    EXPECT_FALSE(file.query.contains(QStringLiteral("page")));
    EXPECT_FALSE(file.query.contains(QStringLiteral("limit")));
  }
}

TEST(LedgerReportsControls, PerView) {
  // Starting from all time makes the cash row meaningful: its control must show this year although
  // the state holds something else.
  const LedgerReportsState allTime = withReportPeriod(initialLedgerReports(reportToday()), LedgerPeriod::everything());
  const LedgerPeriod year = LedgerPeriod::of({QDate(2025, 1, 1), reportToday()});
  struct Case {
    LedgerReportView view;
    bool period;
    LedgerPeriod shown;
    bool allowAllTime;
    bool search;
    const char* owingKey;
  };
  // The aging rows have no period control, so their period and all-time values are only fillers
  // that the loop never compares.
  const Case cases[] = {
      {LedgerReportView::customers, true, LedgerPeriod::everything(), true, true, "dlg.owingCustomers"},
      {LedgerReportView::suppliers, true, LedgerPeriod::everything(), true, true, "dlg.owingSuppliers"},
      {LedgerReportView::agingCustomers, false, LedgerPeriod::everything(), true, true, nullptr},
      {LedgerReportView::agingSuppliers, false, LedgerPeriod::everything(), true, true, nullptr},
      {LedgerReportView::cash, true, year, false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ledgerReportViewKey(c.view));
    const LedgerReportControls got = ledgerReportControls(withReportViewChip(allTime, c.view), reportToday());
    EXPECT_EQ(got.period, c.period);
    // The period's value and its all-time choice count only where the control is shown.
    if (c.period) {
      EXPECT_EQ(got.periodValue, c.shown);
      EXPECT_EQ(got.allowAllTime, c.allowAllTime);
    }
    EXPECT_EQ(got.search, c.search);
    // EXPECT_STREQ accepts null pointers: two nulls match, and a null against a text fails. A view
    // without an owing switch therefore has to return nullptr, not an empty string.
    EXPECT_STREQ(got.owingKey, c.owingKey);
    // Turning a view into its control value and back must give the same view, or a chosen chip
    // would select another report.
    EXPECT_EQ(ledgerReportViewOf(ledgerReportViewValue(c.view)), c.view);
  }
}

TEST(LedgerReportsTables, CellsAndTotalsRows) {
  // The arguments are page, total and limit: page 1 of 3 customers at 50 a page.
  const api::CustomerSummaryDto customers = api::CustomerSummaryDto::fromJson(test::customersReportJson(1, 3, 50));
  const std::vector<TableRow> rows = customersReportRows(kReportsEn, customers, kReportsBdt);
  // Three customers and the totals row make 4. The assertion stops the test before the fixed
  // indexes below could run past the end.
  ASSERT_EQ(rows.size(), 4u);
  // Cells are matched to headers by position, so a column added on one side only would shift every
  // figure under the wrong heading.
  ASSERT_EQ(rows[0].cells.size(), customersReportColumns().size());
  // The name with a phone under it; a row without a name shows its phone alone.
  EXPECT_EQ(rows[0].cells[0].text, QStringLiteral("Customer 1"));
  EXPECT_EQ(rows[0].cells[0].sub, QStringLiteral("01711000001"));
  EXPECT_EQ(rows[1].cells[0].text, QStringLiteral("01711000002"));
  EXPECT_FALSE(rows[1].cells[0].sub.has_value());
  EXPECT_EQ(rows[2].cells[0].text, QStringLiteral("Customer")) << "neither a name nor a phone";
  // The cells checked by number here are 5, the amount shown in bold, and 6, the date of the last
  // payment.
  EXPECT_EQ(rows[0].cells[5].text, QStringLiteral("৳1,200.00"));
  EXPECT_TRUE(rows[0].cells[5].strong);
  EXPECT_EQ(rows[0].cells[6].text, QStringLiteral("2 Mar"));
  EXPECT_TRUE(rows[1].cells[6].text.isEmpty()) << "no last payment";
  // The totals row counts the whole report, not the page.
  EXPECT_EQ(rows[3].id, kReportTotalsId);
  EXPECT_EQ(rows[3].cells[0].text, QStringLiteral("Total (3)"));
  EXPECT_TRUE(rows[3].cells[0].strong);

  struct AmountCase {
    const char* name;
    const char* amount;
    const char* text;
    bool small;
  };
  // Zero and text that is not a number both end as a small dash. Real amounts are grouped and
  // padded to two decimals, so "1500.5" becomes ৳1,500.50, and a minus goes before the currency
  // sign.
  const AmountCase amounts[] = {
      {"zero", "0.00", "—", true},
      {"unreadable", "n/a", "—", true},
      {"empty", "", "—", true},
      {"an amount", "1500.5", "৳1,500.50", false},
      {"a negative one", "-20", "-৳20.00", false},
  };
  for (const AmountCase& c : amounts) {
    SCOPED_TRACE(c.name);
    const TableCell cell = reportAmountCell(QString::fromUtf8(c.amount), kReportsBdt);
    // The expected texts hold ৳ and the long dash, which take several bytes in UTF-8; reading them
    // as Latin-1 would garble them.
    EXPECT_EQ(cell.text, QString::fromUtf8(c.text));
    EXPECT_EQ(cell.small, c.small);
  }
  EXPECT_FALSE(reportPartyCell(QStringLiteral("017"), QStringLiteral("017")).sub.has_value())
      << "a phone shown as the name is not repeated under it";
}

TEST(LedgerReportsTables, OverNinetyAndNetColours) {
  // Two rows out of a total of 2; with the totals row that makes the 3 asserted below.
  const api::PartyAgingDto aging = api::PartyAgingDto::fromJson(test::agingReportJson("customers", 2, 2));
  const std::vector<TableRow> rows = agingReportRows(kReportsEn, aging, kReportsBdt);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].cells[kAgingD91Column].tone, Tone::bad) << "over 90 above zero";
  EXPECT_EQ(rows[1].cells[kAgingD91Column].text, QStringLiteral("—"));
  // The tone is an optional, and a dash leaves it unset, so the cell keeps no colour of its own.
  EXPECT_FALSE(rows[1].cells[kAgingD91Column].tone.has_value());
  EXPECT_EQ(rows[2].cells[kAgingD91Column].tone, Tone::bad) << "the totals row too";
  EXPECT_EQ(rows[2].cells[0].text, QStringLiteral("Total (2)"));
  EXPECT_TRUE(rows[0].cells[5].strong);

  const api::PartyCashFlowDto cash = api::PartyCashFlowDto::fromJson(test::cashReportJson());
  const std::vector<TableRow> days = cashDayRows(kReportsEn, cash, kReportsBdt);
  ASSERT_EQ(days.size(), 4u);
  struct NetCase {
    const char* name;
    std::size_t row;
    const char* text;
    std::optional<Tone> tone;
  };
  // The sign of the net decides the colour: below zero bad, above zero good, zero none. The three
  // days add up to the totals row: −200 + 300 + 0 = 100.
  const NetCase nets[] = {
      {"−200 in danger", 0, "-৳200.00", Tone::bad},
      {"300 in green", 1, "৳300.00", Tone::good},
      {"0 as a dash", 2, "—", std::nullopt},
      {"the totals' 100 in green", 3, "৳100.00", Tone::good},
  };
  for (const NetCase& c : nets) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(days[c.row].cells[kCashNetColumn].text, QString::fromUtf8(c.text));
    EXPECT_EQ(days[c.row].cells[kCashNetColumn].tone, c.tone);
  }
  EXPECT_EQ(days[0].cells[0].text, QStringLiteral("3 Mar 2025"));
  EXPECT_FALSE(days[0].cells[0].strong);
  // Unlike the customers and aging reports, the cash totals row carries no count after the word.
  EXPECT_EQ(days[3].cells[0].text, QStringLiteral("Total"));
  EXPECT_TRUE(days[3].cells[0].strong);

  const std::vector<TableRow> methods = cashMethodRows(kReportsEn, cash, kReportsBdt);
  ASSERT_EQ(methods.size(), 2u) << "no totals row under the methods";
  EXPECT_EQ(methods[0].cells[0].text, QStringLiteral("Cash"));
  // A known tender is shown by its translated name. One the strings do not know keeps its raw
  // code, so its row still says what it is.
  EXPECT_EQ(methods[1].cells[0].text, QStringLiteral("SOMETHING_NEW")) << "an unknown tender as sent";
}

// The route depends on the view as well as the id: both customer views lead to the dues page, both
// supplier views to the supplier page. Cash rows are days, so an id such as "2025-03-03" leads
// nowhere.
TEST(LedgerReportsTables, RowsLeadToTheirLedgerAndTheTotalsRowNowhere) {
  struct Case {
    LedgerReportView view;
    const char* id;
    std::optional<QString> route;
  };
  const Case cases[] = {
      {LedgerReportView::customers, "c-1", QStringLiteral("/pos/dues/c-1")},
      {LedgerReportView::agingCustomers, "c-2", QStringLiteral("/pos/dues/c-2")},
      {LedgerReportView::suppliers, "s-1", QStringLiteral("/shop/suppliers/s-1")},
      {LedgerReportView::agingSuppliers, "s-2", QStringLiteral("/shop/suppliers/s-2")},
      {LedgerReportView::cash, "2025-03-03", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ledgerReportViewKey(c.view));
    EXPECT_EQ(ledgerReportRoute(c.view, QString::fromLatin1(c.id)), c.route);
    // The totals row sits in the same list as the others under its own id, so that id must give no
    // route in any view.
    EXPECT_EQ(ledgerReportRoute(c.view, kReportTotalsId), std::nullopt);
  }
}

// The page count is the total divided by the limit, rounded up: 120 / 50 = 2.4 gives 3, 51 / 50
// gives 2, 50 / 50 gives 1. A limit of 0 cannot be divided by and counts as one page. The pager
// appears from two pages on.
TEST(LedgerReportsTables, PagerFromTwoPagesAndOnePageForALimitOfZero) {
  struct Case {
    const char* name;
    int total;
    int limit;
    int pages;
    bool pager;
  };
  const Case cases[] = {
      {"120 at 50", 120, 50, 3, true},
      {"50 at 50", 50, 50, 1, false},
      {"51 at 50", 51, 50, 2, true},
      {"a limit of 0", 120, 0, 1, false},
  };
  const LedgerReportsState state = initialLedgerReports(reportToday());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto value = AsyncValue<api::CustomerSummaryDto>::data(
        api::CustomerSummaryDto::fromJson(test::customersReportJson(1, c.total, c.limit)));
    const LedgerReportBody body = customersReportBody(kReportsEn, state, value, kReportsBdt);
    EXPECT_EQ(body.state, PageState::content);
    EXPECT_EQ(body.pages, c.pages);
    EXPECT_EQ(body.pager, c.pager);
  }
  Json none = test::customersReportJson(1, 0, 50);
  // The rows are cleared as well as the total, so the body sees a report that is empty in both
  // respects.
  none["data"] = Json::array();
  const LedgerReportBody empty = customersReportBody(
      kReportsEn, state, AsyncValue<api::CustomerSummaryDto>::data(api::CustomerSummaryDto::fromJson(none)),
      kReportsBdt);
  EXPECT_EQ(empty.state, PageState::empty);
  // The view picks its own message for an empty report, here the customers' one.
  EXPECT_STREQ(empty.emptyKey, "dlg.empty.customers");
}

TEST(LedgerReportsTables, CashBodyNotesAllTime) {
  // The same report feeds both bodies below, so only the state's period can account for the
  // difference in the note.
  const auto value = AsyncValue<api::PartyCashFlowDto>::data(api::PartyCashFlowDto::fromJson(test::cashReportJson()));
  const LedgerReportsState state = withReportViewChip(initialLedgerReports(reportToday()), LedgerReportView::cash);
  // The state still has its opening 90 days, which cash can show as they are, so there is nothing
  // to explain to the reader.
  EXPECT_FALSE(cashReportBody(kReportsEn, state, value, kReportsBdt).yearNote);
  const LedgerReportBody allTime =
      cashReportBody(kReportsEn, withReportPeriod(state, LedgerPeriod::everything()), value, kReportsBdt);
  EXPECT_TRUE(allTime.yearNote);
  EXPECT_FALSE(allTime.pager) << "the cash report has no pages";
  EXPECT_EQ(allTime.methods.size(), 2u);
}

TEST(LedgerReportsKpis, FiguresHintsAndWhatTheyOpen) {
  // Two rows out of a total of 14: the hint must say 14, which shows that it counts the whole
  // report and not the rows on the page.
  const api::PartyAgingDto receivable = api::PartyAgingDto::fromJson(test::agingReportJson("customers", 2, 14));
  const api::PartyAgingDto payable = api::PartyAgingDto::fromJson(test::agingReportJson("suppliers", 1, 1));
  Json cashJson = test::cashReportJson();
  // The third figure is the sum of these two, 0.10 + 0.20 = 0.30, and its hint names the due
  // payments' share of 0.20. Neither amount is exact in binary floating point.
  cashJson["totals"]["salesIn"] = "0.10";
  cashJson["totals"]["duesIn"] = "0.20";
  const api::PartyCashFlowDto cash = api::PartyCashFlowDto::fromJson(cashJson);
  const LedgerReportsState state = initialLedgerReports(reportToday());

  // The three reports are passed as pointers, in the order receivable, payable, cash, and must
  // outlive the call. The first two figures come from the aging reports, the last two from cash.
  const std::array<LedgerKpi, 4> got = ledgerKpis(kReportsEn, state, {&receivable, &payable, &cash}, kReportsBdt);
  EXPECT_EQ(got[0].value, QStringLiteral("৳1,500.00"));
  EXPECT_EQ(got[0].hint, QStringLiteral("14 customers"));
  EXPECT_EQ(got[0].opens, LedgerReportView::agingCustomers);
  // A total of 1 takes the singular word.
  EXPECT_EQ(got[1].hint, QStringLiteral("1 supplier"));
  EXPECT_EQ(got[1].opens, LedgerReportView::agingSuppliers);
  EXPECT_EQ(got[2].value, QStringLiteral("৳0.30")) << "added as decimals";
  EXPECT_EQ(got[2].hint, QStringLiteral("Due payments ৳0.20 · In this period"));
  EXPECT_EQ(got[3].value, QStringLiteral("৳900.00"));
  EXPECT_EQ(got[3].hint, QStringLiteral("In this period"));
  EXPECT_EQ(got[3].opens, LedgerReportView::cash);

  // Only the period changes here, and the hints of both cash figures turn from "In this period" to
  // "This year", in step with the range the cash report falls back to.
  const std::array<LedgerKpi, 4> allTime = ledgerKpis(kReportsEn, withReportPeriod(state, LedgerPeriod::everything()),
                                                      {&receivable, &payable, &cash}, kReportsBdt);
  EXPECT_EQ(allTime[2].hint, QStringLiteral("Due payments ৳0.20 · This year"));
  EXPECT_EQ(allTime[3].hint, QStringLiteral("This year"));

  // Empty braces leave all three report pointers null, the state in which no report is there yet.
  const std::array<LedgerKpi, 4> none = ledgerKpis(kReportsEn, state, {}, kReportsBdt);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(none[i].value, QStringLiteral("—"));
    // The first two hints need a count and the third needs the due payments, so without reports
    // they are absent. The last hint is made from the state's period alone.
    EXPECT_EQ(none[i].hint.has_value(), i == 3) << "only the last card keeps its period word";
  }
}

}  // namespace
}  // namespace ivrelt
