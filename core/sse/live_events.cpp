/*
 * Keeps one stream connection open with a coroutine that alternates between an attempt and a wait.
 * attempt fetches the stream, feeds its lines to parseLiveLine and passes changes on to the
 * eventArrived signal; when it ends, run waits in BackoffWait and tries again. They share one
 * Loop, held by the LiveEvents object and by the running coroutine. Its stopped flag is final and
 * is tested again after waits and deliveries.
 */
#include "core/sse/live_events.h"

#include <qcoro/qcoroasyncgenerator.h>

#include <coroutine>
#include <exception>

#include "core/net/response_stream.h"

namespace ivrelt {

namespace sse_detail {

// Everything the running loop touches; it outlives the LiveEvents object until the loop ends.
struct Loop {
  std::shared_ptr<net::HttpClient> client;
  QString shopId;
  std::shared_ptr<Scheduler> scheduler;
  // Holds a bare pointer to the LiveEvents object, so it may be called only while stopped is
  // false; the destructor sets the flag.
  std::function<void(LiveChange)> deliver;

  bool stopped = false;
  // Per attempt: cancelled by stop() and by the silence watchdog, which marks the attempt as
  // timed out first so that its failure is not taken for the end of the loop.
  net::CancelToken attemptToken;
  std::optional<Scheduler::TimerId> watchdog;
  std::optional<Scheduler::TimerId> backoffTimer;
  std::coroutine_handle<> sleeper;

  void disarm() {
    if (watchdog) scheduler->stop(*watchdog);
    watchdog.reset();
  }
  void arm() {
    disarm();
    // A copy of the token ties the watchdog to the attempt it was armed for, even after
    // attemptToken is replaced.
    net::CancelToken token = attemptToken;
    watchdog = scheduler->start(kLiveSilence, [this, token]() mutable {
      watchdog.reset();
      token.cancel();
    });
  }
  void wake() {
    if (backoffTimer) scheduler->stop(*backoffTimer);
    backoffTimer.reset();
    // sleeper is emptied before the resume, as the resumed loop may reach its next wait and store
    // a new handle before resume() returns.
    if (auto h = std::exchange(sleeper, {})) h.resume();
  }
};

namespace {

struct BackoffWait {
  Loop* loop;
  std::chrono::milliseconds delay;
  bool await_ready() const noexcept { return loop->stopped; }
  void await_suspend(std::coroutine_handle<> h) {
    loop->sleeper = h;
    loop->backoffTimer = loop->scheduler->start(delay, [l = loop] {
      l->backoffTimer.reset();
      l->wake();
    });
  }
  void await_resume() const noexcept {}
};

enum class Outcome { failed, established, stopped };

net::RequestOptions streamRequest(const Loop& loop) {
  net::RequestOptions o;
  o.method = QStringLiteral("GET");
  o.path = QStringLiteral("/api/v1/app/stream");
  o.headers.set(QStringLiteral("accept"), QStringLiteral("text/event-stream"));
  o.headers.set(QStringLiteral("x-tenant-id"), loop.shopId);
  o.responseType = net::ResponseType::stream;
  o.receiveTimeout = std::chrono::milliseconds(kLiveSilence);
  o.cancelToken = loop.attemptToken;
  return o;
}

QCoro::Task<Outcome> attempt(std::shared_ptr<Loop> loop) {
  // The new token must be in place before arm() copies it; the old one may already be cancelled.
  loop->attemptToken = net::CancelToken();
  loop->arm();
  bool established = false;
  try {
    const net::HttpResponse response = co_await loop->client->fetch(streamRequest(*loop));
    // An answer alone counts as established, so the back-off starts over even if the stream breaks
    // at its first line.
    established = true;
    if (response.stream && !loop->stopped) {
      auto lines = response.stream->lines();
      QCORO_FOREACH(const QString& line, lines) {
        loop->arm();
        if (auto change = parseLiveLine(line); change && !loop->stopped) loop->deliver(*change);
        if (loop->stopped) break;
      }
    }
  } catch (const std::exception&) {
    // Failures of one attempt are neither shown nor logged: the loop just tries again.
  }
  loop->disarm();
  if (loop->stopped) co_return Outcome::stopped;
  co_return established ? Outcome::established : Outcome::failed;
}

QCoro::Task<void> run(std::shared_ptr<Loop> loop) {
  std::chrono::milliseconds backoff = kLiveFirstBackoff;
  while (!loop->stopped) {
    const Outcome outcome = co_await attempt(loop);
    if (outcome == Outcome::stopped || loop->stopped) co_return;
    if (outcome == Outcome::established) backoff = kLiveFirstBackoff;
    co_await BackoffWait{loop.get(), backoff};
    // Failures in a row wait 2, 4, 8, 16, 30 and again 30 seconds: 16 doubles to 32 and is capped.
    // An established attempt puts the next wait back to 2.
    backoff = std::min<std::chrono::milliseconds>(backoff * 2, kLiveMaxBackoff);
  }
}

}  // namespace
}  // namespace sse_detail

LiveEvents::LiveEvents(std::shared_ptr<net::HttpClient> client, std::optional<QString> shopId,
                       std::shared_ptr<Scheduler> scheduler, QObject* parent)
    : QObject(parent), shopId_(std::move(shopId)), loop_(std::make_shared<sse_detail::Loop>()) {
  loop_->client = std::move(client);
  loop_->shopId = shopId_.value_or(QString());
  loop_->scheduler = std::move(scheduler);
  loop_->deliver = [this](LiveChange change) { emit eventArrived(LiveEvent{change}); };
}

LiveEvents::~LiveEvents() { stop(); }

void LiveEvents::start() {
  if (started_ || !shopId_ || shopId_->isEmpty()) return;
  started_ = true;
  // The returned task is not kept: the coroutine runs on by itself, and its own shared_ptr keeps
  // the Loop alive.
  sse_detail::run(loop_);
}

void LiveEvents::stop() {
  if (loop_->stopped) return;
  // The flag goes first: wake() resumes the loop inside this call, and without the flag set it
  // would open another connection.
  loop_->stopped = true;
  loop_->disarm();
  loop_->attemptToken.cancel();
  loop_->wake();
}

}  // namespace ivrelt

#include "moc_live_events.cpp"
