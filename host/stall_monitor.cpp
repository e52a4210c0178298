#include "host/stall_monitor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaEnum>
#include <QMetaObject>
#include <QObject>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace ivrelt::host {

namespace {

using Clock = std::chrono::steady_clock;

qint64 nowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// How long the watcher rests between two calls, so that it samples often without taking a core.
constexpr auto kRest = std::chrono::milliseconds(2);
constexpr int kDepth = 8;

}  // namespace

struct StallMonitor::State {
  struct Frame {
    std::atomic<const char*> receiver{nullptr};
    std::atomic<int> type{0};
  };

  qint64 thresholdNs = 0;
  Sink sink;
  std::thread::id uiThread;
  // What the UI thread is delivering, written by it alone; deeper frames than kDepth count only.
  std::array<Frame, kDepth> frames;
  std::atomic<int> depth{0};
  std::atomic<const char*> phase{nullptr};
  // The last phase left, and when: a block sampled a frame in has often left its phase by then.
  std::atomic<const char*> leftPhase{nullptr};
  std::atomic<qint64> leftAtNs{0};

  std::mutex lock;
  std::condition_variable woken;
  quint64 ran = 0;  // the last call the UI thread ran, under lock
  qint64 ranAtNs = 0;
  bool stopping = false;
  std::thread watcher;

  // What the UI thread is in now; with no phase, the one it left since the late call was posted.
  QByteArray sample(qint64 postedNs) const {
    QByteArray line;
    const char* named = phase.load(std::memory_order_relaxed);
    line += "phase ";
    line += named ? named : "(none)";
    const char* left = leftPhase.load(std::memory_order_relaxed);
    if (named == nullptr && left != nullptr && leftAtNs.load(std::memory_order_relaxed) >= postedNs) {
      line += ", after ";
      line += left;
    }
    const int n = std::min(depth.load(std::memory_order_relaxed), kDepth);
    if (n > 0) line += "; in ";
    const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
    for (int i = 0; i < n; ++i) {
      if (i > 0) line += " > ";
      const char* receiver = frames[i].receiver.load(std::memory_order_relaxed);
      line += receiver ? receiver : "?";
      line += '(';
      const int type = frames[i].type.load(std::memory_order_relaxed);
      const char* key = types.valueToKey(type);
      line += key ? QByteArray(key) : QByteArray::number(type);
      line += ')';
    }
    return line;
  }
};

namespace {

// The one monitor of the process, for the application object's static hooks.
std::atomic<StallMonitor::State*> gCurrent{nullptr};

void watch(const std::shared_ptr<StallMonitor::State>& state) {
  quint64 ticket = 0;
  for (;;) {
    const quint64 mine = ++ticket;
    const qint64 postedNs = nowNs();
    // The call holds the state, not the monitor: one still queued when the monitor goes is
    // harmless.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [state, mine] {
          const std::lock_guard<std::mutex> hold(state->lock);
          state->ran = mine;
          state->ranAtNs = nowNs();
          state->woken.notify_all();
        },
        Qt::QueuedConnection);
    QByteArray during;
    std::unique_lock<std::mutex> hold(state->lock);
    const bool ran = state->woken.wait_for(hold, std::chrono::nanoseconds(state->thresholdNs),
                                           [&] { return state->stopping || state->ran >= mine; });
    if (state->stopping) return;
    if (!ran) {
      // Late: what the UI thread is in now is what blocks it.
      during = state->sample(postedNs);
      state->woken.wait(hold, [&] { return state->stopping || state->ran >= mine; });
      if (state->stopping) return;
    }
    const qint64 lateNs = state->ranAtNs - postedNs;
    hold.unlock();
    if (!during.isEmpty() && lateNs >= state->thresholdNs) {
      state->sink("stall " + QByteArray::number(double(lateNs) / 1e6, 'f', 1) + " ms; " + during);
    }
    hold.lock();
    if (state->woken.wait_for(hold, kRest, [&] { return state->stopping; })) return;
  }
}

}  // namespace

StallMonitor::StallMonitor(int thresholdMs, Sink sink) : state_(std::make_shared<State>()) {
  state_->thresholdNs = qint64(thresholdMs) * 1'000'000;
  state_->sink = std::move(sink);
  state_->uiThread = std::this_thread::get_id();
  gCurrent.store(state_.get());
  state_->watcher = std::thread([state = state_] { watch(state); });
}

StallMonitor::~StallMonitor() {
  gCurrent.store(nullptr);
  {
    const std::lock_guard<std::mutex> hold(state_->lock);
    state_->stopping = true;
    state_->woken.notify_all();
  }
  state_->watcher.join();
}

std::unique_ptr<StallMonitor> StallMonitor::fromEnvironment() {
  bool ok = false;
  const int threshold = qEnvironmentVariableIntValue("IVRELT_STALL_MS", &ok);
  if (!ok || threshold <= 0) return nullptr;
  FILE* out = stderr;
  if (const QByteArray path = qgetenv("IVRELT_STALL_LOG"); !path.isEmpty()) {
    if (FILE* file = std::fopen(path.constData(), "a")) out = file;
  }
  std::fprintf(out, "stall monitor: blocks of the UI thread over %d ms\n", threshold);
  std::fflush(out);
  return std::make_unique<StallMonitor>(threshold, [out](const QByteArray& line) {
    std::fprintf(out, "%s\n", line.constData());
    std::fflush(out);
  });
}

void StallMonitor::deliveryStarted(QObject* receiver, QEvent* event) noexcept {
  State* state = gCurrent.load(std::memory_order_relaxed);
  if (state == nullptr || std::this_thread::get_id() != state->uiThread) return;
  const int at = state->depth.load(std::memory_order_relaxed);
  if (at < kDepth) {
    state->frames[at].receiver.store(receiver ? receiver->metaObject()->className() : nullptr,
                                     std::memory_order_relaxed);
    state->frames[at].type.store(event ? int(event->type()) : 0, std::memory_order_relaxed);
  }
  state->depth.store(at + 1, std::memory_order_relaxed);
}

void StallMonitor::deliveryEnded() noexcept {
  State* state = gCurrent.load(std::memory_order_relaxed);
  if (state == nullptr || std::this_thread::get_id() != state->uiThread) return;
  const int at = state->depth.load(std::memory_order_relaxed);
  if (at > 0) state->depth.store(at - 1, std::memory_order_relaxed);
}

void StallMonitor::markPhase(const char* phase) noexcept {
  State* state = gCurrent.load(std::memory_order_relaxed);
  if (state == nullptr) return;
  const char* was = state->phase.exchange(phase, std::memory_order_relaxed);
  if (was != nullptr && was != phase) {
    state->leftPhase.store(was, std::memory_order_relaxed);
    state->leftAtNs.store(nowNs(), std::memory_order_relaxed);
  }
}

}  // namespace ivrelt::host
