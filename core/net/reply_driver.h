#pragma once
// Internal to the client: one QNetworkReply with the connect, send and receive timers. A timer
// that fires records why before aborting, so a time-out never looks like a cancel.
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>

#include "core/net/http_types.h"

namespace ivrelt::net::detail {

class ReplyDriver : public QObject {
  Q_OBJECT

 public:
  struct Limits {
    std::chrono::milliseconds connect{0};
    std::chrono::milliseconds send{0};
    std::chrono::milliseconds receive{0};
  };

  // Takes ownership of `reply`. `bodySize` is the request body's length (0 without one).
  ReplyDriver(QNetworkReply* reply, Limits limits, qint64 bodySize, ProgressCallback onSend,
              ProgressCallback onReceive);
  ~ReplyDriver() override;

  // Deleted later, never inside one of its own signals.
  static std::shared_ptr<ReplyDriver> make(QNetworkReply* reply, Limits limits, qint64 bodySize,
                                           ProgressCallback onSend, ProgressCallback onReceive);

  QNetworkReply* reply() const { return reply_.data(); }
  bool headersArrived() const { return headersArrived_; }
  bool isFinished() const { return finished_; }
  // After finishing: why it failed, or nothing when the transfer itself went through (whatever
  // the HTTP status).
  std::optional<HttpFailureType> failureType() const;
  // A cause fit for logs: never headers or bodies.
  QString failureMessage() const;

  // Aborts a transfer still running and records `reason` as its failure.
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
  enum class Phase { connecting, sending, receiving, done };

  void enter(Phase phase);
  void restartTimer();
  void onTimer();
  void onConnected();
  void onUploadProgress(qint64 sent, qint64 total);
  void onHeaders();
  void onData();
  void onFinished();

  QPointer<QNetworkReply> reply_;
  Limits limits_;
  qint64 bodySize_;
  qint64 bodySent_ = 0;
  ProgressCallback onSend_;
  ProgressCallback onReceive_;
  QTimer timer_;
  Phase phase_ = Phase::connecting;
  bool headersArrived_ = false;
  bool finished_ = false;
  std::optional<HttpFailureType> abortReason_;
  // The server's certificate was refused (TLS errors came before the handshake failed).
  bool certificateRefused_ = false;
  std::shared_ptr<void> lease_;
};

// How a transfer that Qt ended with `error` failed. Everything that means the service was not
// reached (refused, unreachable, no route or name, a proxy or a TLS handshake that failed for
// another reason than the certificate) is a connectionError, so reads are retried and the till
// can go offline on it.
HttpFailureType transportFailure(QNetworkReply::NetworkError error, bool certificateRefused);

}  // namespace ivrelt::net::detail
