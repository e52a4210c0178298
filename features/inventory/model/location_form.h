#pragma once
// The stock locations: a row's texts and badges, and the add and edit form with its checks and
// the request it sends (the code fixed at creation and never sent again).
#include <QString>

#include <optional>
#include <vector>

#include "core/api/generated/models/inventory.h"
#include "core/form/opening_key.h"
#include "core/ui/tone.h"

namespace ivrelt {
class PosStrings;
}

namespace ivrelt::inventory {

inline constexpr int kLocationNameMost = 150;
inline constexpr int kLocationCodeMost = 40;
inline constexpr int kLocationPhoneMost = 24;

// Only ASCII letters, digits, "_" and "-" enter a code, typed or pasted.
QString codeFilter(const QString& text);

struct LocationBadge {
  QString text;
  Tone tone;
  friend bool operator==(const LocationBadge&, const LocationBadge&) = default;
};
std::vector<LocationBadge> locationBadges(const PosStrings& strings, const api::LocationDto& location);
// Code, phone when there is one, and how many variants it holds.
QString locationDetail(const PosStrings& strings, const api::LocationDto& location);

struct LocationForm {
  std::optional<api::LocationDto> editing;
  QString name;
  QString code;
  QString phone;
  bool active = true;
  bool online = true;

  static LocationForm of(const std::optional<api::LocationDto>& location);
  bool creating() const { return !editing.has_value(); }
  // The default location is never switched off here.
  bool activeShown() const { return editing && !editing->isDefault; }
  bool nameMissing() const { return name.trimmed().isEmpty(); }
  bool codeMissing() const { return code.trimmed().isEmpty(); }
  KeyedRequest request() const;
};

}  // namespace ivrelt::inventory
