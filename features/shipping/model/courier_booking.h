#pragma once
// The courier booking dialog's state and rules, without widgets: the chosen connection, the
// cash to collect, the note and the location switch, the estimate they clear, the body sent for
// both the estimate and the booking, and the one key of the dialog's opening.
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/orders_detail.h"
#include "core/api/generated/models/shipping.h"
#include "core/form/opening_key.h"
#include "core/list/latest_only.h"
#include "core/money/decimal.h"

namespace ivrelt {

class PosStrings;

class CourierBooking {
 public:
  explicit CourierBooking(const api::AppOrderDetailDto& order);

  // "Book courier", or "Book again" for an order that had a parcel.
  QString title(const PosStrings& strings) const;
  // "Order #1042 for Rahim", the phone without a name.
  QString bookFor(const PosStrings& strings) const;

  // The chosen connection, else the first of the list; none for an empty list.
  std::optional<api::AppCourierDto> selected(const std::vector<api::AppCourierDto>& couriers) const;
  // The location switch is offered for this courier only.
  bool offersAutoDetect(const std::vector<api::AppCourierDto>& couriers) const;

  // Each of these clears the estimate; the note does not.
  void choose(const QString& connectionId);
  void setCod(const QString& text);
  void setAutoDetect(bool on);
  void setNote(const QString& text) { note_ = text; }

  const QString& cod() const { return cod_; }
  const QString& note() const { return note_; }
  bool autoDetect() const { return autoDetect_; }
  const std::optional<QString>& chosen() const { return chosen_; }
  const std::optional<QString>& estimate() const { return estimate_; }
  // The quote's amount in its currency, whole without decimals.
  void setEstimate(const api::AppQuoteDto& quote);
  // One estimate request: its answer counts only while nothing that changes the charge changed.
  LatestOnly::Ticket estimateTicket() { return estimates_.next(); }

  // A COD text that is not empty and does not read as an amount.
  bool codInvalid() const;
  // The body of both requests; the chosen connection as `selected` gives it.
  api::BookShipmentDto body(const std::vector<api::AppCourierDto>& couriers) const;
  // Before a booking: an untouched list books with its first connection.
  void chooseFirstIfNone(const std::vector<api::AppCourierDto>& couriers);
  const OpeningKey& key() const { return key_; }

 private:
  api::AppOrderDetailDto order_;
  std::optional<QString> chosen_;
  QString cod_;
  QString note_;
  bool autoDetect_ = false;
  std::optional<QString> estimate_;
  LatestOnly estimates_;
  OpeningKey key_;
};

// The text of the money typed: digits with at most two decimals, Bengali digits allowed.
std::optional<Decimal> readCodAmount(const QString& text);

}  // namespace ivrelt

namespace ivrelt {

namespace api {
class AppClient;
}

// The booking as the dialog sends it, byte for byte on every retry of one opening.
KeyedRequest courierBookingRequest(const QString& orderId, const api::BookShipmentDto& body);

// The estimate goes out with the client's fresh key; the booking with the dialog's own.
QCoro::Task<api::AppQuoteDto> quoteCourier(std::shared_ptr<api::AppClient> client, QString orderId,
                                           api::BookShipmentDto body);
QCoro::Task<api::AppBookedShipmentDto> bookCourier(std::shared_ptr<api::AppClient> client, QString orderId,
                                                   api::BookShipmentDto body, QString key);

}  // namespace ivrelt
