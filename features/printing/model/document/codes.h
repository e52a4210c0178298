#pragma once
// Machine-readable codes as document elements: bars and modules drawn as filled rectangles, so
// they stay sharp at any pixel ratio.
#include <QString>

#include <vector>

#include "features/printing/public/document/element.h"

namespace ivrelt::doc {

// A Code 128 symbol `height` tall; each module `module` wide, narrowed to fit the room given.
// Text that cannot be encoded draws nothing and takes no room.
class Code128 final : public Element {
 public:
  Code128(QString data, qreal height, qreal module);
  qreal naturalWidth() const override;
  void paintArea(QPainter& painter, const QRectF& area) const override;
  // Bars as (first module, width in modules), left to right.
  const std::vector<std::pair<int, int>>& bars() const { return bars_; }
  int modules() const { return modules_; }

 protected:
  QSizeF layout(qreal width) override;

 private:
  QString data_;
  qreal height_;
  qreal module_;
  std::vector<std::pair<int, int>> bars_;
  int modules_ = 0;
  qreal drawnModule_ = 0;
};

// A QR symbol at error level L in the smallest version that holds the text, `side` square
// (at most the room given). Text that cannot be encoded draws nothing and takes no room.
class QrCode final : public Element {
 public:
  QrCode(QString data, qreal side);
  qreal naturalWidth() const override;
  void paintArea(QPainter& painter, const QRectF& area) const override;
  // Modules per side (21 for version 1); 0 when encoding failed.
  int modulesPerSide() const { return width_; }
  bool dark(int x, int y) const { return dark_[static_cast<size_t>(y * width_ + x)]; }

 protected:
  QSizeF layout(qreal width) override;

 private:
  QString data_;
  qreal side_;
  int width_ = 0;
  std::vector<bool> dark_;
  qreal drawnSide_ = 0;
};

ElementPtr code128(const QString& data, qreal height = 40, qreal module = 1);
ElementPtr qrCode(const QString& data, qreal side = 96);

}  // namespace ivrelt::doc
