/*
 * Connects the orders area to the rest of the app. registerOrders runs first and stores plain
 * functions and lambdas; the detail pane, the list frame and the phone order screen are built
 * later, when one of them is called with a container. A pane gets its reads, writes and navigation
 * as functions in OrderDetailDeps, so it reaches the router, the courier dialog and the refund
 * flow through them. News travels back by marking providers stale, whether it comes from the
 * pane's own actions or from the shipping and transactions hooks.
 */
#include "features/orders/orders_feature.h"

#include <QDesktopServices>
#include <QPointer>

#include <memory>
#include <optional>
#include <utility>

#include "app/registry/feature_registry.h"
#include "app/registry/unsaved_edits_guard.h"
#include "app/router/router_provider.h"
#include "core/access/shop_access.h"
#include "core/form/unsaved_edits.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/form_dialog.h"
#include "features/home/public/home_data.h"
#include "features/orders/model/order_invoice_print.h"
#include "features/orders/model/orders_list.h"
#include "features/orders/ui/order_cards.h"
#include "features/orders/ui/order_detail_pane.h"
#include "features/orders/ui/order_serials_card.h"
#include "features/orders/ui/orders_screen.h"
#include "features/orders/ui/phone_order_screen.h"
#include "features/shipping/public/book_courier_dialog.h"
#include "features/shipping/public/shipping_hooks.h"
#include "features/transactions/public/gateway_refund.h"
#include "l10n/mobile_strings.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// What an order's action changed, told to the container: its row patched into every loaded
// list, and what reads it marked stale.
class ContainerOrderRefresh final : public OrderRefresh {
 public:
  // Keeps a reference, so the container has to outlive the pane that shares this object.
  explicit ContainerOrderRefresh(ProviderContainer& container) : container_(container) {}
  void publishRow(const api::AppOrderDetailDto& order) override {
    container_.notifier(orderChangesProvider).publish(rowFromDetail(order));
  }
  // Detail and shipments are keyed by order id, so another order's reads stay as they are; counts,
  // lists and home are marked without a key.
  void invalidateDetail(const QString& orderId) override { container_.invalidate(orderDetailProvider(orderId)); }
  void invalidateShipments(const QString& orderId) override { container_.invalidate(orderShipmentsProvider(orderId)); }
  void invalidateCounts() override { container_.invalidate(orderCountsProvider); }
  void invalidateLists() override { container_.invalidate(ordersListProvider); }
  void invalidateHome() override { container_.invalidate(homeProvider); }

 private:
  ProviderContainer& container_;
};

// True means the draft may go. A pane that no longer exists has no draft to ask about, so the
// answer is true at once. The pointer is taken by value because the coroutine can outlive the
// caller's copy.
QCoro::Task<bool> askToDropNote(QPointer<QWidget> pane) {
  if (!pane) co_return true;
  const bool drop = co_await askDiscardEdits(pane);
  co_return drop;
}

// The lambdas below capture the container as a plain pointer and run long after this function has
// returned, so the container must live longer than the pane.
QWidget* orderDetailPane(ProviderContainer& c, const QString& orderId, QWidget* parent) {
  ProviderContainer* container = &c;
  OrderDetailDeps deps;
  // Client and database are read once, here. The active shop is a function instead, so each call
  // gets the shop that is active at that moment.
  deps.source = OrderDetailSource{.client = c.read(apiProvider),
                                  .database = c.read(databaseProvider),
                                  .activeShop = [container] { return container->read(activeShopIdProvider); }};
  deps.refresh = std::make_shared<ContainerOrderRefresh>(c);
  deps.open = [container](const QString& route) { container->read(routerProvider)->go(route); };
  deps.openLink = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  // The capture lives in the lambda object and not in the coroutine's frame, so it is read before
  // the first suspension; the order is taken by value and stays in the frame.
  deps.printInvoice = [container](QWidget* screen, api::AppOrderDetailDto order) -> QCoro::Task<> {
    QString name;
    std::optional<QString> phone;
    // The store is null until it has been loaded once. The invoice is printed even then, with an
    // empty name and no phone.
    if (const api::StoreDto* store = container->read(storeProvider).valueOrPrevious()) {
      name = store->name;
      phone = store->contactPhone;
    }
    co_await printOrderInvoice(*container, std::move(order), l10n(screen), name, phone);
  };
  deps.bookCourier = [container](QWidget* screen, api::AppOrderDetailDto order) {
    return showBookCourierDialog(screen, *container, std::move(order));
  };
  deps.gatewayRefund = [container](QWidget* screen, GatewayRefundRequest request) -> QCoro::Task<bool> {
    // The pane learns just whether a reply came back: a reply of any content gives true, none
    // gives false.
    const std::optional<api::RefundResponseDto> reply = co_await refundThroughGateway(
        screen, *container, request.provider, request.currency, request.orderId, request.most);
    co_return reply.has_value();
  };
  // The dependencies are moved away here, so they must be complete before this line.
  auto* pane = new OrderDetailPane(std::move(deps), orderId, parent);
  // A note being typed is the pane's draft: picking another order asks before it is dropped.
  c.read(unsavedEditsProvider)->add(pane->notesCard()->draft(), [shown = QPointer<QWidget>(pane)] {
    return askToDropNote(shown);
  });
  // The member's rights decide what the pane offers, as they load and whenever they change.
  auto* watch = new Watch(pane, c);
  const QPointer<OrderDetailPane> shown(pane);
  // The slot holds a guarded pointer, so an access change that arrives after the pane is gone does
  // nothing.
  watch->on(accessProvider, [shown](const AsyncValue<std::optional<ShopAccess>>& access) {
    if (!shown) return;
    // During a reload this is still the last known access, so the pane's actions do not vanish and
    // return. Access not yet loaded and a member without access both reach the pane as nullopt.
    const std::optional<ShopAccess>* value = access.valueOrPrevious();
    shown->setAccess(value != nullptr ? *value : std::nullopt);
  });
  return pane;
}

// Copies shipping's question field by field into the cancel dialog's request and passes the
// dialog's answer back unchanged. A field added to ParcelCancelQuestion has to be copied here too,
// or it is silently lost.
QCoro::Task<std::optional<QString>> askParcelCancel(QWidget* screen, ParcelCancelQuestion question) {
  CancelRequest request;
  request.title = question.title;
  request.body = question.body;
  request.reasonLabel = question.reasonLabel;
  request.keepLabel = question.keepLabel;
  request.requireReason = question.requireReason;
  request.request = question.request;
  request.write = question.write;
  request.stored = question.stored;
  co_return co_await confirmCancel(screen, request);
}

// A payment of the order was asked about again or refunded on the payments page.
void paymentOrderChanged(ProviderContainer& container, const std::optional<QString>& orderId) {
  // The list is marked in either case; a payment without an order id has no detail to mark.
  container.invalidate(ordersListProvider);
  if (orderId) container.invalidate(orderDetailProvider(*orderId));
}

// A parcel changed on the shipments page: the order's own screens show it.
void parcelOrderChanged(ProviderContainer& container, const QString& orderId) {
  container.invalidate(orderDetailProvider(orderId));
  container.invalidate(orderShipmentsProvider(orderId));
  container.invalidate(ordersListProvider);
  container.invalidate(orderCountsProvider);
}

}  // namespace

void registerOrders(FeatureRegistry& registry) {
  setOrderDetailFactory(orderDetailPane);
  // These functions capture nothing, so they can be set before a container exists; orderChanged is
  // given its container on each call.
  setShippingHooks({.askCancel = askParcelCancel,
                    .askNote = askNote,
                    .writeNote = askNoteAndWrite,
                    .orderChanged = parcelOrderChanged});
  setTransactionsHooks({.orderChanged = paymentOrderChanged});
  // The list is the frame of its child: moving between orders keeps the list, its selection
  // and its search, and only the detail pane is made anew.
  registry.addFrame(
      QStringLiteral("/orders"), [](ProviderContainer& c, const RouteMatch& match, QWidget* childArea) -> QWidget* {
        ProviderContainer* container = &c;
        OrdersScreenSetup setup;
        setup.open = [container](const QString& location) { container->read(routerProvider)->go(location); };
        setup.childArea = childArea;
        return new OrdersScreen(c, match, std::move(setup));
      });
  // An order from a chat thread comes with the thread and the contact's name.
  registry.addPage(QStringLiteral("/orders/new"), [](ProviderContainer& c, const RouteMatch& match) -> QWidget* {
    const std::optional<QString> thread = match.query.value(QStringLiteral("thread"));
    const std::optional<QString> name = match.query.value(QStringLiteral("name"));
    // An empty thread counts as none: thread=t1 passes t1 on, while thread= passes nullopt. The
    // name is handed over as it was read.
    return new PhoneOrderScreen(c, thread && !thread->isEmpty() ? thread : std::nullopt, name);
  });
  // The guard is tied to its page by the same path text, so a renamed path has to change in both
  // calls.
  registry.addExitGuard(QStringLiteral("/orders/new"), unsavedEditsGuard());
  registry.addPage(QStringLiteral("/orders/:id"), [](ProviderContainer& c, const RouteMatch& match) -> QWidget* {
    // For /orders/abc the parameter is "abc". The pane is made without a parent, so whoever
    // receives the page has to place it.
    return makeOrderDetail(c, match.param(QStringLiteral("id")), nullptr);
  });
  registry.addExitGuard(QStringLiteral("/orders/:id"), unsavedEditsGuard());
}

}  // namespace ivrelt
