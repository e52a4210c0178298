#pragma once
// What the parcel pane shows of one parcel: its heading and badges, the rows of its facts, and
// its timeline read from the free JSON the courier's events come in.
#include <QString>

#include <optional>
#include <vector>

#include "core/api/generated/models/shipping.h"
#include "core/api/json.h"
#include "core/time/instant.h"
#include "core/ui/tone.h"

namespace ivrelt {

class PosStrings;

struct ShipmentEvent {
  std::optional<Instant> at;
  std::optional<QString> note;
  std::optional<QString> rawStatus;
  std::optional<QString> source;
  QString status;
  friend bool operator==(const ShipmentEvent&, const ShipmentEvent&) = default;
};
// Newest first: the JSON list reversed. Not a list gives nothing; elements not objects are skipped.
std::vector<ShipmentEvent> shipmentEvents(const std::optional<Json>& events);

struct ShipmentBadge {
  QString label;
  Tone tone;
  friend bool operator==(const ShipmentBadge&, const ShipmentBadge&) = default;
};

struct DetailInfoRow {
  QString label;
  QString value;
  bool copyable = false;  // the tracking number
  friend bool operator==(const DetailInfoRow&, const DetailInfoRow&) = default;
};

struct TimelineLine {
  QString title;
  QString subtitle;
  QString when;
  Tone tone;
};

struct ShipmentDetailView {
  QString heading;  // "Steadfast · #1042"
  bool openOrder = false;
  std::vector<ShipmentBadge> badges;
  std::vector<DetailInfoRow> rows;
  std::optional<QString> failure;
  std::optional<QString> labelUrl;  // only a web address
  std::vector<TimelineLine> timeline;
};
ShipmentDetailView shipmentDetailView(const PosStrings& strings, const api::ShipmentDto& shipment, bool canReadOrders);

}  // namespace ivrelt
