#pragma once
// The quotation picker the till opens: open and expired quotations, one chosen and sold at the till.
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/state/provider_container.h"

namespace ivrelt {

// Completes when the picker closes; a chosen quotation is then on the till's bill.
QCoro::Task<> showQuotationPicker(QWidget* context, ProviderContainer& container);

}  // namespace ivrelt
