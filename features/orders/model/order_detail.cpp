/*
 * Turns an order and the member's access into the values a detail pane draws, and keeps that order
 * current. orderDetailView is a plain calculation that settles permissions and derived values
 * first, because the menu, banners and card flags further down read them back from the same view.
 * OrderDetailLoader holds the loading state and signals its changes; its coroutine shows a saved
 * copy if nothing is on screen, then the service's answer, then stores that answer. A generation
 * number shared by reload and load makes an older coroutine give up once a newer one has begun.
 */
#include "features/orders/model/order_detail.h"

#include "core/access/shop_access.h"
#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/cache/stale_while_revalidate.h"
#include "core/db/app_database.h"

#include <QDebug>
#include <QPointer>
#include "core/format/dates.h"
#include "core/money/money.h"
#include "core/orders/order_labels.h"
#include "core/orders/order_money.h"
#include "features/orders/model/order_actions.h"
#include "l10n/mobile_strings.h"

namespace ivrelt {

namespace {

bool allows(const ShopAccess* access, const char* permission) {
  return access != nullptr && access->can(QString::fromLatin1(permission));
}

// An unknown status gives none, just as a missing shipment does, so the parcel rules below treat
// the two alike. The code is read back from the enum's JSON form, which is a string for known
// values.
std::optional<QString> shipmentStatusCode(const api::AppOrderDetailDto& order) {
  if (!order.shipment || order.shipment->status.isUnknown()) return std::nullopt;
  return QString::fromStdString(order.shipment->status.toJson().get<std::string>());
}

OrderMenuEntry menuEntry(OrderFlow flow, QString label, QString status = {}) {
  OrderMenuEntry entry;
  entry.flow = flow;
  entry.label = std::move(label);
  entry.status = std::move(status);
  return entry;
}

}  // namespace

// Worked through: 4 of 5 gives 40 against 40 and is good; 3 of 5 gives 30 against 40, then 6
// against 5, and is warn; 2 of 5 gives 4 against 5 and is bad. A total of zero or less has no
// ratio and gets the new-number label.
OrderBadge deliveryHistoryBadge(const MobileStrings& strings, qint64 delivered, qint64 total) {
  if (total <= 0) return {strings.newNumber(), Tone::neutral};
  // Compared in whole numbers: 4 of 5 is exactly 0.8, which a double may put below it.
  const Tone tone = delivered * 10 >= total * 8 ? Tone::good : delivered * 2 >= total ? Tone::warn : Tone::bad;
  return {strings.deliveryRecord(delivered, total), tone};
}

OrderDetailView orderDetailView(const MobileStrings& strings, const api::AppOrderDetailDto& order,
                                const ShopAccess* access) {
  OrderDetailView v;
  v.number = QStringLiteral("#") + order.orderNumber;
  v.status = {orderStatusLabel(strings, order.status), orderStatusTone(order.status)};
  v.payment = {paymentStatusLabel(strings, order.paymentStatus), paymentStatusTone(order.paymentStatus)};
  v.placed = strings.placedOn(shortDateTime(order.placedAt));

  const std::optional<QString> shipmentStatus = shipmentStatusCode(order);
  v.canUpdate = allows(access, "orders.update");
  // The order of these steps matters: the moves are filtered from the next statuses, and the
  // primary move is picked from the moves. Without the update permission the primary stays empty,
  // and so do its label and outline.
  v.next = nextStatusCodes(order);
  v.liveParcel = parcelIsLive(shipmentStatus);
  v.moves = manualMoves(v.next, shipmentStatus);
  if (v.canUpdate) v.primary = primaryMove(v.moves);
  // Cancelling is looked up in the next statuses, not in the manual moves, and has a permission of
  // its own, so a member may cancel without being able to update.
  v.canCancel = v.next.contains(QStringLiteral("CANCELLED")) && allows(access, "orders.cancel");
  const bool bookable = order.status == u"PENDING" || order.status == u"CONFIRMED" || order.status == u"PROCESSING";
  // A live parcel blocks booking whatever the permission; one that is no longer live does not, and
  // the menu entry then reads as a rebooking.
  v.canBook = !v.liveParcel && allows(access, "shipments.manage") && bookable;
  v.balanceDue = balanceDue(order.grandTotal, order.totalPaid);
  v.refundable = orders::refundableOnOrder(order.totalPaid, order.totalRefunded);
  v.flagged =
      order.fraudClassification && (*order.fraudClassification == api::AppOrderDetailDtoFraudClassification::review ||
                                    *order.fraudClassification == api::AppOrderDetailDtoFraudClassification::fraud);
  if (v.primary) {
    v.primaryLabel = moveLabel(strings, *v.primary);
    // A flagged order keeps its confirm button, only outlined; other primary moves look the same
    // whether flagged or not.
    v.primaryOutlined = v.flagged && *v.primary == u"CONFIRMED";
  }

  const bool canRefund = allows(access, "orders.refund") && v.refundable > Decimal();
  v.paymentFlow = v.canUpdate && v.balanceDue > Decimal();
  v.refundFlow = canRefund;
  if (v.canUpdate) {
    for (const QString& status : v.moves) {
      // Cancelling has its own entry below with its own permission, and the primary move is
      // already offered as a button, so neither is repeated here.
      if (status == u"CANCELLED" || (v.primary && status == *v.primary)) continue;
      v.menu.push_back(menuEntry(OrderFlow::move, moveLabel(strings, status), status));
    }
  }
  if (v.canBook)
    v.menu.push_back(menuEntry(OrderFlow::book, order.shipment ? strings.rebookCourier() : strings.bookCourier()));
  if (v.paymentFlow) v.menu.push_back(menuEntry(OrderFlow::payment, strings.recordPayment()));
  if (v.refundFlow) v.menu.push_back(menuEntry(OrderFlow::refund, strings.recordRefund()));
  if (v.canCancel) {
    OrderMenuEntry cancel = menuEntry(OrderFlow::cancel, strings.actCancel(), QStringLiteral("CANCELLED"));
    cancel.danger = true;
    // Must be worked out before the entry is added: a divider is wanted only when something stands
    // above it.
    cancel.dividerBefore = !v.menu.empty();
    v.menu.push_back(cancel);
  }

  if (order.cancelReason && !order.cancelReason->isEmpty() && order.status == u"CANCELLED") {
    v.banners.push_back({strings.cancelledBecause(*order.cancelReason), Tone::neutral, std::nullopt});
  }
  if (order.reviewRequired.value_or(false)) {
    v.banners.push_back(
        {strings.reviewRequiredBanner(order.reviewReason.value_or(QString())), Tone::warn, std::nullopt});
  }
  // The banner depends on the number alone; the id may still be absent, and the banner then has no
  // order to open.
  if (order.duplicateOfNumber) {
    v.banners.push_back({strings.duplicateOf(*order.duplicateOfNumber), Tone::warn, order.duplicateOfId});
  }
  if (v.liveParcel && (order.status == u"PROCESSING" || order.status == u"SHIPPED")) {
    v.banners.push_back({strings.courierDrivenHint(), Tone::info, std::nullopt});
  }

  const bool hasPayments = order.payments && !order.payments->empty();
  // Payments that came with the order show the card even to a member without the read permission.
  v.paymentsCard = allows(access, "payments.read") || hasPayments;
  v.fraudCard = order.fraud.has_value();
  v.timelineCard = order.history && !order.history->empty();
  v.parcelsCard = allows(access, "shipments.read");
  v.canRefundThroughGateway = allows(access, "payments.refund");
  v.canReadCustomers = allows(access, "customers.read");
  return v;
}

OrderDetailLoader::OrderDetailLoader(OrderDetailSource source, QString orderId, QObject* parent)
    : QObject(parent), source_(std::move(source)), orderId_(std::move(orderId)) {}

void OrderDetailLoader::reload() {
  // Raising the number makes any load still waiting stop at its next check, so a slow old answer
  // can't overwrite a newer one. An earlier failure stays in the state until a fetch succeeds.
  const int generation = ++generation_;
  state_.loading = true;
  // Until the service answers, what is shown may be out of date.
  state_.fresh = false;
  emit changed();
  runDetached(load(generation));
}

QCoro::Task<> OrderDetailLoader::load(int generation) {
  // The loader may be destroyed while the coroutine waits. Everything needed across a wait is
  // therefore copied into locals, and members are touched only after the guard has been checked.
  QPointer<OrderDetailLoader> self(this);
  const OrderDetailSource source = source_;
  const QString id = orderId_;
  const QString key = QStringLiteral("order:") + id;
  const std::optional<QString> shop = source.activeShop ? source.activeShop() : std::nullopt;
  const bool cache = shop.has_value() && source.database != nullptr;
  // The saved copy is read only while nothing is shown, so a refresh leaves the order on screen
  // until the service answers.
  if (cache && !state_.order) {
    try {
      const std::optional<CachedJson> row = co_await source.database->readJson(*shop, key);
      if (!self || generation != generation_) co_return;
      if (row && !state_.order) {
        if (std::optional<Json> object = cache_detail::storedObject(row->json)) {
          state_.order = api::AppOrderDetailDto::fromJson(*object);
          state_.fresh = false;
          emit changed();
        }
      }
    } catch (...) {
      // A copy the program cannot read is as good as none: the service's replaces it.
    }
    // Needed again here because a failed read jumps past the check inside the try block.
    if (!self || generation != generation_) co_return;
  }
  try {
    api::AppOrderDetailDto order = co_await apiCall(source.client->appOrdersDetail(id));
    if (!self || generation != generation_) co_return;
    // Copied, not moved, because the same order is handed on to the store step below.
    state_.order = order;
    state_.fresh = true;
    state_.failure = nullptr;
    state_.loading = false;
    emit changed();
    // Saving comes after the signal, so the screen doesn't wait for the database. storeOrder is
    // static and owns its arguments, so it can finish without the loader, and its own catch keeps
    // a failed write from being reported as a failed fetch.
    if (cache) co_await storeOrder(source.database, *shop, key, std::move(order));
  } catch (...) {
    if (!self || generation != generation_) co_return;
    // The order and its fresh flag are left alone: a saved copy stays visible and counts as stale.
    state_.failure = std::current_exception();
    state_.loading = false;
    emit changed();
  }
}

QCoro::Task<> OrderDetailLoader::storeOrder(std::shared_ptr<AppDatabase> database, QString shop, QString key,
                                            api::AppOrderDetailDto order) {
  try {
    co_await database->writeJson(shop, key, cache_detail::encodeText(order.toJson()));
  } catch (...) {
    // The order is on screen; the next opening fetches it again.
    qWarning("order copy not saved");
  }
}

}  // namespace ivrelt

#include "moc_order_detail.cpp"
