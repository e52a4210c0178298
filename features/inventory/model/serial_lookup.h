#pragma once
// The serial look-up without widgets: a unit's title, status badge, warranty text and the lines of
// its card, and the look-up itself.
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/inventory.h"
#include "core/time/instant.h"
#include "core/ui/tone.h"

namespace ivrelt {
class PosStrings;
namespace api {
class AppClient;
}
}  // namespace ivrelt

namespace ivrelt::inventory {

struct SerialBadge {
  QString text;
  Tone tone = Tone::neutral;
  friend bool operator==(const SerialBadge&, const SerialBadge&) = default;
};
// A status without a text of its own shows its value in words, never a key.
SerialBadge serialStatusBadge(const PosStrings& strings, const api::SerialLookupDtoStatus& status);

struct WarrantyText {
  QString text;
  bool ranOut = false;  // shown in the danger colour
  friend bool operator==(const WarrantyText&, const WarrantyText&) = default;
};
WarrantyText warrantyText(const PosStrings& strings, const api::SerialLookupDto& unit);

// One label-and-value line of a unit's card; the sale's line may end in a link to its order.
struct UnitLine {
  QString label;
  QString value;
  bool danger = false;
  std::optional<QString> linkText = std::nullopt;
  std::optional<QString> linkTo = std::nullopt;
  friend bool operator==(const UnitLine&, const UnitLine&) = default;
};
// The product name and the serial.
QString unitTitle(const api::SerialLookupDto& unit);
std::vector<UnitLine> unitLines(const PosStrings& strings, const api::SerialLookupDto& unit, const QString& currency);

// A trimmed, non-empty serial; none sends nothing.
std::optional<QString> serialToFind(const QString& typed);
QCoro::Task<std::vector<api::SerialLookupDto>> lookupSerial(std::shared_ptr<api::AppClient> client, QString serial);

}  // namespace ivrelt::inventory
