/*
 * Builds sample JSON answers for purchase orders, supplier money, price reviews, returns and
 * partner statements, which the tests feed to the models whole or with one key spoiled. Larger
 * answers are assembled from smaller ones, so a value changed in a small builder shows up in each
 * answer that embeds it. Required keys come first and optional ones are appended after them;
 * assigning to a key that is already present replaces its value and keeps its place. Builders
 * return fresh values, so a test can edit its own copy. Tests reach into the lists by index, so
 * element order matters too.
 */
#pragma once
// Answers of the purchasing, supplier and trade partner endpoints as the service sends them,
// keys in declared order, so that a model written back can be compared with its fixture byte
// for byte. Each model has a form with the required keys only and one with every key.
#include "core/api/api_fixtures.h"
#include "core/api/json.h"

namespace ivrelt::api::testing {

inline Json purchaseOrderJson() {
  Json j = Json::parse(R"({"id": "po-1", "number": "PO-0001", "status": "ORDERED"})");
  // Set between the two parsed parts because supplier has to land after status and before
  // locationId; adding it last would change the bytes that are compared.
  j["supplier"] = refJson("s-1", "Rahim Traders");
  j.update(Json::parse(R"({"locationId": "loc-1", "orderedTotal": "1250.00", "receivedTotal": "0.00",
      "paidTotal": "0.00", "returnedTotal": "0.00", "settledBefore": false, "itemCount": 2,
      "createdAt": "2026-03-01T04:00:00.000Z"})"));
  return j;
}

inline Json purchaseOrderFullJson() {
  Json j = purchaseOrderJson();
  // Overwrites ORDERED in place, so status stays third. The test of unlisted statuses expects
  // PARTIAL in the second row of the purchase page.
  j["status"] = "PARTIAL";
  j["expectedAt"] = "2026-03-05T00:00:00Z";
  j["orderedAt"] = "2026-03-01T05:00:00Z";
  j["receivedAt"] = "2026-03-04T08:30:00Z";
  return j;
}

inline Json purchaseItemJson() {
  return Json::parse(R"({"id": "it-1", "variantId": "v-1", "productId": "p-1", "name": "Tea 500g", "sku": "TEA-500",
      "qtyOrdered": 10, "qtyReceived": 4, "qtyReturned": 0, "unitCost": "125.00", "trackSerials": false})");
}

inline Json purchaseItemFullJson() {
  // Holds a 2.0 that parses as a floating-point number next to a 2 that parses as an integer, so
  // quantities are covered in both forms.
  return Json::parse(R"({"id": "it-2", "variantId": "v-2", "productId": "p-2", "name": "Phone X", "sku": "PX-128",
      "qtyOrdered": 2, "qtyReceived": 2.0, "qtyReturned": 1, "unitCost": "21000.50", "trackSerials": true,
      "variantLabel": "128 GB / Black"})");
}

inline Json supplierPaymentJson() {
  Json j = Json::parse(R"({"id": "pay-1", "amount": "500.00", "method": "CASH"})");
  j["by"] = refJson("u-1", "Karim");
  j["createdAt"] = "2026-03-02T06:00:00Z";
  return j;
}

inline Json supplierPaymentFullJson() {
  Json j = supplierPaymentJson();
  j["method"] = "BANK";
  j.update(Json::parse(R"({"note": "cheque 114", "purchaseOrderId": "po-1", "purchaseOrderNumber": "PO-0001",
      "voidedAt": "2026-03-03T06:00:00Z", "voidReason": "typed twice", "replacedById": "pay-2"})"));
  return j;
}

inline Json supplierRefundJson() {
  Json j = Json::parse(R"({"id": "ref-1", "amount": "300.00", "method": "BKASH"})");
  j["by"] = refJson("u-1", "Karim");
  j["createdAt"] = "2026-03-02T07:00:00Z";
  return j;
}

inline Json supplierOldDueJson() {
  Json j = Json::parse(R"({"id": "od-1", "kind": "OLD_DUE", "amount": "4000.00"})");
  j["by"] = refJson("u-1", "Karim");
  j["createdAt"] = "2026-01-01T00:00:00Z";
  return j;
}

inline Json supplierOldDueFullJson() {
  Json j = supplierOldDueJson();
  j.update(Json::parse(R"({"note": "Old ledger balance on 31 Oct", "voidedAt": "2026-02-01T00:00:00Z",
      "voidReason": "wrong amount", "replacedById": "od-2"})"));
  // Lands after replacedById and exists only in this voided form; a failed-read test takes the
  // name out of it.
  j["voidedBy"] = refJson("u-2", "Salma");
  return j;
}

inline Json purchaseDetailJson() {
  Json j = purchaseOrderJson();
  j["locationName"] = "Main shop";
  j["items"] = Json::array({purchaseItemJson()});
  j["payments"] = Json::array();
  j["createdBy"] = refJson("u-1", "Karim");
  j["receivedVat"] = "0.00";
  return j;
}

inline Json purchaseDetailFullJson() {
  // Starts from the short detail, not from purchaseOrderFullJson, so that expectedAt, orderedAt
  // and receivedAt follow receivedVat instead of standing ahead of locationName.
  Json j = purchaseDetailJson();
  j["status"] = "RECEIVED";
  j["items"] = Json::array({purchaseItemJson(), purchaseItemFullJson()});
  j["payments"] = Json::array({supplierPaymentJson(), supplierPaymentFullJson()});
  j["receivedVat"] = "62.50";
  j.update(Json::parse(R"({"expectedAt": "2026-03-05T00:00:00Z", "orderedAt": "2026-03-01T05:00:00Z",
      "receivedAt": "2026-03-04T08:30:00Z", "closedShortAt": "2026-03-04T08:30:00Z", "note": "Call before"})"));
  return j;
}

inline Json purchasePageJson() {
  // A default Json is null and turns into an object when the first key is set on it.
  Json j;
  j["data"] = Json::array({purchaseOrderJson(), purchaseOrderFullJson()});
  j.update(Json::parse(R"({"total": 42, "page": 1, "limit": 20})"));
  return j;
}

inline Json openOrderJson() {
  // The amounts agree: 1250.00 owed less 500.00 paid leaves 750.00 due.
  return Json::parse(R"({"id": "po-1", "number": "PO-0001", "dated": "2026-03-01", "owed": "1250.00",
      "paid": "500.00", "due": "750.00"})");
}

inline Json priceReviewLineJson() {
  return Json::parse(R"({"variantId": "v-1", "name": "Tea 500g", "sku": "TEA-500", "newLotCost": "125.00",
      "price": "140.00", "suggestedPrice": "160.00", "needsReview": true})");
}

inline Json priceReviewLineFullJson() {
  Json j = priceReviewLineJson();
  j["variantLabel"] = "Green";
  j["averageCost"] = "118.40";
  // At a price of 140.00 and a new lot cost of 125.00 the margin is 15 / 140, or 10.7 percent of
  // the price.
  j["marginAtNewCost"] = 10.7;
  return j;
}

inline Json priceReviewJson() {
  // These settings fit the suggested price in the lines: 125.00 / (1 - 0.225) is about 161.29, and
  // the nearest multiple of 5 is 160.
  Json j = Json::parse(R"({"targetMarginPct": 22.5, "priceRoundTo": 5})");
  j["lines"] = Json::array({priceReviewLineJson(), priceReviewLineFullJson()});
  return j;
}

inline Json returnLineJson() {
  return Json::parse(R"({"variantId": "v-1", "name": "Tea 500g", "sku": "TEA-500", "quantity": 2,
      "unitCost": "125.00", "serials": []})");
}

inline Json returnLineFullJson() {
  return Json::parse(R"({"variantId": "v-2", "name": "Phone X", "sku": "PX-128", "quantity": 1,
      "unitCost": "21000.50", "serials": ["IMEI-1"], "purchaseOrderItemId": "it-2", "variantLabel": "128 GB"})");
}

inline Json purchaseReturnJson() {
  // The value matches the single line below, 2 units at 125.00 each, with VAT kept in its own key.
  Json j = Json::parse(R"({"id": "ret-1", "number": "RT-0001", "supplierId": "s-1", "value": "250.00",
      "vatAmount": "0.00"})");
  j["lines"] = Json::array({returnLineJson()});
  j["by"] = refJson("u-1", "Karim");
  j["createdAt"] = "2026-03-06T04:00:00Z";
  return j;
}

inline Json purchaseReturnFullJson() {
  Json j = purchaseReturnJson();
  j["lines"] = Json::array({returnLineJson(), returnLineFullJson()});
  j["purchaseOrderId"] = "po-1";
  j["purchaseOrderNumber"] = "PO-0001";
  j["note"] = "broken seal";
  return j;
}

inline Json supplierJson() {
  return Json::parse(R"({"id": "s-1", "name": "Rahim Traders", "balance": "750.00", "isActive": true,
      "purchaseCount": 3, "createdAt": "2025-11-01T04:00:00Z"})");
}

inline Json supplierFullJson() {
  Json j = supplierJson();
  // Amounts are text, so the minus sign travels inside the string; the short form covers a
  // positive balance.
  j["balance"] = "-200.00";
  j["isActive"] = false;
  j.update(Json::parse(R"({"phone": "01711000000", "email": "rahim@example.com", "address": "Mirpur 10",
      "note": "Delivers Tuesdays", "customerId": "c-9"})"));
  return j;
}

inline Json supplierPageJson() {
  Json j;
  j["data"] = Json::array({supplierJson(), supplierFullJson()});
  j.update(Json::parse(R"({"total": 2, "page": 1, "limit": 20})"));
  return j;
}

// Braces around pairs that each begin with a string make an object, not a list of lists.
inline Json partnerCustomerRefJson() { return Json{{"customerId", "c-9"}, {"dueBalance", "900.00"}}; }

inline Json partnerCustomerRefFullJson() {
  Json j = partnerCustomerRefJson();
  j["name"] = "Rahim";
  j["phone"] = "01711000000";
  return j;
}

inline Json supplierDetailJson() {
  Json j = supplierJson();
  j["purchaseOrders"] = Json::array();
  j["openOrders"] = Json::array();
  j["payments"] = Json::array();
  j["purchasedTotal"] = "0.00";
  j["paidTotal"] = "0.00";
  j["returnedTotal"] = "0.00";
  j["returns"] = Json::array();
  j["refunds"] = Json::array();
  j["oldDues"] = Json::array();
  j["oldDueTotal"] = "0.00";
  return j;
}

inline Json supplierDetailFullJson() {
  // Built on the short form, so the balance stays 750.00. Starting from supplierFullJson values
  // would bring in -200.00, and the net below would no longer fit.
  Json j = supplierDetailJson();
  j["purchaseOrders"] = Json::array({purchaseOrderJson(), purchaseOrderFullJson()});
  j["openOrders"] = Json::array({openOrderJson()});
  j["payments"] = Json::array({supplierPaymentJson(), supplierPaymentFullJson()});
  j["purchasedTotal"] = "5000.00";
  // Both listed payments are of 500.00, but the second is voided, which leaves 500.00 paid.
  j["paidTotal"] = "500.00";
  j["returnedTotal"] = "250.00";
  j["returns"] = Json::array({purchaseReturnFullJson()});
  j["refunds"] = Json::array({supplierRefundJson()});
  j["oldDues"] = Json::array({supplierOldDueJson(), supplierOldDueFullJson()});
  // Counts one of the two old dues of 4000.00, as the other is voided.
  j["oldDueTotal"] = "4000.00";
  j.update(Json::parse(R"({"phone": "01711000000", "email": "rahim@example.com", "address": "Mirpur 10",
      "note": "Delivers Tuesdays", "customerId": "c-9"})"));
  j["partner"] = partnerCustomerRefFullJson();
  // The balance of 750.00 less the partner's dueBalance of 900.00.
  j["net"] = "-150.00";
  return j;
}

inline Json tradePartnerJson() {
  // The net is youOwe less theyOwe, 750.00 - 900.00 = -150.00, and canSetOff equals the smaller of
  // the two debts.
  return Json::parse(R"({"supplierId": "s-1", "customerId": "c-9", "name": "Rahim Traders", "youOwe": "750.00",
      "theyOwe": "900.00", "net": "-150.00", "canSetOff": "750.00", "isActive": true})");
}

inline Json tradePartnerFullJson() {
  Json j = tradePartnerJson();
  j["phone"] = "01711000000";
  return j;
}

inline Json setoffJson() {
  Json j = Json::parse(R"({"id": "so-1", "number": "SO-0001", "supplierId": "s-1", "customerId": "c-9",
      "amount": "750.00", "status": "ACTIVE"})");
  j["by"] = refJson("u-1", "Karim");
  j["createdAt"] = "2026-03-07T04:00:00Z";
  return j;
}

inline Json setoffFullJson() {
  Json j = setoffJson();
  j["status"] = "REVERSED";
  j["note"] = "month end";
  j["reversedAt"] = "2026-03-08T04:00:00Z";
  j["reversalNote"] = "wrong partner";
  return j;
}

inline Json statementLineJson() {
  Json j = Json::parse(R"({"id": "l-1", "kind": "SALE_ON_DUE", "at": "2026-03-01T04:00:00Z", "theyOwe": "900.00",
      "youOwe": "0.00", "debit": "900.00", "credit": "0.00", "netAfter": "-900.00"})");
  j["items"] = Json::array();
  return j;
}

inline Json statementLineFullJson() {
  Json j = statementLineJson();
  j["kind"] = "SUPPLIER_PAYMENT";
  // One item lacks variantLabel and the other has it, so the list covers both forms. The key keeps
  // its place ahead of the optional ones.
  j["items"] = Json::parse(R"([{"name": "Tea 500g", "sku": "TEA-500", "quantity": 2, "unitPrice": "140.00"},
      {"name": "Phone X", "sku": "PX-128", "quantity": 1, "unitPrice": "25000.00", "variantLabel": "128 GB"}])");
  j.update(Json::parse(R"({"reference": "PO-0001", "note": "paid in part", "method": "BANK", "orderId": "o-1",
      "purchaseOrderId": "po-1", "setoffId": "so-1"})"));
  return j;
}

inline Json partnerStatementJson() {
  Json j;
  j["partner"] = tradePartnerFullJson();
  // The period runs from midnight to midnight at UTC+6, which makes it the whole of March 2026.
  // The totals agree with the nets: 0.00 - 900.00 debit + 750.00 credit = -150.00.
  j.update(Json::parse(R"({"from": "2026-02-28T18:00:00.000Z", "to": "2026-03-31T18:00:00.000Z",
      "openingNet": "0.00", "closingNet": "-150.00", "debit": "900.00", "credit": "750.00"})"));
  j["data"] = Json::array({statementLineJson(), statementLineFullJson()});
  j.update(Json::parse(R"({"total": 2, "page": 1, "limit": 200, "truncated": false})"));
  j["setoffs"] = Json::array({setoffJson(), setoffFullJson()});
  return j;
}

inline Json setoffResultJson() { return Json{{"setoff", setoffJson()}, {"partner", tradePartnerJson()}}; }

}  // namespace ivrelt::api::testing
