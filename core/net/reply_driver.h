#pragma once
// Internal to the client: one request on the network thread, seen from the thread that sent it.
//
// The QNetworkReply, its connect, send and receive timers and the reading of its body live on
// the network thread (the network module's worker there, see http_transport.h), so that a
// catalogue's megabytes are never copied out of Qt's buffers on the UI thread. What the worker
// sees (headers, body bytes, progress, the end) is handed over under a lock and the sender's
// ReplyDriver is told once per batch; it then calls the progress callbacks and emits `changed`
// on its own thread. A timer that fires records why before aborting, so a time-out never looks
// like a cancel.
#include <QByteArray>
#include <QObject>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>

#include "core/net/http_transport.h"
#include "core/net/http_types.h"

namespace ivrelt::net::detail {

class ReplyDriver : public QObject {
  Q_OBJECT

 public:
  using Limits = TransferLimits;

  ~ReplyDriver() override;

  // Sends the request through `transport`. Deleted later, never inside one of its own signals.
  static std::shared_ptr<ReplyDriver> start(HttpTransport& transport, OutgoingRequest outgoing, Limits limits,
                                            ProgressCallback onSend, ProgressCallback onReceive);

  bool headersArrived() const { return headersArrived_; }
  bool isFinished() const { return finished_; }
  // Once the headers arrived.
  int status() const { return status_; }
  const HttpHeaders& headers() const { return headers_; }
  // The body bytes received and not taken yet. Once finished, everything that came.
  QByteArray takeBody();
  // Why it failed, or nothing when the transfer went through (whatever the HTTP status) or has
  // not ended.
  std::optional<HttpFailureType> failureType() const;
  // A cause fit for logs: never headers or bodies.
  QString failureMessage() const { return failureMessage_; }

  // Ends a transfer still running at once, recording `reason` as its failure; the reply on the
  // network thread is aborted after.
  void abort(HttpFailureType reason);

  // Kept until the transfer ends (the request's connection slot).
  void holdUntilFinished(std::shared_ptr<void> lease) { lease_ = std::move(lease); }

  // co_await: resumes at the next `changed`, from within its emission. (QCoro's signal awaiter
  // queues its resumption and breaks when the signal fires twice before it runs.)
  struct NextChange {
    ReplyDriver* driver;
    QMetaObject::Connection connection;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
      connection = QObject::connect(driver, &ReplyDriver::changed, driver, [this, waiting] {
        QObject::disconnect(connection);
        waiting.resume();
      });
    }
    void await_resume() const noexcept {}
  };
  NextChange nextChange() { return NextChange{this, {}}; }

 signals:
  // Headers, body bytes or the end arrived (or it was aborted): look at the state again.
  void changed();

 private:
  ReplyDriver(ProgressCallback onSend, ProgressCallback onReceive);
  // Takes over what the worker handed over since the last time.
  void pull();
  void finish();

  std::shared_ptr<ReplyShared> shared_;
  ProgressCallback onSend_;
  ProgressCallback onReceive_;
  bool headersArrived_ = false;
  bool finished_ = false;
  int status_ = 0;
  HttpHeaders headers_;
  std::optional<HttpFailureType> failure_;
  QString failureMessage_;
  std::shared_ptr<void> lease_;
};

}  // namespace ivrelt::net::detail
