#pragma once
// The dialog that makes a product at the till for a code the shop does not know yet. Modal; its
// result is the new product's sellable variant, or none when it was cancelled or dismissed.
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

#include "core/api/generated/models/pos_counter.h"
#include "core/state/provider_container.h"

namespace ivrelt {

QCoro::Task<std::optional<api::CounterItemDto>> showQuickProduct(QWidget* context, ProviderContainer& container,
                                                                 QString registerId, QString code);

}  // namespace ivrelt
