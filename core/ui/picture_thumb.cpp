/*
 * Paints one picture from a URL or a local file; each setter clears the other's source. Painting
 * asks the loader for the image at the width the box needs, and when the loader reports the source
 * held here, the widget repaints and asks again.
 */
#include "core/ui/picture_thumb.h"

#include <QPainter>

#include "core/ui/image_loader.h"

namespace ivrelt {

PictureThumb::PictureThumb(ImageLoader* loader, int size, QWidget* parent)
    : PictureThumb(loader, QSize(size, size), parent) {
  // The constructor delegated to sets fit_ to true; the square form turns it off again to take the
  // cover path in paintEvent().
  fit_ = false;
}

PictureThumb::PictureThumb(ImageLoader* loader, QSize box, QWidget* parent)
    : QWidget(parent), loader_(loader), box_(box), fit_(true) {
  setFixedSize(box);
  if (loader_ != nullptr) {
    connect(loader_, &ImageLoader::arrived, this, [this](const QString& source) {
      if (source == url_ || source == file_) update();
    });
  }
}

void PictureThumb::setUrl(const std::optional<QString>& url) {
  if (url_ == url && !file_) return;
  url_ = url;
  file_.reset();
  update();
}

void PictureThumb::setFile(const std::optional<QString>& path) {
  if (file_ == path && !url_) return;
  file_ = path;
  url_.reset();
  update();
}

void PictureThumb::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRectF square(0, 0, box_.width(), box_.height());
  const int width = decodeWidth(box_.width(), devicePixelRatioF());
  QImage image;
  if (loader_ != nullptr && url_) image = loader_->image(*url_, width);
  if (loader_ != nullptr && file_) image = loader_->fileImage(*file_, width);
  if (fit_ && !image.isNull()) {
    // A 200x100 image in an 80x80 box becomes 80x40, and centring puts its top left corner at (0,
    // 20).
    const QSizeF shown = QSizeF(image.size()).scaled(square.size(), Qt::KeepAspectRatio);
    const QRectF target(square.center() - QPointF(shown.width() / 2, shown.height() / 2), shown);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    return;
  }
  if (!paintCoverPicture(painter, image, square, 8)) paintPicturePlaceholder(painter, square, 8);
}

}  // namespace ivrelt

#include "moc_picture_thumb.cpp"
