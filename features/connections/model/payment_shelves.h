#pragma once
// The payment methods page's rules: who may see and change what, which methods a shopper sees
// at checkout and in which order, and what each gateway card says and offers.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "core/api/api_problem.h"
#include "core/api/generated/models/payments.h"
#include "core/time/instant.h"
#include "core/ui/tone.h"

namespace ivrelt {

class PosStrings;
struct ShopAccess;

struct PaymentAccess {
  bool known = false;
  bool read = false;            // "payments.read": the page at all
  bool canEdit = false;         // "payments.settings": act, and fetch the connections
  bool canUpdateStore = false;  // "store.update": the cash-on-delivery switch
  friend bool operator==(const PaymentAccess&, const PaymentAccess&) = default;
};
PaymentAccess paymentAccess(const std::optional<ShopAccess>* access);

// Cash on delivery and manual payments are no gateways: they never get a gateway card.
std::vector<api::GatewayCatalogueEntryDto> gatewayEntriesOf(
    const std::vector<api::GatewayCatalogueEntryDto>& catalogue);

// Enabled and active: a shopper can choose it.
bool atCheckout(const api::PaymentConnectionDto* connection);

struct GatewayCardModel {
  api::GatewayCatalogueEntryDto entry;
  std::optional<api::PaymentConnectionDto> connection;
};

struct PaymentShelf {
  bool cod = false;  // the cash-on-delivery card leads the shelf
  std::vector<GatewayCardModel> cards;
};

struct PaymentShelves {
  QStringList shownNames;  // what a shopper sees, in checkout order
  PaymentShelf live;
  PaymentShelf other;
  int connectionCount = 0;  // every connection of the shop, cardless ones too
};

// `gateways` as gatewayEntriesOf gives them. A provider's later connection in the list wins its
// card; the live connections (and the names) go by position, ties in the list's order; a shelf's
// cards go by position with unconnected gateways last, ties in the catalogue's order.
PaymentShelves paymentShelves(const PosStrings& strings, const std::vector<api::GatewayCatalogueEntryDto>& gateways,
                              const std::vector<api::PaymentConnectionDto>& connections, bool codEnabled);

// The name on the card: the connection's display name, else the gateway's label.
QString gatewayCardName(const GatewayCardModel& card);

struct CardBadge {
  QString label;
  Tone tone = Tone::neutral;
  friend bool operator==(const CardBadge&, const CardBadge&) = default;
};
std::vector<CardBadge> gatewayBadges(const PosStrings& strings, const GatewayCardModel& card);

// "Shown at checkout · sandbox · tested 5m ago"; for no connection, "Nothing is connected yet."
QString gatewayStatusLine(const PosStrings& strings, const api::PaymentConnectionDto* connection,
                          const Instant& now = Instant::nowUtc());
// The capabilities as short texts, the way the gateway confirms a payment last.
QStringList gatewayChips(const PosStrings& strings, const api::GatewayCapabilitiesDto& capabilities);

struct CardCallout {
  Tone tone = Tone::info;
  std::optional<QString> title;
  QString body;
  friend bool operator==(const CardCallout&, const CardCallout&) = default;
};
// The kept failure of a test (only while no answer is shown), then the test's answer, else the
// last failure, else the warning that no shopper can choose it.
std::vector<CardCallout> gatewayCallouts(const PosStrings& strings, const GatewayCardModel& card,
                                         const std::optional<api::ConnectionTestResultDto>& lastResult,
                                         const std::optional<ApiProblem>& problem);

enum class GatewayAction { settings, test, earlier, later, disconnect };
struct GatewayMenuItem {
  GatewayAction action = GatewayAction::settings;
  QString label;
  bool enabled = true;
  bool dividerBefore = false;
  bool danger = false;
};
// Test only for a gateway with a credential schema; the moves only when the shop has more than
// one connection, earlier off at position 0.
std::vector<GatewayMenuItem> gatewayMenu(const PosStrings& strings, const GatewayCardModel& card, int connectionCount);
// The position a move sends, kept within 0..99; no other connection is renumbered.
int movedPosition(int position, bool earlier);

}  // namespace ivrelt
