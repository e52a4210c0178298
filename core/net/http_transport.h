#pragma once
// Internal to the client: what the app side and the network module share for one request. The
// module's worker on the network thread writes a ReplyShared; the sender's ReplyDriver reads it.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "core/net/http_types.h"

namespace ivrelt::net {

using RawHeaders = QList<QPair<QByteArray, QByteArray>>;

// The message of a transfer ended on purpose (a time-out or a cancel), on either side; nothing
// for any other reason.
inline std::optional<QString> abortMessage(HttpFailureType reason) {
  switch (reason) {
    case HttpFailureType::connectionTimeout:
      return QStringLiteral("No connection within the time limit");
    case HttpFailureType::sendTimeout:
      return QStringLiteral("The request was not sent within the time limit");
    case HttpFailureType::receiveTimeout:
      return QStringLiteral("No answer within the time limit");
    case HttpFailureType::cancel:
      return QStringLiteral("Cancelled");
    default:
      return std::nullopt;
  }
}

// Zero means no limit.
struct TransferLimits {
  std::chrono::milliseconds connect{0};
  std::chrono::milliseconds send{0};
  std::chrono::milliseconds receive{0};
};

// What goes out, as plain values: the request is made from them on the network thread (with
// HTTP/2 off, so that the connect and send timers follow HTTP/1.1's signals).
struct OutgoingRequest {
  QUrl url;
  // Sent as given, in order.
  RawHeaders headers;
  QByteArray verb;
  bool hasBody = false;
  QByteArray bytes;
  // Without a parent: it is moved to the network thread.
  std::unique_ptr<QFile> file;
  // The body's length (0 without one).
  qint64 bodySize = 0;
  // The caller takes the body as it comes (a stream, a download); else it takes it whole at the
  // end, and the worker keeps it until then.
  bool bodyAsItComes = false;
};

// The network thread's side of one request.
class RequestWorker : public QObject {
 public:
  // Network thread only.
  virtual void abort(HttpFailureType reason) = 0;
};

// What the worker hands over to the driver; every field under `mutex`.
struct ReplyShared {
  std::mutex mutex;
  // Posts a pull to the driver; empty once the driver is gone.
  std::function<void()> wake;
  RequestWorker* worker = nullptr;
  bool driverGone = false;
  // The driver ended the transfer before its worker was made.
  std::optional<HttpFailureType> abortRequested;
  // A pull is posted to the driver and has not run yet.
  bool pullPosted = false;

  bool headers = false;
  int status = 0;
  RawHeaders headerList;
  QByteArray body;
  std::optional<std::pair<qint64, qint64>> sent;
  std::optional<std::pair<qint64, qint64>> received;
  bool finished = false;
  std::optional<HttpFailureType> failure;
  QString message;

  // Under `mutex`: tells the driver once until it pulls.
  void wakeDriver() {
    if (!wake || pullPosted) return;
    pullPosted = true;
    wake();
  }
};

// One client's connections: a QNetworkAccessManager on the network thread, made at the first
// request and deleted there after the requests it started.
class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // Starts the request on the network thread; from then on it speaks through `shared`. Ends
  // it as cancelled should the start never run (the thread stopped first).
  virtual void start(std::shared_ptr<ReplyShared> shared, OutgoingRequest request, TransferLimits limits) = 0;
};

}  // namespace ivrelt::net
