// Purchasing, supplier and trade partner answers: every model reads and writes back the same
// bytes with only its required keys and with every key, a missing or mistyped key fails naming
// the innermost model and key, and unlisted statuses and kinds read without failing.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "core/api/generated/models/partners.h"
#include "core/api/generated/models/purchases.h"
#include "core/api/generated/models/supplier_money.h"
#include "core/api/generated/models/suppliers.h"
#include "purchasing_fixtures.h"
#include "support/read_failure.h"
#include "support/round_trip.h"

namespace ivrelt::api {
namespace {

using namespace ivrelt::api::testing;

using test::expectRoundTrip;

// One row of the round-trip table. The std::function hides which model a row is for, so
// instantiations of expectRoundTrip for different types can sit in one array; nothing but the row
// itself ties the fixture to the right model, so the two have to be changed together.
struct RoundTripCase {
  const char* name;
  std::function<void(const Json&)> roundTrip;
  Json fixture;
};

TEST(PurchasingModels, EveryAnswerWritesBackTheBytesItWasReadFrom) {
  Json pageOfNone = Json::parse(R"({"data": [], "total": 0, "page": 1, "limit": 20})");
  // The fixtures are built along with the array, before the first case runs. Rows pair a short
  // form with a full one where a model has optional keys, and lists are tried both filled and
  // empty. The price review appears with a margin of 22.5 and with a whole 20, so fractional and
  // whole numbers both have to come back as they were sent.
  const RoundTripCase cases[] = {
      {"order row, required keys", expectRoundTrip<PurchaseOrderDto>, purchaseOrderJson()},
      {"order row in full", expectRoundTrip<PurchaseOrderDto>, purchaseOrderFullJson()},
      {"order detail, required keys and no payments", expectRoundTrip<PurchaseOrderDetailDto>, purchaseDetailJson()},
      {"order detail in full", expectRoundTrip<PurchaseOrderDetailDto>, purchaseDetailFullJson()},
      {"order page", expectRoundTrip<PurchasePageDto>, purchasePageJson()},
      {"open order", expectRoundTrip<OpenPurchaseOrderDto>, openOrderJson()},
      {"price review", expectRoundTrip<PriceReviewDto>, priceReviewJson()},
      {"price review without lines", expectRoundTrip<PriceReviewDto>,
       Json::parse(R"({"targetMarginPct": 20, "priceRoundTo": 1, "lines": []})")},
      {"applied prices", expectRoundTrip<ApplyPriceReviewResultDto>, Json{{"updated", 3}}},
      {"return, required keys", expectRoundTrip<PurchaseReturnDto>, purchaseReturnJson()},
      {"return in full", expectRoundTrip<PurchaseReturnDto>, purchaseReturnFullJson()},
      {"supplier row, required keys", expectRoundTrip<SupplierDto>, supplierJson()},
      {"supplier row in full", expectRoundTrip<SupplierDto>, supplierFullJson()},
      {"supplier page", expectRoundTrip<SupplierPageDto>, supplierPageJson()},
      {"supplier page of none", expectRoundTrip<SupplierPageDto>, pageOfNone},
      {"supplier detail with empty history", expectRoundTrip<SupplierDetailDto>, supplierDetailJson()},
      {"supplier detail in full", expectRoundTrip<SupplierDetailDto>, supplierDetailFullJson()},
      {"payment, required keys", expectRoundTrip<SupplierPaymentDto>, supplierPaymentJson()},
      {"payment in full", expectRoundTrip<SupplierPaymentDto>, supplierPaymentFullJson()},
      {"refund, required keys", expectRoundTrip<SupplierRefundDto>, supplierRefundJson()},
      {"refund with a note", expectRoundTrip<SupplierRefundDto>,
       [] {
         // The refund has no full builder, so its one optional key is added here, at the end,
         // after the required ones.
         Json j = supplierRefundJson();
         j["note"] = "overcharged";
         return j;
       }()},
      {"old due in force", expectRoundTrip<SupplierOldDueDto>, supplierOldDueJson()},
      {"old due corrected", expectRoundTrip<SupplierOldDueDto>, supplierOldDueFullJson()},
      {"partner, required keys", expectRoundTrip<TradePartnerDto>, tradePartnerJson()},
      {"partner with a phone", expectRoundTrip<TradePartnerDto>, tradePartnerFullJson()},
      {"partner page", expectRoundTrip<TradePartnerPageDto>,
       Json{{"data", Json::array({tradePartnerJson()})}, {"total", 1}, {"page", 1}, {"limit", 20}}},
      {"linked customer, required keys", expectRoundTrip<PartnerCustomerRefDto>, partnerCustomerRefJson()},
      {"linked customer in full", expectRoundTrip<PartnerCustomerRefDto>, partnerCustomerRefFullJson()},
      {"partner statement", expectRoundTrip<PartnerStatementDto>, partnerStatementJson()},
      {"set-off answer", expectRoundTrip<SetoffResultDto>, setoffResultJson()},
      {"reversed set-off", expectRoundTrip<SetoffDto>, setoffFullJson()},
  };
  for (const auto& c : cases) {
    // The trace lasts for one pass of the loop and puts the row's name into a failure reported
    // inside roundTrip, which would otherwise not tell which row was being read. An exception that
    // escapes ends the test and leaves the later rows untried.
    SCOPED_TRACE(c.name);
    c.roundTrip(c.fixture);
  }
}

TEST(PurchasingModels, AnOrderFailsWholeNamingTheInnermostModelAndKey) {
  // Each row gives a label, an edit to the fixture, and the model and key the failure has to name.
  // The full form is needed because the edits reach items[1], payments[1] and note, which the
  // short detail lacks. A fault inside an element is charged to the element's model, but an
  // element that is no object at all is charged to the list's owner: items[0] as "it-1" names
  // PurchaseOrderDetailDto and items. A null required list fails like a missing one, and an
  // optional key may be absent but not of the wrong type, as note shows.
  test::expectSpoiledReadFailures<PurchaseOrderDetailDto>(
      purchaseDetailFullJson(),
      {
          {"no payments key", [](Json& j) { j.erase("payments"); }, "PurchaseOrderDetailDto", "payments"},
          {"payments null", [](Json& j) { j["payments"] = nullptr; }, "PurchaseOrderDetailDto", "payments"},
          {"no VAT on deliveries", [](Json& j) { j.erase("receivedVat"); }, "PurchaseOrderDetailDto", "receivedVat"},
          {"a total as a number", [](Json& j) { j["receivedTotal"] = 0; }, "PurchaseOrderDetailDto", "receivedTotal"},
          {"a status as a number", [](Json& j) { j["status"] = 3; }, "PurchaseOrderDetailDto", "status"},
          {"a line's ordered units as text", [](Json& j) { j["items"][1]["qtyOrdered"] = "2"; }, "PurchaseItemDto",
           "qtyOrdered"},
          {"a line's cost as a number", [](Json& j) { j["items"][0]["unitCost"] = 125; }, "PurchaseItemDto",
           "unitCost"},
          {"a line that is no object", [](Json& j) { j["items"][0] = "it-1"; }, "PurchaseOrderDetailDto", "items"},
          {"a payment without its recorder", [](Json& j) { j["payments"][1].erase("by"); }, "SupplierPaymentDto", "by"},
          {"a payment recorder without a name", [](Json& j) { j["payments"][0]["by"].erase("name"); }, "PersonRefDto",
           "name"},
          {"the writer without an id", [](Json& j) { j["createdBy"].erase("id"); }, "PersonRefDto", "id"},
          {"a note as a number", [](Json& j) { j["note"] = 5; }, "PurchaseOrderDetailDto", "note"},
      });
  // The broken rows sit in data, so these cases also show that one bad order fails the page
  // instead of being dropped from it. The text "false" is not converted to a flag.
  test::expectSpoiledReadFailures<PurchasePageDto>(
      purchasePageJson(),
      {
          {"no limit", [](Json& j) { j.erase("limit"); }, "PurchasePageDto", "limit"},
          {"a row without a supplier", [](Json& j) { j["data"][1].erase("supplier"); }, "PurchaseOrderDto", "supplier"},
          {"a row's flag as text", [](Json& j) { j["data"][0]["settledBefore"] = "false"; }, "PurchaseOrderDto",
           "settledBefore"},
      });
}

TEST(PurchasingModels, ReviewsAndReturnsFailNamingTheInnermostModelAndKey) {
  // The margin is spoiled in lines[1] because that line alone carries marginAtNewCost; setting it
  // in lines[0] would add the key instead of changing its type. The text "10.7" is refused
  // although it spells a number, just as the number 160 is refused where an amount is sent as
  // text.
  test::expectSpoiledReadFailures<PriceReviewDto>(
      priceReviewJson(), {
                             {"no lines", [](Json& j) { j.erase("lines"); }, "PriceReviewDto", "lines"},
                             {"a suggested price as a number", [](Json& j) { j["lines"][0]["suggestedPrice"] = 160; },
                              "PriceReviewLineDto", "suggestedPrice"},
                             {"a margin as text", [](Json& j) { j["lines"][1]["marginAtNewCost"] = "10.7"; },
                              "PriceReviewLineDto", "marginAtNewCost"},
                         });
  // The elements of serials are plain strings with no model of their own, so a number among them
  // is charged to the line and its serials key. A recorder sent as text is likewise charged to the
  // return, since no PersonRefDto could be entered to take the blame.
  test::expectSpoiledReadFailures<PurchaseReturnDto>(
      purchaseReturnFullJson(),
      {
          {"no VAT", [](Json& j) { j.erase("vatAmount"); }, "PurchaseReturnDto", "vatAmount"},
          {"a line without serials", [](Json& j) { j["lines"][1].erase("serials"); }, "PurchaseReturnLineDto",
           "serials"},
          {"a serial that is a number", [](Json& j) { j["lines"][1]["serials"] = Json::array({1}); },
           "PurchaseReturnLineDto", "serials"},
          {"the recorder as text", [](Json& j) { j["by"] = "Karim"; }, "PurchaseReturnDto", "by"},
      });
}

TEST(PurchasingModels, ASupplierFailsWholeNamingTheInnermostModelAndKey) {
  // The full detail is needed here: in the short one the lists are empty and partner and net are
  // absent, so there would be nothing to spoil. The old due is taken from oldDues[1], the voided
  // one, as only that has voidedBy. The deepest case goes through returns[0] to its lines[0] and
  // still names the line's model rather than the return's or the supplier's.
  test::expectSpoiledReadFailures<SupplierDetailDto>(
      supplierDetailFullJson(),
      {
          {"no old due total", [](Json& j) { j.erase("oldDueTotal"); }, "SupplierDetailDto", "oldDueTotal"},
          {"no refunds", [](Json& j) { j.erase("refunds"); }, "SupplierDetailDto", "refunds"},
          {"the balance as a number", [](Json& j) { j["balance"] = 750; }, "SupplierDetailDto", "balance"},
          {"an order without a status", [](Json& j) { j["purchaseOrders"][0].erase("status"); }, "PurchaseOrderDto",
           "status"},
          {"an open order without what is due", [](Json& j) { j["openOrders"][0].erase("due"); },
           "OpenPurchaseOrderDto", "due"},
          {"a payment's amount as a number", [](Json& j) { j["payments"][0]["amount"] = 500; }, "SupplierPaymentDto",
           "amount"},
          {"a return's line without a name", [](Json& j) { j["returns"][0]["lines"][0].erase("name"); },
           "PurchaseReturnLineDto", "name"},
          {"a refund without a method", [](Json& j) { j["refunds"][0].erase("method"); }, "SupplierRefundDto",
           "method"},
          {"an old due's voider without a name", [](Json& j) { j["oldDues"][1]["voidedBy"].erase("name"); },
           "PersonRefDto", "name"},
          {"an old due without a kind", [](Json& j) { j["oldDues"][0].erase("kind"); }, "SupplierOldDueDto", "kind"},
          {"the linked customer without its due", [](Json& j) { j["partner"].erase("dueBalance"); },
           "PartnerCustomerRefDto", "dueBalance"},
          {"the net as a number", [](Json& j) { j["net"] = -150; }, "SupplierDetailDto", "net"},
      });
  // A count has to be a number, so "3" fails, whereas amounts have to be text.
  test::expectSpoiledReadFailures<SupplierPageDto>(
      supplierPageJson(), {
                              {"a row's order count as text", [](Json& j) { j["data"][0]["purchaseCount"] = "3"; },
                               "SupplierDto", "purchaseCount"},
                              {"no total", [](Json& j) { j.erase("total"); }, "SupplierPageDto", "total"},
                          });
}

TEST(PurchasingModels, APartnerStatementFailsWholeNamingTheInnermostModelAndKey) {
  // The price is spoiled in data[1] because data[0] has an empty items list. Empty and missing
  // differ: data[0] reads with [] but fails once the key is erased.
  test::expectSpoiledReadFailures<PartnerStatementDto>(
      partnerStatementJson(),
      {
          {"no set-offs", [](Json& j) { j.erase("setoffs"); }, "PartnerStatementDto", "setoffs"},
          {"the flag as text", [](Json& j) { j["truncated"] = "no"; }, "PartnerStatementDto", "truncated"},
          {"the partner without what can be set off", [](Json& j) { j["partner"].erase("canSetOff"); },
           "TradePartnerDto", "canSetOff"},
          {"a line without goods", [](Json& j) { j["data"][0].erase("items"); }, "PartnerStatementLineDto", "items"},
          {"a good's price as a number", [](Json& j) { j["data"][1]["items"][0]["unitPrice"] = 140; },
           "PartnerStatementItemDto", "unitPrice"},
          {"a set-off without its maker", [](Json& j) { j["setoffs"][0].erase("by"); }, "SetoffDto", "by"},
      });
  // Both halves of the answer are required, and a fault in the set-off names SetoffDto, not the
  // result that wraps it.
  test::expectSpoiledReadFailures<SetoffResultDto>(
      setoffResultJson(),
      {
          {"no partner", [](Json& j) { j.erase("partner"); }, "SetoffResultDto", "partner"},
          {"a set-off amount as a number", [](Json& j) { j["setoff"]["amount"] = 750; }, "SetoffDto", "amount"},
      });
}

// An unlisted status or kind reads as the catch-all; made in code it has no value to send.
TEST(PurchasingModels, UnlistedStatusesAndKindsReadAsTheCatchAll) {
  Json page = purchasePageJson();
  // Only the first row is changed; the second keeps PARTIAL, which shows that an unlisted value in
  // one row does not affect its neighbour.
  page["data"][0]["status"] = "ON_HOLD";
  // Plain auto gives rows its own list, which outlives the temporary page it came from; a
  // reference obtained through a function on that temporary would not.
  const auto rows = PurchasePageDto::fromJson(page).data;
  EXPECT_TRUE(rows[0].status.isUnknown());
  // The catch-all prints its type name and a marker, not the ON_HOLD that was received, so the
  // text must not be taken for the service's value.
  EXPECT_EQ(rows[0].status.toString(), QStringLiteral("PurchaseOrderDtoStatus.$unknown"));
  EXPECT_EQ(rows[1].status, PurchaseOrderDtoStatus::partial);
  EXPECT_EQ(rows[1].status.toString(), QStringLiteral("PARTIAL"));

  Json detail = purchaseDetailJson();
  detail["status"] = "draft";  // matched exactly: lower case is not a status
  EXPECT_TRUE(PurchaseOrderDetailDto::fromJson(detail).status.isUnknown());

  Json due = supplierOldDueJson();
  due["kind"] = "WRITE_OFF";
  EXPECT_TRUE(SupplierOldDueDto::fromJson(due).kind.isUnknown());
  // The listed kind is read from the corrected old due, so being voided does not change its kind.
  EXPECT_EQ(SupplierOldDueDto::fromJson(supplierOldDueFullJson()).kind, SupplierOldDueKind::oldDue);

  Json statement = partnerStatementJson();
  // The two edits hit different lists and different enum types in one answer, while the untouched
  // data[1] and setoffs[0] have to keep their listed values.
  statement["data"][0]["kind"] = "GIFT";
  statement["setoffs"][1]["status"] = "PENDING";
  const auto read = PartnerStatementDto::fromJson(statement);
  EXPECT_TRUE(read.data[0].kind.isUnknown());
  EXPECT_EQ(read.data[1].kind, PartnerStatementKind::supplierPayment);
  EXPECT_TRUE(read.setoffs[1].status.isUnknown());
  EXPECT_EQ(read.setoffs[0].status, PartySetoffStatus::active);

  auto made = PurchaseOrderDto::fromJson(purchaseOrderJson());
  // A default-constructed status has no text behind it, so writing throws std::logic_error instead
  // of sending a made-up value. The order is read from a good fixture first, so the status is the
  // one thing that can cause the throw.
  made.status = PurchaseOrderDtoStatus();
  EXPECT_THROW(made.toJson(), std::logic_error);
}

TEST(PurchasingModels, AbsentOptionalsReadAsNullAndEmptyListsStayEmpty) {
  const auto detail = SupplierDetailDto::fromJson(supplierDetailJson());
  // The five optionals are joined in one check, so a failure tells that some field was filled but
  // not which one.
  EXPECT_FALSE(detail.phone || detail.email || detail.address || detail.note || detail.customerId);
  EXPECT_FALSE(detail.partner.has_value());
  EXPECT_FALSE(detail.net.has_value());
  EXPECT_TRUE(detail.purchaseOrders.empty() && detail.payments.empty() && detail.oldDues.empty());

  Json nulls = supplierDetailJson();
  // Sets each optional key of the supplier detail to null, so a new optional key has to be added
  // here to be covered.
  for (const char* key : {"phone", "email", "address", "note", "customerId", "partner", "net"}) nulls[key] = nullptr;
  EXPECT_EQ(SupplierDetailDto::fromJson(nulls), detail);
  // Null and absent read alike, but the writer knows one form: an empty optional leaves its key
  // out. The expected bytes are therefore those of the fixture without the seven keys, not of the
  // JSON that was read.
  EXPECT_EQ(SupplierDetailDto::fromJson(nulls).toJson().dump(), supplierDetailJson().dump());

  // The first line is the short one; lines[1] carries all three optionals. The copy made by auto
  // stays valid after the temporary review is gone.
  const auto line = PriceReviewDto::fromJson(priceReviewJson()).lines[0];
  EXPECT_FALSE(line.marginAtNewCost.has_value());
  EXPECT_FALSE(line.averageCost.has_value());
  EXPECT_FALSE(line.variantLabel.has_value());

  // The full line is used so that the nulls stand where real values were, beside a filled items
  // list that has to survive.
  Json statementLine = statementLineFullJson();
  for (const char* key : {"reference", "note", "method", "orderId", "purchaseOrderId", "setoffId"}) {
    statementLine[key] = nullptr;
  }
  // The expected text is the full line with those keys erased. statementLineJson would not do,
  // since its kind is SALE_ON_DUE and its items list is empty.
  EXPECT_EQ(PartnerStatementLineDto::fromJson(statementLine).toJson().dump(),
            [] {
              Json j = statementLineFullJson();
              // This list has to match the one above: a key set to null there but not erased here
              // would still be expected in the output. The commas are inside the parentheses of
              // the for, which keeps the macro from splitting its arguments at them.
              for (const char* key : {"reference", "note", "method", "orderId", "purchaseOrderId", "setoffId"}) {
                j.erase(key);
              }
              return j;
            }()
                .dump());
}

}  // namespace
}  // namespace ivrelt::api
