#include "core/net/reply_driver.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThread>
#include <QTimer>
#if QT_CONFIG(ssl)
#include <QSslError>
#endif

#include <mutex>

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

HttpHeaders headersOf(QNetworkReply* reply) {
  HttpHeaders headers;
  for (const auto& [name, value] : reply->rawHeaderPairs())
    headers.add(QString::fromLatin1(name), QString::fromUtf8(value));
  return headers;
}

// A length announced above this is not trusted for a reservation made before the bytes come.
constexpr qint64 kMaxReservedBody = 256LL * 1024 * 1024;

std::optional<QString> abortMessage(HttpFailureType reason) {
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

// Not Qt's errorString(): it may carry the URL with its query (a presigned upload's signature).
QString transportMessage(QNetworkReply::NetworkError error) {
  switch (error) {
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
      return QStringLiteral("Network error %1").arg(int(error));
  }
}

struct NetworkThread {
  std::mutex mutex;
  QThread* thread = nullptr;
  // Where requests are started: lives on the thread.
  QObject* context = nullptr;
};

NetworkThread& theNetworkThread() {
  static NetworkThread network;
  return network;
}

// With the application: a thread still running when its QThread goes would end the program.
void stopNetworkThread() {
  NetworkThread& network = theNetworkThread();
  std::lock_guard lock(network.mutex);
  if (!network.thread) return;
  network.thread->quit();
  network.thread->wait();
  delete network.context;
  delete network.thread;
  network.context = nullptr;
  network.thread = nullptr;
}

QObject* networkContext() {
  NetworkThread& network = theNetworkThread();
  std::lock_guard lock(network.mutex);
  if (!network.thread) {
    network.thread = new QThread;
    network.thread->setObjectName(QStringLiteral("network"));
    network.context = new QObject;
    network.context->moveToThread(network.thread);
    network.thread->start();
    qAddPostRoutine(stopNetworkThread);
  }
  return network.context;
}

}  // namespace

QThread* networkThread() { return networkContext()->thread(); }

// What the worker hands over to the driver; every field under `mutex`.
struct ReplyShared {
  std::mutex mutex;
  // Null once the driver is gone.
  ReplyDriver* driver = nullptr;
  ReplyWorker* worker = nullptr;
  bool driverGone = false;
  // The driver ended the transfer before its worker was made.
  std::optional<HttpFailureType> abortRequested;
  // A pull is posted to the driver and has not run yet.
  bool pullPosted = false;

  bool headers = false;
  int status = 0;
  HttpHeaders headerList;
  QByteArray body;
  std::optional<std::pair<qint64, qint64>> sent;
  std::optional<std::pair<qint64, qint64>> received;
  bool finished = false;
  std::optional<HttpFailureType> failure;
  QString message;
};

// The network thread's side of one request: the reply, its timers and its body.
class ReplyWorker : public QObject {
 public:
  ReplyWorker(std::shared_ptr<ReplyShared> shared, QNetworkReply* reply, ReplyDriver::Limits limits, qint64 bodySize,
              bool bodyAsItComes);
  ~ReplyWorker() override;

  void abort(HttpFailureType reason);

 private:
  enum class Phase { connecting, sending, receiving, done };

  // Changes the handed-over state and tells the driver, once until it pulls.
  template <typename F>
  void handOver(F change);
  void enter(Phase phase);
  void restartTimer();
  void onTimer();
  void onConnected();
  void onUploadProgress(qint64 sent, qint64 total);
  void onHeaders();
  void onData();
  void onFinished();
  void readBody();

  std::shared_ptr<ReplyShared> shared_;
  QPointer<QNetworkReply> reply_;
  ReplyDriver::Limits limits_;
  qint64 bodySize_;
  bool bodyAsItComes_;
  // The body read so far, when it is handed over whole at the end: filled without the lock, so
  // that the caller's thread never waits while megabytes are copied here.
  QByteArray body_;
  qint64 bodySent_ = 0;
  QTimer timer_;
  Phase phase_ = Phase::connecting;
  bool headersArrived_ = false;
  bool finished_ = false;
  std::optional<HttpFailureType> abortReason_;
  // The server's certificate was refused (TLS errors came before the handshake failed).
  bool certificateRefused_ = false;
};

ReplyWorker::ReplyWorker(std::shared_ptr<ReplyShared> shared, QNetworkReply* reply, ReplyDriver::Limits limits,
                         qint64 bodySize, bool bodyAsItComes)
    : shared_(std::move(shared)), reply_(reply), limits_(limits), bodySize_(bodySize), bodyAsItComes_(bodyAsItComes) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &ReplyWorker::onTimer);
  connect(reply, &QNetworkReply::requestSent, this, &ReplyWorker::onConnected);
  connect(reply, &QNetworkReply::encrypted, this, &ReplyWorker::onConnected);
  connect(reply, &QNetworkReply::uploadProgress, this, &ReplyWorker::onUploadProgress);
  connect(reply, &QNetworkReply::metaDataChanged, this, &ReplyWorker::onHeaders);
  connect(reply, &QNetworkReply::readyRead, this, &ReplyWorker::onData);
  connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
    if (received > 0 && phase_ != Phase::done)
      handOver([&](ReplyShared& s) { s.received = std::make_pair(received, total); });
    onData();
  });
  connect(reply, &QNetworkReply::finished, this, &ReplyWorker::onFinished);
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

ReplyWorker::~ReplyWorker() {
  timer_.stop();
  if (reply_) {
    disconnect(reply_, nullptr, this, nullptr);
    if (!finished_) reply_->abort();
    reply_->deleteLater();
  }
}

template <typename F>
void ReplyWorker::handOver(F change) {
  std::lock_guard lock(shared_->mutex);
  change(*shared_);
  if (!shared_->driver || shared_->pullPosted) return;
  shared_->pullPosted = true;
  // The driver cannot go while this lock is held; once posted, its going drops the event.
  ReplyDriver* driver = shared_->driver;
  QMetaObject::invokeMethod(
      driver, [driver] { driver->pull(); }, Qt::QueuedConnection);
}

void ReplyWorker::abort(HttpFailureType reason) {
  if (finished_) return;
  abortReason_ = reason;
  timer_.stop();
  phase_ = Phase::done;
  if (reply_)
    reply_->abort();  // emits finished at once
  else
    onFinished();
}

void ReplyWorker::enter(Phase phase) {
  phase_ = phase;
  restartTimer();
}

void ReplyWorker::restartTimer() {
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

void ReplyWorker::onTimer() {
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

void ReplyWorker::onConnected() {
  if (phase_ == Phase::connecting) enter(bodySent_ < bodySize_ ? Phase::sending : Phase::receiving);
}

void ReplyWorker::onUploadProgress(qint64 sent, qint64 total) {
  if (sent <= 0 || phase_ == Phase::done) return;
  bodySent_ = sent;
  handOver([&](ReplyShared& s) { s.sent = std::make_pair(sent, total > 0 ? total : bodySize_); });
  const bool complete = sent >= bodySize_ || (total > 0 && sent >= total);
  if (phase_ == Phase::connecting || phase_ == Phase::sending) enter(complete ? Phase::receiving : Phase::sending);
}

void ReplyWorker::onHeaders() {
  if (!reply_ || phase_ == Phase::done) return;
  const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid() || isRedirectBeingFollowed(reply_, status.toInt())) return;
  headersArrived_ = true;
  enter(Phase::receiving);
  HttpHeaders headers = headersOf(reply_);
  // Room for the announced length, made once: the body is then read straight into it.
  qint64 announced = -1;
  if (auto length = headers.value(QStringLiteral("content-length"))) {
    bool ok = false;
    announced = length->trimmed().toLongLong(&ok);
    if (!ok) announced = -1;
  }
  if (announced > 0 && announced <= kMaxReservedBody && !bodyAsItComes_) body_.reserve(qsizetype(announced));
  handOver([&](ReplyShared& s) {
    s.headers = true;
    s.status = status.toInt();
    s.headerList = std::move(headers);
  });
}

void ReplyWorker::readBody() {
  if (!reply_) return;
  const qint64 available = reply_->bytesAvailable();
  if (available <= 0) return;
  if (!bodyAsItComes_) {
    const qsizetype at = body_.size();
    body_.resize(at + qsizetype(available));
    const qint64 got = reply_->read(body_.data() + at, available);
    body_.resize(at + qsizetype(std::max<qint64>(got, 0)));
    return;
  }
  QByteArray chunk = reply_->readAll();
  std::lock_guard lock(shared_->mutex);
  // After the driver ended the transfer nothing more is kept.
  if (shared_->driverGone || shared_->abortRequested) return;
  if (shared_->body.isEmpty())
    shared_->body = std::move(chunk);
  else
    shared_->body.append(chunk);
}

void ReplyWorker::onData() {
  if (phase_ == Phase::done) return;
  if (phase_ != Phase::receiving)
    enter(Phase::receiving);
  else
    restartTimer();
  readBody();
  handOver([](ReplyShared&) {});
}

void ReplyWorker::onFinished() {
  if (finished_) return;
  finished_ = true;
  timer_.stop();
  phase_ = Phase::done;
  readBody();
  std::optional<int> lateStatus;
  HttpHeaders lateHeaders;
  if (reply_ && !headersArrived_ && !abortReason_) {
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    headersArrived_ = status.isValid();
    if (headersArrived_) {
      lateStatus = status.toInt();
      lateHeaders = headersOf(reply_);
    }
  }
  std::optional<HttpFailureType> failure;
  QString message;
  if (abortReason_) {
    failure = abortReason_;
    message = abortMessage(*abortReason_).value_or(QString());
  }
  if (!reply_) {
    failure = failure.value_or(HttpFailureType::unknown);
    if (message.isEmpty()) message = QStringLiteral("The request was dropped");
  } else {
    const auto e = reply_->error();
    if (!failure && e != QNetworkReply::NoError && !(headersArrived_ && isHttpStatusError(e)))
      failure = transportFailure(e, certificateRefused_);
    if (message.isEmpty()) message = transportMessage(e);
  }
  handOver([&](ReplyShared& s) {
    if (!s.driverGone && !s.abortRequested && !body_.isEmpty()) s.body = std::move(body_);
    if (lateStatus) {
      s.headers = true;
      s.status = *lateStatus;
      s.headerList = std::move(lateHeaders);
    }
    s.finished = true;
    s.failure = failure;
    s.message = std::move(message);
  });
}

ReplyDriver::ReplyDriver(ProgressCallback onSend, ProgressCallback onReceive)
    : shared_(std::make_shared<ReplyShared>()), onSend_(std::move(onSend)), onReceive_(std::move(onReceive)) {
  shared_->driver = this;
}

ReplyDriver::~ReplyDriver() {
  ReplyWorker* worker = nullptr;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->driver = nullptr;
    shared_->driverGone = true;
    worker = std::exchange(shared_->worker, nullptr);
  }
  // Only this side deletes the worker, and after any abort it posted before.
  if (worker) worker->deleteLater();
}

std::shared_ptr<ReplyDriver> ReplyDriver::start(Outgoing outgoing, Limits limits, ProgressCallback onSend,
                                                ProgressCallback onReceive) {
  std::shared_ptr<ReplyDriver> driver(new ReplyDriver(std::move(onSend), std::move(onReceive)), [](ReplyDriver* d) {
    // The last owner may let go while one of the driver's signals is being delivered.
    if (!d->finished_) d->abort(HttpFailureType::cancel);
    d->deleteLater();
  });
  QObject* context = networkContext();
  QFile* file = outgoing.file.release();
  if (file) file->moveToThread(context->thread());
  // Ends the request as cancelled should the start never run (the thread stopped first).
  struct Start {
    std::shared_ptr<ReplyShared> shared;
    QFile* file = nullptr;
    bool ran = false;
    ~Start() {
      if (ran) return;
      delete file;
      std::lock_guard lock(shared->mutex);
      shared->finished = true;
      shared->failure = HttpFailureType::cancel;
      shared->message = QStringLiteral("Cancelled");
      if (ReplyDriver* d = shared->driver; d && !shared->pullPosted) {
        shared->pullPosted = true;
        QMetaObject::invokeMethod(
            d, [d] { d->pull(); }, Qt::QueuedConnection);
      }
    }
  };
  auto begin = std::make_shared<Start>();
  begin->shared = driver->shared_;
  begin->file = file;
  QMetaObject::invokeMethod(
      context,
      [begin, manager = outgoing.manager, request = std::move(outgoing.request), verb = std::move(outgoing.verb),
       hasBody = outgoing.hasBody, bytes = std::move(outgoing.bytes), limits, bodySize = outgoing.bodySize,
       asItComes = outgoing.bodyAsItComes] {
        begin->ran = true;
        const std::shared_ptr<ReplyShared>& shared = begin->shared;
        QFile* body = std::exchange(begin->file, nullptr);
        std::unique_lock lock(shared->mutex);
        if (shared->driverGone) {
          lock.unlock();
          delete body;
          return;
        }
        // The manager goes later than any request its client started: its deletion is posted
        // to this thread after them.
        QNetworkReply* reply = body      ? manager->sendCustomRequest(request, verb, body)
                               : hasBody ? manager->sendCustomRequest(request, verb, bytes)
                                         : manager->sendCustomRequest(request, verb);
        auto* worker = new ReplyWorker(shared, reply, limits, bodySize, asItComes);
        if (body) body->setParent(worker);
        shared->worker = worker;
        const std::optional<HttpFailureType> ended = shared->abortRequested;
        lock.unlock();
        if (ended) worker->abort(*ended);
      },
      Qt::QueuedConnection);
  return driver;
}

QByteArray ReplyDriver::takeBody() {
  std::lock_guard lock(shared_->mutex);
  return std::exchange(shared_->body, QByteArray());
}

std::optional<HttpFailureType> ReplyDriver::failureType() const { return finished_ ? failure_ : std::nullopt; }

void ReplyDriver::abort(HttpFailureType reason) {
  if (finished_) return;
  failure_ = reason;
  failureMessage_ = abortMessage(reason).value_or(QStringLiteral("Cancelled"));
  ReplyWorker* worker = nullptr;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->abortRequested = reason;
    shared_->body.clear();
    worker = shared_->worker;
  }
  if (worker)
    QMetaObject::invokeMethod(
        worker, [worker, reason] { worker->abort(reason); }, Qt::QueuedConnection);
  finish();
}

void ReplyDriver::pull() {
  std::optional<std::pair<qint64, qint64>> sent;
  std::optional<std::pair<qint64, qint64>> received;
  bool ended = false;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->pullPosted = false;
    if (finished_) return;
    if (shared_->headers && !headersArrived_) {
      headersArrived_ = true;
      status_ = shared_->status;
      headers_ = shared_->headerList;
    }
    sent = std::exchange(shared_->sent, std::nullopt);
    received = std::exchange(shared_->received, std::nullopt);
    if (shared_->finished) {
      ended = true;
      failure_ = shared_->failure;
      failureMessage_ = shared_->message;
    }
  }
  if (sent && onSend_) onSend_(sent->first, sent->second);
  if (received && onReceive_) onReceive_(received->first, received->second);
  if (ended)
    finish();
  else if (!finished_)
    emit changed();
}

void ReplyDriver::finish() {
  if (finished_) return;
  finished_ = true;
  lease_.reset();
  emit changed();
}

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

}  // namespace ivrelt::net::detail

#include "moc_reply_driver.cpp"
