/*
 * Runs the actions offered on one sale: printing its receipt again, releasing its due and opening
 * it on the till to add items. Each is a coroutine that can outlive this object, so each keeps a
 * QPointer to it and checks that before touching deps_ after a wait. Failures thrown by the
 * awaited work end up in the feedback as a problem notice.
 */
#include "features/sales/model/sale_commands.h"

#include <QPointer>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/money/money.h"
#include "core/screen/feedback.h"
#include "core/screen/invalidator.h"
#include "features/pos/public/pos_context.h"
#include "features/sales/model/sales_providers.h"
#include "features/till/public/bill_panel_model.h"
#include "features/till/public/till_controller.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

ConfirmRequest releaseQuestion(const PosStrings& strings, const QString& amount) {
  ConfirmRequest request;
  request.confirmLabel = strings("sales.releaseDue");
  request.title = strings("sales.releaseTitle", {{QStringLiteral("amount"), amount}});
  request.body = strings("sales.releaseBody", {{QStringLiteral("amount"), amount}});
  return request;
}

}  // namespace

SaleCommands::SaleCommands(Deps deps, QString saleId, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), saleId_(std::move(saleId)) {}

QCoro::Task<> SaleCommands::reprint(PosContext context) {
  QPointer<SaleCommands> self(this);
  try {
    co_await deps_.printReceipt(std::move(context), saleId_);
  } catch (...) {
    if (self) deps_.feedback.problem(std::current_exception());
  }
}

// Asks first, and sends nothing if the answer is no. The question shows the amount due on the sale
// passed in, while the closing notice shows what the service says it released.
QCoro::Task<> SaleCommands::releaseDue(api::SaleDetailDto sale) {
  QPointer<SaleCommands> self(this);
  const PosStrings strings = t(this);
  const QString amount = money(sale.amountDue, sale.currency);
  const QString id = saleId_;
  const bool confirmed = co_await deps_.feedback.confirm(releaseQuestion(strings, amount));
  if (!self || !confirmed) co_return;
  try {
    const api::ReleaseDueResultDto result = co_await apiCall(deps_.client->appPosReleaseDue(id));
    if (!self) co_return;
    deps_.feedback.toast(
        strings("sales.releaseDone", {{QStringLiteral("amount"), money(result.released, sale.currency)}}),
        ToastTone::good);
    // Marks the cached sale as stale after the release, so its watchers don't keep the old due.
    deps_.invalidator.invalidate(saleProvider(id));
  } catch (...) {
    if (self) deps_.feedback.problem(std::current_exception());
  }
}

// True means the till has started adding to this sale. Every other outcome gives false, as do an
// exception and this object being gone after the wait.
QCoro::Task<bool> SaleCommands::addItems() {
  QPointer<SaleCommands> self(this);
  const QString id = saleId_;
  try {
    using Outcome = TillController::AddToOutcome;
    const Outcome outcome = co_await deps_.till.openAddTo(id);
    if (!self) co_return false;
    if (outcome == Outcome::notAllowed) deps_.feedback.toast(t(this)("addTo.notAllowed"), ToastTone::bad);
    if (outcome == Outcome::billFrozen) {
      // A bill being paid stays on the till, and says why.
      const std::optional<QString> frozen = billRefusal(deps_.till.state());
      // If billRefusal() names no reason, the general "being paid" text is used, so the refusal is
      // still explained.
      deps_.feedback.toast(t(this)(frozen.value_or(QStringLiteral("bill.whilePaying"))), ToastTone::bad);
    }
    co_return outcome == Outcome::started;
  } catch (...) {
    if (self) deps_.feedback.problem(std::current_exception());
  }
  co_return false;
}

}  // namespace ivrelt

#include "moc_sale_commands.cpp"
