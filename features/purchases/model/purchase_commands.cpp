/*
 * Carries out the actions on one purchase order that need a confirmation or a dialog first.
 * Placing and cancelling ask, send the request through attemptCall and report a failure as
 * feedback; receiving, reviewing and returning are handed to launcher functions. An action that
 * went through ends in refresh(), which makes the order and its returns stale. This object may be
 * destroyed while a coroutine is suspended, so members are used after an await only once a
 * QPointer shows it still exists.
 */
#include "features/purchases/model/purchase_commands.h"

#include <QPointer>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/screen/feedback.h"
#include "core/screen/invalidator.h"
#include "features/purchases/public/purchase_providers.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

ConfirmRequest placeQuestion(const PosStrings& strings, const api::PurchaseOrderDetailDto& order) {
  ConfirmRequest request;
  request.confirmLabel = strings("sf.po.place");
  request.title = strings("sf.po.placeTitle", {{QStringLiteral("number"), order.number},
                                               {QStringLiteral("supplier"), order.supplier.name}});
  request.body = strings("sf.po.placeBody");
  return request;
}

ConfirmRequest cancelQuestion(const PosStrings& strings, const api::PurchaseOrderDetailDto& order) {
  ConfirmRequest request;
  request.confirmLabel = strings("sf.po.cancel");
  request.title = strings("sf.po.cancelTitle", {{QStringLiteral("number"), order.number}});
  request.body = strings("sf.po.cancelBody");
  request.danger = true;
  return request;
}

// Ready-made tasks, so that a launcher which opens nothing still returns something to await.
QCoro::Task<bool> answerFalse() { co_return false; }
QCoro::Task<> answerNothing() { co_return; }

}  // namespace

// Receiving and returning answer false here, so callers neither refresh nor go on to the price
// review.
PurchaseLaunchers standInLaunchers() {
  return {.receive = [](QWidget*, api::PurchaseOrderDetailDto, QString) { return answerFalse(); },
          .review = [](QWidget*, QString, QString) { return answerNothing(); },
          .returnGoods = [](QWidget*, api::PurchaseOrderDetailDto, QString) { return answerFalse(); }};
}

PurchaseCommands::PurchaseCommands(Deps deps, QString orderId, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), orderId_(std::move(orderId)) {}

// Uses orderId_, while place and cancel send order.id, so the order passed in must be the one this
// object was built for.
void PurchaseCommands::refresh() {
  deps_.invalidator.invalidate(purchaseProvider(orderId_));
  deps_.invalidator.invalidate(purchaseReturnsProvider(orderId_));
}

// Turns any exception into feedback and false, so callers only test a bool. The order in the reply
// is discarded; refresh() is what brings the page up to date.
QCoro::Task<bool> PurchaseCommands::attemptCall(QCoro::Task<api::PurchaseOrderDetailDto> call) {
  QPointer<PurchaseCommands> self(this);
  try {
    co_await apiCall(std::move(call));
    co_return true;
  } catch (...) {
    if (self) deps_.feedback.problem(std::current_exception());
  }
  co_return false;
}

QCoro::Task<> PurchaseCommands::place(api::PurchaseOrderDetailDto order) {
  QPointer<PurchaseCommands> self(this);
  const ConfirmRequest question = placeQuestion(t(this), order);
  const bool sure = co_await deps_.feedback.confirm(question);
  // Tested before deps_ is used again, since the page may have closed while the question was open.
  if (!self || !sure) co_return;
  // Created only after the confirmation, because a QCoro task starts running when it is called,
  // not when it is awaited.
  QCoro::Task<api::PurchaseOrderDetailDto> call = deps_.client->appShopPlacePurchase(order.id);
  const bool done = co_await attemptCall(std::move(call));
  if (self && done) refresh();
}

QCoro::Task<> PurchaseCommands::cancel(api::PurchaseOrderDetailDto order) {
  QPointer<PurchaseCommands> self(this);
  const ConfirmRequest question = cancelQuestion(t(this), order);
  const bool sure = co_await deps_.feedback.confirm(question);
  if (!self || !sure) co_return;
  QCoro::Task<api::PurchaseOrderDetailDto> call = deps_.client->appShopCancelPurchase(order.id);
  const bool done = co_await attemptCall(std::move(call));
  if (self && done) refresh();
}

QCoro::Task<> PurchaseCommands::receive(api::PurchaseOrderDetailDto order, QString currency) {
  QPointer<PurchaseCommands> self(this);
  if (!deps_.launchers.receive) co_return;
  // Copied into the frame: the page may go while the dialog is open.
  const PurchaseLaunchers launchers = deps_.launchers;
  QWidget* over = deps_.over;
  // Taken before the order is moved into the dialog, as the review afterwards still needs the id.
  const QString id = order.id;
  const bool recorded = co_await launchers.receive(over, std::move(order), currency);
  if (!self || !recorded) co_return;
  // Comes before the review, so the recorded delivery is refreshed without waiting for that second
  // dialog to close.
  refresh();
  // Every recorded delivery is followed by the review of the prices it may have changed.
  if (launchers.review) co_await launchers.review(over, id, currency);
}

QCoro::Task<> PurchaseCommands::reviewPrices(QString currency) {
  if (!deps_.launchers.review) co_return;
  // The copy keeps the function object, and anything its lambda captured, alive until the dialog
  // finishes. Nothing here touches a member after the await, so no QPointer is needed.
  const PurchaseLaunchers launchers = deps_.launchers;
  const QString id = orderId_;
  co_await launchers.review(deps_.over, id, currency);
}

QCoro::Task<> PurchaseCommands::returnGoods(api::PurchaseOrderDetailDto order, QString currency) {
  QPointer<PurchaseCommands> self(this);
  if (!deps_.launchers.returnGoods) co_return;
  const PurchaseLaunchers launchers = deps_.launchers;
  const bool recorded = co_await launchers.returnGoods(deps_.over, std::move(order), currency);
  // A return changes the order as well as its list of returns, and refresh() covers both; a
  // dismissed dialog leaves them alone.
  if (self && recorded) refresh();
}

}  // namespace ivrelt

#include "moc_purchase_commands.cpp"
