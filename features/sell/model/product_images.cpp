#include "features/sell/model/product_images.h"

#include <QBuffer>
#include <QFuture>
#include <QImageIOHandler>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>

#include "core/async/async.h"
#include "features/printing/public/receipt_logo.h"

namespace ivrelt {

namespace {

// A 6000 by 6000 px picture decodes to 144 MB before it is scaled (PNG has no scaled decoding);
// larger ones are refused rather than risk the till's memory for a thumbnail.
constexpr qint64 kProductImageMaxPixels = qint64(6000) * 6000;

}  // namespace

std::optional<QImage> decodeProductImage(const QByteArray& bytes, int width) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  if (!stored.isValid() || stored.isEmpty() || qint64(stored.width()) * stored.height() > kProductImageMaxPixels) {
    return std::nullopt;
  }
  // Scaling and cutting apply to the picture as stored, before a camera's quarter turn.
  const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
  const QSize shown = turned ? stored.transposed() : stored;
  const int w = std::clamp(width, 1, shown.width());
  const int h = std::max(1, qRound(shown.height() * double(w) / shown.width()));
  reader.setScaledSize(turned ? QSize(h, w) : QSize(w, h));
  if (h > w) {
    const int top = (h - w) / 2;
    reader.setScaledClipRect(turned ? QRect(top, 0, w, w) : QRect(0, top, w, w));
  }
  const QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  // Drawn often and never changed: in the format the painter draws fastest.
  return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

ProductImages::ProductImages(ProductImageLimits limits, QObject* parent)
    : QObject(parent), limits_(limits), held_(limits.budgetBytes) {}

ProductImages::~ProductImages() = default;

QString ProductImages::keyOf(const QString& url, int width) { return QString::number(width) + u' ' + url; }

QImage ProductImages::image(const QString& url, int width) {
  if (url.isEmpty() || failed_.contains(url)) return {};
  const QString key = keyOf(url, width);
  if (const QImage* held = held_.object(key)) return *held;
  if (loading_.contains(key)) return {};
  if (waiting_.contains(key)) {
    // Drawn again: it moves up with this turn's requests.
    const auto queued =
        std::find_if(queue_.begin(), queue_.end(), [&](const Wanted& w) { return w.width == width && w.url == url; });
    if (queued != queue_.end()) {
      queue_.erase(queued);
      fresh_.append({url, width});
    }
    schedulePump();
    return {};
  }
  waiting_.insert(key);
  fresh_.append({url, width});
  schedulePump();
  return {};
}

void ProductImages::schedulePump() {
  if (pumpScheduled_) return;
  pumpScheduled_ = true;
  // Started after the paint that asked, never from inside it.
  QMetaObject::invokeMethod(this, &ProductImages::pump, Qt::QueuedConnection);
}

void ProductImages::pump() {
  pumpScheduled_ = false;
  queue_.insert(queue_.begin(), fresh_.cbegin(), fresh_.cend());
  fresh_.clear();
  while (qsizetype(queue_.size()) > limits_.queued) {
    waiting_.remove(keyOf(queue_.back().url, queue_.back().width));
    queue_.pop_back();
  }
  while (loading_.size() < limits_.inFlight && !queue_.empty()) {
    const Wanted next = queue_.front();
    queue_.pop_front();
    const QString key = keyOf(next.url, next.width);
    waiting_.remove(key);
    if (failed_.contains(next.url) || held_.contains(key)) continue;
    loading_.insert(key);
    runDetached(load(QPointer<ProductImages>(this), next.url, next.width, limits_.timeout));
  }
}

QCoro::Task<> ProductImages::load(QPointer<ProductImages> self, QString url, int width,
                                  std::chrono::milliseconds timeout) {
  const std::optional<QByteArray> bytes = co_await fetchImageBytes(url, timeout);
  if (!self) co_return;
  std::optional<QImage> image;
  if (bytes) {
    // Named apart from its co_await (core/async/async.h); the bytes are copied into the job.
    QFuture<std::optional<QImage>> decoding =
        QtConcurrent::run([data = *bytes, width] { return decodeProductImage(data, width); });
    image = co_await decoding;
    if (!self) co_return;
  }
  self->finish(url, width, std::move(image));
}

void ProductImages::finish(const QString& url, int width, std::optional<QImage> image) {
  const QString key = keyOf(url, width);
  loading_.remove(key);
  const qsizetype cost = image ? std::max<qsizetype>(1, image->sizeInBytes()) : 0;
  // One that could never be held would be fetched again at every paint.
  if (!image || cost > held_.maxCost()) {
    failed_.insert(url);
  } else {
    held_.insert(key, new QImage(std::move(*image)), cost);
    emit arrived(url);
  }
  schedulePump();
}

}  // namespace ivrelt
