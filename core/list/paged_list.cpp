/*
 * The parts of the paged list that do not depend on the row type: the scheduler its timers run on,
 * and reading and writing the cached first page. Both cache coroutines take the spot by value, so
 * the database and key outlive each suspension.
 */
#include "core/list/paged_list.h"

#include <QDebug>

#include "core/cache/stale_while_revalidate.h"

namespace ivrelt {

const Provider<std::shared_ptr<Scheduler>> listSchedulerProvider{
    "listSchedulerProvider", [](Ref&) -> std::shared_ptr<Scheduler> { return std::make_shared<QtScheduler>(); }};

namespace list_detail {

QCoro::Task<std::optional<Json>> readCachedObject(ListCacheSpot spot) {
  try {
    const std::optional<CachedJson> row = co_await spot.db->readJson(spot.scope, spot.key);
    // A missing row ends like a failed read, and the caller fetches instead.
    if (!row) co_return std::nullopt;
    co_return cache_detail::storedObject(row->json);
  } catch (...) {
    // A cache that cannot be read only costs the quick start.
    co_return std::nullopt;
  }
}

QCoro::Task<> writeCachedObject(ListCacheSpot spot, Json json) {
  const QString text = cache_detail::encodeText(json);
  try {
    co_await spot.db->writeJson(spot.scope, spot.key, text);
  } catch (const std::exception& error) {
    qDebug() << "list cache write failed:" << spot.key << error.what();
  }
}

}  // namespace list_detail

}  // namespace ivrelt
