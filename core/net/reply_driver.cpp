#include "core/net/reply_driver.h"

#include <QNetworkRequest>
#if QT_CONFIG(ssl)
#include <QSslError>
#endif

namespace ivrelt::net::detail {
namespace {

// Qt turns HTTP error statuses into reply errors too; those are answers, not transport failures.
bool isHttpStatusError(QNetworkReply::NetworkError e) {
  switch (e) {
    case QNetworkReply::ContentAccessDenied:
    case QNetworkReply::ContentOperationNotPermittedError:
    case QNetworkReply::ContentNotFoundError:
    case QNetworkReply::AuthenticationRequiredError:
    case QNetworkReply::ContentConflictError:
    case QNetworkReply::ContentGoneError:
    case QNetworkReply::UnknownContentError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::OperationNotImplementedError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::UnknownServerError:
      return true;
    default:
      return false;
  }
}

bool isRedirectBeingFollowed(QNetworkReply* reply, int status) {
  const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
  return redirect && reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid();
}

}  // namespace

HttpFailureType transportFailure(QNetworkReply::NetworkError error, bool certificateRefused) {
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
      return HttpFailureType::connectionError;
    case QNetworkReply::TimeoutError:
      return HttpFailureType::connectionTimeout;
    case QNetworkReply::SslHandshakeFailedError:
      return certificateRefused ? HttpFailureType::badCertificate : HttpFailureType::connectionError;
    case QNetworkReply::OperationCanceledError:
      return HttpFailureType::cancel;
    default:
      return HttpFailureType::unknown;
  }
}

ReplyDriver::ReplyDriver(QNetworkReply* reply, Limits limits, qint64 bodySize, ProgressCallback onSend,
                         ProgressCallback onReceive)
    : reply_(reply),
      limits_(limits),
      bodySize_(bodySize),
      onSend_(std::move(onSend)),
      onReceive_(std::move(onReceive)) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &ReplyDriver::onTimer);
  connect(reply, &QNetworkReply::requestSent, this, &ReplyDriver::onConnected);
  connect(reply, &QNetworkReply::encrypted, this, &ReplyDriver::onConnected);
  connect(reply, &QNetworkReply::uploadProgress, this, &ReplyDriver::onUploadProgress);
  connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyDriver::onHeaders);
  connect(reply, &QNetworkReply::readyRead, this, &ReplyDriver::onData);
  connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
    if (onReceive_ && received > 0) onReceive_(received, total);
    onData();
  });
  connect(reply, &QNetworkReply::finished, this, &ReplyDriver::onFinished);
#if QT_CONFIG(ssl)
  connect(reply, &QNetworkReply::sslErrors, this,
          [this](const QList<QSslError>& errors) { certificateRefused_ = certificateRefused_ || !errors.isEmpty(); });
#endif
  connect(reply, &QObject::destroyed, this, [this] {
    if (!finished_) {
      abortReason_ = abortReason_.value_or(HttpFailureType::cancel);
      onFinished();
    }
  });
  enter(Phase::connecting);
}

ReplyDriver::~ReplyDriver() {
  timer_.stop();
  if (reply_) {
    disconnect(reply_, nullptr, this, nullptr);
    if (!finished_) reply_->abort();
    reply_->deleteLater();
  }
}

std::shared_ptr<ReplyDriver> ReplyDriver::make(QNetworkReply* reply, Limits limits, qint64 bodySize,
                                               ProgressCallback onSend, ProgressCallback onReceive) {
  return std::shared_ptr<ReplyDriver>(new ReplyDriver(reply, limits, bodySize, std::move(onSend), std::move(onReceive)),
                                      [](ReplyDriver* d) {
                                        // The last owner may let go while one of the driver's signals is being
                                        // delivered.
                                        d->timer_.stop();
                                        if (d->reply_ && !d->finished_) d->abort(HttpFailureType::cancel);
                                        d->deleteLater();
                                      });
}

std::optional<HttpFailureType> ReplyDriver::failureType() const {
  if (abortReason_) return abortReason_;
  if (!reply_) return HttpFailureType::unknown;
  const auto e = reply_->error();
  if (e == QNetworkReply::NoError) return std::nullopt;
  if (headersArrived_ && isHttpStatusError(e)) return std::nullopt;
  return transportFailure(e, certificateRefused_);
}

QString ReplyDriver::failureMessage() const {
  if (abortReason_) {
    switch (*abortReason_) {
      case HttpFailureType::connectionTimeout:
        return QStringLiteral("No connection within the time limit");
      case HttpFailureType::sendTimeout:
        return QStringLiteral("The request was not sent within the time limit");
      case HttpFailureType::receiveTimeout:
        return QStringLiteral("No answer within the time limit");
      case HttpFailureType::cancel:
        return QStringLiteral("Cancelled");
      default:
        break;
    }
  }
  // Not Qt's errorString(): it may carry the URL with its query (a presigned upload's signature).
  if (!reply_) return QStringLiteral("The request was dropped");
  switch (reply_->error()) {
    case QNetworkReply::ConnectionRefusedError:
      return QStringLiteral("Connection refused");
    case QNetworkReply::HostNotFoundError:
      return QStringLiteral("Host not found");
    case QNetworkReply::TemporaryNetworkFailureError:
      return QStringLiteral("The network is unavailable");
    case QNetworkReply::TimeoutError:
      return QStringLiteral("The connection timed out");
    case QNetworkReply::RemoteHostClosedError:
      return QStringLiteral("Connection closed by the server");
    case QNetworkReply::SslHandshakeFailedError:
      return QStringLiteral("TLS handshake failed");
    case QNetworkReply::OperationCanceledError:
      return QStringLiteral("Cancelled");
    default:
      return QStringLiteral("Network error %1").arg(int(reply_->error()));
  }
}

void ReplyDriver::abort(HttpFailureType reason) {
  if (finished_) return;
  abortReason_ = reason;
  timer_.stop();
  phase_ = Phase::done;
  if (reply_)
    reply_->abort();  // emits finished at once
  else
    onFinished();
}

void ReplyDriver::enter(Phase phase) {
  phase_ = phase;
  restartTimer();
}

void ReplyDriver::restartTimer() {
  std::chrono::milliseconds limit{0};
  switch (phase_) {
    case Phase::connecting:
      limit = limits_.connect;
      break;
    case Phase::sending:
      limit = limits_.send;
      break;
    case Phase::receiving:
      limit = limits_.receive;
      break;
    case Phase::done:
      break;
  }
  if (limit.count() > 0)
    timer_.start(limit);
  else
    timer_.stop();
}

void ReplyDriver::onTimer() {
  switch (phase_) {
    case Phase::connecting:
      abort(HttpFailureType::connectionTimeout);
      break;
    case Phase::sending:
      abort(HttpFailureType::sendTimeout);
      break;
    case Phase::receiving:
      abort(HttpFailureType::receiveTimeout);
      break;
    case Phase::done:
      break;
  }
}

void ReplyDriver::onConnected() {
  if (phase_ == Phase::connecting) enter(bodySent_ < bodySize_ ? Phase::sending : Phase::receiving);
}

void ReplyDriver::onUploadProgress(qint64 sent, qint64 total) {
  if (sent <= 0 || phase_ == Phase::done) return;
  bodySent_ = sent;
  if (onSend_) onSend_(sent, total > 0 ? total : bodySize_);
  const bool complete = sent >= bodySize_ || (total > 0 && sent >= total);
  if (phase_ == Phase::connecting || phase_ == Phase::sending) enter(complete ? Phase::receiving : Phase::sending);
}

void ReplyDriver::onHeaders() {
  if (!reply_ || phase_ == Phase::done) return;
  const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid() || isRedirectBeingFollowed(reply_, status.toInt())) return;
  headersArrived_ = true;
  enter(Phase::receiving);
  emit changed();
}

void ReplyDriver::onData() {
  if (phase_ == Phase::done) return;
  if (phase_ != Phase::receiving)
    enter(Phase::receiving);
  else
    restartTimer();
  emit changed();
}

void ReplyDriver::onFinished() {
  if (finished_) return;
  finished_ = true;
  timer_.stop();
  phase_ = Phase::done;
  lease_.reset();
  if (reply_ && !headersArrived_ && !abortReason_) {
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    headersArrived_ = status.isValid();
  }
  emit changed();
}

}  // namespace ivrelt::net::detail

#include "moc_reply_driver.cpp"
