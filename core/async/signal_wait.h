#pragma once
// Waiting for a signal within a time limit. QCoro's own wait of that kind connects queued: when
// its time-out resumed the coroutine first, the call queued by a signal ran later on the freed
// awaiter and its timer. Here the signal and the timer only mark a state the awaiter shares and
// schedule the resumption; whichever comes second, or comes after the awaiter is gone, finds the
// state finished and does nothing. Header-only: the network module, which links no core
// library, waits this way too.
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <utility>

namespace ivrelt {

namespace async_detail {

struct SignalWaitState;

// Connects the awaited signal to a slot run in the context's thread.
using SignalConnector = std::function<QMetaObject::Connection(QObject* context, std::function<void()> slot)>;

class SignalWait {
 public:
  SignalWait(QObject* sender, SignalConnector connect, std::chrono::milliseconds timeout);
  SignalWait(SignalWait&&) noexcept;
  SignalWait(const SignalWait&) = delete;
  SignalWait& operator=(const SignalWait&) = delete;
  SignalWait& operator=(SignalWait&&) = delete;
  ~SignalWait();

  bool await_ready() const noexcept;
  void await_suspend(std::coroutine_handle<> waiting);
  // True when the signal came before the time-out; false on the time-out or when the sender went.
  bool await_resume() const noexcept;

 private:
  QPointer<QObject> sender_;
  SignalConnector connect_;
  std::chrono::milliseconds timeout_;
  std::shared_ptr<SignalWaitState> state_;
};

struct SignalWaitState {
  std::coroutine_handle<> waiting;
  bool finished = false;
  bool signalled = false;
  // Receives the signal, the sender's end and the timer in the awaiting thread; owned by the
  // awaiter, which deletes it outside its callbacks (the resumption never runs in one of them).
  std::unique_ptr<QObject> context;
  QTimer* timer = nullptr;
  QMetaObject::Connection signal;
  QMetaObject::Connection senderGone;

  void disconnect() {
    QObject::disconnect(signal);
    QObject::disconnect(senderGone);
    if (timer != nullptr) timer->stop();
  }
};

inline void finishSignalWait(const std::shared_ptr<SignalWaitState>& state, bool signalled) {
  if (state->finished) return;
  state->finished = true;
  state->signalled = signalled;
  state->disconnect();
  // Resumed from an event of its own: not inside the sender's emission (the coroutine may delete
  // the sender) nor inside a callback of the context it deletes.
  std::weak_ptr<SignalWaitState> weak = state;
  QTimer::singleShot(0, [weak] {
    const auto alive = weak.lock();
    if (!alive) return;
    const auto waiting = std::exchange(alive->waiting, {});
    if (waiting) waiting.resume();
  });
}

inline SignalWait::SignalWait(QObject* sender, SignalConnector connect, std::chrono::milliseconds timeout)
    : sender_(sender), connect_(std::move(connect)), timeout_(timeout) {}

inline SignalWait::SignalWait(SignalWait&& other) noexcept
    : sender_(std::move(other.sender_)),
      connect_(std::move(other.connect_)),
      timeout_(other.timeout_),
      state_(std::move(other.state_)) {}

inline SignalWait::~SignalWait() {
  if (!state_) return;
  // A frame destroyed while it waits is never resumed.
  state_->waiting = {};
  state_->finished = true;
  state_->disconnect();
}

inline bool SignalWait::await_ready() const noexcept { return sender_.isNull() || timeout_.count() <= 0; }

inline void SignalWait::await_suspend(std::coroutine_handle<> waiting) {
  state_ = std::make_shared<SignalWaitState>();
  state_->waiting = waiting;
  state_->context = std::make_unique<QObject>();
  QObject* context = state_->context.get();
  // The slots hold the state weakly: a call queued from another thread that arrives after the
  // awaiter went finds nothing.
  std::weak_ptr<SignalWaitState> weak = state_;
  state_->signal = connect_(context, [weak] {
    if (const auto state = weak.lock()) finishSignalWait(state, true);
  });
  state_->senderGone = QObject::connect(sender_.data(), &QObject::destroyed, context, [weak] {
    if (const auto state = weak.lock()) finishSignalWait(state, false);
  });
  state_->timer = new QTimer(context);
  state_->timer->setSingleShot(true);
  QObject::connect(state_->timer, &QTimer::timeout, context, [weak] {
    if (const auto state = weak.lock()) finishSignalWait(state, false);
  });
  state_->timer->start(timeout_);
  // Gone between the check and the connection: nothing would ever come.
  if (sender_.isNull()) finishSignalWait(state_, false);
}

inline bool SignalWait::await_resume() const noexcept { return state_ && state_->signalled; }

}  // namespace async_detail

// `const bool came = co_await waitForSignal(socket, &QAbstractSocket::stateChanged, left);`
// Resumes on the awaiting thread's event loop, never inside the signal's emission, so that the
// awaiting coroutine may delete the sender. The signal may be emitted from any thread.
template <typename Sender, typename Signal>
async_detail::SignalWait waitForSignal(Sender* sender, Signal signal, std::chrono::milliseconds timeout) {
  async_detail::SignalConnector connect = [sender, signal](QObject* context, std::function<void()> slot) {
    return QObject::connect(sender, signal, context, std::move(slot));
  };
  return async_detail::SignalWait(sender, std::move(connect), timeout);
}

}  // namespace ivrelt
