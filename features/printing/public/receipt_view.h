#pragma once
// The layout of a counter receipt: one document element, black on white, at the width of the
// device's paper, in a fixed order of blocks. Never shown on screen; printed as an image.
#include <QImage>
#include <QString>

#include <optional>

#include "core/api/generated/models/pos_sales.h"
#include "core/time/instant.h"
#include "features/pos/public/pos_context.h"
#include "features/printing/public/document/element.h"
#include "l10n/strings.h"

namespace ivrelt {

struct ReceiptView {
  api::ReceiptDto receipt;
  int paper = 80;  // 58, 80, or 0 for A4
  PosStrings texts;
  Instant printTime;
  std::optional<ReceiptQr> qr;
  QImage logo;  // decoded already; null for none
  // A sale still in the offline queue: never a tax invoice, no barcode of a number the
  // service has not given.
  bool provisional = false;
  std::optional<QString> localNumber;  // printed in place of the sale's number
  bool test = false;

  // The logical width the receipt is laid out in: 181, 272 or 718.
  static qreal widthFor(int paper);

  doc::ElementPtr build() const;
};

}  // namespace ivrelt
