/*
 * Builds the stream of home figures for a number of days and turns its state into what the screen
 * shows. homeViewState keeps nothing itself: the caller passes in the value shown last.
 */
#include "features/home/model/home_data.h"

#include <functional>
#include <memory>

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

QCoro::AsyncGenerator<HomeValue> neverEmits() { co_return; }

// Not a coroutine: the watches happen during the build, before the stream begins.
QCoro::AsyncGenerator<HomeValue> buildHome(Ref& ref, const int& days) {
  const std::optional<QString> shop = ref.watch(activeShopIdProvider);
  const std::shared_ptr<api::AppClient> client = ref.watch(apiProvider);
  const std::shared_ptr<AppDatabase> db = ref.watch(databaseProvider);
  if (!shop) return neverEmits();
  // Copies the client and days, because the fetch can run after this call has returned and days is
  // only a reference.
  std::function<QCoro::Task<api::AppHomeDto>()> fetch = [client, days] { return apiCall(client->appHomeGet(days)); };
  // The cache key holds the period, such as "home:7" for 7 days, so that periods don't overwrite
  // each other.
  return staleWhileRevalidate<api::AppHomeDto>(db, *shop, QStringLiteral("home:") + QString::number(days),
                                               std::move(fetch));
}

}  // namespace

const Family<StreamProvider<HomeValue>, int> homeProvider{"homeProvider", buildHome};

HomeViewState homeViewState(const AsyncValue<HomeValue>& stream, const std::optional<HomeValue>& lastShown) {
  HomeViewState view;
  const HomeValue* current = stream.valueOrPrevious();
  if (current != nullptr) {
    view.shown = *current;
  } else if (stream.isLoading()) {
    // Another period's figures only bridge a load. Once this stream has failed with no value, they
    // go and the error shows.
    view.shown = lastShown;
  }
  // A cached copy counts as busy until the fresh one comes, but not after a failure, when stale
  // takes over.
  view.busy = stream.isLoading() || (current != nullptr && !current->fresh && !stream.hasError());
  view.stale = stream.hasError() && current != nullptr;
  if (!view.shown && stream.hasError() && !stream.isLoading()) view.error = stream.error();
  return view;
}

}  // namespace ivrelt
