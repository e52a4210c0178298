/*
 * Builds sample JSON answers, one function for each kind, mostly by parsing literal text. Each
 * call returns a new value, so a test can erase or overwrite keys without touching another test's
 * data. profitAndLossJson is put together from figuresJson; the others stand alone, though some
 * share ids and amounts. Tests reach into the results by key and by index 0, so renaming a key or
 * emptying such a list breaks them. The amounts within a fixture mostly add up, and a change to
 * one usually calls for a change to its totals.
 */
#pragma once
// Answers of the accounting and analytics endpoints as the service sends them: every key, money
// as decimal text, times with milliseconds.
#include "core/api/json.h"

namespace ivrelt::test {

// monthProfit is 5000.00 - 5045.10 = -45.10, which covers a negative amount. In booksCheck
// "300.50" stands beside "300.5" and "0" beside "0.00": equal amounts in different text, so a
// model that tidied the decimals would not write back what it read.
inline Json overviewJson() {
  return Json::parse(R"({"status": "ACTIVE",
      "money": [{"moneyAccountId": "ma-1", "name": "Cash box", "kind": "CASH_IN_HAND", "balance": "1250.00"}],
      "cashTotal": "1250.00", "customersOwe": "300.50", "youOweSuppliers": "0.00", "withCouriers": "980.00",
      "paidNotDelivered": "120.00", "monthProfit": "-45.10", "monthRevenue": "5000.00", "monthExpenses": "5045.10",
      "months": [{"month": "2025-02", "income": "4000.00", "expense": "3500.00", "profit": "500.00"}],
      "booksCheck": {"ledgerCustomerDues": "300.50", "recordedCustomerDues": "300.5", "ledgerSupplierPayables": "0",
                     "recordedSupplierPayables": "0.00", "matches": false},
      "booksUpdatedAt": "2025-03-01T06:00:00.000Z"})");
}

// total is written 4000.0 and processed 120, so whole counts appear both as a floating-point
// number and as an integer. The fiscal month 7 agrees with the start date 2024-07-01.
inline Json setupJson() {
  return Json::parse(R"({"status": "BACKFILLING", "fiscalYearStartMonth": 7, "wouldStartOn": "2024-07-01",
      "baseCurrency": "BDT", "booksStartDate": "2024-07-01", "lockedThrough": "2024-12-31",
      "openingBalancesAt": "2024-07-01T00:00:00.000Z", "booksUpdatedAt": "2025-03-01T06:00:00.000Z",
      "backfill": {"status": "RUNNING", "phase": "orders", "processed": 120, "total": 4000.0,
                   "queuedAt": "2025-03-01T05:00:00.000Z", "error": "none yet"}})");
}

// code and accountLast4 are digits held as text, not numbers, and must keep their quotes. This is
// the account that transferJson pays into.
inline Json moneyAccountJson() {
  return Json::parse(R"({"id": "ma-2", "kind": "BANK", "name": "City Bank", "isActive": true,
      "ledgerAccountId": "la-2", "code": "1020", "balance": "88000.00", "bankName": "City Bank",
      "accountLast4": "4421"})");
}

// The zero fee is still the text "0.00", and reversedAt is a full time while date is a day only.
inline Json transferJson() {
  return Json::parse(R"({"id": "t-1", "fromMoneyAccountId": "ma-1", "toMoneyAccountId": "ma-2", "amount": "5000.00",
      "fee": "0.00", "date": "2025-03-01", "reference": "DEP-1", "note": "Evening deposit",
      "reversedAt": "2025-03-02T04:00:00.000Z"})");
}

// Each due is codAmount less charge: 600.00 - 60.00 = 540.00 and 500.00 - 60.00 = 440.00, together
// the balance of 980.00. parcels matches the length of the list. The second parcel has no
// trackingNumber or deliveredAt and gives its age as 1.0, so it covers absent keys and a
// floating-point count.
inline Json courierCashJson() {
  return Json::parse(R"({"provider": "PATHAO", "name": "Pathao", "balance": "980.00", "parcels": 2, "unsettled": [
      {"shipmentId": "sh-1", "orderId": "o-1", "orderNumber": "1001", "codAmount": "600.00", "charge": "60.00",
       "due": "540.00", "ageDays": 3, "trackingNumber": "PT-1", "deliveredAt": "2025-02-26T10:00:00.000Z"},
      {"shipmentId": "sh-2", "orderId": "o-2", "orderNumber": "1002", "codAmount": "500.00", "charge": "60.00",
       "due": "440.00", "ageDays": 1.0}]})");
}

// Settles the two parcels of courierCashJson: 600.00 + 500.00 = 1100.00 gross, less 120.00 in
// charges, leaves 980.00.
inline Json settlementJson() {
  return Json::parse(R"({"id": "cs-1", "settledOn": "2025-03-01", "grossCod": "1100.00", "charges": "120.00",
      "netReceived": "980.00", "parcels": 2, "reference": "PAY-77"})");
}

// The row's parts add up to its total: 100.00 + 50.00 + 0.00 + 150.50 = 300.50. With one row, that
// is also the total of the whole report.
inline Json agingJson() {
  return Json::parse(R"({"asOf": "2025-03-01", "rows": [{"name": "Rahim", "current": "100.00", "d31": "50.00",
      "d61": "0.00", "d91": "150.50", "total": "300.50", "partyId": "c-1"}], "total": "300.50"})");
}

// netPayable is 750.00 - 200.00 = 550.00. The rate is text with its percent sign, and bin has
// leading zeros and a dash, so neither can be read as a number.
inline Json vatJson() {
  return Json::parse(R"({"from": "2025-02-01", "to": "2025-02-28", "outputVat": "750.00", "inputVat": "200.00",
      "netPayable": "550.00", "byRate": [{"rate": "15%", "tax": "750.00", "orders": 31}], "bin": "000123456-0101"})");
}

inline Json figuresJson() {
  return Json::parse(R"({"grossSales": "10000.00", "discounts": "200.00", "returns": "0.00", "netSales": "9800.00",
      "deliveryIncome": "300.00", "revenue": "10100.00", "costOfSales": "6000.00", "grossProfit": "4100.00",
      "otherIncome": [], "expenses": [{"accountId": "a-6100", "code": "6100", "name": "Rent", "amount": "2500.00"}],
      "totalExpenses": "2500.00", "netProfit": "1600.00", "grossMargin": "40.6%"})");
}

inline Json profitAndLossJson() {
  // Only the dates are parsed here; the two sets of figures are added as objects, so a change in
  // figuresJson shows up in both periods.
  Json j = Json::parse(R"({"from": "2025-02-01", "to": "2025-02-28"})");
  j["current"] = figuresJson();
  j["compare"] = figuresJson();
  j["compareFrom"] = "2025-01-01";
  j["compareTo"] = "2025-01-31";
  j["booksUpdatedAt"] = "2025-03-01T06:00:00.000Z";
  return j;
}

// Balances: equity of 1000.00 plus current earnings of 250.00 makes 1250.00, and with no
// liabilities that equals the assets, hence the difference of 0.00. liabilities is an empty list,
// not a missing key.
inline Json balanceSheetJson() {
  return Json::parse(R"({"asOf": "2025-03-01",
      "assets": [{"accountId": "a-1000", "code": "1000", "name": "Cash", "amount": "1250.00"}],
      "liabilities": [], "equity": [{"accountId": "a-3000", "code": "3000", "name": "Capital", "amount": "1000.00"}],
      "currentEarnings": "250.00", "totalAssets": "1250.00", "totalLiabilities": "0.00", "totalEquity": "1250.00",
      "difference": "0.00", "booksUpdatedAt": "2025-03-01T06:00:00.000Z"})");
}

// The file sizes are numbers, unlike the money in the other fixtures. error holds text although
// the status is SUCCEEDED, so a model must not tie one to the other.
inline Json reportJobJson() {
  return Json::parse(R"({"id": "j-1", "report": "profit-and-loss", "title": "Profit and loss, February",
      "status": "SUCCEEDED", "createdAt": "2025-03-01T06:00:00.000Z", "expiresAt": "2025-03-31T06:00:00.000Z",
      "scheduled": false, "from": "2025-02-01", "to": "2025-02-28", "asOf": "2025-02-28", "error": "none",
      "pages": 3, "byteSize": 48213, "finishedAt": "2025-03-01T06:00:09.000Z"})");
}

// The keys of counts are upper case while those of series are lower case. FRAUD is 2.0 on purpose
// of the comparison with an integer 2 in the analytics tests. The outcome's parts 5 + 1 + 1 + 1
// give its total of 8, the same as REVIEW.
inline Json fraudJson() {
  return Json::parse(R"({"from": "2025-02-01T18:00:00.000Z", "to": "2025-03-01T18:00:00.000Z", "currency": "BDT",
      "counts": {"REAL": 120, "REVIEW": 8, "FRAUD": 2.0},
      "series": [{"date": "2025-02-01T18:00:00.000Z", "real": 4, "review": 1, "fraud": 0}],
      "reasons": [{"code": "DUPLICATE_OPEN_ORDER", "count": 5}],
      "outcomes": [{"classification": "REVIEW", "total": 8, "delivered": 5, "returned": 1, "cancelled": 1,
                    "open": 1, "value": "9200.00"}],
      "markedFraud": 1, "markedLegitimate": 3,
      "ruleHits": [{"ruleId": "r-1", "count": 4, "name": "Many orders from one phone"}]})");
}

// The average is 52000.00 / 42, rounded to 1238.10, and the orders by currency, 40 + 2, give the
// count of 42. revenue is not the bare sum of the two amounts, which are in different currencies.
inline Json orderStatsJson() {
  return Json::parse(R"({"from": "2024-05-31T18:00:00.000Z", "to": "2024-06-30T18:00:00.000Z", "count": 42,
      "revenue": "52000.00", "averageOrderValue": "1238.10", "currency": "BDT",
      "revenueByCurrency": [{"currency": "BDT", "amount": "50000.00", "orders": 40},
                            {"currency": "USD", "amount": "20.00", "orders": 2}],
      "byStatus": [{"status": "DELIVERED", "count": 30}],
      "pending": 5, "cancelled": 3, "unpaid": 7,
      "series": [{"date": "2024-06-01T00:00:00.000Z", "count": 2, "revenue": "2400.00"}]})");
}

inline Json orderSourceJson() {
  return Json::parse(R"({"source": "facebook", "orders": 20, "firstTouchOrders": 14, "revenue": "24000.00",
      "currency": "BDT"})");
}

// Net sales 52000 - 1000 = 51000, plus shipping 3000 = 54000 revenue, less refunds 500 = 53500.
// Over 42 orders that is 1273.81, and over 30 customers 1783.33. Gross profit is 51000 - 30000 =
// 21000, a margin of 41.2 percent of net sales; coverage is 48000 / 51000 = 94.1 percent.
// Percentages are numbers, money is text. 35 + 4 + 3 orders make the 42 placed.
inline Json reportsOverviewJson() {
  return Json::parse(R"({"from": "2025-02-01T18:00:00.000Z", "to": "2025-03-01T18:00:00.000Z", "currency": "BDT",
      "otherCurrencyOrders": 1,
      "pnl": {"orders": 42, "grossSales": "52000.00", "discounts": "1000.00", "netSales": "51000.00",
              "shipping": "3000.00", "codFees": "0.00", "tax": "0.00", "revenue": "54000.00", "refunds": "500.00",
              "netRevenue": "53500.00", "averageOrderValue": "1273.81", "costOfGoods": "30000.00",
              "costedSales": "48000.00", "grossProfit": "21000.00", "costCoverage": 94.1, "grossMargin": 41.2},
      "previous": {"from": "2025-01-01T18:00:00.000Z", "to": "2025-02-01T18:00:00.000Z", "orders": 38,
                   "revenue": "47000.00", "netSales": "46000.00"},
      "orderCounts": {"placed": 42, "delivered": 35, "cancelled": 4, "returned": 3},
      "series": [{"date": "2025-02-01T18:00:00.000Z", "orders": 2, "revenue": "2500.00", "grossProfit": "900.00"}],
      "products": [{"name": "Tea 500 g", "units": 30, "netSales": "9000.00", "productId": "p-1",
                    "costOfGoods": "6000.00", "grossProfit": "3000.00", "grossMargin": 33.3}],
      "customers": {"customers": 30, "newCustomers": 12, "returningCustomers": 18, "repeatInWindow": 6,
                    "revenuePerCustomer": "1783.33",
                    "top": [{"phone": "01700000000", "orders": 4, "spend": "5200.00", "customerId": "c-1",
                             "name": "Rahim"}]}})");
}

}  // namespace ivrelt::test
