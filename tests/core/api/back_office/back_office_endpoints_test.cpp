// The ledger, expense, shop report, barcode and online listing endpoints over the real HTTP
// client, with the idempotency interceptor of the main chain, against the loopback fake service:
// what goes over the wire for each call, which writes carry the caller's key, and answers that
// must not read.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "back_office_fixtures.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/api/generated/models/barcodes.h"
#include "core/api/generated/models/expenses.h"
#include "core/api/generated/models/ledgers.h"
#include "core/api/generated/models/online_listing.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/api/generated/models/shop_reports.h"
#include "support/coro.h"
#include "support/endpoint_table.h"
#include "support/fake_service.h"

namespace ivrelt::api {
namespace {

using namespace ivrelt::api::testing;
using test::drop;
using test::FakeAnswer;

// Empty on purpose: the shared table fixture does the work, and this name only groups the tests
// into a suite of their own.
class BackOfficeEndpointsTest : public test::EndpointTableTest<AppPosClient> {};

// The parse result is dereferenced unchecked, so pass only literals that are valid ISO 8601;
// anything else has no value to return here.
Instant instant(const char16_t* iso) { return *Instant::parseIso8601(iso); }

// 1 January 2000 on the shop's clock, the start of "all time".
const char16_t* const kAllTime = u"1999-12-31T18:00:00Z";

// A row of the table reads: label, call, HTTP method, path, query, body, answer and, for a write
// that carries one, the expected idempotency key. Ids with a slash prove the path encoding: c/1
// has to leave as c%2F1, or the slash would split it into two segments. Instants gain milliseconds
// and have their colons escaped, so 18:00:00Z turns into 18%3A00%3A00.000Z.
TEST_F(BackOfficeEndpointsTest, StatementsRemarksAndTheDueAdjustmentSendExactlyTheirRequests) {
  // The balance is text in the answer although the amount sent is a number; both adjustment rows
  // and the typed read after the table use this same answer.
  const Json due = Json{{"dueBalance", "1350.00"}};
  runTable({
      {"a period reaching today sends no end",
       [](AppPosClient& c) { return drop(c.appLedgersCustomer("c/1", 1, 100, instant(kAllTime))); }, "GET",
       "/api/v1/app/pos/dues/c%2F1/statement", "page=1&limit=100&from=1999-12-31T18%3A00%3A00.000Z", "",
       partyLedgerJson()},
      {"a closed period, page 2",
       [](AppPosClient& c) {
         // The end is an optional argument and is written after the start. At six hours ahead of
         // UTC, the offset kAllTime implies, 28 February 18:00Z to 31 March 18:00Z is exactly the
         // month of March.
         return drop(c.appLedgersCustomer("c-1", 2, 100, instant(u"2026-02-28T18:00:00Z"),
                                          {.to = instant(u"2026-03-31T18:00:00Z")}));
       },
       "GET", "/api/v1/app/pos/dues/c-1/statement",
       "page=2&limit=100&from=2026-02-28T18%3A00%3A00.000Z&to=2026-03-31T18%3A00%3A00.000Z", "", partyLedgerFullJson()},
      {"a supplier's statement",
       [](AppPosClient& c) { return drop(c.appLedgersSupplier("s/1", 1, 100, instant(kAllTime))); }, "GET",
       "/api/v1/app/pos/suppliers/s%2F1/statement", "page=1&limit=100&from=1999-12-31T18%3A00%3A00.000Z", "",
       partyLedgerFullJson()},
      {"a remark",
       [](AppPosClient& c) {
         // No drop here, unlike the calls that return a model, because the answer is an empty 204
         // and there is nothing to discard. The enumerator supplier has to go out as the
         // upper-case SUPPLIER.
         return c.appLedgersSaveRemark({.partyType = LedgerRemarkInputDtoPartyType::supplier,
                                        .partyId = "s-1",
                                        .sourceKey = "due:p-1",
                                        .text = "Promised the rest Friday"});
       },
       "PUT", "/api/v1/app/pos/ledger/remarks", "",
       R"({"partyType":"SUPPLIER","partyId":"s-1","sourceKey":"due:p-1","text":"Promised the rest Friday"})",
       FakeAnswer::empty(204)},
      {"a remark removed still names all four keys",
       [](AppPosClient& c) {
         // Empty text is what removes a remark, so it must be written as "" and not skipped as if
         // unset. The empty 200 beside the 204 of the row before shows that either status is
         // accepted without a body.
         return c.appLedgersSaveRemark({.partyType = LedgerRemarkInputDtoPartyType::customer,
                                        .partyId = "c-1",
                                        .sourceKey = "sale:o-1",
                                        .text = ""});
       },
       "PUT", "/api/v1/app/pos/ledger/remarks", "",
       R"({"partyType":"CUSTOMER","partyId":"c-1","sourceKey":"sale:o-1","text":""})", FakeAnswer::empty(200)},
      {"150 taken off what they owe",
       [](AppPosClient& c) {
         // The amount is handed over as decimal text but must be a JSON number on the wire: "-150"
         // becomes -150, with the sign kept. The key argument travels outside the body, which
         // holds only amount and note.
         return drop(c.appShopAdjustDue("c/1", {.amount = "-150", .note = "counted twice"}, "due-adjust-1741"));
       },
       "POST", "/api/v1/app/pos/dues/c%2F1/adjust", "", R"({"amount":-150,"note":"counted twice"})", due,
       "due-adjust-1741"},
      {"99.50 added",
       [](AppPosClient& c) {
         // As a number the trailing zero goes: "99.50" is sent as 99.5.
         return drop(c.appShopAdjustDue("c-1", {.amount = "99.50", .note = "old bill"}, "due-adjust-1742"));
       },
       "POST", "/api/v1/app/pos/dues/c-1/adjust", "", R"({"amount":99.5,"note":"old bill"})", due, "due-adjust-1742"},
  });
  // The rows throw their results away and so prove the request only. The answer is set up once
  // more to check what the caller gets back.
  service.on("POST", "/api/v1/app/pos/dues/c-1/adjust", FakeAnswer::json(due));
  // The new due stays text, so both decimals of 1350.00 survive; a number would have lost them.
  EXPECT_EQ(test::run(client->appShopAdjustDue("c-1", {.amount = "1", .note = "n"}, "k")).dueBalance,
            QStringLiteral("1350.00"));
}

// The order to keep is page, limit, from, to, q, owing, with unset ones left out entirely. The
// limit of 50 is not an argument of these calls, so a row fails if the client's fixed value
// changes. Aging takes its kind as a path segment and has no period.
TEST_F(BackOfficeEndpointsTest, LedgerReportsShareOneQueryOrderAndSendTheirFixedValues) {
  runTable({
      {"customers, no search, switch off",
       [](AppPosClient& c) {
         // With the owing switch left at its default, the query has no owing key at all, not
         // owing=false.
         return drop(
             c.appLedgersCustomers(1, instant(u"2026-02-28T18:00:00Z"), {.to = instant(u"2026-03-31T18:00:00Z")}));
       },
       "GET", "/api/v1/app/pos/ledger-reports/customers",
       "page=1&limit=50&from=2026-02-28T18%3A00%3A00.000Z&to=2026-03-31T18%3A00%3A00.000Z", "", customerSummaryJson()},
      {"customers owing, searched with + and &, open period",
       [](AppPosClient& c) {
         // The search holds characters that mean something in a query: + becomes %2B, the spaces
         // become + and & becomes %26. Sent raw, the plus would be read as a space and the
         // ampersand would end the value early.
         return drop(c.appLedgersCustomers(3, instant(kAllTime), {.q = "+880 & Co", .owing = true}));
       },
       "GET", "/api/v1/app/pos/ledger-reports/customers",
       "page=3&limit=50&from=1999-12-31T18%3A00%3A00.000Z&q=%2B880+%26+Co&owing=true", "", customerSummaryJson()},
      {"suppliers owed",
       [](AppPosClient& c) { return drop(c.appLedgersSuppliers(1, instant(kAllTime), {.owing = true})); }, "GET",
       "/api/v1/app/pos/ledger-reports/suppliers", "page=1&limit=50&from=1999-12-31T18%3A00%3A00.000Z&owing=true", "",
       supplierSummaryJson()},
      {"suppliers' aging: the kind is the last segment",
       [](AppPosClient& c) { return drop(c.appLedgersAging(LedgerAgingKind::suppliers, 1)); }, "GET",
       "/api/v1/app/pos/ledger-reports/aging/suppliers", "page=1&limit=50", "", partyAgingJson()},
      {"customers' aging searched",
       [](AppPosClient& c) { return drop(c.appLedgersAging(LedgerAgingKind::customers, 2, {.q = "Salma"})); }, "GET",
       "/api/v1/app/pos/ledger-reports/aging/customers", "page=2&limit=50&q=Salma", "",
       with(partyAgingJson(), "kind", "customers")},
      {"cash of an open period",
       [](AppPosClient& c) { return drop(c.appLedgersCash(instant(u"2025-12-31T18:00:00Z"))); }, "GET",
       "/api/v1/app/pos/ledger-reports/cash", "page=1&limit=50&from=2025-12-31T18%3A00%3A00.000Z", "",
       partyCashFlowJson()},
      {"cash of a closed period",
       [](AppPosClient& c) {
         // The cash report takes no page from the caller, yet page=1&limit=50 is still sent ahead
         // of the period.
         return drop(c.appLedgersCash(instant(u"2026-02-28T18:00:00Z"), {.to = instant(u"2026-03-31T18:00:00Z")}));
       },
       "GET", "/api/v1/app/pos/ledger-reports/cash",
       "page=1&limit=50&from=2026-02-28T18%3A00%3A00.000Z&to=2026-03-31T18%3A00%3A00.000Z", "", partyCashFlowJson()},
  });
}

// Only creating an expense is given a key by its caller; the edits, the delete and the category
// calls have none in their rows. Amounts go in as text and out as numbers, and optional fields
// that were not set are missing from the body.
TEST_F(BackOfficeEndpointsTest, ExpensesSendExactlyTheirBodiesAndTheNewExpenseTheDialogsKey) {
  const Json expense = expenseJson();
  const Json category = expenseCategoryJson();
  runTable({
      {"page 2 of every category",
       [](AppPosClient& c) {
         // The list puts its period first and the page after it, the reverse of the ledger
         // reports. The limit of 20 and the descending order are fixed by the client.
         return drop(c.appShopExpensesList(instant(u"2026-02-28T18:00:00Z"), instant(u"2026-03-31T18:00:00Z"), 2));
       },
       "GET", "/api/v1/app/pos/expenses",
       "from=2026-02-28T18%3A00%3A00.000Z&to=2026-03-31T18%3A00%3A00.000Z&page=2&limit=20&sortOrder=desc", "",
       expensePageJson()},
      {"one category",
       [](AppPosClient& c) {
         // The category filter is written between the period and the page, not at the end, and its
         // slash is escaped in a query value too: ec/1 becomes ec%2F1.
         return drop(c.appShopExpensesList(instant(u"2026-02-28T18:00:00Z"), instant(u"2026-03-31T18:00:00Z"), 1,
                                           {.categoryId = "ec/1"}));
       },
       "GET", "/api/v1/app/pos/expenses",
       "from=2026-02-28T18%3A00%3A00.000Z&to=2026-03-31T18%3A00%3A00.000Z&categoryId=ec%2F1&page=1&limit=20&sortOrder="
       "desc",
       "", expensePageJson()},
      {"paid from the bank, nothing else",
       [](AppPosClient& c) {
         // VAT, note and register are unset, so none of them may appear, neither as null nor as
         // empty text. The key in the last column must be the one passed in, unchanged.
         return drop(c.appShopCreateExpense({.categoryId = "ec-1",
                                             .amount = "12000",
                                             .paidFrom = CreateExpenseDtoPaidFrom::bank,
                                             .spentOn = "2026-03-01"},
                                            "expense-1741000000000001"));
       },
       "POST", "/api/v1/app/pos/expenses", "",
       R"({"categoryId":"ec-1","amount":12000,"paidFrom":"BANK","spentOn":"2026-03-01"})", expense,
       "expense-1741000000000001"},
      {"from the cash drawer with VAT and a note",
       [](AppPosClient& c) {
         // With every optional field set, the body shows their order: vatAmount, note, registerId
         // after the four that the previous row sends. 1150.50 shortens to 1150.5 and cashDrawer
         // becomes CASH_DRAWER.
         return drop(c.appShopCreateExpense({.categoryId = "ec-2",
                                             .amount = "1150.50",
                                             .paidFrom = CreateExpenseDtoPaidFrom::cashDrawer,
                                             .spentOn = "2026-03-02",
                                             .vatAmount = DecimalNumber("150"),
                                             .note = "Electricity",
                                             .registerId = "r-1"},
                                            "expense-1741000000000002"));
       },
       "POST", "/api/v1/app/pos/expenses", "",
       R"({"categoryId":"ec-2","amount":1150.5,"paidFrom":"CASH_DRAWER","spentOn":"2026-03-02","vatAmount":150,)"
       R"("note":"Electricity","registerId":"r-1"})",
       expenseFullJson(), "expense-1741000000000002"},
      {"an edit clearing the note and the VAT",
       [](AppPosClient& c) {
         // Clearing is sent as a value: empty text and zero must both be written. If the writer
         // treated them as unset, the body would say nothing about the note or the VAT and the
         // edit could not clear them.
         return drop(c.appShopUpdateExpense(
             "e/1", {.categoryId = "ec-2", .spentOn = "2026-03-03", .note = "", .vatAmount = DecimalNumber("0")}));
       },
       "PATCH", "/api/v1/app/pos/expenses/e%2F1", "",
       R"({"categoryId":"ec-2","spentOn":"2026-03-03","note":"","vatAmount":0})", expense},
      {"an edit of the day alone",
       [](AppPosClient& c) { return drop(c.appShopUpdateExpense("e-1", {.spentOn = "2026-03-04", .note = "Rent"})); },
       "PATCH", "/api/v1/app/pos/expenses/e-1", "", R"({"spentOn":"2026-03-04","note":"Rent"})", expense},
      {"deleted, answered without a body", [](AppPosClient& c) { return c.appShopDeleteExpense("e/1"); }, "DELETE",
       "/api/v1/app/pos/expenses/e%2F1", "", "", FakeAnswer::empty(204)},
      {"every category", [](AppPosClient& c) { return drop(c.appShopExpenseCategories()); }, "GET",
       "/api/v1/app/pos/expense-categories", "", "",
       Json::array({category, with(with(category, "id", "ec-2"), "isActive", false)})},
      {"a new category", [](AppPosClient& c) { return drop(c.appShopCreateExpenseCategory({.name = "Rent"})); }, "POST",
       "/api/v1/app/pos/expense-categories", "", R"({"name":"Rent"})", category},
      {"a category switched off; a name is never sent",
       [](AppPosClient& c) {
         // A name is filled in here so that the row fails as soon as the client starts to write
         // it; the expected body holds isActive alone.
         return drop(c.appShopUpdateExpenseCategory("ec/1", {.name = "Lease", .isActive = false}));
       },
       "PATCH", "/api/v1/app/pos/expense-categories/ec%2F1", "", R"({"isActive":false})", category},
  });
  // This relies on a later answer for the same method and path taking the place of the one the
  // table set up.
  service.on("GET", "/api/v1/app/pos/expense-categories", FakeAnswer::json(Json::array()));
  // An empty array is a valid answer and reads as an empty list, not as a problem.
  EXPECT_TRUE(test::run(client->appShopExpenseCategories()).empty());
}

// The three reports take no arguments, so their queries must be empty. The export needs all four:
// from, to, kind and channel, in that order, and its answer is plain text where the others are
// JSON.
TEST_F(BackOfficeEndpointsTest, ShopReportsAndTheExportSendTheirRangeKindAndChannel) {
  // Quoted headers, an unquoted number and CRLF line ends, so that any change to quotes or line
  // ends on the way shows in the comparison at the end of this test.
  const std::string csv = "\"SKU\",\"On hand\"\r\n\"TEA-500\",3\r\n";
  runTable({
      {"overview", [](AppPosClient& c) { return drop(c.appShopOverview()); }, "GET", "/api/v1/app/pos/overview", "", "",
       overviewFullJson()},
      {"stock", [](AppPosClient& c) { return drop(c.appShopStockReport()); }, "GET", "/api/v1/app/pos/reports/stock",
       "", "", stockReportJson()},
      {"stock age", [](AppPosClient& c) { return drop(c.appShopStockAge()); }, "GET",
       "/api/v1/app/pos/reports/stock-age", "", "", lotsReportJson()},
      {"the reorder section of the counter's sales",
       [](AppPosClient& c) {
         // The kind and the channel are enumerators here and lower-case words in the query.
         return drop(c.appShopExportReport(instant(u"2026-02-28T18:00:00Z"), instant(u"2026-03-31T18:00:00Z"),
                                           ShopReportExport::reorder, ShopReportChannel::pos));
       },
       "GET", "/api/v1/app/pos/reports/export",
       "from=2026-02-28T18%3A00%3A00.000Z&to=2026-03-31T18%3A00%3A00.000Z&kind=reorder&channel=pos", "", csv},
      {"what is not selling, everywhere",
       [](AppPosClient& c) {
         // The wire value has a hyphen, dead-stock, so it cannot be had by writing out the
         // enumerator's name deadStock.
         return drop(c.appShopExportReport(instant(u"2026-02-28T18:00:00Z"), instant(u"2026-03-31T18:00:00Z"),
                                           ShopReportExport::deadStock, ShopReportChannel::all));
       },
       "GET", "/api/v1/app/pos/reports/export",
       "from=2026-02-28T18%3A00%3A00.000Z&to=2026-03-31T18%3A00%3A00.000Z&kind=dead-stock&channel=all", "", csv},
  });
  // The CSV comes back as the text sent, line ends and quotes included; a byte-order mark of the
  // service's is no text, so the mark the file gets when saved is never doubled.
  service.on("GET", "/api/v1/app/pos/reports/export", FakeAnswer::text("\xEF\xBB\xBF" + csv, 200, "text/csv"));
  // The answer is three bytes longer than the expected text. The result is turned back into UTF-8
  // before comparing, so a mark that survived the reading would return as those same three bytes
  // and fail the test.
  EXPECT_EQ(test::run(client->appShopExportReport(instant(kAllTime), instant(kAllTime), ShopReportExport::days,
                                                  ShopReportChannel::pos))
                .toUtf8()
                .toStdString(),
            csv);
  // The printed form is the type and the enumerator's name, not the wire value dead-stock; the two
  // must not be swapped when a query is built.
  EXPECT_EQ(ShopReportExport(ShopReportExport::deadStock).toString(), QStringLiteral("ShopReportExport.deadStock"));
}

// The caller chooses the limit (20 or 10), while page falls back to 1 and the sort order is fixed.
// The order is q, missing, page, limit, sortOrder. For labels the list holds one string that is
// already joined by commas, so a single ids parameter goes out with %2C between the ids and %2F
// inside v/2.
TEST_F(BackOfficeEndpointsTest, BarcodesAndLabelsSendTheirQueryInOrderAndOneIdsParameter) {
  runTable({
      {"the screen's first page", [](AppPosClient& c) { return drop(c.appShopBarcodes(20)); }, "GET",
       "/api/v1/app/pos/barcodes", "page=1&limit=20&sortOrder=desc", "", barcodePageJson()},
      {"without a barcode, searched, page 2",
       [](AppPosClient& c) { return drop(c.appShopBarcodes(20, {.q = "abc", .missing = true, .page = 2})); }, "GET",
       "/api/v1/app/pos/barcodes", "q=abc&missing=true&page=2&limit=20&sortOrder=desc", "", barcodePageJson()},
      {"the order editor's search", [](AppPosClient& c) { return drop(c.appShopBarcodes(10, {.q = "tea 500"})); },
       "GET", "/api/v1/app/pos/barcodes", "q=tea+500&page=1&limit=10&sortOrder=desc", "", barcodePageJson()},
      {"every missing barcode", [](AppPosClient& c) { return drop(c.appShopGenerateBarcodes({.allMissing = true})); },
       "POST", "/api/v1/app/pos/barcodes/generate", "", R"({"allMissing":true})", Json{{"generated", 17}}},
      {"labels of the selection joined into one parameter",
       [](AppPosClient& c) { return drop(c.appShopLabels({QStringLiteral("v-1,v/2,v-3")})); }, "GET",
       "/api/v1/app/pos/labels", "ids=v-1%2Cv%2F2%2Cv-3", "", Json::array({labelJson(), labelFullJson()})},
  });
  service.on("GET", "/api/v1/app/pos/labels", FakeAnswer::json(Json::array()));
  // No labels for the ids asked is an empty list to the caller, not an error.
  EXPECT_TRUE(test::run(client->appShopLabels({QStringLiteral("v-9")})).empty());
}

// Setting one product and setting its quotas are both a PATCH to the same path, and they differ
// only in whether the body has variants. Neither answer has a body to read; the list and the bulk
// change do.
TEST_F(BackOfficeEndpointsTest, TheOnlineListingSendsItsFilterOneChangeTheQuotasAndTheBulkChange) {
  runTable({
      {"the unfiltered first page", [](AppPosClient& c) { return drop(c.appShopOnline(1, 20)); }, "GET",
       "/api/v1/app/pos/online/products", "page=1&limit=20&sortOrder=desc", "", onlinePageJson()},
      {"taking inquiries, searched",
       [](AppPosClient& c) {
         // Both filters come before the page, and the enumerator inquiry is sent as INQUIRY.
         return drop(c.appShopOnline(1, 20, {.q = "tea", .visibility = OnlineVisibilityFilter::inquiry}));
       },
       "GET", "/api/v1/app/pos/online/products", "q=tea&visibility=INQUIRY&page=1&limit=20&sortOrder=desc", "",
       onlinePageJson()},
      {"one product shown only",
       [](AppPosClient& c) {
         // The change is read from JSON that has only a visibility, and it must be written back
         // with only that: a variants key, even an empty one, would fail the row.
         return c.appShopSetOnline("p/1", SetOnlineDto::fromJson(Json{{"visibility", "SHOWCASE"}}));
       },
       "PATCH", "/api/v1/app/pos/online/products/p%2F1", "", R"({"visibility":"SHOWCASE"})", FakeAnswer::empty(204)},
      {"the quota dialog: a lifted limit as null, a quota as a number",
       [](AppPosClient& c) {
         // Null, zero and a number are three different things here. Null must be written and not
         // skipped, since leaving the key out would lose the lifted limit; 0 must not turn into
         // null; and 1073741824 must go out in plain digits. The variants keep the order given.
         return c.appShopSetOnlineQuota("p/1", {.visibility = SetOnlineDtoVisibility::sellable,
                                                .variants = {{.variantId = "v-1", .onlineStock = null},
                                                             {.variantId = "v-2", .onlineStock = 0},
                                                             {.variantId = "v-3", .onlineStock = 1073741824}}});
       },
       "PATCH", "/api/v1/app/pos/online/products/p%2F1", "",
       R"({"visibility":"SELLABLE","variants":[{"variantId":"v-1","onlineStock":null},)"
       R"({"variantId":"v-2","onlineStock":0},{"variantId":"v-3","onlineStock":1073741824}]})",
       FakeAnswer::empty(200)},
      {"three products hidden",
       [](AppPosClient& c) {
         // Ids inside a JSON body are not percent-encoded: p/3 stays p/3, while the same kind of
         // id in a path has its slash escaped.
         return drop(
             c.appShopBulkOnline({.ids = {"p-1", "p-2", "p/3"}, .visibility = BulkOnlineDtoVisibility::hidden}));
       },
       "POST", "/api/v1/app/pos/online/bulk", "", R"({"ids":["p-1","p-2","p/3"],"visibility":"HIDDEN"})",
       Json{{"updated", 3}}},
  });
}

// A retried adjustment must move the balance once: every attempt of one dialog goes out under
// its key; another dialog's under its own.
TEST_F(BackOfficeEndpointsTest, ARetriedAdjustmentCarriesTheDialogsKeyAndANewDialogANewOne) {
  // One body serves all three calls, so the keys can differ only through the argument and not
  // through anything derived from the content.
  const DueAdjustInputDto body{.amount = "-150", .note = "counted twice"};
  // The first attempt fails with a 503, the case in which a user would press the button again.
  service.on("POST", "/api/v1/app/pos/dues/c-1/adjust", FakeAnswer::json(Json{{"message", "busy"}}, 503));
  // Wrapped in apiCall, the failed answer surfaces as ApiProblem. The request was sent all the
  // same, and its key is the first in the list checked below.
  EXPECT_THROW(test::run(apiCall(client->appShopAdjustDue("c-1", body, "due-adjust-1"))), ApiProblem);
  // From here on the same path succeeds, so the next call stands for the retry.
  service.on("POST", "/api/v1/app/pos/dues/c-1/adjust", FakeAnswer::json(Json{{"dueBalance", "1350.00"}}));
  net::RequestExtras extras;
  // A key left in the extras must lose to the dialog's key argument; "stale" in the list below
  // would mean that it had won.
  extras.idempotencyKey = QStringLiteral("stale");
  test::run(client->appShopAdjustDue("c-1", body, "due-adjust-1", extras));
  // Same customer, amount and note, but a new dialog: this is a second adjustment and needs a key
  // of its own.
  test::run(client->appShopAdjustDue("c-1", body, "due-adjust-2"));
  // Exactly three entries: the retry repeats due-adjust-1 and the new dialog brings due-adjust-2.
  // A repeat sent by the client itself after the 503 would show as a fourth.
  EXPECT_EQ(sentKeys(), (std::vector<std::string>{"due-adjust-1", "due-adjust-1", "due-adjust-2"}));
  // The callers supplied every key, so none may have been made up in their place.
  EXPECT_EQ(freshKeys, 0);
}

// A catch-all has no value to send: the request stops before anything goes out.
TEST_F(BackOfficeEndpointsTest, ACatchAllInABodyOrPathSendsNothing) {
  // A default-built paidFrom is the catch-all. The other fields are valid, so it alone can be the
  // cause of the throw. Without apiCall around the call, the raw std::logic_error is what arrives.
  EXPECT_THROW(
      test::run(client->appShopCreateExpense(
          {.categoryId = "ec-1", .amount = "10", .paidFrom = CreateExpenseDtoPaidFrom(), .spentOn = "2026-03-01"},
          "expense-1")),
      std::logic_error);
  // Here the value comes from reading a visibility name the model does not know, PUBLIC, instead
  // of from a default.
  EXPECT_THROW(test::run(client->appShopSetOnline("p-1", SetOnlineDto::fromJson(Json{{"visibility", "PUBLIC"}}))),
               std::logic_error);
  // The bulk change has to refuse it as well, since there it would apply to every id in the list.
  EXPECT_THROW(test::run(client->appShopBulkOnline({.ids = {"p-1"}, .visibility = BulkOnlineDtoVisibility()})),
               std::logic_error);
  // The throws alone would not show when the calls stopped; an empty request list proves that it
  // was before sending.
  EXPECT_TRUE(service.requests().empty());
}

// The statuses here are successes, so it is the reading that must fail. A wrong or incomplete
// answer may not reach the screen as empty lists or zero amounts.
TEST_F(BackOfficeEndpointsTest, AnAnswerThatDoesNotReadEndsAsTheUnknownProblem) {
  Json overviewOfBadShift = overviewFullJson();
  // The fault sits one level down, in the only open shift, which lacks its registerId. The whole
  // overview must fail; dropping the bad shift would show fewer open drawers than there are.
  overviewOfBadShift["openSessions"][0].erase("registerId");
  Json pageOfLowerCaseCounts = onlinePageJson();
  // The figures are the usual ones and only the case of the keys differs from onlineCountsJson.
  // Keys must match exactly, or the counts would be missing without notice.
  pageOfLowerCaseCounts["counts"] = Json::parse(R"({"hidden": 4, "showcase": 2, "inquiry": 1, "sellable": 30})");
  // These rows are ordered differently from runTable's: label, method, path, answer, then the
  // call. In the categories row the second entry lacks isActive, and that one entry must spoil the
  // whole list.
  expectUnreadable({
      {"a statement without a body", "GET", "/api/v1/app/pos/dues/c-1/statement", FakeAnswer::empty(200),
       [](AppPosClient& c) { return drop(c.appLedgersCustomer("c-1", 1, 100, instant(kAllTime))); }},
      {"an adjustment answered without the new due", "POST", "/api/v1/app/pos/dues/c-1/adjust",
       FakeAnswer::json(Json::object()),
       [](AppPosClient& c) { return drop(c.appShopAdjustDue("c-1", {.amount = "1", .note = "n"}, "k")); }},
      {"an overview with a shift that does not read", "GET", "/api/v1/app/pos/overview",
       FakeAnswer::json(overviewOfBadShift), [](AppPosClient& c) { return drop(c.appShopOverview()); }},
      {"an export without a body", "GET", "/api/v1/app/pos/reports/export", FakeAnswer::empty(204),
       [](AppPosClient& c) {
         // A 204 must not pass for an empty CSV, or the user could save a blank file as if it were
         // the report.
         return drop(c.appShopExportReport(instant(kAllTime), instant(kAllTime), ShopReportExport::hours,
                                           ShopReportChannel::pos));
       }},
      {"labels as an object", "GET", "/api/v1/app/pos/labels", FakeAnswer::json(labelJson()),
       [](AppPosClient& c) { return drop(c.appShopLabels({QStringLiteral("v-1")})); }},
      {"categories with one that does not read", "GET", "/api/v1/app/pos/expense-categories",
       FakeAnswer::json(Json::array({expenseCategoryJson(), Json{{"id", "ec-2"}, {"name", "Tea"}}})),
       [](AppPosClient& c) { return drop(c.appShopExpenseCategories()); }},
      {"an online page with lower-case counts", "GET", "/api/v1/app/pos/online/products",
       FakeAnswer::json(pageOfLowerCaseCounts), [](AppPosClient& c) { return drop(c.appShopOnline(1, 20)); }},
  });
}

}  // namespace
}  // namespace ivrelt::api
