/*
 * Turns a dialog's finished and destroyed signals into one answered signal on an object the
 * coroutine frame owns, so the wait can outlast the dialog it opened.
 */
#include "features/sell/ui/dialog_wait.h"

#include <QDialog>

#include <qcoro/qcorosignal.h>

#include <memory>

#include "core/ui/feedback.h"

namespace ivrelt {

QCoro::Task<> openAndWait(QDialog* dialog) {
  auto answer = std::make_unique<DialogAnswer>();
  DialogAnswer* raw = answer.get();
  QObject::connect(dialog, &QDialog::finished, raw, [raw] { emit raw->answered(false); });
  QObject::connect(dialog, &QObject::destroyed, raw, [raw] { emit raw->answered(false); });
  dialog->open();
  co_await qCoro(raw, &DialogAnswer::answered);
}

}  // namespace ivrelt
