#pragma once
// One courier parcel as its action buttons and its list line see it, and the rules of which
// buttons a parcel offers. Both the order's cards and the shipments screen show them.
#include <QString>

#include <optional>

#include "core/api/generated/models/orders_detail.h"
#include "core/api/generated/models/shipping.h"
#include "core/ui/tone.h"

namespace ivrelt {

class PosStrings;

struct Parcel {
  QString id = {};
  QString status = {};  // the status's JSON value, empty when unknown
  bool forward = true;
  std::optional<QString> codAmount = std::nullopt;
  bool codCollected = false;
  std::optional<QString> trackingUrl = std::nullopt;
  friend bool operator==(const Parcel&, const Parcel&) = default;
};

// The JSON value of a generated enumeration, empty for one the program does not know.
template <class E>
QString enumCode(const E& value) {
  if (value.isUnknown()) return {};
  return QString::fromStdString(value.toJson().template get<std::string>());
}

// True when the amount read as money is above 0.
bool parcelHasCod(const std::optional<QString>& codAmount);
Parcel parcelFromShipment(const api::ShipmentDto& shipment);
// The order's own parcel is its delivery.
Parcel parcelFromSummary(const api::OrderShipmentSummaryDto& summary);

// Which of the parcel's buttons are shown. `canManage` is none while the member's access loads.
struct ParcelButtons {
  bool track = false;
  bool sync = false;
  bool cancel = false;
  bool codCollected = false;
  bool codDoneBadge = false;
  bool collectBack = false;
  bool exchange = false;
  friend bool operator==(const ParcelButtons&, const ParcelButtons&) = default;
};
ParcelButtons parcelButtons(const Parcel& parcel, std::optional<bool> canManage);

// One parcel as a dense list line.
struct ParcelLineView {
  QString title;     // "#1042 · Steadfast · Exchange"
  QString subtitle;  // booking time · tracking · cash to collect
  QString status;
  Tone tone = Tone::info;
};
ParcelLineView parcelLineView(const PosStrings& strings, const api::ShipmentDto& shipment);

}  // namespace ivrelt
