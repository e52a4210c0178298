/*
 * Puts the module's services on QtNetwork: transports for HTTP requests, a small capped download,
 * raw bytes to a TCP port, and a reading of the machine's reachability. The download and the
 * socket call are coroutines that own their Qt objects and wait on signals, so they need a running
 * event loop. fetchBytes() turns a failed, refused or oversized download into an empty optional;
 * sendBytes() returns the reason as text, empty on success.
 */
#include "core/net/qt_network.h"

#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkRequest>
#include <QTcpSocket>

#include <qcoro/qcoronetworkreply.h>

#include "core/async/signal_wait.h"

namespace ivrelt::net {
namespace {

constexpr int kMaxRedirects = 5;

class QtNetworkModule final : public NetworkModule {
 public:
  std::unique_ptr<HttpTransport> newTransport() override { return detail::newQtTransport(); }

  QCoro::Task<std::optional<QByteArray>> fetchBytes(
      QUrl url, std::chrono::milliseconds timeout, qint64 maxBytes,
      std::function<bool(const QUrl&, const QUrl&)> redirectAllowed) override {
    auto manager = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(url);
    // Each redirect is checked here; a refused one ends the request.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    request.setTransferTimeout(static_cast<int>(timeout.count()));
    // Declared after the manager so that it is destroyed first. The manager is the reply's parent:
    // going first, it would delete the reply and leave this pointer to delete it again.
    std::unique_ptr<QNetworkReply> reply(manager->get(request));
    QNetworkReply* raw = reply.get();
    auto current = std::make_shared<QUrl>(url);
    QObject::connect(raw, &QNetworkReply::redirected, raw, [raw, current, redirectAllowed](const QUrl& next) {
      // The target may be relative, so it is resolved against the last accepted address, which
      // moves on with each hop.
      const QUrl resolved = current->resolved(next);
      if (!redirectAllowed(*current, resolved)) {
        raw->abort();
        return;
      }
      *current = resolved;
      emit raw->redirectAllowed();
    });
    // The other host decides the size: a body past the limit is never held whole.
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw, maxBytes](qint64 received, qint64 total) {
      // `total` is -1 while the length is unknown; then only the received count can end the
      // request. With maxBytes 1000, an announced 5000 aborts at the first report, an unannounced
      // body at the first report above 1000.
      if (received > maxBytes || total > maxBytes) raw->abort();
    });
    co_await qCoro(raw).waitForFinished();
    if (raw->error() != QNetworkReply::NoError) co_return std::nullopt;
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status < 200 || status > 299) co_return std::nullopt;
    QByteArray bytes = raw->readAll();
    if (bytes.size() > maxBytes) co_return std::nullopt;
    co_return bytes;
  }

  QCoro::Task<QString> sendBytes(QString host, quint16 port, QByteArray bytes,
                                 std::chrono::milliseconds timeout) override {
    auto socket = std::make_unique<QTcpSocket>();
    // Waits for the connection or its failure, whichever comes first, so that a refusal is told at once.
    socket->connectToHost(host, port);
    // One deadline for lookup and connection together: each state change wakes the loop, which
    // waits only for what is left. With 5000 ms and a change after 2000, the next wait is at most
    // 3000.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (socket->state() != QAbstractSocket::ConnectedState && socket->state() != QAbstractSocket::UnconnectedState) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      co_await waitForSignal(socket.get(), &QAbstractSocket::stateChanged, left);
    }
    if (socket->state() != QAbstractSocket::ConnectedState) {
      // A socket that has not failed still carries UnknownSocketError, which tells running out of
      // time from a refusal.
      const QString why = socket->error() == QAbstractSocket::UnknownSocketError
                              ? QStringLiteral("Connection to %1:%2 timed out.").arg(host).arg(port)
                              : socket->errorString();
      socket->abort();
      co_return why;
    }
    QString failure;
    if (socket->write(bytes) != bytes.size()) {
      failure = socket->errorString();
    } else {
      // write() may only have filled the socket's buffer. The full timeout starts again with each
      // part written, so a slow receiver that keeps taking bytes is not cut off.
      while (socket->bytesToWrite() > 0) {
        const bool written = co_await waitForSignal(socket.get(), &QIODevice::bytesWritten, timeout);
        if (!written) {
          failure = socket->errorString();
          break;
        }
      }
    }
    // Closed in every case; a failure on the way still reaches the caller.
    socket->disconnectFromHost();
    // With nothing left to send the socket may be closed already. Its signal would then have
    // passed, and the wait would last the full timeout.
    if (socket->state() != QAbstractSocket::UnconnectedState) {
      co_await waitForSignal(socket.get(), &QAbstractSocket::disconnected, timeout);
    }
    socket->abort();
    co_return failure;
  }

  platform::Reachability reachability() override {
    using platform::Reachability;
    // The backend may talk to the system bus, which nothing before the first check waits for.
    if (QNetworkInformation::instance() == nullptr && !QNetworkInformation::loadDefaultBackend()) {
      return Reachability::unknown;
    }
    const auto* info = QNetworkInformation::instance();
    if (info == nullptr || !info->supports(QNetworkInformation::Feature::Reachability)) {
      return Reachability::unknown;
    }
    switch (info->reachability()) {
      case QNetworkInformation::Reachability::Disconnected:
        return Reachability::disconnected;
      case QNetworkInformation::Reachability::Local:
        return Reachability::local;
      case QNetworkInformation::Reachability::Site:
        return Reachability::site;
      case QNetworkInformation::Reachability::Online:
        return Reachability::online;
      case QNetworkInformation::Reachability::Unknown:
        break;
    }
    return Reachability::unknown;
  }
};

}  // namespace

NetworkModule& qtNetworkModule() {
  static QtNetworkModule module;
  return module;
}

}  // namespace ivrelt::net
