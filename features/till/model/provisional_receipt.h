#pragma once
// The receipt of a sale kept in the offline queue, built on the device from the bill so that the
// customer leaves with a paper; also the till's bill preview.
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

#include "core/api/generated/models/pos_sales.h"
#include "core/money/decimal.h"
#include "features/pos/public/pos_context.h"
#include "features/till/model/cart.h"
#include "features/till/model/pay_math.h"

namespace ivrelt {

// The receipt as the service would print it, numbered with the key's local number and marked
// "PENDING_SYNC". Change is put on the cash rows only, first row first; what they cannot take
// is shown on none. The store block has no address, logo or BIN.
api::ReceiptDto provisionalReceipt(const CartState& cart, const Decimal& change, const QDateTime& soldAt,
                                   const PosContext& context, const QString& idempotencyKey,
                                   const std::optional<QString>& registerName, const QList<TenderRecord>& tenders,
                                   const Decimal& total);

}  // namespace ivrelt
