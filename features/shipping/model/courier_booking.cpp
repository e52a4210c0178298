/*
 * Keeps the inputs of one courier booking and turns them into the body that the estimate and the
 * booking both send. The cash text starts as the order's balance due and stays raw text until
 * body() reads it. A change of courier, cash or location switch clears the estimate shown and
 * drops the tickets of requests still running, so a late quote for old inputs does not count. The
 * free functions at the end send that body or build its keyed request.
 */
#include "features/shipping/model/courier_booking.h"

#include <QRegularExpression>

#include "core/api/endpoint_support.h"
#include "core/money/money.h"
#include "features/shipping/public/parcel.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Maps the Bengali digits U+09E6 to U+09EF by their offset from zero, so U+09E9 becomes '3'. Other
// characters pass through unchanged for the caller's pattern to judge.
QString asciiOf(QString text) {
  for (QChar& c : text) {
    if (c.unicode() >= 0x09E6 && c.unicode() <= 0x09EF) c = QChar(u'0' + (c.unicode() - 0x09E6));
  }
  return text;
}

}  // namespace

std::optional<Decimal> readCodAmount(const QString& text) {
  // The whole text must match: "12", "12.5" and ".50" pass, while "12.", "1,200", "-5" and "1.234"
  // give no amount.
  static const QRegularExpression pattern(QStringLiteral("^([0-9]+(\\.[0-9]{1,2})?|\\.[0-9]{1,2})$"));
  QString folded = asciiOf(text.trimmed());
  if (!pattern.match(folded).hasMatch()) return std::nullopt;
  if (folded.startsWith(u'.')) folded.prepend(u'0');
  return Decimal::parse(folded);
}

CourierBooking::CourierBooking(const api::AppOrderDetailDto& order)
    : order_(order), cod_(balanceDue(order.grandTotal, order.totalPaid).toStringFixed(2)) {}

QString CourierBooking::title(const PosStrings& strings) const {
  return strings(order_.shipment ? "m.rebookCourier" : "m.bookCourier");
}

QString CourierBooking::bookFor(const PosStrings& strings) const {
  const QString name = order_.customerName && !order_.customerName->isEmpty() ? *order_.customerName : order_.phone;
  return strings("desk.orders.bookFor",
                 {{QStringLiteral("number"), order_.orderNumber}, {QStringLiteral("name"), name}});
}

// A chosen id that is no longer in the list falls back to the first courier, but chosen_ keeps the
// old id and counts again if that courier returns.
std::optional<api::AppCourierDto> CourierBooking::selected(const std::vector<api::AppCourierDto>& couriers) const {
  if (couriers.empty()) return std::nullopt;
  if (chosen_) {
    for (const api::AppCourierDto& c : couriers)
      if (c.id == *chosen_) return c;
  }
  return couriers.front();
}

bool CourierBooking::offersAutoDetect(const std::vector<api::AppCourierDto>& couriers) const {
  const std::optional<api::AppCourierDto> courier = selected(couriers);
  return courier && enumCode(courier->provider) == u"PATHAO";
}

void CourierBooking::choose(const QString& connectionId) {
  chosen_ = connectionId;
  estimate_.reset();
  estimates_.drop();
}

void CourierBooking::setCod(const QString& text) {
  cod_ = text;
  estimate_.reset();
  estimates_.drop();
}

void CourierBooking::setAutoDetect(bool on) {
  autoDetect_ = on;
  estimate_.reset();
  estimates_.drop();
}

void CourierBooking::setEstimate(const api::AppQuoteDto& quote) {
  estimate_ = formatMoney(parseMoney(quote.amount), quote.currency, {.wholeWhenRound = true});
}

bool CourierBooking::codInvalid() const { return !cod_.trimmed().isEmpty() && !readCodAmount(cod_).has_value(); }

api::BookShipmentDto CourierBooking::body(const std::vector<api::AppCourierDto>& couriers) const {
  api::BookShipmentDto body;
  if (const std::optional<api::AppCourierDto> courier = selected(couriers)) body.connectionId = courier->id;
  // Typed "12.5" goes out as "12.50". Unreadable text is left out just as blank text is;
  // codInvalid() is what tells the two apart.
  if (const std::optional<Decimal> cod = readCodAmount(cod_)) body.codAmount = cod->round(2).toStringFixed(2);
  const QString note = note_.trimmed();
  if (!note.isEmpty()) body.note = note;
  body.autoDetectLocation = autoDetect_;
  return body;
}

// Unlike choose(), this leaves the estimate standing: selected() already answered the first
// courier, so the body does not change.
void CourierBooking::chooseFirstIfNone(const std::vector<api::AppCourierDto>& couriers) {
  if (!chosen_ && !couriers.empty()) chosen_ = couriers.front().id;
}

}  // namespace ivrelt

#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"

namespace ivrelt {

KeyedRequest courierBookingRequest(const QString& orderId, const api::BookShipmentDto& body) {
  return KeyedRequest{
      "POST", QStringLiteral("/api/v1/app/orders/") + api::detail::pathSegment(orderId) + QStringLiteral("/courier"),
      writeBody(body.toJson())};
}

QCoro::Task<api::AppQuoteDto> quoteCourier(std::shared_ptr<api::AppClient> client, QString orderId,
                                           api::BookShipmentDto body) {
  co_return co_await apiCall(client->appCouriersQuote(orderId, body));
}

// The arguments are taken by value so that the coroutine's frame owns them while the call is
// suspended.
QCoro::Task<api::AppBookedShipmentDto> bookCourier(std::shared_ptr<api::AppClient> client, QString orderId,
                                                   api::BookShipmentDto body, QString key) {
  co_return co_await apiCall(client->appCouriersBook(orderId, body, key));
}

}  // namespace ivrelt
