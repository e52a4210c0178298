/*
 * Builds the JSON answers from small pieces that nest into larger ones: a party, its figures and
 * its lines make a statement, and rows make pages. Each call returns a fresh value, so a test may
 * erase or overwrite keys without affecting another. Apart from the supplier party, a full form
 * starts from its lean form, so a change to the lean one carries over into the full one and into
 * the pages that hold it. The order of statements matters: a new key goes to the end, while
 * assigning to an existing key keeps its place.
 */
#pragma once
// Answers of the ledger, expense, shop report, barcode and online listing endpoints as the
// service sends them, keys in declared order, so that a model written back can be compared with
// its fixture byte for byte. Most models have a form with the required keys only and one with
// every key.
#include "core/api/api_fixtures.h"
#include "core/api/json.h"
#include "core/api/pos_counter/pos_counter_fixtures.h"

namespace ivrelt::api::testing {

inline Json ledgerPartyJson() { return Json::parse(R"({"type": "CUSTOMER", "id": "c-1", "balance": "1500.00"})"); }

// Written out whole because type, id and balance all differ from the lean form. The minus sign
// gives the reader a negative balance to handle.
inline Json ledgerPartyFullJson() {
  return Json::parse(R"({"type": "SUPPLIER", "id": "s-1", "balance": "-200.00", "name": "Rahim Traders",
      "phone": "01711000000", "address": "Mirpur 10"})");
}

inline Json ledgerStatsJson() {
  return Json::parse(R"({"bought": "5000.00", "paid": "3500.00", "returned": "0.00", "moneyBack": "0.00"})");
}

// The two dates are optional: in the lean form the keys are missing, not null.
inline Json ledgerStatsFullJson() {
  Json j = ledgerStatsJson();
  j["lastActivityAt"] = "2026-03-02T06:00:00Z";
  j["lastPaymentAt"] = "2026-03-01T06:00:00Z";
  return j;
}

inline Json ledgerLineJson() {
  Json j = Json::parse(R"({"id": "sale:o-1", "at": "2026-03-01T04:00:00Z", "kind": "SALE",
      "particulars": "Sale INV-0001"})");
  // Set between the two parses so that items lands after particulars and before debit; moving this
  // line would change the key order.
  j["items"] = Json::array();
  j.update(Json::parse(R"({"debit": "1500.00", "credit": "0.00", "balance": "1500.00", "voided": false})"));
  return j;
}

// Id, kind, items and voided are overwritten in place; link, method, note and remark are the
// optional keys and follow at the end in that order.
inline Json ledgerLineFullJson() {
  Json j = ledgerLineJson();
  j["id"] = "due:p-1";
  j["kind"] = "DUE_PAYMENT";
  // One quantity is the integer 2 and the other is 1.0, so both number forms have to be read; only
  // the second item has a variantLabel.
  j["items"] = Json::parse(R"([{"name": "Tea 500g", "sku": "TEA-500", "quantity": 2, "unitPrice": "140.00"},
      {"name": "Phone X", "sku": "PX-128", "quantity": 1.0, "unitPrice": "25000.00", "variantLabel": "128 GB"}])");
  j["voided"] = true;
  j["link"] = Json::parse(R"({"type": "DUE_PAYMENT", "id": "p-1", "label": "MR-0001"})");
  j["method"] = "CASH, BKASH";
  j["note"] = "paid at the door";
  j["remark"] =
      Json{{"text", "Promised the rest Friday"}, {"by", refJson("u-1", "Karim")}, {"at", "2026-03-02T07:00:00Z"}};
  return j;
}

// A statement with no lines: data is an empty array, not a missing key, and total is 0. The limit
// of 100 matches what the statement calls ask for.
inline Json partyLedgerJson() {
  Json j;
  j["party"] = ledgerPartyJson();
  j.update(Json::parse(R"({"from": "1999-12-31T18:00:00.000Z", "to": "2026-03-31T18:00:00.000Z",
      "opening": "0.00", "debit": "0.00", "credit": "0.00", "closing": "0.00"})"));
  j["stats"] = ledgerStatsJson();
  j["data"] = Json::array();
  j.update(Json::parse(R"({"total": 0, "page": 1, "limit": 100})"));
  return j;
}

// The figures are typed in, not summed from the lines, so change them together: opening 0.00 +
// debit 1500.00 - credit 500.00 = closing 1000.00.
inline Json partyLedgerFullJson() {
  Json j = partyLedgerJson();
  j["party"] = ledgerPartyFullJson();
  j["debit"] = "1500.00";
  j["credit"] = "500.00";
  j["closing"] = "1000.00";
  j["stats"] = ledgerStatsFullJson();
  // One lean and one full line, so a single answer exercises both forms; total below has to stay 2
  // to match.
  j["data"] = Json::array({ledgerLineJson(), ledgerLineFullJson()});
  j["total"] = 2;
  j["drift"] = "-50.00";
  return j;
}

inline Json customerSummaryJson() {
  Json j = Json::parse(R"({"from": "2026-02-28T18:00:00.000Z", "to": "2026-03-31T18:00:00.000Z"})");
  j["data"] = Json::parse(R"([{"id": "c-1", "opening": "0.00", "bought": "1500.00", "returned": "0.00",
      "paid": "500.00", "closing": "1000.00"},
      {"id": "c-2", "opening": "200.00", "bought": "0.00", "returned": "50.00", "paid": "0.00",
      "closing": "150.00", "name": "Salma", "phone": "01811000000", "lastPurchaseAt": "2026-03-01T04:00:00Z",
      "lastPaymentAt": "2026-03-02T04:00:00Z"}])");
  j["totals"] = Json::parse(R"({"opening": "200.00", "bought": "1500.00", "returned": "50.00", "paid": "500.00",
      "closing": "1150.00"})");
  j.update(Json::parse(R"({"total": 2, "page": 1, "limit": 50})"));
  return j;
}

// Unlike the customers' rows, both rows here have a name, right after the id. The totals add up
// the columns, with a negative closing among them: 1750.00 - 100.00 = 1650.00.
inline Json supplierSummaryJson() {
  Json j = Json::parse(R"({"from": "2026-02-28T18:00:00.000Z", "to": "2026-03-31T18:00:00.000Z"})");
  j["data"] = Json::parse(R"([{"id": "s-1", "name": "Rahim Traders", "opening": "0.00", "purchased": "5000.00",
      "returned": "250.00", "paid": "3000.00", "moneyBack": "0.00", "closing": "1750.00"},
      {"id": "s-2", "name": "Mitu", "opening": "0.00", "purchased": "0.00", "returned": "0.00", "paid": "0.00",
      "moneyBack": "100.00", "closing": "-100.00", "phone": "017", "lastDeliveryAt": "2026-03-01T04:00:00Z",
      "lastPaymentAt": "2026-03-02T04:00:00Z"}])");
  j["totals"] = Json::parse(R"({"opening": "0.00", "purchased": "5000.00", "returned": "250.00", "paid": "3000.00",
      "moneyBack": "100.00", "closing": "1650.00"})");
  j.update(Json::parse(R"({"total": 2, "page": 1, "limit": 50})"));
  return j;
}

// The four d columns add up to the balance: 1000.00 + 500.00 + 250.00 + 0.00 = 1750.00. The kind
// is suppliers; a test for customers has to overwrite it.
inline Json partyAgingJson() {
  Json j = Json::parse(R"({"kind": "suppliers", "asOf": "2026-03-10T04:00:00Z"})");
  j["data"] = Json::parse(R"([{"id": "s-1", "balance": "1750.00", "d0": "1000.00", "d31": "500.00",
      "d61": "250.00", "d91": "0.00"},
      {"id": "s-2", "balance": "10.00", "d0": "0.00", "d31": "0.00", "d61": "0.00", "d91": "10.00",
      "name": "Mitu", "phone": "017"}])");
  j["totals"] = Json::parse(R"({"balance": "1760.00", "d0": "1000.00", "d31": "500.00", "d61": "250.00",
      "d91": "10.00"})");
  j.update(Json::parse(R"({"total": 2, "page": 1, "limit": 50})"));
  return j;
}

// Net is what came in less what went out: 900.00 + 500.00 - 0.00 - 1500.00 + 0.00 = -100.00. The
// day is set first to keep it at the front.
inline Json cashDayJson(const char* day) {
  Json j = Json{{"day", day}};
  j.update(Json::parse(R"({"salesIn": "900.00", "duesIn": "500.00", "refundsOut": "0.00",
      "suppliersOut": "1500.00", "suppliersIn": "0.00", "net": "-100.00"})"));
  return j;
}

inline Json partyCashFlowJson() {
  Json j = Json::parse(R"({"from": "2025-12-31T18:00:00.000Z", "to": "2026-03-10T18:00:00.000Z"})");
  j["days"] = Json::array({cashDayJson("2026-03-01"), cashDayJson("2026-03-02")});
  j["methods"] = Json::parse(R"([{"method": "CASH", "moneyIn": "1400.00", "moneyOut": "1500.00"}])");
  // Totals have the shape of a day, so the same builder serves for them.
  j["totals"] = cashDayJson("");
  return j;
}

// Built in steps because category and by are nested references that must sit second and after
// spentOn.
inline Json expenseJson() {
  Json j = Json{{"id", "e-1"}, {"category", refJson("ec-1", "Rent")}};
  j.update(Json::parse(R"({"amount": "12000.00", "vatAmount": "0.00", "paidFrom": "BANK", "spentOn": "2026-03-01"})"));
  j["by"] = refJson("u-1", "Karim");
  j["createdAt"] = "2026-03-01T04:00:00Z";
  return j;
}

// The amount of 12000.00 is kept from the lean form, and the page's sum depends on that.
inline Json expenseFullJson() {
  Json j = expenseJson();
  j["paidFrom"] = "CASH_DRAWER";
  j["vatAmount"] = "150.00";
  j["sessionId"] = "sh-1";
  j["note"] = "Electricity, February";
  return j;
}

inline Json expensePageJson() {
  Json j;
  j["data"] = Json::array({expenseJson(), expenseFullJson()});
  // The sum covers both rows: 12000.00 + 12000.00 = 24000.00.
  j.update(Json::parse(R"({"total": 2, "page": 1, "limit": 20, "sum": "24000.00"})"));
  return j;
}

inline Json expenseCategoryJson() { return Json::parse(R"({"id": "ec-1", "name": "Rent", "isActive": true})"); }

inline Json recentSaleJson() {
  return Json::parse(R"({"id": "o-1", "orderNumber": "INV-0001", "placedAt": "2026-03-01T04:00:00Z",
      "grandTotal": "1500.00", "totalRefunded": "0.00", "paymentStatus": "PAID", "currency": "BDT"})");
}

// A shop with nothing going on: both lists are present but empty, and the optional todayProfit is
// missing.
inline Json overviewJson() {
  Json j = Json::parse(R"({"todaySales": 0, "todayNet": "0.00", "cashInDrawers": "0.00"})");
  j["openSessions"] = Json::array();
  j.update(Json::parse(R"({"registers": 2, "lowStock": 0, "duesOutstanding": "0.00", "customersOwing": 0,
      "supplierPayable": "0.00", "purchasesOpen": 0})"));
  j["recent"] = Json::array();
  j["currency"] = "BDT";
  return j;
}

inline Json overviewFullJson() {
  Json j = overviewJson();
  j["todaySales"] = 12;
  j["todayNet"] = "18250.00";
  // Keep at least one shift here: the test of unreadable answers erases a key from
  // openSessions[0].
  j["openSessions"] = Json::array({sessionSummaryJson()});
  // The second sale is a copy with a customerName added, so the list holds one sale with the
  // optional key and one without.
  j["recent"] = Json::array({recentSaleJson(), [] {
                               Json r = recentSaleJson();
                               r["customerName"] = "Salma";
                               return r;
                             }()});
  j["todayProfit"] = "3100.50";
  return j;
}

inline Json stockRowJson() {
  return Json::parse(R"({"variantId": "v-1", "name": "Tea 500g", "sku": "TEA-500", "onHand": 3, "available": 2,
      "incoming": 10})");
}

inline Json stockRowFullJson() {
  Json j = stockRowJson();
  j.update(Json::parse(R"({"label": "Green", "reorderPoint": 5, "lastSoldAt": "2025-12-01T04:00:00Z",
      "costValue": "375.00"})"));
  return j;
}

// The reorder list holds the lean row and deadStock the full one, so each form is read once. Here
// uncosted is a count.
inline Json stockReportJson() {
  Json j = Json::parse(R"({"skus": 120, "units": 1450, "costValue": "250000.00", "retailValue": "320000.00",
      "uncosted": 3})");
  j["reorder"] = Json::array({stockRowJson()});
  j["deadStock"] = Json::array({stockRowFullJson()});
  j["currency"] = "BDT";
  return j;
}

inline Json lotsReportJson() {
  Json j = Json::parse(R"({"stockValue": "250000.00", "units": 1450})");
  j["aging"] = Json::parse(R"([{"bucket": "0-30", "units": 1000, "value": "200000.00"},
      {"bucket": "90+", "units": 50, "value": "5000.00"}])");
  j["oldest"] = Json::parse(R"([{"variantId": "v-1", "productId": "p-1", "name": "Tea 500g", "sku": "TEA-500",
      "units": 3, "value": "375.00", "days": 140}])");
  // In this report uncosted is a list of rows, not a number as in the stock report, and its rows
  // have neither value nor days.
  j["uncosted"] = Json::parse(R"([{"variantId": "v-3", "productId": "p-3", "name": "Soap", "sku": "SP-1",
      "units": 12}])");
  return j;
}

inline Json barcodeRowJson() {
  return Json::parse(R"({"variantId": "v-1", "productId": "p-1", "productName": "Tea 500g", "sku": "TEA-500",
      "price": "140.00"})");
}

inline Json barcodeRowFullJson() {
  Json j = barcodeRowJson();
  j.update(Json::parse(R"({"label": "Green", "barcode": "2000000000015", "imageUrl": "https://img/tea.jpg"})"));
  return j;
}

// Total and missing count the whole catalogue, not the page, so 41 and 17 are larger than the two
// rows given.
inline Json barcodePageJson() {
  Json j;
  j["data"] = Json::array({barcodeRowJson(), barcodeRowFullJson()});
  j.update(Json::parse(R"({"total": 41, "page": 1, "limit": 20, "missing": 17})"));
  return j;
}

inline Json labelJson() {
  return Json::parse(R"({"variantId": "v-1", "productName": "Tea 500g", "sku": "TEA-500", "price": "140.00",
      "currency": "BDT"})");
}

inline Json labelFullJson() {
  Json j = labelJson();
  j["label"] = "Green";
  j["barcode"] = "2000000000015";
  return j;
}

inline Json onlineVariantJson() {
  return Json::parse(R"({"id": "v-1", "sku": "TEA-500", "price": "140.00", "onHand": 12, "available": 10,
      "onlineAvailable": 10})");
}

// Only this form has onlineStock; in the lean one the key is absent, which the reader must accept
// as no quota given.
inline Json onlineVariantFullJson() {
  Json j = onlineVariantJson();
  j["id"] = "v-2";
  j["label"] = "Green";
  j["onlineStock"] = 4;
  return j;
}

inline Json onlineProductJson() {
  Json j = Json::parse(R"({"id": "p-1", "name": "Tea 500g", "slug": "tea-500g", "status": "ACTIVE",
      "onlineVisibility": "SELLABLE", "price": "140.00", "onHand": 12})");
  j["variants"] = Json::array({onlineVariantJson()});
  return j;
}

// The second variant has the optional label and quota, so one product covers both variant forms.
inline Json onlineProductFullJson() {
  Json j = onlineProductJson();
  j["onlineVisibility"] = "INQUIRY";
  j["variants"] = Json::array({onlineVariantJson(), onlineVariantFullJson()});
  j["imageUrl"] = "https://img/tea.jpg";
  return j;
}

// The keys are the upper-case visibility values themselves. Together they make 4 + 2 + 1 + 30 =
// 37, the total of the page below.
inline Json onlineCountsJson() { return Json::parse(R"({"HIDDEN": 4, "SHOWCASE": 2, "INQUIRY": 1, "SELLABLE": 30})"); }

inline Json onlinePageJson() {
  Json j;
  j["data"] = Json::array({onlineProductJson(), onlineProductFullJson()});
  j.update(Json::parse(R"({"total": 37, "page": 1, "limit": 20})"));
  j["counts"] = onlineCountsJson();
  return j;
}

}  // namespace ivrelt::api::testing
