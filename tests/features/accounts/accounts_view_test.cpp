// The accounts screen's rules by table: the page and tab states, the statement lines, the card
// grid, the overview, transfer rows, report file names and the payout's sum and body.
#include <gtest/gtest.h>

#include "accounts_fixtures.h"
#include "core/access/shop_access.h"
#include "core/api/api_problem.h"
#include "core/money/money.h"
#include "features/accounts/model/accounts_view.h"
#include "features/accounts/model/courier_payout.h"
#include "l10n/strings.h"

namespace ivrelt {
namespace {

// Checks the functions that turn access rights and service answers into what the accounts screen
// shows, without building a widget. Most tests run a table of cases: JSON from the shared fixtures
// is adjusted, parsed into the api types, passed to the rule and compared with the expected
// labels, texts or flags. Expected texts are in English because this one PosStrings object is
// passed to the rules that need wording. The payout tests at the end instead drive a PayoutDraft
// through a sequence of edits, where the order of calls matters.
const PosStrings kEn(QStringLiteral("en"));
const QString kBdt = QStringLiteral("BDT");

QString q(const char* text) { return QString::fromUtf8(text); }

// Goes through the same JSON parsing as a service answer. The role stays STAFF in each case, so
// differences between cases come from the permission list alone.
ShopAccess accessWith(std::vector<std::string> permissions) {
  return ShopAccess(api::AppAccessDto::fromJson(
      Json{{"tenantId", "s-1"}, {"role", "STAFF"}, {"posOnly", false}, {"permissions", permissions}}));
}

TEST(AccountsPage, StateFollowsAccess) {
  using Access = AsyncValue<std::optional<ShopAccess>>;
  struct Case {
    const char* name;
    Access access;
    AccountsPageState state;
    bool manage;
  };
  // No active shop and a failed access load both give the loading state, not a problem or a
  // refusal. Holding accounts.manage without accounts.read is still forbidden, and mayManage is
  // then false too: managing counts only on a page that may be opened.
  const Case cases[] = {
      {"loading", Access::loading(), AccountsPageState::loading, false},
      {"no active shop", Access::data(std::optional<ShopAccess>()), AccountsPageState::loading, false},
      {"failed", Access::failure(std::make_exception_ptr(ApiProblem(ApiProblemKind::network))),
       AccountsPageState::loading, false},
      {"without accounts.read", Access::data(std::optional(accessWith({"accounts.manage"}))),
       AccountsPageState::forbidden, false},
      {"reader", Access::data(std::optional(accessWith({"accounts.read"}))), AccountsPageState::open, false},
      {"manager", Access::data(std::optional(accessWith({"accounts.read", "accounts.manage"}))),
       AccountsPageState::open, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AccountsPage page = accountsPage(c.access);
    EXPECT_EQ(page.state, c.state);
    EXPECT_EQ(page.mayManage, c.manage);
  }
}

TEST(AccountsTabState, AValueWinsOverAFailureAndTheSpinner) {
  const auto failure = std::make_exception_ptr(ApiProblem(ApiProblemKind::server));
  const AsyncValue<int> held = AsyncValue<int>::data(7);
  struct Case {
    const char* name;
    AsyncValue<int> value;
    TabShows shows;
  };
  // The order of precedence is value, then failure, then spinner. A held 7 stays on show through a
  // reload and through a failed reload, while a retry with no value keeps showing the problem
  // instead of going back to the spinner.
  const Case cases[] = {
      {"first load", AsyncValue<int>::loading(), TabShows::loading},
      {"first load failed", AsyncValue<int>::failure(failure), TabShows::problem},
      {"value", held, TabShows::content},
      {"reloading a value", held.toLoading(), TabShows::content},
      {"a failed reload keeps the value", held.toError(failure), TabShows::content},
      {"retrying after a failure", AsyncValue<int>::failure(failure).toLoading(), TabShows::problem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tabState(c.value).shows, c.shows);
  }
  // The kept value must also be handed out, not just reported as content.
  EXPECT_EQ(*tabState(held.toError(failure)).value, 7);
}

TEST(AccountsLines, TheDeductionMarkNeverNegates) {
  // The third argument only puts a minus sign (U+2212) and a space in front. The amount keeps its
  // own sign, so a deduction of -5.00 shows both marks and is not turned into a positive figure.
  EXPECT_EQ(lineAmount(q("1200.00"), kBdt, true), q("\u2212 ৳1,200.00"));
  EXPECT_EQ(lineAmount(q("-5.00"), kBdt, true), q("\u2212 -৳5.00"));
  EXPECT_EQ(lineAmount(q("-5.00"), kBdt, false), q("-৳5.00"));
  // Digits are grouped the South Asian way whatever the currency: 100000 dollars reads
  // $1,00,000.00.
  EXPECT_EQ(lineAmount(q("100000"), q("USD"), false), q("$1,00,000.00"));
}

TEST(AccountsLines, CardsStandThreeARowFrom1100) {
  struct Case {
    int width;
    int perRow;
    int cardWidth;
  };
  // The widths fit a gap of 14 between cards, with the remainder dropped: 1100 gives (1100 - 2 *
  // 14) / 3 = 357, and 1099 gives (1099 - 14) / 2 = 542. The step from two to three cards is at
  // exactly 1100.
  const Case cases[] = {{1099, 2, 542}, {1100, 3, 357}, {1400, 3, 457}, {700, 2, 343}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(cardGrid(c.width), (CardGrid{c.perRow, c.cardWidth}));
  }
}

// Reduces lines to their labels, with "--" for a divider, so that one comparison covers which
// lines appear, their order and where the sections break.
std::vector<QString> labelsOf(const std::vector<StatementLine>& lines) {
  std::vector<QString> out;
  for (const StatementLine& line : lines) out.push_back(line.divider ? q("--") : line.label);
  return out;
}

TEST(AccountsLines, ProfitAndLossHidesOnlyItsZeroLines) {
  const auto rent = Json::array({{{"accountId", "a"}, {"code", "1"}, {"name", "Rent"}, {"amount", "15000.00"}}});
  const auto interest = Json::array({{{"accountId", "b"}, {"code", "2"}, {"name", "Interest"}, {"amount", "80.00"}}});
  struct Case {
    const char* name;
    Json figures;
    std::vector<const char*> labels;
  };
  // Discounts, returns and delivery charges drop out when they are zero, empty or not a number.
  // Totals such as net sales and revenue stay. With no other income its section goes together with
  // its divider, whereas the expenses section keeps its total line even when it has no entries.
  const Case cases[] = {
      {"all shown",
       test::acctFiguresJson("1200.00", "350.00", "900.00", interest, rent),
       {"Sales", "Discounts", "Returns", "Net sales", "Delivery charges", "Revenue", "Cost of goods sold",
        "Gross profit", "--", "Interest", "--", "Rent", "Total expenses", "--", "Net profit"}},
      {"zeros and unreadable texts hidden",
       test::acctFiguresJson("0.00", "", "abc", Json::array(), rent),
       {"Sales", "Net sales", "Revenue", "Cost of goods sold", "Gross profit", "--", "Rent", "Total expenses", "--",
        "Net profit"}},
      {"no expenses",
       test::acctFiguresJson("0", "0", "0", Json::array(), Json::array()),
       {"Sales", "Net sales", "Revenue", "Cost of goods sold", "Gross profit", "--", "Total expenses", "--",
        "Net profit"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto figures = api::AccountsProfitAndLossFiguresDto::fromJson(c.figures);
    const std::vector<StatementLine> lines = pnlLines(kEn, figures, kBdt);
    std::vector<QString> want;
    for (const char* label : c.labels) want.push_back(q(label));
    EXPECT_EQ(labelsOf(lines), want);
  }
  // The default figures hide none of the first seven lines, so the fixed indices below match the
  // "all shown" order: 1 is discounts, 3 net sales and 6 cost of goods sold.
  const auto lines = pnlLines(kEn, api::AccountsProfitAndLossFiguresDto::fromJson(test::acctFiguresJson()), kBdt);
  EXPECT_EQ(lines[1].amount, q("\u2212 ৳1,200.00"));   // a deduction
  EXPECT_TRUE(lines[3].strong);                        // net sales, a total
  EXPECT_EQ(lines[6].amount, q("\u2212 ৳61,000.00"));  // cost of goods sold
}

TEST(AccountsLines, BalanceSheetTotalsStandAboveTheirEntries) {
  const auto sheet = api::BalanceSheetDto::fromJson(test::acctBalanceSheetJson("2025-03-15"));
  EXPECT_EQ(balanceSheetTitle(kEn, sheet), q("Balance sheet · 2025-03-15"));
  // Each of the three groups starts with its heading line, followed by its entries, with a divider
  // between groups but none after the last. The profit not yet closed comes as the final line
  // under equity.
  const std::vector<QString> want{q("What you own"),
                                  q("Cash and bank"),
                                  q("Stock"),
                                  q("--"),
                                  q("What you owe"),
                                  q("Suppliers"),
                                  q("--"),
                                  q("Owner's equity"),
                                  q("Owner's capital"),
                                  q("Profit not yet closed")};
  EXPECT_EQ(labelsOf(balanceSheetLines(kEn, sheet, kBdt)), want);
}

// The days come from the parsed answer, joined by an en dash. With the fixture's last argument
// false, the BIN part is left out together with its separator.
TEST(AccountsLines, VatTitleEchoesTheServiceDays) {
  EXPECT_EQ(vatTitle(kEn, api::VatSummaryDto::fromJson(test::acctVatJson("2025-03-01", "2025-03-15"))),
            q("VAT · 2025-03-01 – 2025-03-15 · BIN 004512399-0101"));
  EXPECT_EQ(vatTitle(kEn, api::VatSummaryDto::fromJson(test::acctVatJson("2025-03-01", "2025-03-15", false))),
            q("VAT · 2025-03-01 – 2025-03-15"));
}

TEST(AccountsOverview, NotesAndTheBooksOffState) {
  struct Case {
    const char* name;
    Json overview;
    bool off;
    std::vector<const char*> notes;
  };
  // A paused shop without a books check: a missing check must not be read as a failed one, and the
  // paused status adds no note of its own here.
  Json noCheck = test::acctOverviewJson("PAUSED");
  noCheck.erase("booksCheck");
  // The status is matched with its exact case. "OFF" turns the page off and suppresses even the
  // note on the failed check, while "Off" is an unknown status, handled as active, so the same
  // failed check does give its note.
  const Case cases[] = {
      {"off shows nothing else", test::acctOverviewJson("OFF", false), true, {}},
      {"backfilling with a failed check",
       test::acctOverviewJson("BACKFILLING", false),
       false,
       {"m.acctBackfillingBody", "m.acctBooksCheckOff"}},
      {"active and matching", test::acctOverviewJson("ACTIVE", true), false, {}},
      {"no check", noCheck, false, {}},
      {"an unknown status reads as active", test::acctOverviewJson("Off", false), false, {"m.acctBooksCheckOff"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const OverviewView view = overviewView(kEn, api::AccountingOverviewDto::fromJson(c.overview), kBdt);
    EXPECT_EQ(view.booksOff, c.off);
    std::vector<QString> want;
    for (const char* key : c.notes) want.push_back(kEn(key));
    EXPECT_EQ(view.notes, want);
    // Eight cards whenever the books are on, and none at all when they are off.
    EXPECT_EQ(view.cards.size(), c.off ? 0u : 8u);
  }
  const OverviewView view = overviewView(kEn, api::AccountingOverviewDto::fromJson(test::acctOverviewJson()), kBdt);
  EXPECT_EQ(view.cards[1].label, q("Profit this month"));
  EXPECT_EQ(view.cards[1].value, q("৳23,150.75"));
  EXPECT_EQ(labelsOf(view.months), (std::vector<QString>{q("2025-03"), q("2025-02"), q("2025-01")}));
}

TEST(AccountsTransfers, RowsNameTheirAccounts) {
  const std::vector<api::MoneyAccountDto> accounts{
      api::MoneyAccountDto::fromJson(test::acctMoneyAccountJson("ma-bank", "BANK", "City Bank")),
      api::MoneyAccountDto::fromJson(test::acctMoneyAccountJson("ma-cash", "CASH_IN_HAND", "Cash in hand"))};
  const AccountNames names = accountNames(&accounts);
  Json detailed = test::acctTransferJson("t-2", "ma-bank", "ma-cash");
  detailed["fee"] = "15.00";
  detailed["reference"] = "CHQ-7";
  // An empty note must add neither text nor a trailing separator to the row's second line.
  detailed["note"] = "";
  struct Case {
    const char* name;
    Json transfer;
    bool manage;
    const AccountNames* names;
    TransferRowView want;
  };
  const AccountNames none;
  // The last two flags of the expected view are "reversed" and "may be reversed". The second needs
  // both the manage right and a transfer that is not reversed yet, so t-4 is refused even for a
  // manager. An account id without a known name shows as a dash, not as the raw id.
  const Case cases[] = {
      {"plain",
       test::acctTransferJson("t-1", "ma-bank", "ma-cash"),
       true,
       &names,
       {q("t-1"), q("City Bank → Cash in hand"), q("2025-03-10"), q("৳5,000.00"), false, true}},
      {"fee and reference, empty note",
       detailed,
       true,
       &names,
       {q("t-2"), q("City Bank → Cash in hand"), q("2025-03-10 · Fee ৳15.00 · CHQ-7"), q("৳5,000.00"), false, true}},
      {"accounts not loaded",
       test::acctTransferJson("t-3", "ma-bank", "ma-x"),
       false,
       &none,
       {q("t-3"), q("— → —"), q("2025-03-10"), q("৳5,000.00"), false, false}},
      {"reversed, also for a manager",
       test::acctTransferJson("t-4", "ma-bank", "ma-cash", true),
       true,
       &names,
       {q("t-4"), q("City Bank → Cash in hand"), q("2025-03-10"), q("৳5,000.00"), true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(transferRowView(kEn, api::MoneyTransferDto::fromJson(c.transfer), *c.names, kBdt, c.manage), c.want);
  }
}

TEST(AccountsReports, FileNamesAndRows) {
  struct Case {
    const char* name;
    Json job;
    const char* file;
    const char* days;
  };
  Json vat = test::acctJobJson("j-2", "RUNNING", "vat");
  vat.erase("asOf");
  vat["from"] = "2025-03-01";
  vat["to"] = "2025-03-15";
  // The space, the slash and the Bengali letter each become one dash, and the joining dash before
  // the day follows, hence three dashes in a row in the expected name.
  Json odd = test::acctJobJson("j-3", "EXPIRED", "cash flow/ক");
  Json bare = test::acctJobJson("j-4", "Running", "trial-balance");
  bare.erase("asOf");
  // Made from the job that has no asOf, so the first day is the only date it carries.
  Json fromOnly = bare;
  fromOnly["from"] = "2025-03-01";
  const Case cases[] = {
      {"as of", test::acctJobJson("j-1", "SUCCEEDED"), "balance-sheet-2025-03-31.pdf",
       "2025-03-15 · 15/03/2025, 10:05"},
      {"a period", vat, "vat-2025-03-01_2025-03-15.pdf", "2025-03-01 – 2025-03-15 · 15/03/2025, 10:05"},
      {"other characters", odd, "cash-flow---2025-03-15.pdf", "2025-03-15 · 15/03/2025, 10:05"},
      {"no dates", bare, "trial-balance-.pdf", " · 15/03/2025, 10:05"},
      {"only a first day", fromOnly, "trial-balance-2025-03-01.pdf", "2025-03-01 · 15/03/2025, 10:05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api::ReportJobDto job = api::ReportJobDto::fromJson(c.job);
    // Only this case gets another asOf, and only for the file name. The days line below parses the
    // JSON again and so still shows 2025-03-15, which is why the two expected dates differ.
    if (QString::fromLatin1(c.name) == u"as of") job.asOf = q("2025-03-31");
    EXPECT_EQ(pdfName(job), q(c.file));
    EXPECT_EQ(jobDaysLine(api::ReportJobDto::fromJson(c.job)), q(c.days));
  }
  struct Status {
    const char* status;
    bool menu;
    const char* text;
  };
  // The menu is offered for the exact text "SUCCEEDED" alone. Failed and expired jobs show their
  // status as sent, and the lower-case "running" gives neither a menu nor a text.
  for (const Status& s : {Status{"SUCCEEDED", true, ""}, Status{"FAILED", false, "FAILED"},
                          Status{"EXPIRED", false, "EXPIRED"}, Status{"running", false, ""}}) {
    SCOPED_TRACE(s.status);
    const auto job = api::ReportJobDto::fromJson(test::acctJobJson("j", s.status));
    EXPECT_EQ(jobOffersMenu(job), s.menu);
    EXPECT_EQ(jobStatusText(job), q(s.text));
  }
}

TEST(AccountsReports, TheFiveNamedReportsAskForTodaysDays) {
  // Period reports run from the first of the month up to the given day, here 1 to 15 March; the
  // others ask for the given day itself.
  const std::vector<NamedReport> reports = namedReports(QDate(2025, 3, 15));
  ASSERT_EQ(reports.size(), 5u);
  const char* want[] = {
      R"({"report":"profit-and-loss","from":"2025-03-01","to":"2025-03-15"})",
      R"({"report":"balance-sheet","asOf":"2025-03-15"})", R"({"report":"receivables","asOf":"2025-03-15"})",
      R"({"report":"payables","asOf":"2025-03-15"})", R"({"report":"vat","from":"2025-03-01","to":"2025-03-15"})"};
  for (std::size_t i = 0; i < reports.size(); ++i) {
    SCOPED_TRACE(reports[i].labelKey);
    // Compared as text, so the order of the keys and the absence of unused ones are checked along
    // with the values.
    EXPECT_EQ(reports[i].request.toJson().dump(), want[i]);
    // The label key must end in the report's name as sent to the service, which ties each label to
    // the request it stands for.
    EXPECT_EQ(QString::fromLatin1(reports[i].labelKey),
              QStringLiteral("desk.acct.report.") +
                  QString::fromStdString(reports[i].request.report.toJson().get<std::string>()));
  }
}

// Each pair is a parcel id and the sum due for it, kept as text so that a case can also pass an
// unreadable sum.
api::CourierCashDto courierWith(std::vector<std::pair<std::string, std::string>> dues) {
  Json parcels = Json::array();
  for (const auto& [id, due] : dues) parcels.push_back(test::acctParcelJson(id, due));
  return api::CourierCashDto::fromJson(test::acctCourierJson("pathao", "Pathao", parcels));
}

TEST(AccountsPayout, OnlyActiveReceivingAccountsAreOffered) {
  std::vector<api::MoneyAccountDto> all;
  for (const Json& account : test::acctMoneyAccountsJson()) all.push_back(api::MoneyAccountDto::fromJson(account));
  std::vector<QString> offered;
  for (const api::MoneyAccountDto& account : payoutAccounts(all)) offered.push_back(account.id);
  // Compared as a list, so the order of the offered accounts counts as well as which ones are left
  // out.
  EXPECT_EQ(offered, (std::vector<QString>{q("ma-bank"), q("ma-wallet"), q("ma-cash")}));
}

TEST(AccountsPayout, TheExpectedSumIsDecimalAndReplacesTheAmount) {
  // A new draft starts with both parcels picked and the amount filled with their sum.
  PayoutDraft draft(courierWith({{"sh-01", "100.10"}, {"sh-02", "200.20"}}));
  // Added in binary floating point these make 300.29999999999995.
  EXPECT_EQ(draft.amount(), q("300.30"));
  draft.setAmount(q("250"));
  // Changing the picked parcels writes the new sum over a typed amount: the 250 is gone and
  // 200.20, the one parcel left, takes its place.
  draft.setPicked(q("sh-01"), false);
  EXPECT_EQ(draft.amount(), q("200.20"));
  draft.setPicked(q("sh-02"), false);
  // With nothing picked the sum is a written zero, not an empty text, and the draft cannot be
  // sent.
  EXPECT_EQ(draft.amount(), q("0.00"));
  EXPECT_FALSE(draft.ready());
  draft.setPicked(q("sh-02"), true);
  draft.setPicked(q("sh-01"), true);
  EXPECT_EQ(draft.amount(), q("300.30"));
  // In the order picked.
  EXPECT_EQ(draft.picked().all(), (QStringList{q("sh-02"), q("sh-01")}));

  // One unreadable due makes the whole sum unknown. The 100.10 that could be read is not offered
  // as a partial total, and the amount stays empty.
  PayoutDraft garbled(courierWith({{"sh-01", "100.10"}, {"sh-02", "1,000"}}));
  EXPECT_FALSE(garbled.expected().has_value());
  EXPECT_EQ(garbled.amount(), QString());
}

TEST(AccountsPayout, TheBodyOfWhatWasTyped) {
  struct Case {
    const char* name;
    const char* amount;
    const char* reference;
    const char* body;  // empty: nothing is sent
  };
  // Amount and reference are trimmed, and a blank reference is left out of the body. The amount
  // goes out as a JSON number, so " 300.30 " becomes 300.3, and a negative one is allowed.
  // Grouping separators, Bengali digits and an empty text give no body at all instead of a guessed
  // number.
  const Case cases[] = {
      {"whole amount", "1500", "  PX-9 ",
       R"({"provider":"pathao","intoMoneyAccountId":"ma-bank","settledOn":"2025-03-15","shipmentIds":["sh-01","sh-02"],"netReceived":1500,"reference":"PX-9"})"},
      {"fraction, blank reference", " 300.30 ", "   ",
       R"({"provider":"pathao","intoMoneyAccountId":"ma-bank","settledOn":"2025-03-15","shipmentIds":["sh-01","sh-02"],"netReceived":300.3})"},
      {"negative", "-20", "",
       R"({"provider":"pathao","intoMoneyAccountId":"ma-bank","settledOn":"2025-03-15","shipmentIds":["sh-01","sh-02"],"netReceived":-20})"},
      {"grouping separator", "1,250", "", ""},
      {"Bengali digits", "১২৫০", "", ""},
      {"empty", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PayoutDraft draft(courierWith({{"sh-01", "100.10"}, {"sh-02", "200.20"}}));
    draft.chooseAccount(q("ma-bank"));
    // Has to follow the construction, which fills in 300.30; the typed text replaces that sum,
    // even when it is empty.
    draft.setAmount(q(c.amount));
    draft.setReference(q(c.reference));
    const auto body = draft.bodyFor(QDate(2025, 3, 15));
    if (*c.body == '\0') {
      EXPECT_FALSE(body.has_value());
    } else {
      ASSERT_TRUE(body.has_value());
      EXPECT_EQ(body->toJson().dump(), c.body);
    }
  }
}

// While its bytes are held (sent, the outcome unknown) the draft takes no change, so the dialog
// shows what goes again; once free it follows the input again.
TEST(AccountsPayout, AHeldDraftKeepsWhatWasSent) {
  PayoutDraft draft(courierWith({{"sh-01", "100.10"}, {"sh-02", "200.20"}}));
  draft.chooseAccount(q("ma-bank"));
  draft.setReference(q("PX-9"));
  // Taken before the hold, as the reference for the comparison after the edits.
  const std::string sent = draft.bodyFor(QDate(2025, 3, 15))->toJson().dump();
  draft.setHeld(true);
  draft.setPicked(q("sh-01"), false);
  draft.setAmount(q("10"));
  draft.setReference(q("PX-10"));
  draft.chooseAccount(q("ma-cash"));
  // The four edits above touch the parcels, the amount, the reference and the account, so an
  // unchanged body shows that each was ignored and not merely put off.
  EXPECT_EQ(draft.bodyFor(QDate(2025, 3, 15))->toJson().dump(), sent);
  EXPECT_TRUE(draft.isPicked(q("sh-01")));
  draft.setHeld(false);
  // The same call that was ignored during the hold now works, and it recomputes the amount as
  // usual.
  draft.setPicked(q("sh-01"), false);
  EXPECT_EQ(draft.amount(), q("200.20"));
  EXPECT_FALSE(draft.isPicked(q("sh-01")));
}

TEST(AccountsPayout, OnlyAListOfSettlementsReadsAsAStoredPayout) {
  const Json stored = Json{{"id", "cs-1"},    {"settledOn", "2025-03-15"}, {"grossCod", "300.30"},
                           {"charges", "10"}, {"netReceived", "290.30"},   {"parcels", 2}};
  struct Case {
    const char* name;
    Json answer;
    bool reads;
  };
  // An empty list still reads as a valid answer. The same settlement outside a list does not, and
  // neither does a list whose entry lacks the settlement's fields.
  const Case cases[] = {
      {"one settlement", Json::array({stored}), true},
      {"none", Json::array(), true},
      {"an object", stored, false},
      {"a list of something else", Json::array({Json{{"status", "ok"}}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(payoutAnswerReads(c.answer), c.reads);
  }
}

}  // namespace
}  // namespace ivrelt
