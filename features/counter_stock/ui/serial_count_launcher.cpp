/*
 * Holds one replaceable launcher for the serial count and falls back to a notice when none is set.
 * A caller awaits the dialog function and gets true only from an installed launcher, since the
 * fallback ends in false.
 */
#include "features/counter_stock/public/serial_count_launcher.h"

#include <QPointer>

#include <utility>

#include "core/ui/feedback.h"
#include "features/counter_stock/model/stock_model.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

SerialCountLauncher& installed() {
  static SerialCountLauncher launcher;
  return launcher;
}

ConfirmRequest serialNotice(const PosStrings& s, const api::StockLevelDto& level) {
  return {.confirmLabel = s("desk.close"),
          .title = s("sc.bySerial") + QStringLiteral(" · ") + levelName(level),
          .body = s("desk.stock.serialSoon")};
}

QCoro::Task<bool> standIn(QWidget* context, ProviderContainer&, api::StockLevelDto level) {
  if (context == nullptr) co_return false;
  // Nothing to count here: the question only tells, and either answer closes it.
  co_await confirm(context, serialNotice(t(context), level));
  co_return false;
}

}  // namespace

void setSerialCountLauncher(SerialCountLauncher launcher) { installed() = std::move(launcher); }

QCoro::Task<bool> showSerialCountDialog(QWidget* context, ProviderContainer& container, api::StockLevelDto level) {
  // The copy lives in this coroutine's frame, so the callable and its captures outlast the dialog
  // even if another launcher is set meanwhile.
  const SerialCountLauncher launcher = installed() ? installed() : SerialCountLauncher(standIn);
  co_return co_await launcher(context, container, std::move(level));
}

}  // namespace ivrelt
