#pragma once
// The cards of an order's detail pane. Each is made once by the pane and redrawn from the order
// it is handed; only the notes card keeps state of its own (the text being typed).
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

#include "core/api/generated/models/orders_detail.h"
#include "core/api/generated/models/shipping.h"
#include "features/orders/model/order_cards.h"
#include "features/shipping/public/parcel_actions.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QUrl;
class QVBoxLayout;

namespace ivrelt {

class FormDraft;

class BusyButton;
class ImageLoader;
class InfoRow;
class Panel;
class RowList;
class StatusBadge;

// The pane's hooks that a card runs.
using CardFlow = std::function<QCoro::Task<>()>;

class OrderCard : public QWidget {
  Q_OBJECT

 public:
  explicit OrderCard(QWidget* parent, const QList<QWidget*>& headerActions = {});
  Panel* panel() const { return panel_; }

 protected:
  QLabel* addLine(bool selectable = false);
  void setTitle(const QString& title);

  QWidget* body_;
  QVBoxLayout* column_;
  Panel* panel_;
};

class OrderCustomerCard : public OrderCard {
  Q_OBJECT

 public:
  OrderCustomerCard(std::function<void(const QString&)> open, std::function<void(const QUrl&)> openLink,
                    QWidget* parent = nullptr);
  void show(const api::AppOrderDetailDto& order, bool canReadCustomers);
  const CustomerCardView& view() const { return view_; }
  QPushButton* copyAddressButton() const { return copyAddress_; }
  QPushButton* chatButton() const { return chat_; }

 private:
  std::function<void(const QString&)> open_;
  std::function<void(const QUrl&)> openLink_;
  CustomerCardView view_;
  QPushButton* customer_;
  QLabel* name_;
  QLabel* phone_;
  QToolButton* copyPhone_;
  QLabel* alt_;
  QLabel* email_;
  StatusBadge* delivery_;
  QLabel* address_;
  QLabel* area_;
  QLabel* source_;
  QLabel* visitor_;
  QPushButton* copyAddress_;
  QPushButton* chat_;
};

class OrderFraudCard : public OrderCard {
  Q_OBJECT

 public:
  // `feedback` runs the fraud feedback (yes for fraud).
  OrderFraudCard(std::function<QCoro::Task<>(bool isFraud)> feedback, QWidget* parent = nullptr);
  void show(const api::FraudDecisionDto& fraud, bool canUpdate);
  BusyButton* genuineButton() const { return genuine_; }
  BusyButton* fraudButton() const { return fraud_; }
  StatusBadge* feedbackBadge() const { return feedback_; }

 private:
  StatusBadge* classification_;
  QLabel* score_;
  QLabel* rules_;
  StatusBadge* feedback_;
  BusyButton* genuine_;
  BusyButton* fraud_;
};

class OrderShipmentCard : public OrderCard {
  Q_OBJECT

 public:
  // The parcel's actions report to `parcel.onChanged`.
  OrderShipmentCard(CardFlow book, ParcelActionsDeps parcel, QWidget* parent = nullptr);
  // `canManage` is none while the member's access loads.
  void show(const api::AppOrderDetailDto& order, bool canBook, std::optional<bool> canManage = std::nullopt);
  const ShipmentCardView& view() const { return view_; }
  ParcelActions* parcelActions() const { return actions_; }

 private:
  ShipmentCardView view_;
  ParcelActions* actions_;
  StatusBadge* status_;
  QLabel* none_;
  BusyButton* book_;
  QLabel* courier_;
  QLabel* tracking_;
  QToolButton* copyTracking_;
  InfoRow* cod_;
  InfoRow* booked_;
  BusyButton* rebook_;
};

class OrderParcelsCard : public OrderCard {
  Q_OBJECT

 public:
  explicit OrderParcelsCard(QWidget* parent = nullptr);
  // None while loading or after a failed load: the card stays out.
  void show(const std::optional<std::vector<api::ShipmentDto>>& parcels);
  RowList* lines() const { return lines_; }

 private:
  RowList* lines_;
};

class OrderItemsCard : public OrderCard {
  Q_OBJECT

 public:
  // The lines' pictures come through `pictures`; none shows the placeholders.
  explicit OrderItemsCard(ImageLoader* pictures, QWidget* parent = nullptr);
  void show(const api::AppOrderDetailDto& order);
  RowList* rows() const { return rows_; }
  RowList* totals() const { return totals_; }

 private:
  ImageLoader* pictures_;
  RowList* rows_;
  RowList* totals_;
};

class OrderPaymentsCard : public OrderCard {
  Q_OBJECT

 public:
  OrderPaymentsCard(CardFlow recordPayment, CardFlow recordRefund,
                    std::function<QCoro::Task<>(api::PaymentDto)> gatewayRefund, QWidget* parent = nullptr);
  void show(const api::AppOrderDetailDto& order, bool paymentFlow, bool refundFlow, bool canRefundThroughGateway);
  const PaymentsCardView& view() const { return view_; }
  BusyButton* paymentButton() const { return payment_; }
  BusyButton* refundButton() const { return refund_; }
  BusyButton* gatewayButton() const { return gateway_; }

 private:
  PaymentsCardView view_;
  QLabel* none_;
  RowList* payments_;
  QLabel* refundsHeading_;
  RowList* refunds_;
  BusyButton* payment_;
  BusyButton* refund_;
  BusyButton* gateway_;
};

class OrderNotesCard : public OrderCard {
  Q_OBJECT

 public:
  // `save` answers whether the note was saved.
  OrderNotesCard(std::function<QCoro::Task<bool>(QString text)> save, QWidget* parent = nullptr);
  // A newer copy of the same order; an unsaved text is kept.
  void show(const api::AppOrderDetailDto& order, bool canUpdate);
  bool unsaved() const { return unsaved_; }
  // The typed note as a draft of the pane: the route's exit guard asks before it is dropped, and
  // discarding it shows the stored note again.
  FormDraft* draft() const { return draft_; }
  QPlainTextEdit* field() const { return field_; }
  BusyButton* saveButton() const { return save_; }
  // A save whose outcome is unknown: the note stays as it went out until the retry's answer.
  void setFrozen(bool frozen);
  bool frozen() const { return frozen_; }

 private:
  QCoro::Task<> saveNote();
  void showLocks();

  std::function<QCoro::Task<bool>(QString)> onSave_;
  std::optional<std::optional<QString>> shownNote_;
  bool unsaved_ = false;
  bool filling_ = false;
  bool canUpdate_ = false;
  bool frozen_ = false;
  FormDraft* draft_;
  BusyButton* save_;
  QLabel* customerHeading_;
  QLabel* customerNote_;
  QPlainTextEdit* field_;
};

class OrderTimelineCard : public OrderCard {
  Q_OBJECT

 public:
  explicit OrderTimelineCard(QWidget* parent = nullptr);
  void show(const api::AppOrderDetailDto& order);
  RowList* rows() const { return rows_; }

 private:
  RowList* rows_;
};

}  // namespace ivrelt
