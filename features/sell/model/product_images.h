#pragma once
// Product pictures for the till's grid and list: fetched from the catalogue's image URLs with a
// plain client (the pictures' hosts are third parties), decoded off the UI thread at the width
// they are drawn at, and kept within a byte budget, least recently drawn dropped first. Only
// what is drawn is asked for, a few at a time; a URL that failed is not asked again while the
// cache lives.
#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <deque>
#include <optional>

namespace ivrelt {

// Card pictures are drawn up to 190 px wide, list thumbnails at 44 px: twice that, for screens
// of two device pixels per pixel.
inline constexpr int kCardPictureWidth = 380;
inline constexpr int kRowPictureWidth = 96;

struct ProductImageLimits {
  // About forty card pictures at their largest (380 by 380 px), more than a full screen of tiles.
  qsizetype budgetBytes = qsizetype(24) * 1024 * 1024;
  int inFlight = 4;
  // Asked for but not started; past this the oldest are forgotten (asked again when drawn again),
  // so that scrolling through thousands of products leaves no long queue of rows gone by.
  int queued = 64;
  std::chrono::milliseconds timeout{10000};
};

// The picture in `bytes` decoded at most `width` px wide (never enlarged), its middle cut to a
// square when it is taller than wide (the card's picture area and the thumbnail are never
// taller than wide, so nothing shown is lost); none when the bytes are not an image or the image
// is too large to decode.
std::optional<QImage> decodeProductImage(const QByteArray& bytes, int width);

class ProductImages : public QObject {
  Q_OBJECT

 public:
  explicit ProductImages(ProductImageLimits limits = {}, QObject* parent = nullptr);
  ~ProductImages() override;

  // The picture of `url` decoded for `width` when it is held (now the most recently used); else a
  // null image, and it is fetched unless it is on its way or the URL failed.
  QImage image(const QString& url, int width);
  bool failed(const QString& url) const { return failed_.contains(url); }
  qsizetype heldBytes() const { return held_.totalCost(); }

 signals:
  // A picture of `url` is held now; rows showing it may draw it.
  void arrived(const QString& url);

 private:
  struct Wanted {
    QString url;
    int width = 0;
  };
  static QString keyOf(const QString& url, int width);
  void schedulePump();
  void pump();
  void finish(const QString& url, int width, std::optional<QImage> image);
  static QCoro::Task<> load(QPointer<ProductImages> self, QString url, int width, std::chrono::milliseconds timeout);

  ProductImageLimits limits_;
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
