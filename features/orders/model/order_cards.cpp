/*
 * Turns an order as the service sent it into ready-to-show data for the cards of its detail
 * screen. Each card function takes the translated strings, its part of the order and, where
 * needed, permission flags, and returns a plain view struct with the texts already formatted. The
 * small helpers at the top reduce missing, blank or unknown values to "nothing", so that the cards
 * can chain fallbacks. gatewayRefundable() supplies the limit by which the payments card offers a
 * gateway refund, and noteAfterRefresh() settles what the note field shows after a reload.
 */
#include "features/orders/model/order_cards.h"

#include <algorithm>

#include "core/format/contact.h"
#include "core/format/dates.h"
#include "core/money/money.h"
#include "core/orders/order_labels.h"
#include "core/orders/order_money.h"
#include "features/orders/model/order_invoice.h"
#include "l10n/mobile_strings.h"

namespace ivrelt {

namespace {

const QString kDot = QStringLiteral(" · ");
// A true minus sign and a space, put in front of amounts that are already formatted; it is for
// display and not for parsing.
const QString kMinus = QStringLiteral("\u2212 ");

// The address is loose JSON, so each step is checked: no address, a value that is not an object, a
// missing key and a non-string value such as null or a number all give nothing. get() is reached
// only for a string.
std::optional<QString> addressText(const api::AppOrderDetailDto& order, const char* key) {
  if (!order.shippingAddress || !order.shippingAddress->json().is_object()) return std::nullopt;
  const Json& address = order.shippingAddress->json();
  const auto it = address.find(key);
  if (it == address.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

// Blank text counts as absent, which lets value_or() move on to the next fallback. Text that
// passes is returned untrimmed.
std::optional<QString> cardText(const std::optional<QString>& text) {
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  return text;
}

// Merges "absent" and "unknown to this program" into nothing, so callers have one case to handle.
template <class E>
std::optional<QString> enumCode(const std::optional<E>& value) {
  if (!value || value->isUnknown()) return std::nullopt;
  // The `template` keyword is required because the type of toJson() depends on E.
  return QString::fromStdString(value->toJson().template get<std::string>());
}

// The same for a field that is always present; unknown becomes an empty text for label functions
// that take a plain QString.
template <class E>
QString enumCodeOrEmpty(const E& value) {
  if (value.isUnknown()) return QString();
  return QString::fromStdString(value.toJson().template get<std::string>());
}

// Compares the parsed value and not the text, so "0", "0.00" and negative amounts all fail.
bool above0(const QString& amount) { return parseMoney(amount) > Decimal(); }

}  // namespace

// A number without a single ASCII digit gives nothing, so the card has no chat link instead of one
// without a recipient.
std::optional<QUrl> customerWhatsappLink(const QString& phone) {
  QString digits;
  for (const QChar c : normalizePhone(phone)) {
    if (c >= u'0' && c <= u'9') digits.push_back(c);
  }
  if (digits.isEmpty()) return std::nullopt;
  return QUrl(QStringLiteral("https://wa.me/") + digits);
}

// At most two lines: IP, place and network on the first, the device on the second. A line with no
// parts is left out, so the result can be empty even for a known visitor.
QStringList visitorLines(const MobileStrings& strings, const std::optional<api::OrderVisitorDto>& visitor) {
  if (!visitor) return {};
  QStringList first;
  if (visitor->ip) first.push_back(strings.orderIpLabel() + QStringLiteral(": ") + *visitor->ip);
  QStringList place;
  for (const std::optional<QString>& part : {visitor->city, visitor->region, visitor->country}) {
    // Skips repeats: city Dhaka, region Dhaka, country Bangladesh reads "Dhaka, Bangladesh".
    if (part && !part->isEmpty() && !place.contains(*part)) place.push_back(*part);
  }
  if (!place.isEmpty()) first.push_back(place.join(QStringLiteral(", ")));
  if (visitor->network) first.push_back(*visitor->network);
  QStringList out;
  if (!first.isEmpty()) out.push_back(first.join(kDot));
  QStringList device;
  if (visitor->device) device.push_back(*visitor->device);
  if (visitor->model) device.push_back(*visitor->model);
  if (!device.isEmpty()) out.push_back(strings.orderDeviceLabel() + QStringLiteral(": ") + device.join(kDot));
  return out;
}

CustomerCardView customerCardView(const MobileStrings& strings, const api::AppOrderDetailDto& order,
                                  bool canReadCustomers) {
  CustomerCardView v;
  // The permission governs only the customer's id; name, phone and address are filled in either
  // way.
  if (canReadCustomers) v.customerId = order.customerId;
  // Falls back from the order's own name to the address's contact name and then to a generic
  // label, so a blank name never reaches the card from the first two.
  v.name = cardText(order.customerName)
               .value_or(cardText(addressText(order, "contactName")).value_or(strings.customerFallback()));
  v.phone = order.phone;
  v.altPhone = cardText(addressText(order, "altPhone"));
  v.email = cardText(order.email);
  if (order.phoneHistory) {
    v.delivery = deliveryHistoryBadge(strings, order.phoneHistory->totalDelivered.toInt64(),
                                      order.phoneHistory->totalParcels.toInt64());
  }
  v.address = addressLines(order).join(u'\n');
  if (const std::optional<QString> area = addressText(order, "deliveryArea")) {
    v.deliveryArea = *area == u"INSIDE_DHAKA" ? strings.insideDhaka() : strings.outsideDhaka();
  }
  // The place of ordering is always there, so the line is never empty; traffic, attribution and
  // coupon follow only when known.
  QStringList source{strings.orderPlacedOnLabel() + QStringLiteral(": ") +
                     placedOnLabel(strings, order.source, enumCode(order.placedOn))};
  if (const std::optional<QString> traffic = trafficLabel(strings, enumCode(order.traffic))) source.push_back(*traffic);
  if (order.attribution && order.attribution->source) source.push_back(*order.attribution->source);
  if (order.couponCode) source.push_back(strings.couponLabel() + QStringLiteral(": ") + *order.couponCode);
  v.sourceLine = source.join(kDot);
  v.visitor = visitorLines(strings, order.visitor);
  // The copied block is name, phone and address on separate lines. Without an address it stays
  // unset, as there is nothing to deliver to.
  if (!v.address.isEmpty()) v.copyText = v.name + u'\n' + v.phone + u'\n' + v.address;
  v.chat = customerWhatsappLink(order.phone);
  return v;
}

FraudCardView fraudCardView(const MobileStrings& strings, const api::FraudDecisionDto& fraud, bool canUpdate) {
  FraudCardView v;
  using C = api::FraudDecisionDtoCurrentClassification;
  if (fraud.currentClassification == C::fraud) {
    v.classification = {strings.fraudFraud(), Tone::bad};
  } else if (fraud.currentClassification == C::review) {
    v.classification = {strings.fraudReview(), Tone::warn};
  } else {
    v.classification = {strings.fraudReal(), Tone::good};
  }
  v.score = strings.fraudScore(fraud.score.toInt64());
  for (const api::FraudRuleHitDto& rule : fraud.rules) {
    // Hits that did not count are left out of the list.
    if (!rule.counted) continue;
    // The rule's own label wins; a missing or blank one falls back to the text for its reason
    // code.
    v.rules.push_back(QStringLiteral("• ") + cardText(rule.label).value_or(fraudReasonLabel(strings, rule.reasonCode)));
  }
  // The last entry decides the text shown. Once there is feedback the buttons stay off, so
  // canUpdate matters only before the first one.
  if (!fraud.feedback.empty()) {
    v.feedback = fraud.feedback.back().label == api::FraudFeedbackDtoLabel::fraudConfirmed ? strings.markedFraud()
                                                                                           : strings.markedLegit();
  } else {
    v.buttons = canUpdate;
  }
  return v;
}

ShipmentCardView shipmentCardView(const MobileStrings& strings, const api::AppOrderDetailDto& order, bool canBook) {
  ShipmentCardView v;
  // Without a parcel the card exists only to offer booking, so it is hidden from members who
  // cannot book.
  if (!order.shipment) {
    v.shown = canBook;
    v.book = canBook;
    return v;
  }
  const api::OrderShipmentSummaryDto& s = *order.shipment;
  v.shown = true;
  v.hasShipment = true;
  const QString status = s.status.isUnknown() ? QString() : enumCodeOrEmpty(s.status);
  v.status = OrderBadge{shipmentStatusLabel(strings, status), shipmentStatusTone(status)};
  v.courier = courierName(enumCodeOrEmpty(s.provider));
  if (s.trackingNumber) {
    v.tracking = *s.trackingNumber;
    v.trackingLine = strings.trackingNumber(*s.trackingNumber);
  }
  v.trackingUrl = safeLink(s.trackingUrl);
  // Cash on delivery is shown only above zero; a prepaid parcel with "0.00" gets no such line.
  if (s.codAmount && parseMoney(*s.codAmount) > Decimal()) v.cod = money(*s.codAmount, order.currency);
  // A booking time that cannot be parsed leaves the field unset rather than failing the card.
  if (const std::optional<Instant> booked = parseInstant(s.bookedAt)) v.booked = shortDateTime(*booked);
  v.rebook = canBook;
  return v;
}

ItemsCardView itemsCardView(const MobileStrings& strings, const api::AppOrderDetailDto& order) {
  ItemsCardView v;
  qint64 count = 0;
  for (const api::OrderItemDto& item : order.items) {
    // Counts pieces and not rows: lines of 2 and 3 put 5 in the title.
    count += item.quantity.toInt64();
    ItemRowView row;
    row.name = item.name;
    // Named options are preferred, as in "Size: M · Colour: Red"; the variant label serves when
    // there are none.
    if (item.options && !item.options->empty()) {
      QStringList options;
      for (const api::OrderItemOptionDto& option : *item.options)
        options.push_back(option.name + QStringLiteral(": ") + option.value);
      row.detail = options.join(kDot);
    } else {
      row.detail = item.variantLabel;
    }
    row.sub =
        item.sku + kDot + money(item.unitPrice, order.currency) + QStringLiteral(" × ") + item.quantity.toString();
    row.total = money(item.lineTotal, order.currency);
    row.imageUrl = item.imageUrl;
    v.rows.push_back(std::move(row));
  }
  v.title = strings.itemsTitle() + kDot + strings.items(count);
  const QString& c = order.currency;
  // The order of these calls is the order on the card. Subtotal, shipping and total are always
  // listed; discount, tax, paid and refunded only when above zero.
  v.totals.push_back({strings.subtotal(), money(order.subtotal, c)});
  if (above0(order.discountTotal)) v.totals.push_back({strings.discounts(), kMinus + money(order.discountTotal, c)});
  v.totals.push_back({strings.shipping(), money(order.shippingTotal, c)});
  if (above0(order.taxTotal)) v.totals.push_back({strings.tax(), money(order.taxTotal, c)});
  v.totals.push_back({strings.total(), money(order.grandTotal, c), true});
  const bool paid = above0(order.totalPaid);
  if (paid) v.totals.push_back({strings.paid(), money(order.totalPaid, c)});
  if (above0(order.totalRefunded)) v.totals.push_back({strings.refunded(), kMinus + money(order.totalRefunded, c)});
  const Decimal due = balanceDue(order.grandTotal, order.totalPaid);
  // Needs a payment as well as a positive balance: with nothing paid the row would only repeat the
  // total.
  if (due > Decimal() && paid) v.totals.push_back({strings.balanceDue(), money(due, c), true});
  return v;
}

// The smaller of two limits: what is left on the whole order and what is left on this payment.
// With 300 left on the order and 500 on the payment, 300 can be refunded.
Decimal gatewayRefundable(const api::AppOrderDetailDto& order, const api::PaymentDto& payment) {
  // A gateway refund carries the gateway's reference of the payment it gives back.
  std::vector<orders::RefundPair> refunds;
  // The reference must be present before comparing: two empty optionals are equal, so refunds
  // without a reference would otherwise count against a payment without one.
  if (order.refunds && payment.providerRef) {
    for (const api::OrderRefundDto& refund : *order.refunds) {
      if (refund.providerRef == payment.providerRef) refunds.push_back({refund.amount, refund.status});
    }
  }
  const Decimal onOrder = orders::refundableOnOrder(order.totalPaid, order.totalRefunded);
  const Decimal onPayment = orders::refundableOnPayment(payment.amount, refunds, payment.status);
  return std::min(onOrder, onPayment);
}

PaymentsCardView paymentsCardView(const MobileStrings& strings, const api::AppOrderDetailDto& order, bool paymentFlow,
                                  bool refundFlow, bool canRefundThroughGateway) {
  PaymentsCardView v;
  static const std::vector<api::PaymentDto> kNoPayments;
  static const std::vector<api::OrderRefundDto> kNoRefunds;
  const std::vector<api::PaymentDto>& payments = order.payments ? *order.payments : kNoPayments;
  const std::vector<api::OrderRefundDto>& refunds = order.refunds ? *order.refunds : kNoRefunds;
  // Searches from the end for the last captured payment that is neither COD nor MANUAL.
  for (auto it = payments.rbegin(); it != payments.rend(); ++it) {
    if (it->status == u"CAPTURED" && it->provider != u"COD" && it->provider != u"MANUAL") {
      if (canRefundThroughGateway && gatewayRefundable(order, *it) > Decimal()) {
        v.gateway = *it;
        v.gatewayLabel = paymentProviderLabel(strings, it->provider);
      }
      // Stops at that payment even when nothing of it can be refunded, so an earlier one is never
      // offered in its place.
      break;
    }
  }
  v.recordPayment = paymentFlow;
  v.recordRefund = refundFlow;
  // Hidden only when there are no payments, no refunds and neither flow to start one.
  v.shown = !payments.empty() || !refunds.empty() || paymentFlow || refundFlow;
  if (!v.shown) return v;
  v.noPayments = payments.empty();
  for (const api::PaymentDto& p : payments) {
    PaymentRowView row;
    row.title = paymentProviderLabel(strings, p.provider);
    if (p.sandbox.value_or(false)) row.title += kDot + strings.strings()("desk.transactions.test");
    QStringList sub{paymentRecordStatusLabel(strings, p.status)};
    if (p.providerRef) sub.push_back(*p.providerRef);
    // The payment time is preferred; one that was never paid shows its creation time, if known.
    if (const std::optional<Instant> when = p.paidAt ? p.paidAt : p.createdAt) sub.push_back(shortDateTime(*when));
    if (p.failureMessage) sub.push_back(*p.failureMessage);
    row.sub = sub.join(kDot);
    row.amount = money(p.amount, order.currency);
    v.payments.push_back(std::move(row));
  }
  for (const api::OrderRefundDto& r : refunds) {
    PaymentRowView row;
    row.title = cardText(r.reason).value_or(strings.refunded());
    QStringList sub{paymentRecordStatusLabel(strings, r.status), shortDateTime(r.createdAt)};
    if (r.providerRef) sub.push_back(*r.providerRef);
    row.sub = sub.join(kDot);
    // Refunds are formatted in their own currency, while the payment rows above use the order's.
    row.amount = kMinus + money(r.amount, r.currency);
    v.refunds.push_back(std::move(row));
  }
  return v;
}

std::vector<TimelineRowView> timelineRows(const MobileStrings& strings,
                                          const std::optional<std::vector<api::OrderStatusHistoryDto>>& history) {
  std::vector<TimelineRowView> out;
  if (!history) return out;
  // Pointers into the caller's list spare a copy of each entry while sorting; they are valid only
  // during this call.
  std::vector<const api::OrderStatusHistoryDto*> entries;
  for (const api::OrderStatusHistoryDto& entry : *history) entries.push_back(&entry);
  // Newest first. The stable sort keeps entries with the same time in the order they arrived.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto* a, const auto* b) { return a->createdAt.toUtc() > b->createdAt.toUtc(); });
  // Cut after sorting, so 45 entries keep the 30 newest and not the first 30 received.
  if (entries.size() > 30) entries.resize(30);
  for (const api::OrderStatusHistoryDto* entry : entries) {
    TimelineRowView row;
    // Upper-cased so that "status" and "STATUS" take the same branch.
    const QString field = entry->field.toUpper();
    if (field == u"STATUS") {
      row.title = orderStatusLabel(strings, entry->toValue);
    } else if (field == u"PAYMENT") {
      row.title = paymentStatusLabel(strings, entry->toValue);
    } else {
      // Every other field is treated as fulfilment, its code made readable: PARTIALLY_SHIPPED
      // becomes "partially shipped". The temporary QString is needed because replace() changes its
      // object.
      row.title = strings.fulfilmentLabel(QString(entry->toValue).replace(u'_', u' ').toLower());
    }
    row.note = entry->note;
    row.when = shortDateTime(entry->createdAt);
    out.push_back(std::move(row));
  }
  return out;
}

// Unsaved typing always wins over the reloaded note. Otherwise the field changes only if the
// stored note did: "call first" followed by "call at noon" shows the latter, while equal notes
// leave the field as it is. Absent and empty count as the same note.
QString noteAfterRefresh(const QString& field, bool unsaved, const std::optional<QString>& previous,
                         const std::optional<QString>& next) {
  if (unsaved) return field;
  const QString before = previous.value_or(QString());
  const QString after = next.value_or(QString());
  return after != before ? after : field;
}

}  // namespace ivrelt
