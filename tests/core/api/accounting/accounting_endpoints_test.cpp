// The accounting and analytics endpoints over real HTTP, the report download and the raw
// statement export included.
#include "core/api/endpoint_support.h"
#include "core/api/generated/clients/app_client.h"
#include "core/api/generated/models/accounting.h"
#include "core/api/generated/models/analytics.h"
#include "fixtures.h"
#include "support/endpoint_table.h"

namespace ivrelt::api {
namespace {

using test::drop;

// Runs the generated client's accounting and analytics calls against a fake HTTP service and
// compares what was sent with what each call should send. Tables cover the plain calls: a row
// holds a label, the call, the method, path, query and body expected, the answer to give and, for
// payouts, the key. Separate tests cover what a table cannot show: refusal before sending, keys
// across repeated attempts, file checks on downloads, and answers whose shape does not fit the
// model.
const QByteArray kPdf = QByteArrayLiteral("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj");
// Contains zero bytes, which QByteArrayLiteral keeps because it takes the length from the literal
// itself. Built from a plain char pointer, the array would end after its first five bytes.
const QByteArray kXlsx = QByteArrayLiteral("PK\x03\x04\x14\x00\x06\x00");

// toStdString copies by length, so zero bytes inside the file survive the way into the answer. The
// content type is a parameter because the download tests pair bytes and types that do not belong
// together.
test::FakeAnswer fileAnswer(const QByteArray& bytes, const char* type) {
  return test::FakeAnswer::text(bytes.toStdString(), 200, type);
}

// Ties the shared table fixture to AppClient. The client, the service, the HTTP client and the
// helpers such as runTable and sentKeys come from that base.
class AccountingEndpointsTest : public test::EndpointTableTest<AppClient> {};

// Ids that contain a slash must stay one path segment, so "t/1" is expected as "t%2F1". The payout
// rows end with the key handed to the call, while the reversal row names none because its key is
// not chosen by the caller.
TEST_F(AccountingEndpointsTest, BooksMoneyAndCourierCash) {
  runTable({
      {"overview", [](AppClient& c) { return drop(c.appAccountingOverview()); }, "GET",
       "/api/v1/app/accounting/overview", "", "", test::overviewJson()},
      {"set-up", [](AppClient& c) { return drop(c.appAccountingSetup()); }, "GET", "/api/v1/app/accounting/setup", "",
       "", test::setupJson()},
      {"money accounts", [](AppClient& c) { return drop(c.appAccountingMoneyAccounts()); }, "GET",
       "/api/v1/app/accounting/money-accounts", "", "", Json::array({test::moneyAccountJson()})},
      {"transfers", [](AppClient& c) { return drop(c.appAccountingTransfers()); }, "GET",
       "/api/v1/app/accounting/transfers", "", "", Json::array()},
      {"reverse: a POST with no body at all, its id one segment",
       [](AppClient& c) { return drop(c.appAccountingReverseTransfer("t/1")); }, "POST",
       "/api/v1/app/accounting/transfers/t%2F1/reverse", "", "", Json::array({test::transferJson()})},
      {"courier cash", [](AppClient& c) { return drop(c.appAccountingCouriers()); }, "GET",
       "/api/v1/app/accounting/couriers", "", "", Json::array({test::courierCashJson()})},
      {"payout with the dialog's key, the amount as a number",
       [](AppClient& c) {
         // The amount is text in the DTO but a JSON number in the body: "1500" goes out as 1500
         // without quotes. Designated initializers must follow the order in which the DTO declares
         // its fields.
         return drop(c.appAccountingSettle({.provider = "PATHAO",
                                            .intoMoneyAccountId = "ma-2",
                                            .settledOn = "2025-03-01",
                                            .shipmentIds = {"sh-1", "sh-2"},
                                            .netReceived = "1500"},
                                           "payout-dialog-1"));
       },
       "POST", "/api/v1/app/accounting/courier-settlements", "",
       R"({"provider":"PATHAO","intoMoneyAccountId":"ma-2","settledOn":"2025-03-01","shipmentIds":["sh-1","sh-2"],)"
       R"("netReceived":1500})",
       Json::array({test::settlementJson()}), "payout-dialog-1"},
      {"payout with a reference and a fraction",
       [](AppClient& c) {
         // "979.50" becomes the number 979.5, so the trailing zero is lost on the way out. The
         // empty shipment list is still written as [], and the reference is sent once it is set,
         // while the note stays out of the body even though it has a value.
         return drop(c.appAccountingSettle({.provider = "REDX",
                                            .intoMoneyAccountId = "ma-1",
                                            .settledOn = "2025-03-01",
                                            .shipmentIds = {},
                                            .netReceived = "979.50",
                                            .reference = "PAY-77",
                                            .note = "never sent"},
                                           "payout-dialog-2"));
       },
       "POST", "/api/v1/app/accounting/courier-settlements", "",
       R"({"provider":"REDX","intoMoneyAccountId":"ma-1","settledOn":"2025-03-01","shipmentIds":[],)"
       R"("netReceived":979.5,"reference":"PAY-77"})",
       Json::array(), "payout-dialog-2"},
  });
}

// Reports on a single day take asOf, those on a period take from and to. The expected query holds
// exactly these keys, so a parameter added to one of the calls would fail its row.
TEST_F(AccountingEndpointsTest, AgingStatementsVatAndReportJobs) {
  runTable({
      {"receivables", [](AppClient& c) { return drop(c.appAccountingReceivables("2025-03-01")); }, "GET",
       "/api/v1/app/accounting/receivables", "asOf=2025-03-01", "", test::agingJson()},
      {"payables", [](AppClient& c) { return drop(c.appAccountingPayables("2025-03-01")); }, "GET",
       "/api/v1/app/accounting/payables", "asOf=2025-03-01", "", test::agingJson()},
      {"profit and loss: from and to, never compare",
       [](AppClient& c) { return drop(c.appAccountingProfitAndLoss("2025-02-01", "2025-02-28")); }, "GET",
       "/api/v1/app/accounting/profit-and-loss", "from=2025-02-01&to=2025-02-28", "", test::profitAndLossJson()},
      {"balance sheet", [](AppClient& c) { return drop(c.appAccountingBalanceSheet("2025-03-01")); }, "GET",
       "/api/v1/app/accounting/balance-sheet", "asOf=2025-03-01", "", test::balanceSheetJson()},
      {"VAT", [](AppClient& c) { return drop(c.appAccountingVat("2025-02-01", "2025-02-28")); }, "GET",
       "/api/v1/app/accounting/vat", "from=2025-02-01&to=2025-02-28", "", test::vatJson()},
      {"report jobs", [](AppClient& c) { return drop(c.appAccountingListJobs()); }, "GET",
       "/api/v1/app/accounting/report-jobs", "", "", Json::array({test::reportJobJson()})},
      {"a balance sheet report: the kind and its day",
       [](AppClient& c) {
         // The account, the compare flag and the users to notify are set on purpose: the expected
         // body holds only report and asOf, which shows that these three are dropped even when
         // filled.
         return drop(c.appAccountingRequestJob({.report = ReportJobInputDtoReport::balanceSheet,
                                                .asOf = "2025-03-01",
                                                .moneyAccountId = "never",
                                                .compare = true,
                                                .notifyUserIds = std::vector<QString>{"u-1"}}));
       },
       "POST", "/api/v1/app/accounting/report-jobs", "", R"({"report":"balance-sheet","asOf":"2025-03-01"})",
       test::reportJobJson()},
      {"a VAT report: the kind, from and to",
       [](AppClient& c) {
         // A period report sends from and to in place of asOf; fields left unset do not appear,
         // not even as null.
         return drop(c.appAccountingRequestJob(
             {.report = ReportJobInputDtoReport::vat, .from = "2025-02-01", .to = "2025-02-28"}));
       },
       "POST", "/api/v1/app/accounting/report-jobs", "", R"({"report":"vat","from":"2025-02-01","to":"2025-02-28"})",
       test::reportJobJson()},
      {"one job", [](AppClient& c) { return drop(c.appAccountingJob("j/1")); }, "GET",
       "/api/v1/app/accounting/report-jobs/j%2F1", "", "", test::reportJobJson()},
      {"its PDF", [](AppClient& c) { return drop(c.appAccountingJobDownload("j/1")); }, "GET",
       "/api/v1/app/accounting/report-jobs/j%2F1/download", "", "", fileAnswer(kPdf, "application/pdf")},
  });
}

TEST_F(AccountingEndpointsTest, Analytics) {
  // The text has whole seconds, but the query is expected with milliseconds and escaped colons:
  // 18:00:00Z goes out as 18%3A00%3A00.000Z. The result is dereferenced unchecked because the text
  // is fixed here.
  const auto from = *Instant::parseIso8601(u"2024-05-31T18:00:00Z");
  const auto to = *Instant::parseIso8601(u"2024-06-30T18:00:00Z");
  runTable({
      {"fraud report of 90 days", [](AppClient& c) { return drop(c.appAnalyticsFraudReport(Days::value90)); }, "GET",
       "/api/v1/app/analytics/fraud", "days=90", "", test::fraudJson()},
      {"order statistics, from before to", [=](AppClient& c) { return drop(c.appStoreAdminOrderStats(from, to)); },
       "GET", "/api/v1/app/orders/stats", "from=2024-05-31T18%3A00%3A00.000Z&to=2024-06-30T18%3A00%3A00.000Z", "",
       test::orderStatsJson()},
      {"order sources", [=](AppClient& c) { return drop(c.appStoreAdminOrderSources(from, to)); }, "GET",
       "/api/v1/app/orders/stats/sources", "from=2024-05-31T18%3A00%3A00.000Z&to=2024-06-30T18%3A00%3A00.000Z", "",
       Json::array()},
      {"profit-and-loss overview", [=](AppClient& c) { return drop(c.appAnalyticsPnl(from, to)); }, "GET",
       "/api/v1/app/analytics/pnl", "from=2024-05-31T18%3A00%3A00.000Z&to=2024-06-30T18%3A00%3A00.000Z", "",
       test::reportsOverviewJson()},
  });
}

TEST_F(AccountingEndpointsTest, AWindowOfNoMemberIsRefusedBeforeAnythingIsSent) {
  // Both the catch-all member and a default-constructed Days have no text to put into the query,
  // so the call must throw. The macro wraps the call and the run, so it does not matter which of
  // the two throws.
  EXPECT_THROW(test::run(drop(client->appAnalyticsFraudReport(Days::Unknown))), std::logic_error);
  EXPECT_THROW(test::run(drop(client->appAnalyticsFraudReport(Days()))), std::logic_error);
  // Without this check, an exception thrown after the request had gone out would pass as well.
  EXPECT_TRUE(service.requests().empty());
}

TEST_F(AccountingEndpointsTest, EachReversalGetsAFreshKeyAndEveryPayoutAttemptTheDialogsOwn) {
  // One fixed answer serves both reversals, as only the keys sent with them matter here.
  service.on("POST", "/api/v1/app/accounting/transfers/t-1/reverse", test::FakeAnswer::json(Json::array()));
  test::run(drop(client->appAccountingReverseTransfer("t-1")));
  test::run(drop(client->appAccountingReverseTransfer("t-1")));
  // The first payout attempt meets a 502 and the second succeeds, like a user pressing the button
  // again in the same dialog.
  service.onSequence("POST", "/api/v1/app/accounting/courier-settlements",
                     {test::FakeAnswer::json(Json{{"message", "busy"}}, 502), test::FakeAnswer::json(Json::array())});
  // The same constant object is used for both attempts, so the repeat carries the same content
  // under the same key.
  const CreateSettlementDto payout{.provider = "PATHAO",
                                   .intoMoneyAccountId = "ma-2",
                                   .settledOn = "2025-03-01",
                                   .shipmentIds = {"sh-1"},
                                   .netReceived = "540"};
  EXPECT_ANY_THROW(test::run(drop(client->appAccountingSettle(payout, "dialog-key"))));
  test::run(drop(client->appAccountingSettle(payout, "dialog-key")));
  // The keys are in sending order: two reversals with a new key each, then the payout twice under
  // the key passed in. Four keys for four calls also show that the client did not resend the
  // payout by itself after the 502.
  EXPECT_EQ(sentKeys(), (std::vector<std::string>{"fresh-1", "fresh-2", "dialog-key", "dialog-key"}));
}

// Downloads hand on a file only when its bytes are the kind asked for.
TEST_F(AccountingEndpointsTest, DownloadsAreCheckedForTheirFileSignature) {
  // The three answers fail on their bytes: an HTML page, a file of another kind, and no bytes. The
  // second has a neutral content type, so the type alone could not give it away.
  expectUnreadable({
      {"a report answered with an error page", "GET", "/api/v1/app/accounting/report-jobs/j-1/download",
       fileAnswer("<!doctype html><title>Expired</title>", "text/html"),
       [](AppClient& c) { return drop(c.appAccountingJobDownload("j-1")); }},
      {"a report answered with a spreadsheet", "GET", "/api/v1/app/accounting/report-jobs/j-2/download",
       fileAnswer(kXlsx, "application/octet-stream"),
       [](AppClient& c) { return drop(c.appAccountingJobDownload("j-2")); }},
      {"a report answered with nothing", "GET", "/api/v1/app/accounting/report-jobs/j-3/download",
       test::FakeAnswer::empty(200), [](AppClient& c) { return drop(c.appAccountingJobDownload("j-3")); }},
  });
  // The counterpart to the rows above: with matching bytes the same call must hand on the whole
  // file, compared byte for byte.
  service.on("GET", "/api/v1/app/accounting/report-jobs/j-4/download", fileAnswer(kPdf, "application/pdf"));
  EXPECT_EQ(test::run(client->appAccountingJobDownload("j-4")), kPdf) << "the bytes as they came";

  // The ledger's statement export is a raw GET through the main client, checked the same way.
  struct Row {
    const char* name;
    QByteArray body;
    FileKind asked;
    // Chooses the check at the end of the loop: true expects the body back unchanged, false
    // expects ModelReadError.
    bool handedOn;
  };
  // The same PDF bytes appear as wanted and as unwanted, so the outcome depends on the kind asked
  // for and not on the file alone.
  for (const Row& row : {Row{"the spreadsheet asked for", kXlsx, FileKind::xlsx, true},
                         Row{"the PDF asked for", kPdf, FileKind::pdf, true},
                         Row{"a PDF where a spreadsheet was asked for", kPdf, FileKind::xlsx, false},
                         Row{"JSON", QByteArrayLiteral("{\"message\":\"no\"}"), FileKind::pdf, false}}) {
    SCOPED_TRACE(row.name);
    // The path is registered anew on each pass, so the row's answer has to take the place of the
    // one before. Every row uses the same content type, which leaves only the bytes to judge by.
    service.on("GET", "/api/v1/app/pos/dues/c-1/statement/export", fileAnswer(row.body, "application/octet-stream"));
    // The options are built afresh for each row because fetch takes them by move.
    // ResponseType::bytes asks for the body as raw bytes, which the signature check needs.
    net::RequestOptions options = detail::requestOptions(
        "GET", QStringLiteral("/api/v1/app/pos/dues/c-1/statement/export"), {}, net::ResponseType::bytes);
    detail::addQuery(options.query, "from", QStringLiteral("2025-02-01T18:00:00.000Z"));
    // The format in the query follows the kind that is checked later, as a real export would ask
    // for it.
    detail::addQuery(options.query, "format", QString::fromLatin1(row.asked == FileKind::pdf ? "pdf" : "xlsx"));
    const net::HttpResponse response = test::run(http->fetch(std::move(options)));
    const QByteArray bytes = detail::responseBytes(response);
    if (row.handedOn) {
      // checkedFile takes a list of accepted kinds; with just the one asked for, a valid file of
      // another kind is refused too.
      EXPECT_EQ(checkedFile(bytes, {row.asked}), row.body);
    } else {
      EXPECT_THROW(checkedFile(bytes, {row.asked}), ModelReadError);
    }
  }
}

TEST_F(AccountingEndpointsTest, AnswersThatDoNotReadFailAsTheUnknownProblem) {
  // The fixtures are copied and spoiled in one place each, so a failure can only come from that
  // place. Amounts travel as text in answers, which makes the number 1250 unreadable although its
  // value is plain.
  Json numberAmount = test::overviewJson();
  numberAmount["cashTotal"] = 1250;
  Json noCreated = test::reportJobJson();
  noCreated.erase("createdAt");
  // These are well-formed answers of the wrong shape, apart from the last, which has no body. The
  // list with one good source and one text shows that a single bad element fails the whole list
  // instead of being skipped.
  expectUnreadable({
      {"an overview amount as a number", "GET", "/api/v1/app/accounting/overview", numberAmount,
       [](AppClient& c) { return drop(c.appAccountingOverview()); }},
      {"a job without its creation time", "GET", "/api/v1/app/accounting/report-jobs/j-1", noCreated,
       [](AppClient& c) { return drop(c.appAccountingJob("j-1")); }},
      {"transfers answered with an object", "GET", "/api/v1/app/accounting/transfers", test::transferJson(),
       [](AppClient& c) { return drop(c.appAccountingTransfers()); }},
      {"sources answered with an object", "GET", "/api/v1/app/orders/stats/sources", test::orderSourceJson(),
       [](AppClient& c) { return drop(c.appStoreAdminOrderSources({}, {})); }},
      {"sources holding a text", "GET", "/api/v1/app/orders/stats/sources",
       Json::array({test::orderSourceJson(), "direct"}),
       [](AppClient& c) { return drop(c.appStoreAdminOrderSources({}, {})); }},
      {"a fraud report answered without a body", "GET", "/api/v1/app/analytics/fraud", test::FakeAnswer::empty(),
       [](AppClient& c) { return drop(c.appAnalyticsFraudReport(Days::value7)); }},
  });
}

}  // namespace
}  // namespace ivrelt::api
