/*
 * Works out, as plain functions without state, what the payment methods page shows from the
 * gateway catalogue, the shop's connections and the user's access. The catalogue is filtered by
 * gatewayEntriesOf first, then paymentShelves pairs entries with connections by provider code and
 * splits the cards into live and other. The remaining functions take one card, connection or
 * capability set and return its name, badges, status line, chips, callouts and menu. They share
 * atCheckout as the single test for whether a connection is live, so shelf, badges and warnings
 * agree.
 */
#include "features/connections/model/payment_shelves.h"

#include <algorithm>
#include <map>

#include "core/access/shop_access.h"
#include "core/settings/settings_values.h"
#include "core/ui/problem_text.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// Sort key for a gateway without a connection. It is 1073741824, far above the 99 that
// movedPosition stops at, and still fits an int.
constexpr int kUnconnectedOrder = 1 << 30;

// Two overloads because the catalogue and the connections carry different generated provider
// types. Both yield the same kind of code, which is what lets the two lists be matched.
QString providerCodeOf(const api::GatewayCatalogueEntryDtoProvider& provider) {
  return provider.isUnknown() ? QString() : provider.toString();
}

QString providerCodeOf(const api::PaymentConnectionDtoProvider& provider) {
  return provider.isUnknown() ? QString() : provider.toString();
}

StringArgs nameArgs(const QString& name) { return {{QStringLiteral("name"), name}}; }

}  // namespace

PaymentAccess paymentAccess(const std::optional<ShopAccess>* access) {
  // A null pointer and an empty optional both give the default value, with known false and every
  // right off, so a caller can tell access that is not there yet from access that was denied.
  if (access == nullptr || !access->has_value()) return {};
  const ShopAccess& a = **access;
  return {.known = true,
          .read = a.can(QStringLiteral("payments.read")),
          .canEdit = a.can(QStringLiteral("payments.settings")),
          .canUpdateStore = a.can(QStringLiteral("store.update"))};
}

std::vector<api::GatewayCatalogueEntryDto> gatewayEntriesOf(
    const std::vector<api::GatewayCatalogueEntryDto>& catalogue) {
  std::vector<api::GatewayCatalogueEntryDto> out;
  for (const api::GatewayCatalogueEntryDto& entry : catalogue) {
    const QString code = providerCodeOf(entry.provider);
    // An unknown provider has an empty code, matches neither name and so stays in the list.
    if (code == u"COD" || code == u"MANUAL") continue;
    out.push_back(entry);
  }
  return out;
}

bool atCheckout(const api::PaymentConnectionDto* connection) {
  // The null test comes first so that callers can pass the outcome of a failed lookup directly.
  return connection != nullptr && connection->enabled && connection->status == api::PaymentConnectionDtoStatus::active;
}

PaymentShelves paymentShelves(const PosStrings& strings, const std::vector<api::GatewayCatalogueEntryDto>& gateways,
                              const std::vector<api::PaymentConnectionDto>& connections, bool codEnabled) {
  PaymentShelves out;
  out.connectionCount = static_cast<int>(connections.size());
  // Holds pointers into connections, so that vector must not change while this function runs.
  std::map<QString, const api::PaymentConnectionDto*> byProvider;
  for (const api::PaymentConnectionDto& c : connections) byProvider[providerCodeOf(c.provider)] = &c;

  // Built from the whole list and not from byProvider: two live connections of one provider give
  // two names at checkout, although the provider has a single card.
  std::vector<const api::PaymentConnectionDto*> live;
  for (const api::PaymentConnectionDto& c : connections)
    if (atCheckout(&c)) live.push_back(&c);
  std::stable_sort(live.begin(), live.end(),
                   [](const auto* a, const auto* b) { return a->position.toDouble() < b->position.toDouble(); });
  // Cash on delivery has no connection and thus no position; its name is put first.
  if (codEnabled) out.shownNames << strings("desk.settings.cod.name");
  for (const api::PaymentConnectionDto* c : live) {
    QString name = c->displayName;
    if (name.isEmpty()) {
      const QString code = providerCodeOf(c->provider);
      const auto entry = std::find_if(gateways.begin(), gateways.end(),
                                      [&](const auto& e) { return providerCodeOf(e.provider) == code; });
      // A connection without a display name takes the catalogue's label, and only when its
      // provider is not in the catalogue its own label.
      name = entry != gateways.end() ? entry->label : c->label;
    }
    out.shownNames << name;
  }

  // The cash-on-delivery card is on exactly one of the two shelves.
  out.live.cod = codEnabled;
  out.other.cod = !codEnabled;
  std::vector<std::pair<int, GatewayCardModel>> liveCards;
  std::vector<std::pair<int, GatewayCardModel>> otherCards;
  // Each catalogue entry gives one card on one shelf. A connection whose provider is not in the
  // catalogue gets no card but still counts in connectionCount.
  for (const api::GatewayCatalogueEntryDto& entry : gateways) {
    const auto found = byProvider.find(providerCodeOf(entry.provider));
    const api::PaymentConnectionDto* connection = found == byProvider.end() ? nullptr : found->second;
    GatewayCardModel card{.entry = entry, .connection = std::nullopt};
    // The card takes a copy, so the result stays valid after the caller's connections are gone.
    if (connection != nullptr) card.connection = *connection;
    // A connection that is not live keeps its position. On the other shelf, positions 3 and 1 plus
    // an unconnected gateway sort as 1, 3, unconnected.
    const int order = connection != nullptr ? connection->position.toInt() : kUnconnectedOrder;
    (atCheckout(connection) ? liveCards : otherCards).emplace_back(order, std::move(card));
  }
  // Compares the order alone; equal orders are left to the stable sort.
  const auto byOrder = [](const auto& a, const auto& b) { return a.first < b.first; };
  std::stable_sort(liveCards.begin(), liveCards.end(), byOrder);
  std::stable_sort(otherCards.begin(), otherCards.end(), byOrder);
  for (auto& [order, card] : liveCards) out.live.cards.push_back(std::move(card));
  for (auto& [order, card] : otherCards) out.other.cards.push_back(std::move(card));
  return out;
}

QString gatewayCardName(const GatewayCardModel& card) {
  if (card.connection && !card.connection->displayName.isEmpty()) return card.connection->displayName;
  return card.entry.label;
}

// An unconnected card gets one badge and nothing else. An active connection gets no status badge,
// so one that is switched off and not in sandbox returns an empty list.
std::vector<CardBadge> gatewayBadges(const PosStrings& strings, const GatewayCardModel& card) {
  std::vector<CardBadge> out;
  if (!card.connection) {
    out.push_back({strings("desk.settings.provider.notConnected"), Tone::neutral});
    return out;
  }
  const api::PaymentConnectionDto& c = *card.connection;
  // Any status other than disabled and active is shown as an error.
  if (c.status == api::PaymentConnectionDtoStatus::disabled)
    out.push_back({strings("desk.settings.provider.status.DISABLED"), Tone::neutral});
  else if (c.status != api::PaymentConnectionDtoStatus::active)
    out.push_back({strings("desk.settings.provider.status.ERROR"), Tone::bad});
  if (c.sandbox) out.push_back({strings("desk.settings.chip.sandbox"), Tone::warn});
  // Real money needs a live connection outside the sandbox, so this badge and the sandbox badge
  // never appear together.
  if (atCheckout(&c) && !c.sandbox) out.push_back({strings("desk.settings.payments.liveMoney"), Tone::good});
  return out;
}

QString gatewayStatusLine(const PosStrings& strings, const api::PaymentConnectionDto* connection, const Instant& now) {
  if (connection == nullptr) return strings("desk.settings.provider.nothingYet");
  QStringList parts;
  parts << strings(atCheckout(connection) ? "desk.settings.payments.line.shown" : "desk.settings.payments.line.hidden");
  // A disabled connection is never at checkout, so this part follows the "hidden" text.
  if (connection->status == api::PaymentConnectionDtoStatus::disabled)
    parts << strings("desk.settings.payments.line.disconnected");
  parts << strings(connection->sandbox ? "desk.settings.chip.sandbox" : "desk.settings.payments.line.live");
  if (connection->lastTestedAt)
    parts << strings("desk.settings.provider.tested",
                     {{QStringLiteral("when"), settings::relativeTime(strings, *connection->lastTestedAt, now)}});
  return parts.join(QStringLiteral(" · "));
}

QStringList gatewayChips(const PosStrings& strings, const api::GatewayCapabilitiesDto& capabilities) {
  QStringList out;
  // Partial refunds win over a single refund: with both set, only the partial refund chip appears.
  if (capabilities.partialRefund)
    out << strings("desk.settings.payments.chip.partialRefund");
  else if (capabilities.refundOnce)
    out << strings("desk.settings.payments.chip.refundOnce");
  if (capabilities.emi) out << strings("desk.settings.payments.chip.emi");
  if (capabilities.sandbox) out << strings("desk.settings.chip.sandbox");
  // One of the two is always added, so the list is never empty.
  out << strings(capabilities.ipn ? "desk.settings.payments.chip.ipn" : "desk.settings.payments.chip.checked");
  return out;
}

std::vector<CardCallout> gatewayCallouts(const PosStrings& strings, const GatewayCardModel& card,
                                         const std::optional<api::ConnectionTestResultDto>& lastResult,
                                         const std::optional<ApiProblem>& problem) {
  std::vector<CardCallout> out;
  const StringArgs name = nameArgs(card.entry.label);
  // This does not end the function: a kept failure can be followed by one callout from the chain
  // below, so at most two are returned.
  if (problem && !lastResult) {
    QString body = describeProblem(strings, *problem);
    if (const std::optional<QString> detail = problem->detail()) body += QStringLiteral("\n\n") + *detail;
    out.push_back({Tone::bad, strings("desk.settings.provider.said", name), body});
  }
  if (lastResult) {
    out.push_back(
        {lastResult->ok ? Tone::good : Tone::bad, strings("desk.settings.provider.said", name), lastResult->detail});
  } else if (card.connection && card.connection->lastError) {
    out.push_back({Tone::bad, strings("desk.settings.provider.lastFailure"), *card.connection->lastError});
  } else if (card.connection && !atCheckout(&*card.connection)) {
    // The connection is known not to be at checkout here. If its status is active, the switch must
    // be off; with any other status the text about the test is used.
    const bool switchedOff = card.connection->status == api::PaymentConnectionDtoStatus::active;
    out.push_back(
        {Tone::warn, std::nullopt,
         strings(switchedOff ? "desk.settings.payments.dormantSwitch" : "desk.settings.payments.dormantTest")});
  }
  return out;
}

std::vector<GatewayMenuItem> gatewayMenu(const PosStrings& strings, const GatewayCardModel& card, int connectionCount) {
  std::vector<GatewayMenuItem> out;
  out.push_back({GatewayAction::settings, strings("desk.settings.provider.settingsKeys")});
  if (!card.entry.credentialSchema.empty())
    out.push_back({GatewayAction::test, strings("desk.settings.provider.test")});
  if (connectionCount > 1) {
    // Without a connection the position counts as 0, which turns "earlier" off.
    const int position = card.connection ? card.connection->position.toInt() : 0;
    out.push_back({GatewayAction::earlier, strings("desk.settings.payments.earlier"), position > 0, true});
    // Stays enabled at the end of the range, where movedPosition returns 99 again.
    out.push_back({GatewayAction::later, strings("desk.settings.payments.later")});
  }
  // The three flags are enabled, dividerBefore and danger, in the order of the struct's fields.
  out.push_back({GatewayAction::disconnect, strings("desk.settings.provider.disconnect"), true, true, true});
  return out;
}

// Position 5 becomes 4 or 6; moving 0 earlier gives 0 and moving 99 later gives 99.
int movedPosition(int position, bool earlier) {
  if (earlier) return position > 0 ? position - 1 : 0;
  return position < 99 ? position + 1 : 99;
}

}  // namespace ivrelt
