#pragma once
// Corner Store's ledger reports: 120 customers over three pages with a search and the owing
// filter, the suppliers, who owes the shop and whom it owes by age (some of it over 90 days),
// the money that moved day by day (a day that paid out more than came in among them) and by
// tender, and each report's PDF and spreadsheet.
#include <string>
#include <vector>

#include "support/fake_service.h"

namespace ivrelt::demo {

void scriptLedgerReports(test::FakeService& service);

// A one-sheet spreadsheet file of these rows (the first the header), every cell text; and a
// one-page PDF that names its title. Small, but files a reader opens.
std::string ledgerSheetFile(const std::vector<std::vector<std::string>>& rows);
std::string ledgerPdfFile(const std::string& title);

}  // namespace ivrelt::demo
