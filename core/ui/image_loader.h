#pragma once
// Pictures from third-party hosts for lists, tiles and documents: fetched with a plain client of
// its own (no base URL, no interceptors, no authorisation), http or https only and never
// redirected down to http, size-limited, decoded off the UI thread at the width they are drawn
// at, and kept within a byte budget, least recently drawn dropped first. Only what is drawn is
// asked for, a few at a time; a URL that failed is not asked again while the loader lives.
// Picked files on disk (a photo on its way up) go through the same cache by their path.
#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <deque>
#include <optional>

class QPainter;

namespace ivrelt {

// Whether a picture may be fetched from `url`: http or https with a host.
bool imageUrlAllowed(const QUrl& url);
// Whether a redirect from `from` to `to` may be followed: to an allowed URL, and never from
// https down to http.
bool imageRedirectAllowed(const QUrl& from, const QUrl& to);

// GETs an image URL with a plain client of its own. The body's bytes (empty for none); none for a
// refused URL, a network failure, an answer slower than `timeout` or an error status, or a body
// larger than `maxBytes` (stopped as soon as its announced or received size passes it).
inline constexpr qint64 kMaxImageBytes = 16 * 1024 * 1024;
QCoro::Task<std::optional<QByteArray>> fetchImageBytes(std::optional<QString> url, std::chrono::milliseconds timeout,
                                                       qint64 maxBytes = kMaxImageBytes);

// The picture in `bytes` decoded at most `width` px wide (never enlarged), its middle cut to a
// square when it is taller than wide (thumbnails and tiles are never taller than wide, so nothing
// shown is lost); none when the bytes are not an image or the image is too large to decode.
std::optional<QImage> decodeImage(const QByteArray& bytes, int width);

// A square of `size` logical pixels decoded for a screen of `ratio` device pixels per pixel.
int decodeWidth(int size, qreal ratio);

// The placeholder of a missing or broken picture: a picture frame in the muted ink on the neutral
// ground, at 0.45 of the square.
void paintPicturePlaceholder(QPainter& painter, const QRectF& square, qreal radius);
// A picture cut to cover the square, its corners rounded; false when there is none to draw.
bool paintCoverPicture(QPainter& painter, const QImage& image, const QRectF& square, qreal radius);

struct ImageLoaderLimits {
  // About forty pictures of 380 by 380 px, more than a full screen of tiles.
  qsizetype budgetBytes = qsizetype(24) * 1024 * 1024;
  int inFlight = 4;
  // Asked for but not started; past this the oldest are forgotten (asked again when drawn again),
  // so that scrolling through thousands of rows leaves no long queue of rows gone by.
  int queued = 64;
  std::chrono::milliseconds timeout{10000};
};

class ImageLoader : public QObject {
  Q_OBJECT

 public:
  explicit ImageLoader(ImageLoaderLimits limits = {}, QObject* parent = nullptr);
  ~ImageLoader() override;

  // The picture of `url` decoded for `width` when it is held (now the most recently used); else a
  // null image, and it is fetched unless it is on its way or the URL failed.
  QImage image(const QString& url, int width);
  // The same for a file on this computer, read off the UI thread.
  QImage fileImage(const QString& path, int width);
  bool failed(const QString& url) const { return failed_.contains(url); }
  bool fileFailed(const QString& path) const { return failed_.contains(fileKey(path)); }
  qsizetype heldBytes() const { return held_.totalCost(); }

 signals:
  // A picture of `url` (or of the file at that path) is held now; whatever shows it may draw it.
  void arrived(const QString& url);

 private:
  struct Wanted {
    QString source;  // a URL, or fileKey() of a path
    int width = 0;
  };
  static QString keyOf(const QString& source, int width);
  // Paths live apart from URLs: no service-given text can name a file.
  static QString fileKey(const QString& path);
  QImage lookUp(const QString& source, int width);
  void schedulePump();
  void pump();
  void finish(const QString& source, int width, std::optional<QImage> image);
  static QCoro::Task<> load(QPointer<ImageLoader> self, QString source, int width, std::chrono::milliseconds timeout);

  ImageLoaderLimits limits_;
  QCache<QString, QImage> held_;
  QSet<QString> failed_;
  // Asked for during this turn of the event loop, in the order drawn.
  QList<Wanted> fresh_;
  // Asked for earlier and not started, the most recent first.
  std::deque<Wanted> queue_;
  QSet<QString> waiting_;  // keys in fresh_ or queue_
  QSet<QString> loading_;  // keys being fetched or decoded
  bool pumpScheduled_ = false;
};

}  // namespace ivrelt
