/*
 * Carries one request between the sender's thread and the network thread. The two sides meet in
 * the ReplyShared block, whose fields are read and changed under its mutex. Calling wake queues
 * pull() on the driver's thread; pull() copies the news out, runs the progress callbacks and emits
 * changed. A transfer ends once, through pull() or abort(), and both go by way of finish(), which
 * sends the last changed.
 */
#include "core/net/reply_driver.h"

#include <mutex>

namespace ivrelt::net::detail {
namespace {

HttpHeaders headersOf(const RawHeaders& raw) {
  HttpHeaders headers;
  for (const auto& [name, value] : raw) headers.add(QString::fromLatin1(name), QString::fromUtf8(value));
  return headers;
}

}  // namespace

ReplyDriver::ReplyDriver(ProgressCallback onSend, ProgressCallback onReceive)
    : shared_(std::make_shared<ReplyShared>()), onSend_(std::move(onSend)), onReceive_(std::move(onReceive)) {
  // Runs under the shared lock, which the destructor takes to clear it: once posted, the
  // driver's going drops the event.
  shared_->wake = [this] {
    QMetaObject::invokeMethod(
        this, [this] { pull(); }, Qt::QueuedConnection);
  };
}

ReplyDriver::~ReplyDriver() {
  RequestWorker* worker = nullptr;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->wake = nullptr;
    shared_->driverGone = true;
    worker = std::exchange(shared_->worker, nullptr);
  }
  // Only this side deletes the worker, and after any abort it posted before.
  if (worker) worker->deleteLater();
}

std::shared_ptr<ReplyDriver> ReplyDriver::start(HttpTransport& transport, OutgoingRequest outgoing, Limits limits,
                                                ProgressCallback onSend, ProgressCallback onReceive) {
  std::shared_ptr<ReplyDriver> driver(new ReplyDriver(std::move(onSend), std::move(onReceive)), [](ReplyDriver* d) {
    // The last owner may let go while one of the driver's signals is being delivered.
    if (!d->finished_) d->abort(HttpFailureType::cancel);
    d->deleteLater();
  });
  transport.start(driver->shared_, std::move(outgoing), limits);
  return driver;
}

QByteArray ReplyDriver::takeBody() {
  std::lock_guard lock(shared_->mutex);
  return std::exchange(shared_->body, QByteArray());
}

std::optional<HttpFailureType> ReplyDriver::failureType() const { return finished_ ? failure_ : std::nullopt; }

void ReplyDriver::abort(HttpFailureType reason) {
  if (finished_) return;
  // The first reason stands: once finish() has run, a later abort() returns above and cannot
  // replace it.
  failure_ = reason;
  failureMessage_ = abortMessage(reason).value_or(QStringLiteral("Cancelled"));
  RequestWorker* worker = nullptr;
  {
    // The lock covers the shared fields only. finish() runs after it is released, because
    // listeners to changed may call takeBody(), which takes the same mutex.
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
    // Reset in the same locked block that reads the state, and even when already finished, so the
    // flag never outlives the pull it stands for.
    shared_->pullPosted = false;
    if (finished_) return;
    if (shared_->headers && !headersArrived_) {
      headersArrived_ = true;
      status_ = shared_->status;
      headers_ = headersOf(shared_->headerList);
    }
    // Emptied as it is read, so a pull brought on by headers or body bytes alone does not repeat
    // the last progress figures.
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
  // A progress callback may have called abort(). That has already emitted changed, so finished_ is
  // looked at again, and finish() does nothing a second time.
  if (ended)
    finish();
  else if (!finished_)
    emit changed();
}

void ReplyDriver::finish() {
  if (finished_) return;
  finished_ = true;
  // Let go before the signal, so a listener that starts another request from changed finds the
  // lease already released.
  lease_.reset();
  emit changed();
}

}  // namespace ivrelt::net::detail

#include "moc_reply_driver.cpp"
