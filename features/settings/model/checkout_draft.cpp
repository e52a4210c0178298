/*
 * Reads the stored checkout settings into an editable draft, checks it, and reduces the edits to
 * the JSON keys that changed. Amounts and area lists stay plain text while edited and are parsed
 * only for checks, comparisons and output. Call valid() before checkoutChanges: the output step
 * does not report a bad amount but writes null or 0 for it. Zones follow the same path one level
 * down, except that a change to one of them sends the whole list.
 */
#include "features/settings/public/checkout_draft.h"

#include <QHashFunctions>
#include <QSet>

#include <cmath>
#include <optional>

#include "core/settings/settings_values.h"

namespace ivrelt::settings {

namespace {

// A missing key and a null both give empty text; other types give their JSON text, so a numeric id
// 123 reads as "123".
QString jsonText(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  return QString::fromStdString(it->dump());
}

// Only a JSON true counts; the string "true", the number 1 and a missing key are all false.
bool isTrue(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

// Gives null for text that does not parse, leaving the caller to send null or replace it with 0.
Json amountJson(const QString& text) {
  const std::optional<double> n = parseAmount(text);
  if (!n) return nullptr;
  // Whole amounts go out as integers: 100, not 100.0.
  if (std::abs(*n) < 1e15 && *n == std::trunc(*n)) return static_cast<long long>(*n);
  // Fractions such as 60.5 stay doubles, as do amounts from 1e15 up; that bound keeps the integer
  // cast above well inside its range.
  return *n;
}

Json trimmedOrNull(const QString& text) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return nullptr;
  return t.toStdString();
}

}  // namespace

ZoneDraft ZoneDraft::fromJson(const Json& value) {
  const Json zone = asJsonMap(value);
  ZoneDraft out;
  out.name = jsonText(zone, "name");
  const auto areaList = zone.find("areas");
  if (areaList != zone.end() && areaList->is_array()) {
    QStringList names;
    for (const Json& area : *areaList) {
      names << (area.is_string() ? QString::fromStdString(area.get<std::string>())
                                 : QString::fromStdString(area.dump()));
    }
    // The separator is one that splitAreas divides at, so two stored areas "Uttara" and "Mirpur"
    // become "Uttara, Mirpur" and then two entries again.
    out.areas = names.join(QStringLiteral(", "));
  }
  const auto rateValue = zone.find("rate");
  out.rate = rateValue == zone.end() ? QString() : amountText(*rateValue);
  return out;
}

Json ZoneDraft::toJson() const {
  Json areasJson = Json::array();
  for (const QString& area : splitAreas(areas)) areasJson.push_back(area.toStdString());
  Json rateJson = amountJson(rate);
  // A zone's rate goes out as a number, never null; zoneProblems normally stops a blank one before
  // this.
  if (rateJson.is_null()) rateJson = 0;
  return Json{{"name", name.trimmed().toStdString()}, {"areas", std::move(areasJson)}, {"rate", std::move(rateJson)}};
}

// Equal zones must hash equally, so hash only fields that equality compares too.
std::size_t qHash(const ZoneDraft& zone, std::size_t seed) noexcept {
  return qHashMulti(seed, zone.name, zone.areas, zone.rate);
}

// Splits at commas, Arabic commas and line breaks, and drops blanks and repeats regardless of
// case. The first spelling wins: "Uttara, uttara,, Mirpur" gives Uttara and Mirpur.
QStringList splitAreas(const QString& text) {
  static const QRegularExpression separators(QStringLiteral("[,\\x{060C}\\r\\n]"));
  QStringList out;
  QSet<QString> seen;
  for (const QString& part : text.split(separators)) {
    const QString name = part.trimmed();
    if (name.isEmpty()) continue;
    const QString folded = name.toLower();
    if (seen.contains(folded)) continue;
    seen.insert(folded);
    out << name;
  }
  return out;
}

std::set<ZoneProblem> zoneProblems(const ZoneDraft& zone) {
  std::set<ZoneProblem> out;
  if (zone.name.trimmed().isEmpty()) out.insert(ZoneProblem::name);
  // Judged after splitting, so a text of commas alone counts as no areas.
  if (splitAreas(zone.areas).isEmpty()) out.insert(ZoneProblem::areas);
  // The blank test is separate because a zone must have a rate, whatever amountProblem says of
  // empty text.
  if (zone.rate.trimmed().isEmpty() || amountProblem(zone.rate)) out.insert(ZoneProblem::rate);
  return out;
}

const QRegularExpression& messengerHandle() {
  // One to 60 characters in all; an underscore or hyphen may follow but not come first.
  static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9.][A-Za-z0-9._-]{0,59}$"));
  return pattern;
}

CheckoutDraft CheckoutDraft::fromSettings(const Json& value) {
  const Json s = asJsonMap(value);
  CheckoutDraft d;
  d.cod = isTrue(s, "codEnabled");
  const auto amount = [&](const char* key) {
    const auto it = s.find(key);
    return it == s.end() ? QString() : amountText(*it);
  };
  d.codFee = amount("codFee");
  d.inside = amount("insideDhakaRate");
  d.flat = amount("flatShippingRate");
  d.free = amount("freeShippingOver");
  const auto storedZones = s.find("shippingZones");
  if (storedZones != s.end() && storedZones->is_array()) {
    for (const Json& zone : *storedZones) d.zones.push_back(ZoneDraft::fromJson(zone));
  }
  const auto repeatFlag = s.find("duplicateDetectionEnabled");
  // Unlike the other flags this one is on by default: only a stored false turns it off, and a
  // missing or mistyped value leaves it on.
  d.duplicates = !(repeatFlag != s.end() && repeatFlag->is_boolean() && !repeatFlag->get<bool>());
  d.orderNotes = isTrue(s, "orderNotesEnabled");
  d.dockPhone = isTrue(s, "contactDockPhone");
  d.dockWhatsapp = isTrue(s, "contactDockWhatsapp");
  d.dockMessenger = isTrue(s, "contactDockMessenger");
  d.messengerId = jsonText(s, "contactDockMessengerId");
  d.whatsappText = jsonText(s, "contactDockWhatsappText");
  return d;
}

bool CheckoutDraft::valid() const {
  for (const QString* amount : {&codFee, &inside, &flat, &free})
    if (amountProblem(*amount)) return false;
  if (zones.size() > std::size_t(kMaxZones)) return false;
  for (const ZoneDraft& zone : zones)
    if (!zoneProblems(zone).empty()) return false;
  const QString handle = messengerId.trimmed();
  // The handle is optional, but one that is present must match even while the Messenger button is
  // off.
  return handle.isEmpty() || messengerHandle().match(handle).hasMatch();
}

bool CheckoutDraft::splitsDhaka() const { return !inside.trimmed().isEmpty() && !amountProblem(inside); }

bool sameAmount(const QString& a, const QString& b) {
  // Keeps an empty field apart from a filled one, so going from blank to 0 is a change.
  if (a.trimmed().isEmpty() != b.trimmed().isEmpty()) return false;
  return parseAmount(a) == parseAmount(b);
}

// Order counts: moving a zone is a change even when its contents stay the same.
bool sameZones(const std::vector<ZoneDraft>& a, const std::vector<ZoneDraft>& b) { return a == b; }

Json checkoutChanges(const CheckoutDraft& loaded, const CheckoutDraft& current) {
  Json out = Json::object();
  if (loaded.cod != current.cod) out["codEnabled"] = current.cod;
  if (!sameAmount(loaded.codFee, current.codFee)) {
    Json fee = amountJson(current.codFee);
    // A cleared fee is sent as 0, whereas the three shipping amounts below are sent as null when
    // cleared.
    out["codFee"] = fee.is_null() ? Json(0) : fee;
  }
  if (!sameAmount(loaded.inside, current.inside)) out["insideDhakaRate"] = amountJson(current.inside);
  if (!sameAmount(loaded.flat, current.flat)) out["flatShippingRate"] = amountJson(current.flat);
  if (!sameAmount(loaded.free, current.free)) out["freeShippingOver"] = amountJson(current.free);
  if (!sameZones(loaded.zones, current.zones)) {
    Json zones = Json::array();
    for (const ZoneDraft& zone : current.zones) zones.push_back(zone.toJson());
    out["shippingZones"] = std::move(zones);
  }
  if (loaded.duplicates != current.duplicates) out["duplicateDetectionEnabled"] = current.duplicates;
  if (loaded.orderNotes != current.orderNotes) out["orderNotesEnabled"] = current.orderNotes;
  if (loaded.dockPhone != current.dockPhone) out["contactDockPhone"] = current.dockPhone;
  if (loaded.dockWhatsapp != current.dockWhatsapp) out["contactDockWhatsapp"] = current.dockWhatsapp;
  if (loaded.dockMessenger != current.dockMessenger) out["contactDockMessenger"] = current.dockMessenger;
  // Trimmed on both sides, so added outer spaces send nothing; a cleared text goes out as null.
  if (loaded.messengerId.trimmed() != current.messengerId.trimmed())
    out["contactDockMessengerId"] = trimmedOrNull(current.messengerId);
  if (loaded.whatsappText.trimmed() != current.whatsappText.trimmed())
    out["contactDockWhatsappText"] = trimmedOrNull(current.whatsappText);
  return out;
}

}  // namespace ivrelt::settings
