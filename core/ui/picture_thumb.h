#pragma once
// A picture (a product's, an order line's) as a square with rounded corners, through the kit's
// image loader; the placeholder while there is no picture or it cannot be loaded.
#include <QWidget>

#include <optional>

namespace ivrelt {

class ImageLoader;

class PictureThumb : public QWidget {
  Q_OBJECT

 public:
  PictureThumb(ImageLoader* loader, int size, QWidget* parent = nullptr);
  // A box of its own shape whose picture is shown whole, scaled to fit inside it (a logo, a
  // banner), on the placeholder's ground while there is none.
  PictureThumb(ImageLoader* loader, QSize box, QWidget* parent = nullptr);
  void setUrl(const std::optional<QString>& url);
  // A picked file on this computer instead of a URL.
  void setFile(const std::optional<QString>& path);
  QSize sizeHint() const override { return box_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  ImageLoader* loader_;
  QSize box_;
  bool fit_ = false;
  std::optional<QString> url_;
  std::optional<QString> file_;
};

}  // namespace ivrelt
