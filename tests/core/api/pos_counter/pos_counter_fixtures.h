/*
 * Builds the JSON answers that the endpoint tests feed to the fake service. Small objects are
 * parsed from literals, and larger ones are assembled by taking a smaller fixture, overwriting
 * some keys and adding others. Where a type has a plain and a fuller form, the plain one leaves
 * optional keys out and the fuller one fills them in. Because key order matters, the order of the
 * assignments is part of the fixture and new keys belong at their declared place. Functions return
 * by value, so a test can alter its copy freely.
 */
#pragma once
// Answers of the counter endpoints as the service sends them, keys in declared order, so that a
// model written back can be compared with its fixture byte for byte.
#include "core/api/api_fixtures.h"
#include "core/api/json.h"

namespace ivrelt::api::testing {

// Money is text with two decimals while stock is a plain number, a split the other fixtures keep
// as well.
inline Json counterItemJson() {
  return Json::parse(R"({"variantId": "v1", "productId": "p1", "name": "Tea", "sku": "T-1", "price": "120.00",
      "currency": "BDT", "onlineVisibility": "SELLABLE", "stockEverywhere": 12, "tracked": true,
      "trackSerials": false})");
}

// The stock figures cover both number forms, a fractional 3.5 and a whole 2, and the price
// "25000.50" keeps its trailing zero because it is text.
inline Json counterItemFullJson() {
  return Json::parse(R"({"variantId": "v2", "productId": "p2", "name": "Phone X", "sku": "PX-128", "price": "25000.50",
      "currency": "BDT", "onlineVisibility": "SHOWCASE", "stockEverywhere": 3.5, "tracked": true,
      "trackSerials": true, "label": "128 GB / Black", "barcode": "8901", "compareAtPrice": "27000.00",
      "imageUrl": "https://img/px.jpg", "stockHere": 2, "warrantyMonths": 12, "warrantyDays": 7,
      "matchedSerial": "IMEI-1", "costPrice": "21000.00"})");
}

inline Json counterCustomerJson() {
  return Json::parse(R"({"id": "c1", "kind": "RETAIL", "dueBalance": "0.00", "ordersCount": 4})");
}

// The count is written as 2.0, a whole number in floating-point form, where the plain customer has
// the integer 4. The partner balance is negative, so the sign is covered too.
inline Json counterCustomerFullJson() {
  return Json::parse(R"({"id": "c2", "kind": "WHOLESALE", "dueBalance": "1500.00", "ordersCount": 2.0,
      "phone": "+8801711000000", "email": "a@b.c", "name": "Karim", "partnerNet": "-200.00"})");
}

inline Json shopSettingsJson() {
  return Json::parse(R"({"receiptPaper": 80, "receiptLogo": true, "receiptBarcode": false, "cashierDiscountCap": 10,
      "sellBeyondStock": false, "requireSaleCustomer": true, "targetMarginPct": 22.5, "priceRoundTo": 10})");
}

inline Json shopSettingsFullJson() {
  Json j = shopSettingsJson();
  // This key and the next already exist, so their values are replaced in place; the keys after
  // them are new and are added at the end.
  j["receiptPaper"] = 0;
  j["priceRoundTo"] = 100;
  j["receiptHeader"] = "VAT 123";
  j["receiptFooter"] = "No returns after 7 days";
  j["editItemOnAdd"] = true;
  j["defaultLocationId"] = "l2";
  j["businessType"] = "PHARMACY";
  j["modules"] = Json::array({"pos", "inventory"});
  j["serviceChargePercent"] = 5;
  j["serviceChargeVariantId"] = "v-svc";
  return j;
}

inline Json invoiceStoreJson() { return Json::parse(R"({"name": "Dhaka Mart"})"); }

inline Json invoiceSettingsJson() {
  Json j = Json::parse(R"({"layout": "PLAIN", "watermark": false, "brandLogos": [], "marginTopMm": 0,
      "marginBottomMm": 0, "marginLeftMm": 0, "marginRightMm": 0, "showAmountInWords": true,
      "showDueSummary": true, "showSignatures": false, "policyEnabled": false, "policyPlacement": "OFF",
      "applyToPos": true, "applyToOnline": false})");
  // Added after the parse so that the store comes last among the keys of the plain form.
  j["store"] = invoiceStoreJson();
  return j;
}

inline Json invoiceSettingsFullJson() {
  Json j = invoiceSettingsJson();
  j["layout"] = "PREPRINTED";
  j["watermark"] = true;
  j["brandLogos"] =
      Json::parse(R"([{"id": "m1", "url": "https://img/1.png"}, {"id": "m2", "url": "https://img/2.png"}])");
  j["marginTopMm"] = 12.5;
  j["marginBottomMm"] = 20;
  j["policyEnabled"] = true;
  j["policyPlacement"] = "EVERY_SHEET";
  // Replaces the whole store object instead of merging into it, so the name has to be repeated.
  // The bin is text, which preserves the leading zeros of "000123".
  j["store"] = Json::parse(R"({"name": "Dhaka Mart", "address": "Road 1", "phone": "+8802", "email": "s@m.bd",
      "logoUrl": "https://img/logo.png", "bin": "000123"})");
  j["tagline"] = "Fresh every day";
  j["email"] = "inv@m.bd";
  j["website"] = "m.bd";
  j["fax"] = "+8803";
  j["accentColor"] = "#12ab34";
  j["watermarkImage"] = Json::parse(R"({"id": "w1", "url": "https://img/w.png"})");
  j["footerText"] = "Branches: Dhaka, Chattogram";
  j["signature"] = Json::parse(R"({"id": "s1", "url": "https://img/s.png"})");
  j["signatoryLabel"] = "Manager";
  j["receiverLabel"] = "Customer";
  j["policyTitle"] = "Returns";
  j["policyHtml"] = "<p>7 days</p>";
  j["thermalPolicy"] = "7 day returns";
  return j;
}

// The opening time carries an offset: 09:00 at +06:00 is 03:00 UTC. The detail fixture uses 09:00Z
// for the same shift id, so the two are different instants.
inline Json sessionSummaryJson() {
  Json j = Json::parse(R"({"id": "s1", "registerId": "r1", "registerName": "Front", "status": "OPEN",
      "openingFloat": "500.00", "openedAt": "2026-03-01T09:00:00+06:00"})");
  j["openedBy"] = refJson("u1", "Rahim");
  return j;
}

inline Json sessionSummaryClosedJson() {
  Json j = sessionSummaryJson();
  j["status"] = "CLOSED";
  j["expectedCash"] = "1500.00";
  // The variance is counted minus expected: 1490.00 - 1500.00 = -10.00. Change the three amounts
  // together.
  j["countedCash"] = "1490.00";
  j["variance"] = "-10.00";
  j["closedAt"] = "2026-03-01T21:00:00Z";
  // Opener and closer share a name and differ only by id, u1 against u2, so a mix-up of the two
  // shows in the id alone.
  j["closedBy"] = refJson("u2", "Rahim");
  j["note"] = "short by ten";
  return j;
}

inline Json registerJson() {
  return Json::parse(R"({"id": "r1", "name": "Front", "locationId": "l1", "locationName": "Main", "isActive": true,
      "todaySales": "3200.00", "todayCount": 7})");
}

// The same register with a shift on it. Having no open shift is expressed by the missing key in
// the plain form, not by a null.
inline Json registerOpenJson() {
  Json j = registerJson();
  j["openSession"] = sessionSummaryJson();
  return j;
}

inline Json sessionDetailJson() {
  Json j = Json::parse(R"({"id": "s1", "registerId": "r1", "registerName": "Front", "status": "OPEN",
      "openingFloat": "500.00", "openedAt": "2026-03-01T09:00:00Z"})");
  j["openedBy"] = refJson("u1", "Rahim");
  // The reckoning adds up: 500 opening + 900 sales + 0 paid in + 100 dues - 50 paid out - 250
  // drops - 0 refunds - 0 expenses = 1200 expected. The 900 matches the cash tender and the sales
  // total below, and the 250 matches the single movement.
  j["cash"] = Json::parse(R"({"openingFloat": "500.00", "cashSales": "900.00", "payIns": "0.00",
      "duesCollected": "100.00", "payOuts": "50.00", "drops": "250.00", "refunds": "0.00", "expenses": "0.00",
      "expected": "1200.00"})");
  j["tenders"] = Json::parse(R"([{"tender": "CASH", "count": 3, "amount": "900.00"}])");
  j["salesCount"] = 3;
  j["salesTotal"] = "900.00";
  j["discountTotal"] = "0.00";
  j["returnsCount"] = 0;
  Json movement = Json::parse(R"({"id": "m1", "type": "DROP", "amount": "250.00"})");
  // Set before createdAt to keep the key order, which is why the movement is not parsed in one
  // piece.
  movement["by"] = refJson("u1", "Rahim");
  movement["createdAt"] = "2026-03-01T12:00:00Z";
  j["movements"] = Json::array({movement});
  j["locationId"] = "l1";
  return j;
}

inline Json sessionPageJson() {
  return Json{{"data", Json::array({sessionSummaryJson()})}, {"total", 1}, {"page", 1}, {"limit", 20}};
}

inline Json dueCustomerJson() {
  return Json::parse(R"({"id": "c1", "kind": "RETAIL", "dueBalance": "750.00", "name": "Karim"})");
}

// The outstanding total equals the balance of the one customer listed, 750.00, and the count of
// customers owing is 1 to match.
inline Json duePageJson() {
  return Json{{"data", Json::array({dueCustomerJson()})},
              {"total", 1},
              {"page", 1},
              {"limit", 20},
              {"outstanding", "750.00"},
              {"customersOwing", 1}};
}

// One charge of 750.00 takes the balance to 750.00, the same figure as the open sale's due and the
// customer's balance. The page is 2, as requested by the ledger case.
inline Json dueLedgerJson() {
  Json entry = Json::parse(R"({"id": "e1", "type": "CHARGE", "amount": "750.00", "balanceAfter": "750.00"})");
  entry["by"] = refJson("u1", "Rahim");
  entry["createdAt"] = "2026-03-01T10:00:00Z";
  return Json{{"customer", dueCustomerJson()},
              {"data", Json::array({entry})},
              {"openSales", Json::parse(R"([{"orderId": "o1", "orderNumber": "S-1", "placedAt": "2026-03-01T10:00:00Z",
                                            "due": "750.00"}])")},
              {"total", 1},
              {"page", 2},
              {"limit", 20}};
}

// A period without sales: amounts are "0.00" and the breakdowns are present as empty arrays rather
// than left out.
inline Json salesReportJson() {
  return Json::parse(R"({"orders": 0, "gross": "0.00", "discounts": "0.00", "refunded": "0.00", "tax": "0.00",
      "net": "0.00", "uncostedLines": 0, "expenses": "0.00", "byDay": [], "byHour": [], "byCashier": [],
      "byTender": [], "expensesByCategory": [], "byRegister": [], "byCategory": [], "topProducts": [],
      "currency": "BDT"})");
}

inline Json quotationJson() {
  Json j = Json::parse(R"({"id": "q1", "number": "Q-0001", "status": "OPEN"})");
  // The line total is 2 x 120.50 = 241.00, and with no discount or tax the subtotal and grand
  // total repeat it. The unit price is below the list price of 130.00, yet the discount amount
  // stays zero.
  j["lines"] = Json::parse(R"([{"variantId": "v1", "name": "Tea", "sku": "T-1", "quantity": 2, "unitPrice": "120.50",
      "listPrice": "130.00", "discountAmount": "0.00", "total": "241.00", "priceChanged": "120.50"}])");
  j["subtotal"] = "241.00";
  j["discountTotal"] = "0.00";
  j["taxTotal"] = "0.00";
  j["taxInclusive"] = true;
  j["grandTotal"] = "241.00";
  j["currency"] = "BDT";
  j["validUntil"] = "2026-03-31";
  j["createdBy"] = refJson("u1", "Rahim");
  j["createdAt"] = "2026-03-01T10:00:00Z";
  return j;
}

inline Json quotationPageJson() {
  // The total is given as 41.0, so a whole count in floating-point form must be accepted here too.
  return Json{{"data", Json::array({quotationJson()})}, {"total", 41.0}, {"page", 1}, {"limit", 20}};
}

}  // namespace ivrelt::api::testing
