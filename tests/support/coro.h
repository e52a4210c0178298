#pragma once
// Runs coroutines to completion from a plain test body.
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace ivrelt::test {

// Waits for a task on a nested event loop and returns its result, rethrowing its failure.
// (QCoro::waitFor alone never returns when the task throws.)
template <typename T>
T run(QCoro::Task<T>&& task) {
  std::exception_ptr error;
  std::optional<T> result;
  auto wrapper = [](QCoro::Task<T> t, std::exception_ptr& e, std::optional<T>& r) -> QCoro::Task<void> {
    try {
      r.emplace(co_await std::move(t));
    } catch (...) {
      e = std::current_exception();
    }
  };
  QCoro::waitFor(wrapper(std::move(task), error, result));
  if (error) std::rethrow_exception(error);
  return std::move(*result);
}

inline void run(QCoro::Task<void>&& task) {
  std::exception_ptr error;
  auto wrapper = [](QCoro::Task<void> t, std::exception_ptr& e) -> QCoro::Task<void> {
    try {
      co_await std::move(t);
    } catch (...) {
      e = std::current_exception();
    }
  };
  QCoro::waitFor(wrapper(std::move(task), error));
  if (error) std::rethrow_exception(error);
}

// Runs the event loop until pred() holds or the time runs out; returns pred(). Between turns
// it sleeps until the next event, and at most a tick, so that a condition another thread sets
// is seen soon: a bare processEvents loop kept a core busy for the whole wait.
template <typename Pred>
bool spinUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  QElapsedTimer t;
  t.start();
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  tick.start(std::chrono::milliseconds(2));
  while (!pred()) {
    if (t.elapsed() > limit.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// Runs `act` inside a running event loop, as the program runs a click, then the loop until pred()
// holds or the time runs out; returns pred(). Only there is what `act` deletes later deleted
// before what it queues is run: processEvents from a test body never deletes.
template <typename Pred>
bool actInLoopUntil(const std::function<void()>& act, Pred pred,
                    std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  QEventLoop loop;
  QTimer::singleShot(0, &loop, [&] { act(); });
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (pred()) loop.quit();
  });
  poll.start(std::chrono::milliseconds(2));
  QTimer::singleShot(limit, &loop, &QEventLoop::quit);
  loop.exec();
  return pred();
}

// Lets deferred work of the current event-loop turn run.
inline void drainEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

}  // namespace ivrelt::test
