/*
 * Fetches the accounts figures from the service and holds them in providers for the screen to
 * watch. Building a provider runs its load function, which takes the API client from the container
 * and awaits a request through apiCall; loaders that need a day first work it out from the shop's
 * today. The single-value providers are dropped when unwatched, while the families keep a member
 * per period or aging side. refreshAccounts marks the figures stale on demand, and
 * accountsCurrency turns the loading state of the currency into a text that amounts can use at
 * once.
 */
#include "features/accounts/model/accounts_providers.h"

#include <memory>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/list/shop_floor_providers.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"

namespace ivrelt {

namespace {

// Reads the shop's today without watching it, so midnight passing does not by itself rebuild a
// statement: the day stays the one its load started with.
QDate accountsToday(Ref& ref) { return ref.read(shopTodayProvider)(); }

// The client is watched, so the load depends on apiProvider and follows a change of client. The
// local shared_ptr lives in the coroutine frame and keeps the client alive across the await; the
// other loaders rely on the same pattern.
QCoro::Task<api::AccountingOverviewDto> loadOverview(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appAccountingOverview());
}

QCoro::Task<std::vector<api::CourierCashDto>> loadCouriers(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appAccountingCouriers());
}

QCoro::Task<std::vector<api::MoneyTransferDto>> loadTransfers(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appAccountingTransfers());
}

QCoro::Task<std::vector<api::MoneyAccountDto>> loadMoneyAccounts(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appAccountingMoneyAccounts());
}

QCoro::Task<api::BalanceSheetDto> loadBalanceSheet(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  const QString asOf = apiDay(accountsToday(ref));
  co_return co_await apiCall(client->appAccountingBalanceSheet(asOf));
}

QCoro::Task<std::vector<api::ReportJobDto>> loadJobs(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  co_return co_await apiCall(client->appAccountingListJobs());
}

QCoro::Task<QString> loadCurrency(Ref& ref) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  const api::AccountingSetupDto setup = co_await apiCall(client->appAccountingSetup());
  // Covers a set-up that answers without a base currency; a failed request is left to
  // accountsCurrency.
  co_return setup.baseCurrency.value_or(QStringLiteral("BDT"));
}

QCoro::Task<FetchedPnl> loadPnl(Ref& ref, const AccountsPeriod& period) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  FetchedPnl out;
  // Worked out before the request and returned with the figures, so a PDF asked for later can name
  // the same days even if today has moved on.
  out.window = accountsWindow(period, accountsToday(ref));
  out.statement = co_await apiCall(client->appAccountingProfitAndLoss(out.window.from, out.window.to));
  co_return out;
}

QCoro::Task<api::AgingDto> loadAging(Ref& ref, const bool& receivables) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  const QString asOf = apiDay(accountsToday(ref));
  // The flag is the family's key, so the two sides are separate members, each loaded and kept on
  // its own.
  if (receivables) co_return co_await apiCall(client->appAccountingReceivables(asOf));
  co_return co_await apiCall(client->appAccountingPayables(asOf));
}

QCoro::Task<api::VatSummaryDto> loadVat(Ref& ref, const AccountsPeriod& period) {
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  const AccountsWindow window = accountsWindow(period, accountsToday(ref));
  co_return co_await apiCall(client->appAccountingVat(window.from, window.to));
}

}  // namespace

const FutureProvider<api::AccountingOverviewDto> accountsOverviewProvider{"accountsOverviewProvider", loadOverview,
                                                                          Lifetime::autoDispose};
const FutureProvider<std::vector<api::CourierCashDto>> accountsCouriersProvider{"accountsCouriersProvider",
                                                                                loadCouriers, Lifetime::autoDispose};
const FutureProvider<std::vector<api::MoneyTransferDto>> accountsTransfersProvider{
    "accountsTransfersProvider", loadTransfers, Lifetime::autoDispose};
const FutureProvider<std::vector<api::MoneyAccountDto>> accountsMoneyAccountsProvider{
    "accountsMoneyAccountsProvider", loadMoneyAccounts, Lifetime::autoDispose};
const FutureProvider<api::BalanceSheetDto> accountsBalanceSheetProvider{"accountsBalanceSheetProvider",
                                                                        loadBalanceSheet, Lifetime::autoDispose};
const FutureProvider<std::vector<api::ReportJobDto>> accountsJobsProvider{"accountsJobsProvider", loadJobs,
                                                                          Lifetime::autoDispose};
const FutureProvider<QString> accountsCurrencyProvider{"accountsCurrencyProvider", loadCurrency, Lifetime::autoDispose};

const Family<FutureProvider<FetchedPnl>, AccountsPeriod> accountsPnlProvider{"accountsPnlProvider", loadPnl};
const Family<FutureProvider<api::AgingDto>, bool> accountsAgingProvider{"accountsAgingProvider", loadAging};
const Family<FutureProvider<api::VatSummaryDto>, AccountsPeriod> accountsVatProvider{"accountsVatProvider", loadVat};

// The families are passed whole, without a period or side, so the call is not tied to the tab on
// show. A provider added above must also be listed here to be reloaded.
void refreshAccounts(Invalidator& invalidator) {
  invalidator.invalidate(accountsOverviewProvider);
  invalidator.invalidate(accountsPnlProvider);
  invalidator.invalidate(accountsCouriersProvider);
  invalidator.invalidate(accountsTransfersProvider);
  invalidator.invalidate(accountsMoneyAccountsProvider);
  invalidator.invalidate(accountsBalanceSheetProvider);
  invalidator.invalidate(accountsAgingProvider);
  invalidator.invalidate(accountsVatProvider);
  invalidator.invalidate(accountsJobsProvider);
}

// An error outranks a held value: with "USD" loaded and a failed reload, this gives "BDT", whereas
// tabState would go on showing the old value.
QString accountsCurrency(const AsyncValue<QString>& currency) {
  const QString* value = currency.valueOrPrevious();
  return value != nullptr && !currency.hasError() ? *value : QStringLiteral("BDT");
}

}  // namespace ivrelt
