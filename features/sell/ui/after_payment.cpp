/*
 * Carries out what follows a finished payment. onPaid records the result with the till at once,
 * then starts the drawer, the receipt and the register reload as detached coroutines, so a slow
 * printer does not hold up the counter. Each coroutine copies what it needs into locals before it
 * first waits, and reports by a toast only if the screen still exists.
 */
#include "features/sell/ui/after_payment.h"

#include <QWidget>

#include "core/async/async.h"
#include "core/ui/feedback.h"
#include "core/ui/problem_text.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/printing/public/cash_drawer.h"
#include "features/printing/public/print_settings.h"
#include "features/printing/public/receipt_printing.h"
#include "features/printing/public/sounds.h"
#include "features/sell/model/after_payment.h"
#include "features/till/public/till_controller.h"
#include "l10n/strings.h"

namespace ivrelt {

AfterPayment::AfterPayment(ProviderContainer& container, QWidget* screen, std::function<void()> reload, Sounds* sounds)
    : QObject(screen), container_(container), screen_(screen), reload_(std::move(reload)), sounds_(sounds) {
  // The device settings load on first read; held from here, they are read by the time a
  // payment ends.
  printSub_ = container_.listen(printSettingsProvider, [](const PrintSettings&) {});
  drawerSub_ = container_.listen(drawerSettingsProvider, [](const DrawerSettings&) {});
}

AfterPayment::~AfterPayment() = default;

// `cash` only permits the drawer; openDrawerAfterCash still asks the drawer settings whether it
// opens. The receipt likewise prints here only when the print settings ask for it.
void AfterPayment::onPaid(const DoneInfo& info, bool cash) {
  (sounds_ != nullptr ? *sounds_ : Sounds::instance()).saleDone();
  container_.notifier(tillProvider).completed(info);
  if (cash) runDetached(openDrawerAfterCash());
  if (printsByItself(container_.read(printSettingsProvider))) runDetached(printDone(info));
  runDetached(container_.notifier(posContextProvider).reloadRegisters());
  if (reload_) reload_();
}

QCoro::Task<> AfterPayment::openDrawerAfterCash() {
  // Only locals after the first suspension: the screen (and this) may be gone by then.
  ProviderContainer& container = container_;
  // The QPointer turns null when the screen is deleted, which is how the code after the wait
  // learns that there is nowhere left to show a toast.
  const QPointer<QWidget> screen = screen_;
  const DrawerSettings drawer = container.read(drawerSettingsProvider);
  if (!drawerOpensAfter(true, drawer)) co_return;
  std::exception_ptr failure;
  try {
    co_await kickDrawer(container, drawer);
  } catch (...) {
    failure = std::current_exception();
  }
  // A drawer that opened needs no message, so only a failure with the screen still standing goes
  // on to the toast.
  if (!failure || !screen) co_return;
  QString error;
  try {
    std::rethrow_exception(failure);
  } catch (const ApiProblem& problem) {
    error = describeProblem(t(screen), problem);
  } catch (const std::exception& e) {
    // The drawer's own failures (no answer from the printer's port, a refused raw job) say
    // what went wrong in their message.
    error = QString::fromStdString(e.what());
  } catch (...) {
    error = describeProblem(t(screen), failure);
  }
  showToast(screen, t(screen)("desk.drawer.failed", {{QStringLiteral("error"), error}}), ToastTone::bad);
}

// `info` is taken by value because the coroutine runs on after onPaid has returned, when a
// reference to the caller's object could dangle.
QCoro::Task<> AfterPayment::printDone(DoneInfo info) {
  ProviderContainer& container = container_;
  const QPointer<QWidget> screen = screen_;
  const AsyncValue<PosContext>& read = container.read(posContextProvider);
  if (read.valueOrPrevious() == nullptr) co_return;
  // Copied into the coroutine's frame, since the provider's context may be replaced while the
  // print is awaited.
  const PosContext context = *read.valueOrPrevious();
  const DonePrint what = donePrintOf(info);
  if (what == DonePrint::nothing) co_return;
  std::exception_ptr failure;
  PrintOutcome outcome;
  try {
    // The choice made by donePrintOf decides which optional is dereferenced: a provisional print
    // needs info.receipt and carries the local number, the other branch needs info.orderId.
    if (what == DonePrint::provisional) {
      ReceiptPrintOptions options;
      options.provisional = true;
      options.localNumber = info.localNumber;
      outcome = co_await printReceipt(container, context, *info.receipt, options);
    } else {
      outcome = co_await printSaleReceipt(container, context, *info.orderId);
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!screen) co_return;
  const PosStrings texts = t(screen);
  if (failure) {
    showToast(screen, texts("desk.printer.failed", {{QStringLiteral("error"), describeProblem(texts, failure)}}),
              ToastTone::bad);
    co_return;
  }
  // printedToast may return nothing, and then the print ends without a message.
  if (const std::optional<QString> text = printedToast(outcome, texts)) showToast(screen, *text);
}

}  // namespace ivrelt

#include "moc_after_payment.cpp"
