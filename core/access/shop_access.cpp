/*
 * Supplies the active shop's rights and currency as providers that rebuild when the shop or the
 * API client changes. Rights come as a stream, a cached value first and the fetched one after, and
 * a failed fetch is turned into an ApiProblem at the end. The store fetch files each currency
 * under its shop in a table shared through a provider, and the currency provider looks the active
 * shop up there. Filling that table notifies nobody, so the currency provider also watches the
 * store fetch.
 */
#include "core/access/shop_access.h"

#include <QHash>

#include <algorithm>
#include <memory>

#include "core/api/generated/models/account.h"
#include "core/api/generated/models/store.h"
#include "core/async/async.h"
#include "core/cache/stale_while_revalidate.h"
#include "core/db/app_database.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

constexpr char kAccessKey[] = "access";

// Shop, client and database are all watched, so a change of any of them starts a new stream.
QCoro::AsyncGenerator<std::optional<ShopAccess>> accessStream(Ref& ref) {
  const std::optional<QString> shopId = ref.watch(activeShopIdProvider);
  if (!shopId) {
    // Yields an empty value instead of just ending, so watchers learn that there is no shop.
    co_yield std::optional<ShopAccess>();
    co_return;
  }
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  const std::shared_ptr<AppDatabase> db = ref.watch(databaseProvider);
  auto values = staleWhileRevalidate<api::AppAccessDto>(db, *shopId, QString::fromLatin1(kAccessKey),
                                                        [client] { return client->appMeAccess(); });
  // Watchers see a failed fetch as a problem like any other call's; the cached rights stay
  // the last value.
  std::optional<ApiProblem> problem;
  // Only HttpFailure is translated; any other exception leaves the generator as it is. Values
  // yielded before the failure have already reached the watchers.
  try {
    for (auto it = co_await values.begin(); it != values.end(); co_await ++it) {
      co_yield std::optional<ShopAccess>(ShopAccess((*it).value));
    }
  } catch (const net::HttpFailure& failure) {
    problem = ApiProblem::fromHttpError(failure);
  }
  if (problem) throw *problem;
}

}  // namespace

// The loop reads dto, not access, which has been moved from by then.
ShopAccess::ShopAccess(api::AppAccessDto access) : dto(std::move(access)) {
  for (const QString& key : dto.permissions) permissions.insert(key);
}

bool ShopAccess::canAny(const std::vector<QString>& keys) const {
  return std::any_of(keys.begin(), keys.end(), [this](const QString& key) { return can(key); });
}

const StreamProvider<std::optional<ShopAccess>> accessProvider{"accessProvider", accessStream};

namespace {

// The currency of each shop whose record arrived in this run. The store provider's previous
// value after a shop switch is the old shop's record, so the currency is looked up by shop.
using CurrencyByShop = std::shared_ptr<QHash<QString, QString>>;
// Every reader gets a pointer to the same table, so an insert is seen by all of them without the
// provider being rebuilt.
const Provider<CurrencyByShop> currencyByShopProvider{"currencyByShopProvider",
                                                      [](Ref&) { return std::make_shared<QHash<QString, QString>>(); }};

}  // namespace

const FutureProvider<api::StoreDto> storeProvider{
    "storeProvider", [](Ref& ref) -> QCoro::Task<api::StoreDto> {
      const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
      // Taken before the await, so the currency is filed under the shop the request began with
      // even if the user switches while it runs. It is read, not watched: a rerun comes from the
      // client.
      const std::optional<QString> shopId = ref.read(activeShopIdProvider);
      const CurrencyByShop currencies = ref.read(currencyByShopProvider);
      api::StoreDto store = co_await apiCall(client->appOnboardingStore());
      // Done before returning, so the entry is there when the finished fetch rebuilds
      // currencyProvider.
      if (shopId) currencies->insert(*shopId, store.currency);
      co_return store;
    }};

const Provider<QString> currencyProvider{"currencyProvider", [](Ref& ref) {
                                           // Rebuilt whenever a record arrives or fails.
                                           ref.watch(storeProvider);
                                           // After a switch from a shop with "USD" to one not
                                           // fetched yet, the lookup finds nothing and "BDT" is
                                           // given until the new record arrives; switching back
                                           // finds "USD" at once.
                                           const std::optional<QString> shopId = ref.watch(activeShopIdProvider);
                                           const CurrencyByShop currencies = ref.read(currencyByShopProvider);
                                           if (shopId) {
                                             if (const auto it = currencies->constFind(*shopId);
                                                 it != currencies->constEnd())
                                               return *it;
                                           }
                                           return QStringLiteral("BDT");
                                         }};

}  // namespace ivrelt
