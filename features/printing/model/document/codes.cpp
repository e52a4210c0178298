/*
 * Encodes text as Code 128 or QR symbols and paints them as black rectangles. The constructors
 * encode once through zint or libqrencode and keep only the module pattern. layout then fits the
 * symbol to the room, and paintArea scales the kept pattern by the size layout chose, so layout
 * has to run first.
 */
#include "features/printing/model/document/codes.h"

#include <QPainter>

#include <qrencode.h>
#include <zint.h>

#include <algorithm>
#include <memory>

#include "features/printing/model/document/run_log.h"

namespace ivrelt::doc {

namespace {

struct ZintDeleter {
  // zint allocates the symbol with its own buffers, so it must be released by zint and not by
  // delete.
  void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

bool moduleSet(const zint_symbol& symbol, int row, int column) {
  // Eight modules share a byte, lowest bit first: column 10 is bit 2 of byte 1.
  return ((symbol.encoded_data[row][column >> 3] >> (column & 7)) & 1) != 0;
}

}  // namespace

Code128::Code128(QString data, qreal height, qreal module) : data_(std::move(data)), height_(height), module_(module) {
  std::unique_ptr<zint_symbol, ZintDeleter> symbol(ZBarcode_Create());
  if (!symbol || data_.isEmpty()) return;
  symbol->symbology = BARCODE_CODE128;
  symbol->input_mode = UNICODE_MODE;
  const QByteArray utf8 = data_.toUtf8();
  const int rc = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(utf8.constData()),
                                 static_cast<int>(utf8.size()));
  // Codes below ZINT_ERROR are warnings, and their symbol is still used. Returning here leaves
  // modules_ at 0, which makes layout answer an empty size.
  if (rc >= ZINT_ERROR || symbol->rows < 1) return;
  modules_ = symbol->width;
  // Joins neighbouring dark modules into one bar: the pattern 1101 gives (0, 2) and (3, 1).
  for (int column = 0; column < modules_;) {
    if (!moduleSet(*symbol, 0, column)) {
      ++column;
      continue;
    }
    int end = column;
    while (end < modules_ && moduleSet(*symbol, 0, end)) ++end;
    bars_.emplace_back(column, end - column);
    column = end;
  }
}

qreal Code128::naturalWidth() const { return modules_ * module_; }

QSizeF Code128::layout(qreal width) {
  if (modules_ == 0) return {0, 0};
  // Only ever narrows: 200 modules of width 1 in a room of 150 are drawn 0.75 wide.
  drawnModule_ = std::min(module_, width / modules_);
  return {drawnModule_ * modules_, height_};
}

void Code128::paintArea(QPainter& painter, const QRectF&) const {
  for (const auto& [first, count] : bars_) {
    painter.fillRect(QRectF(first * drawnModule_, 0, count * drawnModule_, height_), Qt::black);
  }
  if (modules_ > 0) RunLog::record(QStringLiteral("code128: %1").arg(data_));
}

QrCode::QrCode(QString data, qreal side) : data_(std::move(data)), side_(side) {
  const QByteArray utf8 = data_.toUtf8();
  if (utf8.isEmpty()) return;
  // Version 0 asks for the smallest version that holds the text.
  QRcode* code = QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_L);
  if (code == nullptr) return;
  width_ = code->width;
  dark_.resize(static_cast<size_t>(width_ * width_));
  // Only the lowest bit of each byte tells dark from light; libqrencode uses the others for its
  // own marks.
  for (int i = 0; i < width_ * width_; ++i) dark_[static_cast<size_t>(i)] = (code->data[i] & 1) != 0;
  QRcode_free(code);
}

qreal QrCode::naturalWidth() const { return width_ > 0 ? side_ : 0; }

QSizeF QrCode::layout(qreal width) {
  if (width_ == 0) return {0, 0};
  drawnSide_ = std::min(side_, width);
  return {drawnSide_, drawnSide_};
}

void QrCode::paintArea(QPainter& painter, const QRectF&) const {
  if (width_ == 0) return;
  const qreal module = drawnSide_ / width_;
  for (int y = 0; y < width_; ++y) {
    for (int x = 0; x < width_;) {
      if (!dark(x, y)) {
        ++x;
        continue;
      }
      int end = x;
      while (end < width_ && dark(end, y)) ++end;
      // A run of dark modules is filled as one rectangle, which leaves no seams inside the run.
      painter.fillRect(QRectF(x * module, y * module, (end - x) * module, module), Qt::black);
      x = end;
    }
  }
  RunLog::record(QStringLiteral("qr %1: %2").arg(width_).arg(data_));
}

ElementPtr code128(const QString& data, qreal height, qreal module) {
  return std::make_shared<Code128>(data, height, module);
}

ElementPtr qrCode(const QString& data, qreal side) { return std::make_shared<QrCode>(data, side); }

}  // namespace ivrelt::doc
