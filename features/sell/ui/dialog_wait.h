#pragma once
// Opening one of the till's own dialogs and waiting for it to close.
#include <qcoro/qcorotask.h>

class QDialog;

namespace ivrelt {

// Opens the dialog (window-modal) and completes when it finishes, or when it goes without
// finishing (its window closed under it), so the awaiting caller never hangs.
QCoro::Task<> openAndWait(QDialog* dialog);

}  // namespace ivrelt
