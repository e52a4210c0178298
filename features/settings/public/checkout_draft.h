#pragma once
// The storefront checkout's settings as typed: cash on delivery, the delivery charges, the zones
// with their own rates, two checkout switches and the floating contact buttons. Amounts are held
// as the texts typed; what goes out is only what changed against the draft last loaded. The
// couriers page reads the charges from here too.
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <set>
#include <vector>

#include "core/api/json.h"

namespace ivrelt::settings {

// At most this many zones are kept.
inline constexpr int kMaxZones = 20;
inline constexpr int kMaxOpeningMessage = 280;

enum class ZoneProblem { name, areas, rate };

struct ZoneDraft {
  QString name;
  QString areas;  // names separated by commas
  QString rate;

  // A stored zone; anything that is not an object reads as a blank zone.
  static ZoneDraft fromJson(const Json& value);
  // {"name": trimmed, "areas": splitAreas, "rate": a number, 0 when it does not read}
  Json toJson() const;

  // Texts compared exactly as typed: a blank added at an end is a change of the zone.
  friend bool operator==(const ZoneDraft&, const ZoneDraft&) = default;
};
std::size_t qHash(const ZoneDraft& zone, std::size_t seed = 0) noexcept;

// The names of a zone's areas: split at commas, Arabic commas and line breaks, trimmed, blanks
// dropped, and of names equal but for letter case only the first, as typed.
QStringList splitAreas(const QString& text);
std::set<ZoneProblem> zoneProblems(const ZoneDraft& zone);

// A Facebook page name or numeric id: 1 to 60 letters, digits, dots, underscores and hyphens,
// not starting with an underscore or a hyphen (a pasted address, with its slashes, never fits).
const QRegularExpression& messengerHandle();

struct CheckoutDraft {
  bool cod = false;
  QString codFee;
  QString inside;  // blank: one charge everywhere
  QString flat;    // outside Dhaka when inside is set, else everywhere; where no zone applies
  QString free;    // blank: delivery is always charged
  std::vector<ZoneDraft> zones;
  bool duplicates = true;
  bool orderNotes = false;
  bool dockPhone = false;
  bool dockWhatsapp = false;
  bool dockMessenger = false;
  QString messengerId;
  QString whatsappText;

  // The store record's settings object (anything else counts as an empty one). Repeat orders
  // are flagged unless the key is false, so an absent key reads as on.
  static CheckoutDraft fromSettings(const Json& settings);

  // Every amount acceptable (a blank one included), at most 20 zones each without a problem, and
  // a page name that is blank or a page name.
  bool valid() const;
  // A charge inside Dhaka is set, so checkout asks inside or outside.
  bool splitsDhaka() const;

  friend bool operator==(const CheckoutDraft&, const CheckoutDraft&) = default;
};

// The same amount: equal numbers (or both unreadable), and both blank or both not: "100" and
// "100.00" are, "" and "abc" are not.
bool sameAmount(const QString& a, const QString& b);
// Zone by zone, texts as typed.
bool sameZones(const std::vector<ZoneDraft>& a, const std::vector<ZoneDraft>& b);

// The settings keys that changed, in the service's order: amounts as numbers (the fee 0 when
// cleared, the charges null), the whole zone list when any zone changed, texts trimmed (null
// when cleared).
Json checkoutChanges(const CheckoutDraft& loaded, const CheckoutDraft& current);

}  // namespace ivrelt::settings
