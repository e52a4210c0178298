// The counter sale models: the queued-sale payload that must read back, answers that must hold
// money as text, and value equality, hash and text form.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "core/api/generated/models/pos_sales.h"
#include "pos_sales_fixtures.h"
#include "support/read_failure.h"

namespace ivrelt::api {
namespace {

using test_fixtures::receipt;
using test_fixtures::saleDetail;

// Queued payloads as the till writes them: every key it can write, and a back-dated bill.
const char* const kQueuedSales[] = {
    R"({"registerId":"r1","lines":[{"variantId":"v1","quantity":2,"serials":["SN-1","SN-2"],"unitPrice":333.33,)"
    R"("discount":{"type":"PERCENT","value":10.0},"note":"gift"},{"variantId":"v2","quantity":1}],)"
    R"("tenders":[{"tender":"CASH","amount":1250.0},{"tender":"BKASH","amount":0.1,"reference":"TX 9"},)"
    R"({"tender":"DUE","amount":99.5}],"discount":{"type":"AMOUNT","value":50.0},)"
    R"("customer":{"phone":"01700000000","email":"a@b.c","name":"Ann"},"quotationId":"q1","note":"n",)"
    R"("soldAt":"2026-12-15T06:00:00.123Z"})",
    R"({"registerId":"r2","lines":[{"variantId":"v1","quantity":1}],"tenders":[{"tender":"CASH","amount":0.0}],)"
    R"("customerId":"c1","billDate":"2026-12-01"})",
    // Texts this build does not know: replayed as they were stored.
    R"({"registerId":"r3","lines":[{"variantId":"v1","quantity":1,"discount":{"type":"FIXED","value":5.0}}],)"
    R"("tenders":[{"tender":"VOUCHER","amount":5.0}]})",
};

// A queued sale must survive storage unchanged. The payloads are spelled as the model writes them,
// with no spaces, keys in declaration order and amounts such as 1250.0, so the text itself serves
// as the expected output.
TEST(QueuedSalePayload, ReadsBackEqualAndWritesTheSameBytes) {
  for (const char* text : kQueuedSales) {
    SCOPED_TRACE(text);
    const SaleInputDto sale = SaleInputDto::fromJson(Json::parse(text));
    const std::string written = sale.toJson().dump();
    EXPECT_EQ(written, text);
    // The second read starts from the written text and not from the stored one, so it also shows
    // that writing and reading can be repeated without drift.
    const SaleInputDto back = SaleInputDto::fromJson(Json::parse(written));
    EXPECT_EQ(back, sale);
    EXPECT_EQ(qHash(back), qHash(sale));
    EXPECT_EQ(back.toJson().dump(), written);
  }
}

TEST(QueuedSalePayload, UnknownTextsReadAsTheCatchAllAndOneMadeInCodeIsNeverWritten) {
  // The third payload is the one with the unlisted texts: a FIXED discount on its line and a
  // VOUCHER tender.
  const auto odd = SaleInputDto::fromJson(Json::parse(kQueuedSales[2]));
  EXPECT_TRUE(odd.tenders.at(0).tender.isUnknown());
  EXPECT_TRUE(odd.lines.at(0).discount->type.isUnknown());

  // Works on a copy, so `odd` still holds its texts for the second half of the test.
  auto unsendable = odd;
  // Assigning the catch-all member replaces the VOUCHER that was read, which leaves no text to
  // send. The same model that could be written a moment ago now throws.
  unsendable.tenders.at(0).tender = TenderInputDtoTender::Unknown;
  EXPECT_THROW(unsendable.toJson(), std::logic_error);
  auto noType = odd;
  // The same rule one level deeper: the discount sits inside a line, and its failure has to stop
  // the whole sale from being written.
  noType.lines.at(0).discount->type = SaleDiscountInputDtoType::Unknown;
  EXPECT_THROW(noType.toJson(), std::logic_error);
}

// Three decimals must arrive as they were typed, 1249.995 with no rounding to two places, and a
// whole "1250" goes out as 1250.0.
TEST(QueuedSalePayload, AmountsGoOutAsTheExactNumberOfTheirText) {
  const SaleInputDto sale{.registerId = "r1",
                          .lines = {{.variantId = "v1", .quantity = 2, .unitPrice = DecimalNumber("1249.995")}},
                          .tenders = {{.tender = TenderInputDtoTender::bankTransfer, .amount = "1250"}}};
  EXPECT_EQ(sale.toJson().dump(),
            R"({"registerId":"r1","lines":[{"variantId":"v1","quantity":2,"unitPrice":1249.995}],)"
            R"("tenders":[{"tender":"BANK_TRANSFER","amount":1250.0}]})");
}

// One sale that was refunded in full, so the summary nets 10.00 less 10.00 to 0.00. Its tender
// list is empty but present.
Json salePage() {
  return Json::parse(R"({"data": [{"id": "o1", "orderNumber": "S-1", "placedAt": "2026-12-15T06:00:00Z",
      "status": "REFUNDED", "paymentStatus": "PAID", "grandTotal": "10.00", "totalPaid": "10.00",
      "totalRefunded": "10.00", "duePaid": "0.00", "currency": "BDT", "itemCount": 1, "tenders": []}],
      "summary": {"count": 1, "sales": "10.00", "returned": "10.00", "net": "0.00"},
      "total": 1, "page": 1, "limit": 20})");
}

// Holds the optional parts both ways: a spec with and one without a unit, a photo with and one
// without an address, and a reason that is present but null.
Json lookupResult() {
  return Json::parse(R"({"status": "FOUND", "features": ["5G"], "specs": [{"key": "RAM", "value": "8", "unit": "GB"},
      {"key": "Display", "value": "6.1 in"}], "configurations": [{"label": "8/128", "attributes": {"ram": "8GB",
      "rom": "128GB"}}], "photos": [{"mediaId": "m1", "url": "https://cdn/p.jpg"}, {"mediaId": "m2"}],
      "checked": true, "warnings": [], "lookupId": "l1", "name": "X 1", "reason": null})");
}

TEST(SaleAnswers, AWalkInSaleReadsAndWritesBackOnlyWhatCame) {
  const Json in = saleDetail();
  const auto sale = SaleDetailDto::fromJson(in);
  EXPECT_EQ(sale.placedAt, QStringLiteral("2026-12-15T12:00:00+06:00"));
  // Each operand is true if its field has a value, so any one of the four appearing from nowhere
  // fails the check.
  EXPECT_FALSE(sale.customerId || sale.cashier || sale.registerName || sale.note);
  // Equal bytes mean that the absent fields were not written as null and that the +06:00 offset in
  // the time was kept.
  EXPECT_EQ(sale.toJson().dump(), in.dump());

  const Json page = salePage();
  EXPECT_EQ(SalePageDto::fromJson(page).toJson().dump(), page.dump());
}

TEST(SaleAnswers, AReceiptCarriesItsFourBlocksAndPrintingSwapsTheInvoice) {
  // The receipt nests a store, the settings, a sale and an invoice, so one comparison covers how
  // four models are written inside a fifth.
  const Json in = receipt();
  const auto parsed = ReceiptDto::fromJson(in);
  EXPECT_EQ(parsed.store.toJson().dump(), R"({"name":"Shop"})");
  EXPECT_EQ(parsed.toJson().dump(), in.dump());

  // Changes a copy of the invoice block, which leaves `parsed` as it was for the comparisons that
  // follow.
  auto fresher = parsed.invoice;
  fresher.layout = InvoiceSettingsDtoLayout::preprinted;
  // Only the invoice is named, so the sale and the settings must carry over equal, while the
  // receipt as a whole must differ.
  const auto copy = parsed.copyWith({.invoice = fresher});
  EXPECT_EQ(copy.invoice.layout, InvoiceSettingsDtoLayout::preprinted);
  EXPECT_EQ(copy.sale, parsed.sale);
  EXPECT_EQ(copy.settings, parsed.settings);
  EXPECT_NE(copy, parsed);
}

TEST(SaleAnswers, NumbersOfLinesMayBeWholeOrNot) {
  Json in = saleDetail();
  // Quantities are not limited to whole numbers, and 7.0 warranty days must be written back as
  // 7.0. The comparison at the end is made on the line alone.
  in["items"][0]["quantity"] = 1.5;
  in["items"][0]["refundedQuantity"] = 0.5;
  in["items"][0]["warrantyDays"] = 7.0;
  // A line without serials has an empty list, which has to be written back as [] and not dropped.
  in["items"][0]["serials"] = Json::array();
  const auto item = SaleDetailDto::fromJson(in).items.at(0);
  EXPECT_EQ(item.quantity, JsonNumber(1.5));
  EXPECT_TRUE(item.serials.empty());
  EXPECT_EQ(item.toJson().dump(), in["items"][0].dump());
}

TEST(SaleAnswers, TenderTextsOfASaleAndOfTheListFilter) {
  Json in = saleDetail();
  // EXCHANGE is a listed tender on a sale but not in the filter of the sales list, so the same
  // text gives a member in one type and the catch-all in the other.
  in["tenders"][0]["tender"] = "EXCHANGE";
  EXPECT_EQ(SaleDetailDto::fromJson(in).tenders.at(0).tender, SaleTenderDtoTender::exchange);
  EXPECT_TRUE(PosTenderFilter::fromJson(QStringLiteral("EXCHANGE")).isUnknown());
  // Texts match by exact letter case, so "cash" is not CASH.
  EXPECT_TRUE(PosTenderFilter::fromJson(QStringLiteral("cash")).isUnknown());
  EXPECT_EQ(PosTenderFilter::fromJson(QStringLiteral("BANK_TRANSFER")), PosTenderFilter::bankTransfer);

  const auto filters = PosTenderFilter::valuesDefined();
  // Asserted and not just expected, because front and back below need a list that is not empty.
  ASSERT_EQ(filters.size(), 8u);
  EXPECT_EQ(filters.front(), PosTenderFilter::cash);
  EXPECT_EQ(filters.back(), PosTenderFilter::other);

  // DUE can be chosen as the refund of an exchange, and the exact letter case is needed here too.
  EXPECT_EQ(ExchangeInputDtoRefundTender::fromJson(QStringLiteral("DUE")), ExchangeInputDtoRefundTender::due);
  EXPECT_TRUE(ExchangeInputDtoRefundTender::fromJson(QStringLiteral("cash")).isUnknown());
}

TEST(SaleAnswers, AnUnknownTenderOrSerialStatusReadsAndKeepsItsText) {
  Json in = saleDetail();
  // Changes one text in a tender and one deep inside a line's serials. Both have to read as
  // unlisted without failing the sale.
  in["tenders"][0]["tender"] = "GIFT_CARD";
  in["items"][0]["serials"][0]["status"] = "LOST";
  const auto sale = SaleDetailDto::fromJson(in);
  EXPECT_TRUE(sale.tenders.at(0).tender.isUnknown());
  EXPECT_TRUE(sale.items.at(0).serials.at(0).status.isUnknown());
  // The texts GIFT_CARD and LOST are written back as they came, since an unlisted value keeps what
  // it was read from.
  EXPECT_EQ(sale.toJson().dump(), in.dump());
}

TEST(GadgetLookup, ResultsInEveryState) {
  // While the job runs, the lists are empty and the answer carries a jobId.
  const auto running = GadgetLookupResultDto::fromJson(Json::parse(R"({"status": "RUNNING", "features": [],
      "specs": [], "configurations": [], "photos": [], "checked": false, "warnings": [], "jobId": "j1"})"));
  EXPECT_EQ(running.status, GadgetLookupStatus::running);
  EXPECT_EQ(running.jobId, QStringLiteral("j1"));

  const auto found = GadgetLookupResultDto::fromJson(lookupResult());
  // The fixture sends the reason as null, which reads the same as a reason that was left out.
  EXPECT_FALSE(found.reason.has_value());
  EXPECT_FALSE(found.photos.at(1).url.has_value());

  Json notFound = lookupResult();
  // Neither GONE nor TOO_BLURRY is listed, and each is flagged on its own field while the rest of
  // the answer still reads.
  notFound["status"] = "GONE";
  notFound["reason"] = "TOO_BLURRY";
  const auto odd = GadgetLookupResultDto::fromJson(notFound);
  EXPECT_TRUE(odd.status.isUnknown());
  EXPECT_TRUE(odd.reason->isUnknown());
  // The status stays unlisted here, which does not prevent a listed reason from being recognised.
  notFound["reason"] = "TOO_FEW_SPECS";
  EXPECT_EQ(GadgetLookupResultDto::fromJson(notFound).reason, GadgetNotFoundReason::tooFewSpecs);
}

// Each row's function already holds its document, so rows for different models need no common
// argument. The expected failure is kept as one joined text.
struct PosSalesModelsReadFailure {
  const char* name;
  std::function<void()> read;
  const char* failing;  // "Model.key"
};

// Removes a key at any depth: "/refunds/0/paidBack" is split into the parent "/refunds/0" and the
// last step "paidBack". The last step has to be a key of an object, as it is erased by its text.
// The document is passed by value, so the caller's stays whole.
Json posSalesModelsWithout(Json j, const char* pointer) {
  const Json::json_pointer p(pointer);
  j[p.parent_pointer()].erase(p.back());
  return j;
}
// Replaces whatever the pointer leads to, be it a single field or a whole element: "/lines/0" with
// "v1" puts a text where a line object belongs.
Json posSalesModelsWith(Json j, const char* pointer, Json value) {
  j[Json::json_pointer(pointer)] = std::move(value);
  return j;
}

std::vector<PosSalesModelsReadFailure> readFailures() {
  // The second payload is the plainest, with one line and one tender, so each change leaves a
  // single thing wrong.
  const Json queued = Json::parse(kQueuedSales[1]);
  const Json result = Json::parse(R"({"orderId": "o1", "orderNumber": "S-1", "grandTotal": "1.00", "paid": "1.00",
                                      "change": "0.00", "due": "0.00"})");
  const Json returned = Json::parse(R"({"refunded": "1.00", "fully": true, "paidBack": "1.00", "offDue": "0.00"})");
  const Json exchanged = Json::parse(R"({"orderId": "o2", "orderNumber": "S-2", "grandTotal": "1.00", "paid": "1.00",
      "change": "0.00", "due": "0.00", "credit": "0.00", "refund": "0.00"})");
  // Each helper returns a lambda that owns its document by copy. The rows are run after this
  // function has returned, so holding a reference to a local would not do.
  auto sale = [](Json j) { return [j] { SaleInputDto::fromJson(j); }; };
  auto detail = [](Json j) { return [j] { SaleDetailDto::fromJson(j); }; };
  auto lookup = [](Json j) { return [j] { GadgetLookupResultDto::fromJson(j); }; };
  // The name expected is that of the innermost model that found the fault: a text quantity gives
  // SaleLineInputDto.quantity, and a receipt whose sale has no items gives SaleDetailDto.items. A
  // line that is no object at all is charged to the list, as SaleInputDto.lines, and a wrong
  // attribute value to GadgetConfigurationDto.attributes, as a map entry has no model of its own.
  return {
      {"payload without a register", sale(posSalesModelsWithout(queued, "/registerId")), "SaleInputDto.registerId"},
      {"payload without lines", sale(posSalesModelsWithout(queued, "/lines")), "SaleInputDto.lines"},
      {"payload without tenders", sale(posSalesModelsWithout(queued, "/tenders")), "SaleInputDto.tenders"},
      {"payload line not an object", sale(posSalesModelsWith(queued, "/lines/0", "v1")), "SaleInputDto.lines"},
      {"payload amount as text", sale(posSalesModelsWith(queued, "/tenders/0/amount", "1250")),
       "TenderInputDto.amount"},
      {"payload quantity as text", sale(posSalesModelsWith(queued, "/lines/0/quantity", "1")),
       "SaleLineInputDto.quantity"},
      {"sale result without due", [j = posSalesModelsWithout(result, "/due")] { SaleResultDto::fromJson(j); },
       "SaleResultDto.due"},
      {"sale result total as a number",
       [j = posSalesModelsWith(result, "/grandTotal", 1)] { SaleResultDto::fromJson(j); }, "SaleResultDto.grandTotal"},
      {"return paid back as a number",
       [j = posSalesModelsWith(returned, "/paidBack", 0)] { ReturnResultDto::fromJson(j); },
       "ReturnResultDto.paidBack"},
      {"exchange without refund", [j = posSalesModelsWithout(exchanged, "/refund")] { ExchangeResultDto::fromJson(j); },
       "ExchangeResultDto.refund"},
      {"sale item count as text", detail(posSalesModelsWith(saleDetail(), "/itemCount", "2")),
       "SaleDetailDto.itemCount"},
      {"sale without refunds", detail(posSalesModelsWithout(saleDetail(), "/refunds")), "SaleDetailDto.refunds"},
      {"sale placed at as a number", detail(posSalesModelsWith(saleDetail(), "/placedAt", 1)),
       "SaleDetailDto.placedAt"},
      {"sale tender amount as a number", detail(posSalesModelsWith(saleDetail(), "/tenders/0/amount", 1250)),
       "SaleTenderDto.amount"},
      {"serial status as a number", detail(posSalesModelsWith(saleDetail(), "/items/0/serials/0/status", 5)),
       "SaleSerialDto.status"},
      {"refund without paid back", detail(posSalesModelsWithout(saleDetail(), "/refunds/0/paidBack")),
       "SaleRefundDto.paidBack"},
      {"receipt without invoice", [j = posSalesModelsWithout(receipt(), "/invoice")] { ReceiptDto::fromJson(j); },
       "ReceiptDto.invoice"},
      {"receipt without settings", [j = posSalesModelsWithout(receipt(), "/settings")] { ReceiptDto::fromJson(j); },
       "ReceiptDto.settings"},
      {"receipt whose sale has no items",
       [j = posSalesModelsWithout(receipt(), "/sale/items")] { ReceiptDto::fromJson(j); }, "SaleDetailDto.items"},
      {"page without summary", [j = posSalesModelsWithout(salePage(), "/summary")] { SalePageDto::fromJson(j); },
       "SalePageDto.summary"},
      {"summary net as a number", [j = posSalesModelsWith(salePage(), "/summary/net", 0)] { SalePageDto::fromJson(j); },
       "SaleSummaryDto.net"},
      {"lookup without features", lookup(posSalesModelsWithout(lookupResult(), "/features")),
       "GadgetLookupResultDto.features"},
      {"lookup status not text", lookup(posSalesModelsWith(lookupResult(), "/status", 1)),
       "GadgetLookupResultDto.status"},
      {"attribute value a number", lookup(posSalesModelsWith(lookupResult(), "/configurations/0/attributes/ram", 8)),
       "GadgetConfigurationDto.attributes"},
  };
}

TEST(SaleModelReading, AFailureNamesTheModelAndTheKey) {
  for (const auto& c : readFailures()) {
    SCOPED_TRACE(c.name);
    // The comparison is made on the whole "Model.key" text, so a failure reported by an outer
    // model does not count.
    EXPECT_EQ(test::readFailure(c.read), c.failing);
  }
}

TEST(SaleModelValues, EqualValuesFromSeparateListsHashAlike) {
  // Every call builds its own lists, so equality between two results cannot come from shared
  // storage.
  auto make = [](JsonNumber quantity, const char* amount) {
    return SaleInputDto{.registerId = "r1",
                        .lines = {{.variantId = "v1", .quantity = quantity, .serials = std::vector<QString>{"SN"}}},
                        .tenders = {{.tender = TenderInputDtoTender::cash, .amount = amount}}};
  };
  const auto a = make(2, "1250");
  // The quantity is written as a real and the amount with two decimals, yet both are the same
  // values as in `a`: 2.0 equals 2 and "1250.00" equals "1250". The hashes must follow the value
  // as well, not the spelling.
  const auto b = make(2.0, "1250.00");
  EXPECT_EQ(a, b);
  EXPECT_EQ(qHash(a), qHash(b));
  EXPECT_EQ(std::hash<SaleInputDto>()(a), std::hash<SaleInputDto>()(b));
  EXPECT_NE(a, make(3, "1250"));
  // Both sales end up with the same two lines, one with v2 last and the other with v2 first. Lines
  // are compared by position, so the sales differ.
  auto v1ThenV2 = a;
  v1ThenV2.lines.push_back({.variantId = "v2", .quantity = 1});
  auto v2ThenV1 = a;
  v2ThenV1.lines.insert(v2ThenV1.lines.begin(), SaleLineInputDto{.variantId = "v2", .quantity = 1});
  EXPECT_NE(v1ThenV2, v2ThenV1);
}

TEST(SaleModelValues, SpecsKeepTheirOrderWhileAttributesHaveNone) {
  const auto found = GadgetLookupResultDto::fromJson(lookupResult());
  Json other = lookupResult();
  // Swaps the two specs and changes nothing else, so the order alone has to make the results
  // unequal.
  std::swap(other["specs"][0], other["specs"][1]);
  EXPECT_NE(GadgetLookupResultDto::fromJson(other), found);

  // The two configurations hold the same attributes written in opposite order. They must be equal
  // and hash alike, so neither the comparison nor the hash may depend on the order in which the
  // pairs came.
  const auto ab =
      GadgetConfigurationDto::fromJson(Json::parse(R"({"label": "L", "attributes": {"a": "1", "b": "2"}})"));
  const auto ba =
      GadgetConfigurationDto::fromJson(Json::parse(R"({"label": "L", "attributes": {"b": "2", "a": "1"}})"));
  EXPECT_EQ(ab, ba);
  EXPECT_EQ(qHash(ab), qHash(ba));
  // A different value under the same key still counts, which shows that the attributes are
  // compared by more than their keys.
  EXPECT_NE(ab, GadgetConfigurationDto::fromJson(Json::parse(R"({"label": "L", "attributes": {"a": "1", "b": "3"}})")));
}

TEST(SaleModelValues, TextForms) {
  // The text forms are made while the table is built. The rows show that absent fields print as
  // null, that a map prints inside braces, and that some enumerations print the text they are sent
  // as while others print type and member name.
  const struct {
    QString text;
    const char* expected;
  } cases[] = {
      {GadgetSpecDto{.key = "RAM", .value = "8"}.toString(), "GadgetSpecDto(key: RAM, value: 8, unit: null)"},
      {GadgetConfigurationDto::fromJson(Json::parse(R"({"label": "8/128", "attributes": {"ram": "8GB"}})")).toString(),
       "GadgetConfigurationDto(label: 8/128, attributes: {ram: 8GB})"},
      {TenderInputDto{.tender = TenderInputDtoTender::bankTransfer, .amount = "5"}.toString(),
       "TenderInputDto(tender: BANK_TRANSFER, amount: 5, reference: null)"},
      {SaleTenderDtoTender().toString(), "SaleTenderDtoTender.$unknown"},
      {SaleSerialDtoStatus::fromJson(QStringLiteral("LOST")).toString(), "SaleSerialDtoStatus.$unknown"},
      {ReturnInputDtoRefundTender(ReturnInputDtoRefundTender::bankTransfer).toString(),
       "ReturnInputDtoRefundTender.bankTransfer"},
      {GadgetNotFoundReason(GadgetNotFoundReason::notOfficial).toString(), "NOT_OFFICIAL"},
  };
  // Converted to a standard string, so the contents are compared with the literal and a failure
  // prints both as readable text.
  for (const auto& c : cases) EXPECT_EQ(c.text.toStdString(), c.expected);
}

// The text form lists fields that the request body leaves out, so a printed exchange shows more
// than what is sent.
TEST(SaleModelValues, AnExchangeShowsItsUnsentFieldsAsNull) {
  const ExchangeInputDto exchange{.registerId = "r1",
                                  .fromOrderId = "o1",
                                  .restock = false,
                                  .reason = "size",
                                  .note = "n",
                                  .refundTender = ExchangeInputDtoRefundTender::cash};
  // Only the end of the text is checked, from the customer on. The note is set among the nulls to
  // show that each value stands under its own name, and the refund tender comes last, printed as
  // CASH.
  EXPECT_TRUE(exchange.toString().endsWith(
      QStringLiteral("customer: null, quotationId: null, note: n, soldAt: null, billDate: null, refundTender: CASH)")));
}

}  // namespace
}  // namespace ivrelt::api
