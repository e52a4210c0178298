#pragma once
// What the detail pane of one online order shows and offers, worked out from the order and the
// member's access on every redraw; and the loader of the order (saved copy first, then fresh).
#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/orders_detail.h"
#include "core/money/decimal.h"
#include "core/ui/tone.h"

namespace ivrelt {

class AppDatabase;
class MobileStrings;
struct ShopAccess;

namespace api {
class AppClient;
}

struct OrderBadge {
  QString label;
  Tone tone = Tone::neutral;
  friend bool operator==(const OrderBadge&, const OrderBadge&) = default;
};

// A phone's courier record: delivered of total, good from 80 %, warn from 50 %.
OrderBadge deliveryHistoryBadge(const MobileStrings& strings, qint64 delivered, qint64 total);

enum class OrderFlow { move, book, payment, refund, cancel };

struct OrderMenuEntry {
  OrderFlow flow = OrderFlow::move;
  QString status;  // for a move
  QString label;
  bool danger = false;
  bool dividerBefore = false;
  friend bool operator==(const OrderMenuEntry&, const OrderMenuEntry&) = default;
};

struct OrderBanner {
  QString text;
  Tone tone = Tone::neutral;
  // The order it leads to; none for a banner without action.
  std::optional<QString> openOrderId;
  friend bool operator==(const OrderBanner&, const OrderBanner&) = default;
};

struct OrderDetailView {
  // Header.
  QString number;  // "#1042"
  OrderBadge status;
  OrderBadge payment;
  QString placed;  // "Placed 15/12/2026, 14:00"

  // Derived values.
  bool canUpdate = false;
  QStringList next;
  bool liveParcel = false;
  QStringList moves;
  std::optional<QString> primary;
  QString primaryLabel;
  bool primaryOutlined = false;
  bool canCancel = false;
  bool canBook = false;
  Decimal balanceDue;
  Decimal refundable;
  bool flagged = false;

  std::vector<OrderMenuEntry> menu;
  std::vector<OrderBanner> banners;

  // The cards and what they are given.
  bool paymentFlow = false;  // the payments card's record-payment button
  bool refundFlow = false;
  bool paymentsCard = false;
  bool fraudCard = false;
  bool timelineCard = false;
  bool parcelsCard = false;
  bool canRefundThroughGateway = false;  // "payments.refund"
  bool canReadCustomers = false;
};

// `access` is null while the member's access is loading: every permission counts as missing.
OrderDetailView orderDetailView(const MobileStrings& strings, const api::AppOrderDetailDto& order,
                                const ShopAccess* access);

// The two columns stand side by side from this width of the scrolling area.
inline constexpr int kOrderTwoColumnsFrom = 900;

// One order as the pane shows it: the copy saved on this device at once, then the service's,
// which replaces the saved one. The pane asks `reload` from its refresh and retry; a failure
// after a copy keeps the copy on screen, marked stale.
struct OrderDetailState {
  std::optional<api::AppOrderDetailDto> order;
  bool fresh = false;
  std::exception_ptr failure;
  bool loading = false;

  bool stale() const { return order && (failure || !fresh); }
};

struct OrderDetailSource {
  std::shared_ptr<api::AppClient> client;
  std::shared_ptr<AppDatabase> database;
  std::function<std::optional<QString>()> activeShop;
};

// The pane's own loader until it reads the orders list's detail provider; it caches under the
// same "order:" key that the actions write.
class OrderDetailLoader : public QObject {
  Q_OBJECT

 public:
  OrderDetailLoader(OrderDetailSource source, QString orderId, QObject* parent = nullptr);

  const OrderDetailState& state() const { return state_; }
  const QString& orderId() const { return orderId_; }
  // Reads again: the saved copy (when nothing is shown yet), then the service.
  void reload();

 signals:
  void changed();

 private:
  QCoro::Task<> load(int generation);
  static QCoro::Task<> storeOrder(std::shared_ptr<AppDatabase> database, QString shop, QString key,
                                  api::AppOrderDetailDto order);

  OrderDetailSource source_;
  QString orderId_;
  OrderDetailState state_;
  int generation_ = 0;
};

}  // namespace ivrelt
