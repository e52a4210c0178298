/*
 * Runs HTTP requests on one network thread shared by the program and hands their results to the
 * caller's side through a ReplyShared. QtTransport::start() posts a closure to that thread, which
 * sends the request and puts a ReplyWorker on the reply. The worker turns Qt's signals into
 * phases, time-outs, headers and body, changes the shared state under its mutex and wakes the
 * driver. The reply, the timer and the worker belong to the network thread; a cancel that comes
 * before the worker exists waits in abortRequested and is carried out once it does.
 */
#include "core/net/qt_network.h"

#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#if QT_CONFIG(ssl)
#include <QSslError>
#endif

#include <mutex>

namespace ivrelt::net::detail {
namespace {

// Qt turns HTTP error statuses into reply errors too; those are answers, not transport failures.
bool isHttpStatusError(QNetworkReply::NetworkError e) {
  // Statuses without a code of their own come as one of the two unknown ones, 422 and 504 for
  // instance. A 407 comes as a proxy error, which is not listed, and so ends as a connectionError.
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
  // The target decides as well: a 302 without a Location is not followed and counts as the answer
  // itself.
  const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
  return redirect && reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isValid();
}

// The announced body length, or -1.
qint64 announcedLength(const RawHeaders& headers) {
  for (const auto& [name, value] : headers) {
    if (name.compare("content-length", Qt::CaseInsensitive) != 0) continue;
    bool ok = false;
    // An unreadable number counts as not announced. A negative one passes through, and the caller
    // reserves only for lengths above zero.
    const qint64 n = value.trimmed().toLongLong(&ok);
    return ok ? n : -1;
  }
  return -1;
}

// A length announced above this is not trusted for a reservation made before the bytes come.
constexpr qint64 kMaxReservedBody = 256LL * 1024 * 1024;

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
    // A reply that ended well gets its text here too, "Network error 0". An empty failure is
    // therefore the sign of success, not an empty message.
    default:
      return QStringLiteral("Network error %1").arg(int(error));
  }
}

// The mutex guards both pointers, which are set and cleared together.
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
  // The loop is ended and waited for first, so that the context can be deleted from this thread.
  // Starts still queued on the context are dropped with it, and ~Start() then reports them as
  // cancelled.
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
    // Moved before the thread runs. Requests posted before its loop is up wait in its queue.
    network.context->moveToThread(network.thread);
    network.thread->start();
    qAddPostRoutine(stopNetworkThread);
    // A pool thread sets TLS up while the first request is made ready.
    QThreadPool::globalInstance()->start([] { QSslConfiguration::defaultConfiguration(); });
  }
  return network.context;
}

// The network thread's side of one request: the reply, its timers and its body.
class ReplyWorker final : public RequestWorker {
 public:
  ReplyWorker(std::shared_ptr<ReplyShared> shared, QNetworkReply* reply, TransferLimits limits, qint64 bodySize,
              bool bodyAsItComes);
  ~ReplyWorker() override;

  void abort(HttpFailureType reason) override;

 private:
  // The phase picks the time limit in force. It only moves forward, though sending may be skipped,
  // and nothing leaves done.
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
  // Becomes null when the reply is deleted from elsewhere, as a manager does with its replies, so
  // it is tested before use.
  QPointer<QNetworkReply> reply_;
  TransferLimits limits_;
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
  // Why this side ended the request. It takes precedence over the plain cancellation Qt reports
  // after an abort.
  std::optional<HttpFailureType> abortReason_;
  // The server's certificate was refused (TLS errors came before the handshake failed).
  bool certificateRefused_ = false;
};

ReplyWorker::ReplyWorker(std::shared_ptr<ReplyShared> shared, QNetworkReply* reply, TransferLimits limits,
                         qint64 bodySize, bool bodyAsItComes)
    : shared_(std::move(shared)), reply_(reply), limits_(limits), bodySize_(bodySize), bodyAsItComes_(bodyAsItComes) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &ReplyWorker::onTimer);
  // Either signal ends the connecting phase and the later one is ignored. A reused TLS connection
  // has no new handshake, so `encrypted` alone would not do.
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
  // Nothing here ignores the errors, so the handshake fails next. The flag lets transportFailure()
  // tell a refused certificate from a handshake that broke off.
  connect(reply, &QNetworkReply::sslErrors, this,
          [this](const QList<QSslError>& errors) { certificateRefused_ = certificateRefused_ || !errors.isEmpty(); });
#endif
  // reply_ is already null when this runs. The driver must still hear of an end, or it would wait
  // for one that cannot come.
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
    // Disconnected before the abort, which emits finished and would call into an object being
    // destroyed. The reply goes later because this may run inside one of its signals.
    disconnect(reply_, nullptr, this, nullptr);
    if (!finished_) reply_->abort();
    reply_->deleteLater();
  }
}

template <typename F>
void ReplyWorker::handOver(F change) {
  std::lock_guard lock(shared_->mutex);
  change(*shared_);
  // The driver cannot go while this lock is held; once posted, its going drops the event.
  shared_->wakeDriver();
}

void ReplyWorker::abort(HttpFailureType reason) {
  if (finished_) return;
  // Reason and phase are set before the reply is aborted: finished comes from within that call and
  // reads the reason, and other signals on the way are ignored once the phase is done.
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
  // Entering the same phase again restarts its timer, so a limit measures silence and not the
  // whole phase. With a send limit of 30 s, progress at 25 s and 50 s keeps the upload going until
  // 80 s.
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
  // A QTimer started with zero would fire at once, so no limit means a stopped timer.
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
  // An upload may have been reported before this signal. With no body, 0 < 0 is false and the wait
  // for the answer begins.
  if (phase_ == Phase::connecting) enter(bodySent_ < bodySize_ ? Phase::sending : Phase::receiving);
}

void ReplyWorker::onUploadProgress(qint64 sent, qint64 total) {
  if (sent <= 0 || phase_ == Phase::done) return;
  bodySent_ = sent;
  handOver([&](ReplyShared& s) { s.sent = std::make_pair(sent, total > 0 ? total : bodySize_); });
  // With a body of 1000 bytes, 400 sent restarts the send limit and 1000 sent starts the receive
  // limit.
  const bool complete = sent >= bodySize_ || (total > 0 && sent >= total);
  // A server may answer before the body is out; later progress must not take the phase back from
  // receiving.
  if (phase_ == Phase::connecting || phase_ == Phase::sending) enter(complete ? Phase::receiving : Phase::sending);
}

void ReplyWorker::onHeaders() {
  if (!reply_ || phase_ == Phase::done) return;
  const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // Each hop of a redirect brings headers too. Those of a hop being followed are passed over, so
  // the caller sees only the final answer's.
  if (!status.isValid() || isRedirectBeingFollowed(reply_, status.toInt())) return;
  headersArrived_ = true;
  enter(Phase::receiving);
  RawHeaders headers = reply_->rawHeaderPairs();
  // Room for the announced length, made once: the body is then read straight into it.
  const qint64 announced = announcedLength(headers);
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
    // Grown by what is available, then cut to what was read: at 1000 with 500 available and 480
    // read, the size goes to 1500 and back to 1480. A failed read (-1) leaves 1000.
    const qsizetype at = body_.size();
    body_.resize(at + qsizetype(available));
    const qint64 got = reply_->read(body_.data() + at, available);
    body_.resize(at + qsizetype(std::max<qint64>(got, 0)));
    return;
  }
  // Read before the lock is taken, so the driver does not wait for the copy.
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
  // The change is empty because readBody() has already stored the bytes; this only wakes the
  // driver, and must come after it.
  handOver([](ReplyShared&) {});
}

void ReplyWorker::onFinished() {
  // The end can be reached through the reply's signal, an abort or the reply's deletion; only the
  // first is reported.
  if (finished_) return;
  finished_ = true;
  timer_.stop();
  phase_ = Phase::done;
  readBody();
  std::optional<int> lateStatus;
  RawHeaders lateHeaders;
  // onHeaders() may not have passed on the last status, a redirect's for instance. It is fetched
  // now, since the failure below depends on whether an answer came.
  if (reply_ && !headersArrived_ && !abortReason_) {
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    headersArrived_ = status.isValid();
    if (headersArrived_) {
      lateStatus = status.toInt();
      lateHeaders = reply_->rawHeaderPairs();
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
    // A 404 with its headers is an answer and sets no failure. A connection closed halfway through
    // a 200 body is still a connectionError, although the headers came.
    if (!failure && e != QNetworkReply::NoError && !(headersArrived_ && isHttpStatusError(e)))
      failure = transportFailure(e, certificateRefused_);
    if (message.isEmpty()) message = transportMessage(e);
  }
  // Everything goes over under one lock, so the driver never sees `finished` without the rest of
  // the body, the status and the failure.
  handOver([&](ReplyShared& s) {
    // body_ stays empty when the body is handed over as it comes; the test keeps it from replacing
    // parts not yet pulled.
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

}  // namespace

namespace {

// Ends the request as cancelled should the start never run (the thread stopped first).
struct Start {
  std::shared_ptr<ReplyShared> shared;
  QFile* file = nullptr;
  bool ran = false;
  ~Start() {
    // Start is held by shared_ptr because the posted closure may be copied: this must run once,
    // when the last copy goes.
    if (ran) return;
    delete file;
    std::lock_guard lock(shared->mutex);
    shared->finished = true;
    shared->failure = HttpFailureType::cancel;
    shared->message = QStringLiteral("Cancelled");
    shared->wakeDriver();
  }
};

class QtTransport final : public HttpTransport {
 public:
  // The last owner can be a request's own coroutine, finishing inside one of the reply's
  // signals: deleting the manager there would delete the reply that is emitting.
  ~QtTransport() override {
    if (manager_) manager_->deleteLater();
  }

  void start(std::shared_ptr<ReplyShared> handOver, OutgoingRequest outgoing, TransferLimits limits) override {
    QObject* context = networkContext();
    QNetworkAccessManager* manager = this->manager(context->thread());
    QNetworkRequest request(outgoing.url);
    // The connect and send timers follow HTTP/1.1's signals.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    for (const auto& [name, value] : outgoing.headers) request.setRawHeader(name, value);
    QFile* file = outgoing.file.release();
    // An object can only be pushed away from its own thread, so the file is moved here and not in
    // the closure.
    if (file) file->moveToThread(context->thread());
    auto begin = std::make_shared<Start>();
    begin->shared = std::move(handOver);
    begin->file = file;
    QMetaObject::invokeMethod(
        context,
        [begin, manager, request = std::move(request), verb = std::move(outgoing.verb), hasBody = outgoing.hasBody,
         bytes = std::move(outgoing.bytes), limits, bodySize = outgoing.bodySize, asItComes = outgoing.bodyAsItComes] {
          begin->ran = true;
          const std::shared_ptr<ReplyShared>& shared = begin->shared;
          QFile* body = std::exchange(begin->file, nullptr);
          // Held until the worker is registered. The driver has either gone before this, and
          // nothing is sent, or it finds the worker; there is no moment in between.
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
          // The reply reads the file while sending, so the file lives as long as the worker.
          if (body) body->setParent(worker);
          shared->worker = worker;
          const std::optional<HttpFailureType> ended = shared->abortRequested;
          // Released first: abort() ends in handOver(), which takes the same lock.
          lock.unlock();
          if (ended) worker->abort(*ended);
        },
        Qt::QueuedConnection);
  }

 private:
  // Made with the first request, and moved to the network thread: a catalogue's megabytes are
  // never read on the sender's.
  QNetworkAccessManager* manager(QThread* thread) {
    if (!manager_) {
      // Once moved, the manager is used and deleted only on the network thread; this side just
      // keeps the pointer and posts to it.
      manager_ = new QNetworkAccessManager;
      manager_->moveToThread(thread);
    }
    return manager_;
  }

  QNetworkAccessManager* manager_ = nullptr;
};

}  // namespace

std::unique_ptr<HttpTransport> newQtTransport() { return std::make_unique<QtTransport>(); }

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
    // Aborts made by the worker do not get this far: onFinished() uses their own reason instead.
    case QNetworkReply::OperationCanceledError:
      return HttpFailureType::cancel;
    // Errors such as too many redirects say nothing about reaching the service, so they are kept
    // apart from connectionError.
    default:
      return HttpFailureType::unknown;
  }
}

}  // namespace ivrelt::net::detail
