#pragma once
// The store's general details as typed: name, tagline, description, contact, address and the
// closed message, with what blocks a save and the change map a save sends. Also the rules of the
// two panels that act at once: the shop's status and the tenant's sales channel.
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>

#include "core/api/generated/models/store_decl.h"
#include "core/api/json.h"
#include "core/ui/tone.h"

namespace ivrelt::settings {

inline constexpr int kNameMax = 150;
inline constexpr int kTaglineMax = 200;
inline constexpr int kDescriptionMax = 5000;
inline constexpr int kAddressLineMax = 250;
inline constexpr int kAddressPartMax = 120;
inline constexpr int kPostcodeMax = 20;
inline constexpr int kClosedMessageMax = 280;

// "line1", "line2", "area", "city", "district", "division", "postalCode", "country"
const QStringList& addressKeys();

enum class GeneralProblem { name, email, phone, whatsapp, country };
// "GeneralProblem.name"
QString toString(GeneralProblem problem);

struct GeneralDraft {
  QString name;
  QString tagline;
  QString description;
  QString email;
  QString phone;
  QString whatsapp;
  QMap<QString, QString> address;  // by address key
  QString closedMessage;

  // A postcode stored as a number reads as its digits.
  static GeneralDraft fromStore(const api::StoreDto& store);
  // An absent line is empty.
  QString line(const QString& key) const { return address.value(key); }

  friend bool operator==(const GeneralDraft&, const GeneralDraft&) = default;
};

bool isValidEmail(const QString& text);
// Blank, or an international number once normalised.
bool isValidPhone(const QString& text);
std::set<GeneralProblem> generalProblems(const GeneralDraft& draft);

// The changed keys in the service's order: trimmed texts, null when cleared (which makes the
// write a raw one), phones compared and sent normalised, and the address sent whole (its
// non-blank lines, the country in capitals) when any line changed.
Json generalChanges(const GeneralDraft& loaded, const GeneralDraft& current);

// The shop's status panel.
struct StatusView {
  QString badgeKey;  // a key of the strings tables, or the status itself when unknown
  bool knownStatus = false;
  Tone tone = Tone::neutral;
  bool active = false;
  bool canChange = false;  // may edit, and not suspended
  QString target;          // "CLOSED" when open, else "ACTIVE"
};
StatusView statusView(const QString& status, bool canEdit);

// The channels in the order they are offered.
const QStringList& salesChannels();
// The toast after a change of the channel.
QString channelSavedKey(const QString& channel);

}  // namespace ivrelt::settings
