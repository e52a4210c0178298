#pragma once
// The accounts screen's data: one provider per statement, kept families for the periods and the
// aging side, and the one refresh that reloads them all in the screen's order. Day texts are
// fixed when a provider builds, so a kept member keeps the window it was fetched with.
#include <QString>

#include <vector>

#include "core/api/generated/models/accounting.h"
#include "core/format/day_range.h"
#include "core/state/provider_container.h"

namespace ivrelt {

class Invalidator;

// Profit and loss with the window it was asked for: a report of the figures shown must ask for
// the same days, not for a window computed later.
struct FetchedPnl {
  AccountsWindow window;
  api::AccountsProfitAndLossDto statement;
  friend bool operator==(const FetchedPnl&, const FetchedPnl&) = default;
};

// Dropped when no tab watches them; fetched again when next shown.
extern const FutureProvider<api::AccountingOverviewDto> accountsOverviewProvider;
extern const FutureProvider<std::vector<api::CourierCashDto>> accountsCouriersProvider;
extern const FutureProvider<std::vector<api::MoneyTransferDto>> accountsTransfersProvider;
extern const FutureProvider<std::vector<api::MoneyAccountDto>> accountsMoneyAccountsProvider;
// As of today on the shop's clock.
extern const FutureProvider<api::BalanceSheetDto> accountsBalanceSheetProvider;
extern const FutureProvider<std::vector<api::ReportJobDto>> accountsJobsProvider;
// The books' currency: the set-up's base currency, "BDT" when it has none.
extern const FutureProvider<QString> accountsCurrencyProvider;

// Kept with their value until refreshed, also after the page closes.
extern const Family<FutureProvider<FetchedPnl>, AccountsPeriod> accountsPnlProvider;
// true: what customers owe; false: what suppliers are owed. As of today.
extern const Family<FutureProvider<api::AgingDto>, bool> accountsAgingProvider;
extern const Family<FutureProvider<api::VatSummaryDto>, AccountsPeriod> accountsVatProvider;

// Every provider but the currency, in the screen's order.
void refreshAccounts(Invalidator& invalidator);

// The books' currency for amounts: "BDT" while it loads or after it failed.
QString accountsCurrency(const AsyncValue<QString>& currency);

}  // namespace ivrelt
