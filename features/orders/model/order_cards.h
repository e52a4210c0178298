#pragma once
// What each card of an order's detail shows, as plain values from the order: the customer,
// fraud, shipment, items, payments and timeline cards, and the notes card's rule for a newer
// order. The pane decides which card is present (order_detail.h).
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <vector>

#include "core/api/generated/models/orders_detail.h"
#include "core/format/web_link.h"
#include "features/orders/model/order_detail.h"

namespace ivrelt {

class MobileStrings;

// The chat link for the phone's digits once normalised; none without a digit.
std::optional<QUrl> customerWhatsappLink(const QString& phone);

// Up to two lines about the visitor who placed the order.
QStringList visitorLines(const MobileStrings& strings, const std::optional<api::OrderVisitorDto>& visitor);

struct CustomerCardView {
  std::optional<QString> customerId;  // the customer-page button, when allowed
  QString name;
  QString phone;  // as stored; copied unchanged
  std::optional<QString> altPhone;
  std::optional<QString> email;
  std::optional<OrderBadge> delivery;
  QString address;  // the address lines, one per line
  std::optional<QString> deliveryArea;
  QString sourceLine;
  QStringList visitor;
  std::optional<QString> copyText;  // name, phone and address
  std::optional<QUrl> chat;
};
CustomerCardView customerCardView(const MobileStrings& strings, const api::AppOrderDetailDto& order,
                                  bool canReadCustomers);

struct FraudCardView {
  OrderBadge classification;
  QString score;
  QStringList rules;  // "• ..."
  std::optional<QString> feedback;
  bool buttons = false;
};
FraudCardView fraudCardView(const MobileStrings& strings, const api::FraudDecisionDto& fraud, bool canUpdate);

struct ShipmentCardView {
  bool shown = false;
  bool hasShipment = false;
  std::optional<OrderBadge> status;
  QString courier;
  std::optional<QString> tracking;  // the number alone, for copying
  std::optional<QString> trackingLine;
  std::optional<QUrl> trackingUrl;
  std::optional<QString> cod;
  std::optional<QString> booked;
  bool book = false;    // "Book courier" without a parcel
  bool rebook = false;  // "Book again" beside one
};
ShipmentCardView shipmentCardView(const MobileStrings& strings, const api::AppOrderDetailDto& order, bool canBook);

struct MoneyRow {
  QString label;
  QString value;
  bool strong = false;
  friend bool operator==(const MoneyRow&, const MoneyRow&) = default;
};

struct ItemRowView {
  QString name;
  std::optional<QString> detail;  // the options, else the variant
  QString sub;                    // "SKU · ৳500.00 × 2"
  QString total;
  std::optional<QString> imageUrl;
};
struct ItemsCardView {
  QString title;
  std::vector<ItemRowView> rows;
  std::vector<MoneyRow> totals;
};
ItemsCardView itemsCardView(const MobileStrings& strings, const api::AppOrderDetailDto& order);

struct PaymentRowView {
  QString title;
  QString sub;
  QString amount;
};
struct PaymentsCardView {
  bool shown = false;
  bool noPayments = false;
  std::vector<PaymentRowView> payments;
  std::vector<PaymentRowView> refunds;
  bool recordPayment = false;
  bool recordRefund = false;
  // The last captured payment of a gateway, when a refund through it is offered.
  std::optional<api::PaymentDto> gateway;
  QString gatewayLabel;
};
// The gateway refund is offered only while the order still holds refundable money and the
// gateway payment itself captured some that is not given back yet.
PaymentsCardView paymentsCardView(const MobileStrings& strings, const api::AppOrderDetailDto& order, bool paymentFlow,
                                  bool refundFlow, bool canRefundThroughGateway);
// The most a gateway refund may give back: what the order holds, and never more than that one
// payment captured.
Decimal gatewayRefundable(const api::AppOrderDetailDto& order, const api::PaymentDto& payment);

struct TimelineRowView {
  QString title;
  std::optional<QString> note;
  QString when;
};
// Newest first, at most 30.
std::vector<TimelineRowView> timelineRows(const MobileStrings& strings,
                                          const std::optional<std::vector<api::OrderStatusHistoryDto>>& history);

// The note field's text once a newer order arrives: an unsaved text is kept; else the new
// order's note when it changed from the previous order's.
QString noteAfterRefresh(const QString& field, bool unsaved, const std::optional<QString>& previous,
                         const std::optional<QString>& next);

}  // namespace ivrelt
