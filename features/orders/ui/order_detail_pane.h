#pragma once
// One online order beside the orders list: its header with the main move and the more-actions
// menu, the banners, and the cards in two columns from 900 logical pixels. Built from the order
// id and narrow dependencies; the orders screen's detail side makes one per opened order.
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/access/shop_access.h"
#include "core/api/generated/models/orders_detail.h"
#include "core/api/generated/models/shipping.h"
#include "core/ui/live.h"
#include "features/orders/model/order_actions.h"
#include "features/orders/model/order_detail.h"
#include "features/orders/ui/order_actions_dialogs.h"

class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace ivrelt {

class BusyButton;
class OrderBannerStrip;
class OrderCustomerCard;
class OrderFraudCard;
class OrderItemsCard;
class OrderNotesCard;
class OrderParcelsCard;
class OrderPaymentsCard;
class OrderSerialsCard;
class OrderShipmentCard;
class OrderTimelineCard;
class PageStates;
class StatusBadge;

// What the gateway refund dialog is opened with; the dialog sends the refund itself.
struct GatewayRefundRequest {
  QString provider;  // the payment's provider code
  QString gatewayName;
  QString currency;
  QString orderId;
  Decimal most;
};
// True when a refund was sent.
using GatewayRefundLauncher = std::function<QCoro::Task<bool>(QWidget* screen, GatewayRefundRequest request)>;

// The dialogs the flows ask, replaceable by a test's script.
struct OrderDetailDialogs {
  std::function<QCoro::Task<bool>(QWidget*, QString number, QString status)> confirmMove = ivrelt::confirmMove;
  std::function<QCoro::Task<std::optional<QString>>(QWidget*, CancelRequest)> confirmCancel = ivrelt::confirmCancel;
  std::function<QCoro::Task<std::optional<AmountEntry>>(QWidget*, AmountRequest)> askAmount = ivrelt::askAmount;
};

struct OrderDetailDeps {
  OrderDetailSource source;
  std::shared_ptr<OrderRefresh> refresh;
  std::function<void(const QString& route)> open = {};
  // Links are opened only after safeLink; without a hook, in the system's handler.
  std::function<void(const QUrl&)> openLink = {};
  // The invoice print; failures reach the pane, which shows them.
  std::function<QCoro::Task<>(QWidget* screen, api::AppOrderDetailDto order)> printInvoice = {};
  // The courier booking dialog: true when it booked. Without it, booking is not offered.
  std::function<QCoro::Task<bool>(QWidget* screen, api::AppOrderDetailDto order)> bookCourier = {};
  // The gateway refund dialog; without it the card's button does nothing.
  GatewayRefundLauncher gatewayRefund = {};
  OrderDetailDialogs dialogs = {};
};

class OrderDetailPane : public Live<QWidget> {
  Q_OBJECT

 public:
  OrderDetailPane(OrderDetailDeps deps, QString orderId, QWidget* parent = nullptr);
  ~OrderDetailPane() override;

  const QString& orderId() const { return orderId_; }
  // None while the member's access is loading: every permission counts as missing.
  void setAccess(std::optional<ShopAccess> access);
  // The refresh button: the order, its parcels and its serial numbers load again.
  void refresh();

  const OrderDetailState& state() const;
  const std::optional<OrderDetailView>& view() const { return view_; }
  bool twoColumns() const { return twoColumns_; }
  QWidget* shownPart() const;
  BusyButton* mainMove() const;
  QMenu* moreMenu() const { return menu_; }
  QToolButton* moreButton() const { return more_; }
  QToolButton* refreshButton() const { return refresh_; }
  QToolButton* printButton() const { return print_; }
  QLabel* staleMark() const { return cloud_; }
  QLabel* numberLabel() const { return number_; }
  std::vector<OrderBannerStrip*> shownBanners() const;
  // The cards in the order they stand, top to bottom (one column) or main then side.
  std::vector<QWidget*> cardOrder() const;
  OrderCustomerCard* customerCard() const { return customer_; }
  OrderFraudCard* fraudCard() const { return fraud_; }
  OrderShipmentCard* shipmentCard() const { return shipment_; }
  OrderParcelsCard* parcelsCard() const { return parcels_; }
  OrderItemsCard* itemsCard() const { return items_; }
  OrderPaymentsCard* paymentsCard() const { return payments_; }
  OrderNotesCard* notesCard() const { return notes_; }
  OrderTimelineCard* timelineCard() const { return timeline_; }
  OrderSerialsCard* serialsCard() const { return serials_; }

  // The flows, as the header, the menu and the cards run them.
  QCoro::Task<> moveFlow(QString status);
  QCoro::Task<> cancelFlow();
  QCoro::Task<> paymentFlow();
  QCoro::Task<> refundFlow();
  QCoro::Task<> bookFlow();
  QCoro::Task<> printFlow();

 protected:
  void render() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class PaneRefresh;
  QCoro::Task<> doMove(QString id, QString status, QString number);
  QCoro::Task<> doCancel(QString id, std::optional<QString> reason);
  QCoro::Task<> doPayment(QString id, AmountEntry entry);
  QCoro::Task<> doRefund(QString id, AmountEntry entry);
  QCoro::Task<> doPrint(api::AppOrderDetailDto order);
  QCoro::Task<> fraudFeedback(bool isFraud);
  QCoro::Task<> doFraudFeedback(QString id, bool isFraud);
  QCoro::Task<bool> saveNote(QString text);
  QCoro::Task<> gatewayRefund(api::PaymentDto payment);
  QCoro::Task<> loadParcels(int generation);
  void reloadParcels();
  void fill(const api::AppOrderDetailDto& order);
  void fillMenu(const OrderDetailView& view);
  void arrange();
  void remakeSerials(const api::AppOrderDetailDto& order, bool canUpdate);
  OrderActions actions() const;
  const api::AppOrderDetailDto* order() const;

  OrderDetailDeps deps_;
  QString orderId_;
  std::optional<ShopAccess> access_;
  std::optional<OrderDetailView> view_;
  OrderDetailLoader* loader_;
  std::optional<std::vector<api::ShipmentDto>> parcelList_;
  int parcelsGeneration_ = 0;
  bool twoColumns_ = false;
  std::optional<QString> serialsStatus_;
  // The status move and the note save: each held while its outcome is unknown.
  OpeningKey moveKey_;
  OpeningKey noteKey_;

  PageStates* states_;
  QLabel* number_;
  StatusBadge* status_;
  StatusBadge* payment_;
  QLabel* placed_;
  QLabel* cloud_;
  QToolButton* refresh_;
  QToolButton* print_;
  QToolButton* more_;
  QMenu* menu_;
  BusyButton* primaryFilled_;
  BusyButton* primaryOutlined_;
  QScrollArea* scroll_;
  QWidget* bannersBox_;
  std::vector<OrderBannerStrip*> banners_;
  QWidget* columnsHost_;
  QVBoxLayout* main_;
  QVBoxLayout* side_;
  QWidget* sideBox_;
  OrderCustomerCard* customer_;
  OrderFraudCard* fraud_;
  OrderShipmentCard* shipment_;
  OrderParcelsCard* parcels_;
  OrderItemsCard* items_;
  QPointer<OrderSerialsCard> serials_;
  OrderPaymentsCard* payments_;
  OrderNotesCard* notes_;
  OrderTimelineCard* timeline_;
};

// A banner of the pane: a full-width strip in its tone; clickable, with a chevron, when it leads
// somewhere.
class OrderBannerStrip : public Live<QWidget> {
  Q_OBJECT

 public:
  explicit OrderBannerStrip(QWidget* parent = nullptr);
  void set(const OrderBanner& banner, std::function<void()> onTap);
  const OrderBanner& banner() const { return banner_; }
  bool clickable() const { return static_cast<bool>(onTap_); }

 protected:
  void render() override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  OrderBanner banner_;
  std::function<void()> onTap_;
  QLabel* text_;
  QLabel* chevron_;
};

}  // namespace ivrelt
