#include "core/access/shop_access.h"

#include <algorithm>
#include <memory>

#include "core/api/api_call.h"
#include "core/cache/stale_while_revalidate.h"
#include "core/db/app_database.h"
#include "core/providers.h"
#include "core/api/generated/models/account.h"
#include "core/api/generated/models/store.h"

namespace ivrelt {

namespace {

constexpr char kAccessKey[] = "access";

QCoro::AsyncGenerator<std::optional<ShopAccess>> accessStream(Ref& ref) {
  const std::optional<QString> shopId = ref.watch(activeShopIdProvider);
  if (!shopId) {
    co_yield std::optional<ShopAccess>();
    co_return;
  }
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  const std::shared_ptr<AppDatabase> db = ref.watch(databaseProvider);
  auto values = staleWhileRevalidate<api::AppAccessDto>(
      db, *shopId, QString::fromLatin1(kAccessKey), [client] { return client->appMeAccess(); });
  for (auto it = co_await values.begin(); it != values.end(); co_await ++it) {
    co_yield std::optional<ShopAccess>(ShopAccess((*it).value));
  }
}

}  // namespace

ShopAccess::ShopAccess(api::AppAccessDto access) : dto(std::move(access)) {
  for (const QString& key : dto.permissions) permissions.insert(key);
}

bool ShopAccess::canAny(const std::vector<QString>& keys) const {
  return std::any_of(keys.begin(), keys.end(), [this](const QString& key) { return can(key); });
}

const StreamProvider<std::optional<ShopAccess>> accessProvider{"accessProvider", accessStream};

const FutureProvider<api::StoreDto> storeProvider{
    "storeProvider", [](Ref& ref) -> QCoro::Task<api::StoreDto> {
      const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
      // A plain pointer: g++ 12 destroys this lambda temporary twice. `client` outlives the call.
      api::StoreDto store = co_await apiCall([c = client.get()] { return c->appOnboardingStore(); });
      co_return store;
    }};

const Provider<QString> currencyProvider{"currencyProvider", [](Ref& ref) {
                                           const AsyncValue<api::StoreDto>& store = ref.watch(storeProvider);
                                           if (const api::StoreDto* record = store.valueOrPrevious()) {
                                             return record->currency;
                                           }
                                           return QStringLiteral("BDT");
                                         }};

}  // namespace ivrelt
