#pragma once
// Starts an exchange: find an earlier counter sale, choose what comes back, hand the draft to the
// till. Modal; nothing reaches the till before "Continue", and the service is only read.
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace ivrelt {

class ProviderContainer;

// `search` (a scanned receipt number) is searched for at once. Completes when the dialog closes.
QCoro::Task<> showExchangeDialog(QWidget* context, ProviderContainer& container, std::optional<QString> search);

}  // namespace ivrelt
