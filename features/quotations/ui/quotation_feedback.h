#pragma once
// What the quotation screens and dialogs share: their plain message bar and selling a quotation
// at the till.
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "core/api/generated/models/pos_quotations.h"
#include "core/state/provider_container.h"

namespace ivrelt {

// A plain message bar over the context's window.
void showSnack(QWidget* context, const QString& text);

// Puts an open or expired quotation on the till's bill and goes to the till while the context
// still stands; any other is refused with a message and the bill stays as it was.
QCoro::Task<> sellQuotationAtTill(QWidget* context, ProviderContainer& container, api::QuotationDto quotation);

}  // namespace ivrelt
