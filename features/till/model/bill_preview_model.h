#pragma once
// The bill as it will print, before any payment: a receipt built on this device, numbered
// "PREVIEW", dated at the bill's moment, without tenders, drawn as A4 pages.
#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/pos_sales.h"
#include "core/money/decimal.h"
#include "core/state/provider_container.h"
#include "features/pos/public/pos_context.h"
#include "features/printing/public/document/element.h"
#include "features/till/model/cart.h"
#include "l10n/strings.h"

namespace ivrelt {

inline const QString kPreviewKey = QStringLiteral("00000000-0000-0000-0000-000000000000");

api::ReceiptDto previewReceipt(const CartState& bill, const PosContext& context,
                               const std::optional<QString>& registerName, const Decimal& total, const QDateTime& now);

// Where the preview's A4 pages come from and how they are printed. The A4 receipt for now;
// the invoice's pages can take its place without the dialog changing.
class BillPreviewPages {
 public:
  virtual ~BillPreviewPages() = default;
  // Each page laid out 794 logical pixels wide.
  virtual QCoro::Task<std::vector<doc::ElementPtr>> pages(ProviderContainer& container, api::ReceiptDto receipt,
                                                          PosStrings texts, QDateTime now) = 0;
  virtual QCoro::Task<> print(ProviderContainer& container, std::vector<doc::ElementPtr> pages) = 0;
};
extern const Provider<std::shared_ptr<BillPreviewPages>> billPreviewPagesProvider;

inline constexpr qreal kA4PageWidth = 794;

}  // namespace ivrelt
