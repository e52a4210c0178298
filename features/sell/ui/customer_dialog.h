#pragma once
// The bill's customer: pick a known one (recent or searched) or type in a new one. Modal; every
// pick, edit and removal reaches the bill through the till at once, so a dialog dismissed by
// Escape leaves the bill as it stands.
#include <qcoro/qcorotask.h>

class QWidget;

namespace ivrelt {

class ProviderContainer;

// Completes when the dialog closes.
QCoro::Task<> showCustomerDialog(QWidget* context, ProviderContainer& container);

}  // namespace ivrelt
