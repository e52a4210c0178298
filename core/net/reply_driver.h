#pragma once
// Internal to the client: one request on the network thread, seen from the thread that sent it.
//
// The QNetworkReply, its connect, send and receive timers and the reading of its body live on
// the network thread (a ReplyWorker there), so that a catalogue's megabytes are never copied out
// of Qt's buffers on the UI thread. What the worker sees (headers, body bytes, progress, the end)
// is handed over under a lock and the sender's ReplyDriver is told once per batch; it then calls
// the progress callbacks and emits `changed` on its own thread. A timer that fires records why
// before aborting, so a time-out never looks like a cancel.
#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>

#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>

#include "core/net/http_types.h"

class QFile;
class QNetworkAccessManager;
class QThread;

namespace ivrelt::net::detail {

// The process's thread for HTTP, started at its first use and stopped with the application.
QThread* networkThread();

struct ReplyShared;
class ReplyWorker;

class ReplyDriver : public QObject {
  Q_OBJECT

 public:
  struct Limits {
    std::chrono::milliseconds connect{0};
    std::chrono::milliseconds send{0};
    std::chrono::milliseconds receive{0};
  };

  // What goes out: the request, its verb and either bytes or a file (which must have no parent:
  // it is moved to the network thread). `bodySize` is the body's length (0 without one).
  struct Outgoing {
    // Lives on the network thread.
    QNetworkAccessManager* manager = nullptr;
    QNetworkRequest request;
    QByteArray verb;
    bool hasBody = false;
    QByteArray bytes;
    std::unique_ptr<QFile> file;
    qint64 bodySize = 0;
    // The caller takes the body as it comes (a stream, a download); else it takes it whole at
    // the end, and the worker keeps it until then.
    bool bodyAsItComes = false;
  };

  ~ReplyDriver() override;

  // Sends the request on the network thread. Deleted later, never inside one of its own signals.
  static std::shared_ptr<ReplyDriver> start(Outgoing outgoing, Limits limits, ProgressCallback onSend,
                                            ProgressCallback onReceive);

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
  friend class ReplyWorker;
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

// How a transfer that Qt ended with `error` failed. Everything that means the service was not
// reached (refused, unreachable, no route or name, a proxy or a TLS handshake that failed for
// another reason than the certificate) is a connectionError, so reads are retried and the till
// can go offline on it.
HttpFailureType transportFailure(QNetworkReply::NetworkError error, bool certificateRefused);

}  // namespace ivrelt::net::detail
