#include "core/ui/image_loader.h"

#include <QBuffer>
#include <QFile>
#include <QFuture>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/async/async.h"
#include "core/net/network_module.h"
#include "core/ui/glyphs.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"

namespace ivrelt {

namespace {

// A 6000 by 6000 px picture decodes to 144 MB before it is scaled (PNG has no scaled decoding);
// larger ones are refused rather than risk the program's memory for a thumbnail.
constexpr qint64 kMaxImagePixels = qint64(6000) * 6000;
constexpr QChar kFileMark(0x1);

std::optional<QByteArray> readFileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxImageBytes) return std::nullopt;
  return file.readAll();
}

}  // namespace

bool imageUrlAllowed(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

bool imageRedirectAllowed(const QUrl& from, const QUrl& to) {
  if (!imageUrlAllowed(to)) return false;
  return !(from.scheme().compare(u"https", Qt::CaseInsensitive) == 0 &&
           to.scheme().compare(u"http", Qt::CaseInsensitive) == 0);
}

QCoro::Task<std::optional<QByteArray>> fetchImageBytes(std::optional<QString> url, std::chrono::milliseconds timeout,
                                                       qint64 maxBytes) {
  if (!url || url->isEmpty()) co_return std::nullopt;
  const QUrl target(*url);
  if (!imageUrlAllowed(target)) co_return std::nullopt;
  // A client of its own: the service's clients would add their headers and authorisation to a
  // third party's host. Each redirect is checked here; a refused one ends the request, and a
  // body past the limit is never held whole.
  net::NetworkModule* network = net::networkModule();
  if (!network) co_return std::nullopt;
  co_return co_await network->fetchBytes(target, timeout, maxBytes, &imageRedirectAllowed);
}

std::optional<QImage> decodeImage(const QByteArray& bytes, int width) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  if (!stored.isValid() || stored.isEmpty() || qint64(stored.width()) * stored.height() > kMaxImagePixels) {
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

void paintPicturePlaceholder(QPainter& painter, const QRectF& square, qreal radius) {
  const AppColors& colors = themeColorsOrLight();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(square, radius, radius);
  painter.fillPath(clip, colors.surfaceAlt);
  const qreal s = square.width() * 0.45;
  const QRectF box(square.center().x() - s / 2, square.center().y() - s / 2, s, s);
  paintGlyphPath(painter, "R 3 4 18 16 2 M 4 18 L 9 12 L 13 15 L 16 12 L 20 16 O 15 8 1.5", box, colors.inkMuted);
  painter.restore();
}

bool paintCoverPicture(QPainter& painter, const QImage& image, const QRectF& square, qreal radius) {
  if (image.isNull()) return false;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addRoundedRect(square, radius, radius);
  painter.setClipPath(clip);
  const int side = std::min(image.width(), image.height());
  const QRect source((image.width() - side) / 2, (image.height() - side) / 2, side, side);
  painter.drawImage(square, image, source);
  painter.restore();
  return true;
}

int decodeWidth(int size, qreal ratio) { return std::max(1, int(std::lround(size * ratio))); }

ImageLoader::ImageLoader(ImageLoaderLimits limits, QObject* parent)
    : QObject(parent), limits_(limits), held_(limits.budgetBytes) {}

ImageLoader::~ImageLoader() = default;

QString ImageLoader::keyOf(const QString& source, int width) { return QString::number(width) + u' ' + source; }

QString ImageLoader::fileKey(const QString& path) { return kFileMark + path; }

QImage ImageLoader::image(const QString& url, int width) {
  if (url.isEmpty() || url.startsWith(kFileMark)) return {};
  return lookUp(url, width);
}

QImage ImageLoader::fileImage(const QString& path, int width) {
  if (path.isEmpty()) return {};
  return lookUp(fileKey(path), width);
}

QImage ImageLoader::lookUp(const QString& source, int width) {
  if (failed_.contains(source)) return {};
  const QString key = keyOf(source, width);
  if (const QImage* held = held_.object(key)) return *held;
  if (loading_.contains(key)) return {};
  if (waiting_.contains(key)) {
    // Drawn again: it moves up with this turn's requests.
    const auto queued = std::find_if(queue_.begin(), queue_.end(),
                                     [&](const Wanted& w) { return w.width == width && w.source == source; });
    if (queued != queue_.end()) {
      queue_.erase(queued);
      fresh_.append({source, width});
    }
    schedulePump();
    return {};
  }
  waiting_.insert(key);
  fresh_.append({source, width});
  schedulePump();
  return {};
}

void ImageLoader::schedulePump() {
  if (pumpScheduled_) return;
  pumpScheduled_ = true;
  // Started after the paint that asked, never from inside it.
  QMetaObject::invokeMethod(this, &ImageLoader::pump, Qt::QueuedConnection);
}

void ImageLoader::pump() {
  pumpScheduled_ = false;
  queue_.insert(queue_.begin(), fresh_.cbegin(), fresh_.cend());
  fresh_.clear();
  while (qsizetype(queue_.size()) > limits_.queued) {
    waiting_.remove(keyOf(queue_.back().source, queue_.back().width));
    queue_.pop_back();
  }
  while (loading_.size() < limits_.inFlight && !queue_.empty()) {
    const Wanted next = queue_.front();
    queue_.pop_front();
    const QString key = keyOf(next.source, next.width);
    waiting_.remove(key);
    if (failed_.contains(next.source) || held_.contains(key)) continue;
    loading_.insert(key);
    runDetached(load(QPointer<ImageLoader>(this), next.source, next.width, limits_.timeout));
  }
}

QCoro::Task<> ImageLoader::load(QPointer<ImageLoader> self, QString source, int width,
                                std::chrono::milliseconds timeout) {
  std::optional<QImage> image;
  if (source.startsWith(kFileMark)) {
    // Read and decoded in one job: a picked file may be large and on a slow disk.
    QFuture<std::optional<QImage>> decoding = QtConcurrent::run([path = source.mid(1), width] {
      const std::optional<QByteArray> bytes = readFileBytes(path);
      return bytes ? decodeImage(*bytes, width) : std::nullopt;
    });
    image = co_await decoding;
    if (!self) co_return;
  } else {
    const std::optional<QByteArray> bytes = co_await fetchImageBytes(source, timeout);
    if (!self) co_return;
    if (bytes) {
      // The bytes are copied into the job.
      QFuture<std::optional<QImage>> decoding =
          QtConcurrent::run([data = *bytes, width] { return decodeImage(data, width); });
      image = co_await decoding;
      if (!self) co_return;
    }
  }
  self->finish(source, width, std::move(image));
}

void ImageLoader::finish(const QString& source, int width, std::optional<QImage> image) {
  const QString key = keyOf(source, width);
  loading_.remove(key);
  const qsizetype cost = image ? std::max<qsizetype>(1, image->sizeInBytes()) : 0;
  // One that could never be held would be fetched again at every paint.
  if (!image || cost > held_.maxCost()) {
    failed_.insert(source);
  } else {
    held_.insert(key, new QImage(std::move(*image)), cost);
    emit arrived(source.startsWith(kFileMark) ? source.mid(1) : source);
  }
  schedulePump();
}

}  // namespace ivrelt

#include "moc_image_loader.cpp"
