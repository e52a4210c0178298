#pragma once
// The couriers page's rules: which couriers get a card, which connections book parcels, what each
// courier card says, the delivery charges repeated from the store, and the booking defaults a
// connection keeps in its settings.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/api/api_problem.h"
#include "core/api/generated/models/shipping.h"
#include "core/api/json.h"
#include "core/time/instant.h"
#include "features/connections/model/payment_shelves.h"

namespace ivrelt {

class PosStrings;
struct ShopAccess;

struct CourierAccess {
  bool known = false;
  bool canEdit = false;      // "shipping.settings": act, and fetch the connections
  bool showCouriers = true;  // unknown access or "shipments.read"
  friend bool operator==(const CourierAccess&, const CourierAccess&) = default;
};
CourierAccess courierAccess(const std::optional<ShopAccess>* access);

// The courier code as sent, also one this client does not know.
QString courierCode(const api::CourierCatalogueDto& entry);
QString courierCode(const api::CourierConnectionDto& connection);

// MANUAL is no courier: it never gets a card.
std::vector<api::CourierCatalogueDto> courierEntriesOf(const std::vector<api::CourierCatalogueDto>& catalogue);

// A connection that books parcels: there is one and its status is "ACTIVE".
bool courierBookable(const api::CourierConnectionDto* connection);
// A capability flag: set only by the JSON boolean true in a capabilities object.
bool courierCap(const api::CourierCatalogueDto& entry, const char* flag);

struct CourierCardModel {
  api::CourierCatalogueDto entry;
  std::optional<api::CourierConnectionDto> connection;
};

struct CourierSections {
  QStringList liveNames;  // every bookable connection, cardless ones too, in list order
  std::vector<CourierCardModel> live;
  std::vector<CourierCardModel> other;
};
// `entries` as courierEntriesOf gives them. A courier's later connection in the list wins its card.
CourierSections courierSections(const std::vector<api::CourierCatalogueDto>& entries,
                                const std::vector<api::CourierConnectionDto>& connections);

// The connection's label, else the courier's.
QString courierCardName(const CourierCardModel& card);
std::vector<CardBadge> courierBadges(const PosStrings& strings, const CourierCardModel& card);
QString courierStatusLine(const PosStrings& strings, const api::CourierConnectionDto* connection,
                          const Instant& now = Instant::nowUtc());
// In a fixed order; exactly one of live updates and polling.
QStringList courierChips(const PosStrings& strings, const api::CourierCatalogueDto& entry);
// The kept failure of a test (only while no answer is shown), then the test's answer, else the
// last failure, else the warning that nothing can be booked with it.
std::vector<CardCallout> courierCallouts(const PosStrings& strings, const CourierCardModel& card,
                                         const std::optional<api::CourierConnectionTestResultDto>& lastResult,
                                         const std::optional<ApiProblem>& problem);

struct RatesFigure {
  QString caption;
  QString value;
  friend bool operator==(const RatesFigure&, const RatesFigure&) = default;
};
// The store's delivery charges as the checkout shows them, read from its settings object.
std::vector<RatesFigure> ratesSummary(const PosStrings& strings, const Json& storeSettings, const QString& currency);

inline constexpr int kDefaultWeightGrams = 500;
// Whole grams from 1 to 50000, Bengali digits read as digits; none for anything else.
std::optional<int> parseWeight(const QString& text);
// The stored settings with the booking defaults written over them: the weight in place (or
// appended), the pickup point and delivery type re-added at the end as text, or dropped when blank.
Json courierSettings(const Json& stored, const QString& deliveryType, const QString& pickup, int weightGrams);

}  // namespace ivrelt
