#pragma once
// Cached reads: show what the local database last stored under a scope and key at once, then
// the service's current value, which replaces the stored one.
#include <QString>

#include <qcoro/qcoroasyncgenerator.h>
#include <qcoro/qcorotask.h>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/api/json.h"
#include "core/db/app_database.h"
#include "core/time/instant.h"

namespace ivrelt {

// One value of a cached read.
template <class T>
struct Cached {
  T value;
  // A stored value: the row's saved time (whole seconds); a fetched one: just before storing.
  // Both local.
  Instant savedAt;
  // False for the stored value, true for the one just fetched.
  bool fresh = false;

  friend bool operator==(const Cached&, const Cached&) = default;
};

// A model that reads and writes its own JSON form.
template <class T>
concept JsonModel = requires(const T& value, const Json& json) {
  { T::fromJson(json) } -> std::convertible_to<T>;
  { value.toJson() } -> std::convertible_to<Json>;
};

namespace cache_detail {

// The stored row's JSON object, or nothing when its text is not JSON or not an object.
std::optional<Json> storedObject(const QString& text);
// Compact, as the standard encoder writes it.
QString encodeText(const Json& json);
// Now as local civil time, to the microsecond.
Instant localNow();
QDateTime toLocalDateTime(const Instant& instant);
Instant fromRowTime(const QDateTime& savedAt);

template <class T>
Cached<T> makeCached(T value, Instant savedAt, bool fresh) {
  return Cached<T>{std::move(value), savedAt, fresh};
}

}  // namespace cache_detail

// Nothing runs until the stream is begun. Yields the stored value (not fresh) when its row
// decodes, silently skipping one that does not; then fetches, stores the encoded value under
// the same scope and key and yields it (fresh). A failed fetch, row read or store ends the
// stream with that failure; nothing is stored after a failed fetch. Destroying the stream
// after the stored value means the fetch never runs.
template <class T>
QCoro::AsyncGenerator<Cached<T>> staleWhileRevalidate(std::shared_ptr<AppDatabase> db, QString scope, QString key,
                                                      std::function<QCoro::Task<T>()> fetch,
                                                      std::function<T(const Json&)> decode,
                                                      std::function<Json(const T&)> encode) {
  const std::optional<CachedJson> row = co_await db->readJson(scope, key);
  if (row) {
    std::optional<Cached<T>> stale;
    if (auto object = cache_detail::storedObject(row->json)) {
      try {
        stale.emplace(cache_detail::makeCached<T>(decode(*object), cache_detail::fromRowTime(row->savedAt), false));
      } catch (...) {
        // An entry the model no longer reads is as good as none: the fetch replaces it.
      }
    }
    if (stale) co_yield std::move(*stale);
  }

  T current = co_await fetch();
  const Instant savedAt = cache_detail::localNow();
  co_await db->writeJson(scope, key, cache_detail::encodeText(encode(current)), cache_detail::toLocalDateTime(savedAt));
  co_yield cache_detail::makeCached<T>(std::move(current), savedAt, true);
}

// For a model with `static T fromJson(const Json&)` and `Json toJson() const`.
template <JsonModel T>
QCoro::AsyncGenerator<Cached<T>> staleWhileRevalidate(std::shared_ptr<AppDatabase> db, QString scope, QString key,
                                                      std::function<QCoro::Task<T>()> fetch) {
  return staleWhileRevalidate<T>(
      std::move(db), std::move(scope), std::move(key), std::move(fetch),
      [](const Json& json) { return T::fromJson(json); }, [](const T& value) { return Json(value.toJson()); });
}

}  // namespace ivrelt
