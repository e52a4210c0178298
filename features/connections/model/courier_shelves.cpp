/*
 * Works out what the couriers page shows from the catalogue, the shop's connections and its store
 * settings. courierSections pairs each catalogue entry with its connection and sorts the cards
 * into live and other; the badge, status, chip and callout functions then put one card or entry
 * into words. Matching goes by courierCode and being live goes by courierBookable, so a change to
 * either moves cards between the groups. parseWeight and courierSettings at the end serve the
 * courier form.
 */
#include "features/connections/model/courier_shelves.h"

#include <QRegularExpression>

#include <map>

#include "core/access/shop_access.h"
#include "core/format/contact.h"
#include "core/money/money.h"
#include "core/settings/settings_values.h"
#include "core/ui/problem_text.h"
#include "features/settings/public/checkout_draft.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

StringArgs courierNameArgs(const QString& name) { return {{QStringLiteral("name"), name}}; }

const QString kCourierActive = QStringLiteral("ACTIVE");

}  // namespace

// A null pointer and an empty optional are treated alike: the struct's defaults come back and no
// permission is looked up.
CourierAccess courierAccess(const std::optional<ShopAccess>* access) {
  if (access == nullptr || !access->has_value()) return {};
  const ShopAccess& a = **access;
  return {.known = true,
          .canEdit = a.can(QStringLiteral("shipping.settings")),
          .showCouriers = a.can(QStringLiteral("shipments.read"))};
}

// A provider the generated enum does not know keeps the text it arrived with, so it can still be
// matched by code; without such text the code is empty.
QString courierCode(const api::CourierCatalogueDto& entry) {
  return entry.provider.isUnknown() ? entry.provider.unknownValue().value_or(QString()) : entry.provider.toString();
}

QString courierCode(const api::CourierConnectionDto& connection) {
  return connection.provider.isUnknown() ? connection.provider.unknownValue().value_or(QString())
                                         : connection.provider.toString();
}

// Drops the MANUAL entry and keeps the order of the rest.
std::vector<api::CourierCatalogueDto> courierEntriesOf(const std::vector<api::CourierCatalogueDto>& catalogue) {
  std::vector<api::CourierCatalogueDto> out;
  for (const api::CourierCatalogueDto& entry : catalogue)
    if (courierCode(entry) != u"MANUAL") out.push_back(entry);
  return out;
}

// Just ACTIVE counts; a null connection, ERROR, DISABLED and a status not known here are all not
// bookable.
bool courierBookable(const api::CourierConnectionDto* connection) {
  return connection != nullptr && connection->status == kCourierActive;
}

// A flag counts when it is a JSON true. Missing capabilities, a missing flag, or values such as 1
// or "true" give false.
bool courierCap(const api::CourierCatalogueDto& entry, const char* flag) {
  if (!entry.capabilities) return false;
  const Json caps = settings::asJsonMap(entry.capabilities->json());
  const auto it = caps.find(flag);
  return it != caps.end() && it->is_boolean() && it->get<bool>();
}

CourierSections courierSections(const std::vector<api::CourierCatalogueDto>& entries,
                                const std::vector<api::CourierConnectionDto>& connections) {
  CourierSections out;
  // Points into the caller's vector, which stays unchanged during this call; the cards get copies.
  // If two connections share a code, the later one overwrites the earlier and is the one on the
  // card.
  std::map<QString, const api::CourierConnectionDto*> byCode;
  for (const api::CourierConnectionDto& c : connections) byCode[courierCode(c)] = &c;
  // Names come from the connections, not from the cards, so two active connections with one code
  // give two names but a single card.
  for (const api::CourierConnectionDto& c : connections) {
    if (!courierBookable(&c)) continue;
    QString name = c.label;
    // The name falls back from the connection's own label to the catalogue's label, then to the
    // bare code.
    if (name.isEmpty()) {
      const QString code = courierCode(c);
      for (const api::CourierCatalogueDto& e : entries)
        if (!code.isEmpty() && courierCode(e) == code) {
          name = e.label;
          break;
        }
      if (name.isEmpty()) name = code;
    }
    out.liveNames << name;
  }
  for (const api::CourierCatalogueDto& entry : entries) {
    const auto found = byCode.find(courierCode(entry));
    const api::CourierConnectionDto* connection = found == byCode.end() ? nullptr : found->second;
    // An entry without a connection still gets a card, and it goes to the other group because a
    // null connection is not bookable.
    CourierCardModel card{.entry = entry, .connection = std::nullopt};
    if (connection != nullptr) card.connection = *connection;
    (courierBookable(connection) ? out.live : out.other).push_back(std::move(card));
  }
  return out;
}

QString courierCardName(const CourierCardModel& card) {
  if (card.connection && !card.connection->label.isEmpty()) return card.connection->label;
  return card.entry.label;
}

// An active connection outside the sandbox gets an empty list, as ACTIVE has no badge.
std::vector<CardBadge> courierBadges(const PosStrings& strings, const CourierCardModel& card) {
  std::vector<CardBadge> out;
  if (!card.connection) {
    out.push_back({strings("desk.settings.provider.notConnected"), Tone::neutral});
    return out;
  }
  // A status not known here is shown as its raw text, so it stays visible.
  const QString& status = card.connection->status;
  if (status == u"DISABLED")
    out.push_back({strings("desk.settings.provider.status.DISABLED"), Tone::neutral});
  else if (status == u"ERROR")
    out.push_back({strings("desk.settings.provider.status.ERROR"), Tone::bad});
  else if (status != kCourierActive)
    out.push_back({status, Tone::neutral});
  // Added on top of the status badge: a DISABLED sandbox connection has two badges.
  if (card.connection->sandbox) out.push_back({strings("desk.settings.chip.sandbox"), Tone::warn});
  return out;
}

QString courierStatusLine(const PosStrings& strings, const api::CourierConnectionDto* connection, const Instant& now) {
  if (connection == nullptr) return strings("desk.settings.provider.nothingYet");
  // A connection that was never tested puts the word for never where the relative time would go.
  const QString when = connection->lastTestedAt ? settings::relativeTime(strings, *connection->lastTestedAt, now)
                                                : strings("desk.settings.shipping.never");
  // The line for a switched-off connection takes no time, so it is returned before the arguments
  // are built.
  if (connection->status == u"DISABLED") return strings("desk.settings.shipping.line.off");
  const StringArgs args{{QStringLiteral("when"), when}};
  if (connection->status == u"ERROR") return strings("desk.settings.shipping.line.failing", args);
  return strings("desk.settings.shipping.line.ok", args);
}

QStringList courierChips(const PosStrings& strings, const api::CourierCatalogueDto& entry) {
  QStringList out;
  if (courierCap(entry, "quote")) out << strings("desk.settings.shipping.chip.quote");
  if (courierCap(entry, "bulkBook")) out << strings("desk.settings.shipping.chip.bulk");
  // One of these two chips is always present, so the list is not empty even for an entry without
  // capabilities.
  out << strings(courierCap(entry, "webhooks") ? "desk.settings.shipping.chip.live"
                                               : "desk.settings.shipping.chip.polled");
  if (courierCap(entry, "fraudCheck")) out << strings("desk.settings.shipping.chip.history");
  if (courierCap(entry, "balance")) out << strings("desk.settings.shipping.chip.balance");
  if (courierCap(entry, "sandbox")) out << strings("desk.settings.chip.sandbox");
  return out;
}

std::vector<CardCallout> courierCallouts(const PosStrings& strings, const CourierCardModel& card,
                                         const std::optional<api::CourierConnectionTestResultDto>& lastResult,
                                         const std::optional<ApiProblem>& problem) {
  std::vector<CardCallout> out;
  const StringArgs name = courierNameArgs(card.entry.label);
  // A test result takes precedence over a problem. When the problem is shown, the code below can
  // still add a stored failure or the dormant note, so a card has at most two callouts.
  if (problem && !lastResult) {
    QString body = describeProblem(strings, *problem);
    if (const std::optional<QString> detail = problem->detail()) body += QStringLiteral("\n\n") + *detail;
    out.push_back({Tone::bad, strings("desk.settings.provider.said", name), body});
  }
  // One branch at most applies: the fresh result hides the stored error, and the stored error
  // hides the dormant note.
  if (lastResult) {
    out.push_back(
        {lastResult->ok ? Tone::good : Tone::bad, strings("desk.settings.provider.said", name), lastResult->detail});
  } else if (card.connection && card.connection->lastError) {
    out.push_back({Tone::bad, strings("desk.settings.provider.lastFailure"), *card.connection->lastError});
  } else if (card.connection && !courierBookable(&*card.connection)) {
    out.push_back({Tone::warn, std::nullopt, strings("desk.settings.shipping.dormant")});
  }
  return out;
}

std::vector<RatesFigure> ratesSummary(const PosStrings& strings, const Json& storeSettings, const QString& currency) {
  const settings::CheckoutDraft draft = settings::CheckoutDraft::fromSettings(storeSettings);
  std::vector<RatesFigure> out;
  // With the split, the flat rate stands for outside and the inside rate comes before it, making
  // five figures; otherwise there are four.
  const bool split = draft.splitsDhaka();
  if (split) out.push_back({strings("desk.settings.rates.inside"), money(draft.inside, currency)});
  out.push_back(
      {strings(split ? "desk.settings.rates.outside" : "desk.settings.rates.flat"),
       draft.flat.trimmed().isEmpty() ? strings("desk.settings.shipping.free") : money(draft.flat, currency)});
  // A blank threshold means delivery never becomes free, whereas a blank flat rate above means it
  // costs nothing.
  out.push_back({strings("desk.settings.rates.free"), draft.free.trimmed().isEmpty()
                                                          ? strings("desk.settings.shipping.never")
                                                          : money(draft.free, currency)});
  // Stays as the hidden text when cash on delivery is off; when it is on, a blank fee is shown as
  // zero money.
  QString fee = strings("desk.settings.cod.hidden");
  if (draft.cod) fee = draft.codFee.trimmed().isEmpty() ? money(0, currency) : money(draft.codFee, currency);
  out.push_back({strings("desk.settings.cod.fee"), fee});
  out.push_back({strings("desk.settings.zones.title"), QString::number(draft.zones.size())});
  return out;
}

std::optional<int> parseWeight(const QString& text) {
  // Six digits at most, so toInt cannot overflow. Signs, fractions and inner spaces fail the
  // match.
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,6}$"));
  const QString ascii = asciiDigits(text.trimmed());
  if (!digits.match(ascii).hasMatch()) return std::nullopt;
  const int grams = ascii.toInt();
  // Both ends are allowed: "1" and "50000" pass, "0" and "50001" give nothing, and "0500" reads as
  // 500.
  if (grams < 1 || grams > 50000) return std::nullopt;
  return grams;
}

// Starts from the stored map so that keys not handled here survive.
Json courierSettings(const Json& stored, const QString& deliveryType, const QString& pickup, int weightGrams) {
  Json out = settings::asJsonMap(stored);
  // Both texts are erased first and put back when not blank, so clearing a field removes its key.
  // With a stored delivery type and an unrelated key, blank texts and a weight of 750 leave the
  // unrelated key and the weight.
  out.erase("defaultPickupStoreId");
  out.erase("defaultDeliveryType");
  out["defaultWeightGrams"] = weightGrams;
  if (const QString p = pickup.trimmed(); !p.isEmpty()) out["defaultPickupStoreId"] = p.toStdString();
  if (const QString d = deliveryType.trimmed(); !d.isEmpty()) out["defaultDeliveryType"] = d.toStdString();
  return out;
}

}  // namespace ivrelt
