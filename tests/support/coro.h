#pragma once
// Runs coroutines to completion from a plain test body.
#include <qcoro/qcorotask.h>

#include <chrono>

namespace ivrelt::test {

// Waits for a task on a nested event loop and returns its result (rethrows its failure).
template <typename T>
T run(QCoro::Task<T>&& task) {
  return QCoro::waitFor(std::move(task));
}
inline void run(QCoro::Task<void>&& task) { QCoro::waitFor(std::move(task)); }

// Spins the event loop until pred() holds or the time runs out; returns pred().
template <typename Pred>
bool spinUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    if (t.elapsed() > limit.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Lets deferred work of the current event-loop turn run.
inline void drainEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

}  // namespace ivrelt::test
