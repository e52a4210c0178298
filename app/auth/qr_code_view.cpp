/*
 * Turns a text into a grid of dark and light modules with libqrencode and paints it as black
 * squares on a white widget. The grid is encoded only when the text changes, so a repaint just
 * scales the stored grid to the space inside the margin.
 */
#include "app/auth/qr_code_view.h"

#include <QPainter>

#include <qrencode.h>

namespace ivrelt {

std::vector<std::vector<bool>> qrModules(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  // Version 0 lets the library pick the smallest symbol that fits at level M; null means it could
  // not encode, which becomes an empty grid.
  QRcode* code = QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M);
  if (code == nullptr) return {};
  std::vector<std::vector<bool>> rows(static_cast<size_t>(code->width),
                                      std::vector<bool>(static_cast<size_t>(code->width)));
  for (int y = 0; y < code->width; ++y) {
    for (int x = 0; x < code->width; ++x) {
      // Only the lowest bit of a module's byte says dark; the higher bits describe its role in the
      // symbol.
      rows[static_cast<size_t>(y)][static_cast<size_t>(x)] = (code->data[y * code->width + x] & 1) != 0;
    }
  }
  QRcode_free(code);
  return rows;
}

QrCodeView::QrCodeView(QString text, int size, int margin, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), modules_(qrModules(text_)), margin_(margin) {
  setFixedSize(size + 2 * margin, size + 2 * margin);
}

void QrCodeView::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  modules_ = qrModules(text_);
  update();
}

void QrCodeView::setOpacity(qreal opacity) {
  opacity_ = opacity;
  update();
}

void QrCodeView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setOpacity(opacity_);
  painter.fillRect(rect(), Qt::white);
  if (modules_.empty()) return;
  const qreal side = width() - 2 * margin_;
  const qreal cell = side / static_cast<qreal>(modules_.size());
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  for (size_t y = 0; y < modules_.size(); ++y) {
    for (size_t x = 0; x < modules_.size(); ++x) {
      if (modules_[y][x]) {
        // For 21 modules on a side of 210 a cell is 10 wide; the extra 0.01 overlaps neighbours so
        // that no light seams show between them.
        painter.drawRect(QRectF(margin_ + static_cast<qreal>(x) * cell, margin_ + static_cast<qreal>(y) * cell,
                                cell + 0.01, cell + 0.01));
      }
    }
  }
}

}  // namespace ivrelt

#include "moc_qr_code_view.cpp"
