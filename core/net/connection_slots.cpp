/*
 * Counts requests per host and queues those over the limit as suspended coroutines. acquire()
 * takes a free slot or parks its frame in the host's list; the lease it returns calls release()
 * once its last copy is dropped, which wakes the front of that list. Nothing here is locked, so
 * acquiring, cancelling and dropping leases belong on one thread.
 */
#include "core/net/connection_slots.h"

#include <QMetaObject>

namespace ivrelt::net::detail {

// Shared by the queue and the waiting frame. At most one of the two flags gets set, so the handle
// is resumed once.
struct ConnectionSlots::Waiter {
  std::coroutine_handle<> handle;
  bool granted = false;
  bool cancelled = false;
  // Ends the cancel callback once the wait is over.
  QObject context;
};

namespace {

// Resumes the waiting request from the event loop, never inside the caller's own frame (a
// release runs inside the finishing reply's signal).
void wake(QObject* context, std::coroutine_handle<> handle) {
  QMetaObject::invokeMethod(
      context, [handle] { handle.resume(); }, Qt::QueuedConnection);
}

struct WaitFor {
  std::coroutine_handle<>* slot;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> handle) { *slot = handle; }
  void await_resume() const noexcept {}
};

}  // namespace

ConnectionSlots::Lease ConnectionSlots::leaseFor(const QString& hostKey) {
  struct Held {
    // Weak, so a lease that outlives the slots does nothing when it is dropped.
    std::weak_ptr<ConnectionSlots> owner;
    QString key;
    ~Held() {
      if (auto s = owner.lock()) s->release(key);
    }
  };
  auto held = std::make_shared<Held>();
  held->owner = weak_from_this();
  held->key = hostKey;
  return held;
}

QCoro::Task<ConnectionSlots::Lease> ConnectionSlots::acquire(QString hostKey, const RequestOptions& options) {
  // Holds the slots over the wait: the cancel callback uses `this`, and a wake-up posted to
  // context_ would die with them.
  auto self = shared_from_this();
  Host& host = hosts_[hostKey];
  if (host.busy < kPerHost && host.waiting.empty()) {
    ++host.busy;
    co_return leaseFor(hostKey);
  }
  auto waiter = std::make_shared<Waiter>();
  host.waiting.push_back(waiter);
  if (options.cancelToken) {
    std::weak_ptr<Waiter> weak = waiter;
    options.cancelToken->onCancel(&waiter->context, [this, weak, hostKey] {
      auto w = weak.lock();
      if (!w || w->granted || w->cancelled) return;
      w->cancelled = true;
      hosts_[hostKey].waiting.remove(w);
      wake(&context_, w->handle);
    });
  }
  co_await WaitFor{&waiter->handle};
  if (waiter->cancelled) throw HttpFailure(HttpFailureType::cancel, options, std::nullopt, QStringLiteral("Cancelled"));
  // The releasing request passed its slot on: `busy` already counts this one.
  co_return leaseFor(hostKey);
}

void ConnectionSlots::release(const QString& hostKey) {
  Host& host = hosts_[hostKey];
  if (!host.waiting.empty()) {
    auto next = host.waiting.front();
    host.waiting.pop_front();
    // `busy` stays as it is: with 6 busy and one waiting it remains 6, and the next release with
    // an empty queue makes it 5.
    next->granted = true;
    wake(&context_, next->handle);
    return;
  }
  if (host.busy > 0) --host.busy;
}

int ConnectionSlots::waiting(const QString& hostKey) const {
  const auto it = hosts_.find(hostKey);
  return it == hosts_.end() ? 0 : static_cast<int>(it->second.waiting.size());
}

}  // namespace ivrelt::net::detail
