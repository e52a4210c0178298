#include "core/async/settled.h"

#include <qcoro/qcorofuture.h>
#include <QFuture>
#include <QPromise>

#include <optional>

namespace ivrelt {

namespace {

// The hold is a promise that the release fulfils; each waiter awaits its future.
std::optional<QPromise<void>>& hold() {
  static std::optional<QPromise<void>> promise;
  return promise;
}

}  // namespace

void holdUntilSettled() {
  if (hold()) return;
  hold().emplace();
  hold()->start();
}

void releaseSettled() {
  if (!hold()) return;
  hold()->finish();
  hold().reset();
}

QCoro::Task<> whenSettled() {
  if (!hold()) co_return;
  const QFuture<void> released = hold()->future();
  co_await released;
}

}  // namespace ivrelt
