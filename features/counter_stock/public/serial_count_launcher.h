#pragma once
// The serial count of one stock level belongs to stock control; the stock screen opens it
// through this launcher. Until stock control installs its dialog, a plain stand-in says that
// counting by serial is not here yet and answers false.
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

#include "core/api/generated/models/inventory.h"

namespace ivrelt {

class ProviderContainer;

// Answers true when a count was saved.
using SerialCountLauncher =
    std::function<QCoro::Task<bool>(QWidget* context, ProviderContainer& container, api::StockLevelDto level)>;

// Installed once at start-up by the area that owns the dialog; an empty one brings the stand-in back.
void setSerialCountLauncher(SerialCountLauncher launcher);
QCoro::Task<bool> showSerialCountDialog(QWidget* context, ProviderContainer& container, api::StockLevelDto level);

}  // namespace ivrelt
