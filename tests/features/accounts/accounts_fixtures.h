/*
 * Builds a fresh JSON answer on each call, so a test may alter its copy without touching
 * another's. Money is written as decimal strings, counts and ages as numbers. Parameters switch
 * between cases such as a missing key or an empty list. Some figures recur: the cash total
 * 60450.50 and the 7300.00 owed to suppliers return in the balance sheet, and the 12500.00
 * customers owe is the aging total, so change them together.
 */
#pragma once
// The accounting answers of one small shop, as JSON and as models, for the accounts tests.
#include <string>
#include <vector>

#include "core/api/generated/models/accounting.h"
#include "core/api/json.h"

namespace ivrelt::test {

// cashTotal is the sum of the two accounts, 52000.00 + 8450.50. With booksMatch false the recorded
// customer dues drop to 12000.00, 500.00 below the ledger, while the supplier pair stays equal.
// The last month is a loss, which covers negative profit.
inline Json acctOverviewJson(const std::string& status = "ACTIVE", bool booksMatch = true) {
  return Json{
      {"status", status},
      {"money",
       Json::array({{{"moneyAccountId", "ma-bank"}, {"name", "City Bank"}, {"kind", "BANK"}, {"balance", "52000.00"}},
                    {{"moneyAccountId", "ma-cash"},
                     {"name", "Cash in hand"},
                     {"kind", "CASH_IN_HAND"},
                     {"balance", "8450.50"}}})},
      {"cashTotal", "60450.50"},
      {"customersOwe", "12500.00"},
      {"youOweSuppliers", "7300.00"},
      {"withCouriers", "4210.00"},
      {"paidNotDelivered", "1800.00"},
      {"monthProfit", "23150.75"},
      {"monthRevenue", "98200.00"},
      {"monthExpenses", "18400.00"},
      {"months", Json::array({{{"month", "2025-01"}, {"income", "1"}, {"expense", "1"}, {"profit", "15000.00"}},
                              {{"month", "2025-02"}, {"income", "1"}, {"expense", "1"}, {"profit", "18000.00"}},
                              {{"month", "2025-03"}, {"income", "1"}, {"expense", "1"}, {"profit", "-2100.00"}}})},
      {"booksCheck",
       {{"ledgerCustomerDues", "12500.00"},
        {"recordedCustomerDues", booksMatch ? "12500.00" : "12000.00"},
        {"ledgerSupplierPayables", "7300.00"},
        {"recordedSupplierPayables", "7300.00"},
        {"matches", booksMatch}}}};
}

// The totals are constants that fit the defaults: 100000 - 1200 - 350 = 98450 net sales, + 900
// delivery = 99350 revenue, - 61000 = 38350 gross profit, - 15000 = 23350 net profit. An argument
// replaces its own field and leaves the totals as they are.
inline Json acctFiguresJson(const char* discounts = "1200.00", const char* returns = "350.00",
                            const char* delivery = "900.00", Json otherIncome = Json::array(),
                            Json expenses = Json::array({{{"accountId", "a-rent"},
                                                          {"code", "6100"},
                                                          {"name", "Rent"},
                                                          {"amount", "15000.00"}}})) {
  return Json{{"grossSales", "100000.00"},       {"discounts", discounts},      {"returns", returns},
              {"netSales", "98450.00"},          {"deliveryIncome", delivery},  {"revenue", "99350.00"},
              {"costOfSales", "61000.00"},       {"grossProfit", "38350.00"},   {"otherIncome", std::move(otherIncome)},
              {"expenses", std::move(expenses)}, {"totalExpenses", "15000.00"}, {"netProfit", "23350.00"}};
}

// Echoes the period unchecked and returns the same default figures for any dates.
inline Json acctPnlJson(const std::string& from, const std::string& to) {
  return Json{{"from", from}, {"to", to}, {"current", acctFiguresJson()}};
}

// The sheet balances: 60450.50 + 81000.00 = 141450.50 in assets, against 7300.00 of liabilities
// plus 110000.00 + 24150.50 = 134150.50 of equity. A changed line needs its total changed too.
inline Json acctBalanceSheetJson(const std::string& asOf) {
  const auto line = [](const char* id, const char* name, const char* amount) {
    return Json{{"accountId", id}, {"code", id}, {"name", name}, {"amount", amount}};
  };
  return Json{{"asOf", asOf},
              {"assets", Json::array({line("1000", "Cash and bank", "60450.50"), line("1200", "Stock", "81000.00")})},
              {"liabilities", Json::array({line("2000", "Suppliers", "7300.00")})},
              {"equity", Json::array({line("3000", "Owner's capital", "110000.00")})},
              {"currentEarnings", "24150.50"},
              {"totalAssets", "141450.50"},
              {"totalLiabilities", "7300.00"},
              {"totalEquity", "134150.50"},
              {"difference", "0.00"}};
}

// A row's total is the sum of its four buckets, 5000 + 2000 + 0 + 500 = 7500 for the first, and
// the two rows make 12500. The second row has no partyId, which covers a party without one.
inline Json acctAgingJson(const std::string& asOf, bool empty = false) {
  // Made an array at once, so that the empty case gives [] and not null.
  Json rows = Json::array();
  if (!empty) {
    rows.push_back({{"name", "Rahim Traders"},
                    {"current", "5000.00"},
                    {"d31", "2000.00"},
                    {"d61", "0.00"},
                    {"d91", "500.00"},
                    {"total", "7500.00"},
                    {"partyId", "c-1"}});
    rows.push_back({{"name", "Karim Store"},
                    {"current", "5000.00"},
                    {"d31", "0.00"},
                    {"d61", "0.00"},
                    {"d91", "0.00"},
                    {"total", "5000.00"}});
  }
  return Json{{"asOf", asOf}, {"rows", rows}, {"total", empty ? "0.00" : "12500.00"}};
}

inline Json acctVatJson(const std::string& from, const std::string& to, bool withBin = true) {
  Json vat{{"from", from},
           {"to", to},
           {"outputVat", "4900.00"},
           {"inputVat", "1300.00"},
           {"netPayable", "3600.00"},
           {"byRate", Json::array({{{"rate", "15%"}, {"tax", "3600.00"}, {"orders", 41}}})}};
  // Without withBin the key is absent, not null.
  if (withBin) vat["bin"] = "004512399-0101";
  return vat;
}

// The order number is "10" plus the last two characters of the id, so "s-07" gives "1007". The id
// needs at least two characters: with fewer, size() - 2 wraps round and substr throws
// std::out_of_range.
inline Json acctParcelJson(const std::string& id, const std::string& due, int ageDays = 3) {
  return Json{{"shipmentId", id},
              {"orderId", "o-" + id},
              {"orderNumber", "10" + id.substr(id.size() - 2)},
              {"codAmount", due},
              {"charge", "60.00"},
              {"due", due},
              {"ageDays", ageDays},
              {"trackingNumber", "TRK-" + id}};
}

// The count is read before parcels is moved from, which holds because a braced list is evaluated
// from left to right; keep "unsettled" after "parcels". The balance is fixed and does not follow
// the parcels passed in.
inline Json acctCourierJson(const std::string& provider, const std::string& name, Json parcels) {
  return Json{{"provider", provider},
              {"name", name},
              {"balance", "300.30"},
              {"parcels", static_cast<int>(parcels.size())},
              {"unsettled", std::move(parcels)}};
}

// The code and balance are the same for each account, so tell accounts apart by id, kind or name.
inline Json acctMoneyAccountJson(const std::string& id, const std::string& kind, const std::string& name,
                                 bool active = true) {
  return Json{
      {"id", id},       {"kind", kind},       {"name", name}, {"isActive", active}, {"ledgerAccountId", "l-" + id},
      {"code", "1000"}, {"balance", "100.00"}};
}

// Mixes the kinds out of order and adds an inactive bank and the lower-case kind "bank", which an
// exact comparison with "BANK" does not match. ma-bank and ma-cash share id and name with the
// overview's accounts, but not their balances.
inline Json acctMoneyAccountsJson() {
  return Json::array({acctMoneyAccountJson("ma-bank", "BANK", "City Bank"),
                      acctMoneyAccountJson("ma-drawer", "CASH_DRAWER", "Till drawer"),
                      acctMoneyAccountJson("ma-wallet", "MOBILE_WALLET", "Wallet"),
                      acctMoneyAccountJson("ma-old", "BANK", "Old bank", false),
                      acctMoneyAccountJson("ma-gw", "GATEWAY", "Card gateway"),
                      acctMoneyAccountJson("ma-cod", "COURIER", "Courier"),
                      acctMoneyAccountJson("ma-cash", "CASH_IN_HAND", "Cash in hand"),
                      acctMoneyAccountJson("ma-odd", "bank", "Lower-case kind")});
}

inline Json acctTransferJson(const std::string& id, const std::string& from, const std::string& to,
                             bool reversed = false) {
  Json transfer{{"id", id},      {"fromMoneyAccountId", from}, {"toMoneyAccountId", to}, {"amount", "5000.00"},
                {"fee", "0.00"}, {"date", "2025-03-10"}};
  // A transfer that still stands has no reversedAt key at all.
  if (reversed) transfer["reversedAt"] = "2025-03-11T04:00:00.000Z";
  return transfer;
}

// The title and the asOf date stay those of the balance sheet whatever report is passed. The error
// text is added only for the exact status "FAILED". The job expires 30 days after its creation.
inline Json acctJobJson(const std::string& id, const std::string& status, const std::string& report = "balance-sheet") {
  Json job{{"id", id},
           {"report", report},
           {"title", "Balance sheet as of 2025-03-15"},
           {"status", status},
           {"createdAt", "2025-03-15T04:05:00.000Z"},
           {"expiresAt", "2025-04-14T04:05:00.000Z"},
           {"scheduled", false},
           {"asOf", "2025-03-15"}};
  if (status == "FAILED") job["error"] = "The books are being rebuilt";
  return job;
}

// The smallest file that reads as a PDF.
inline std::string acctPdfBytes() { return "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n"; }

}  // namespace ivrelt::test
