#pragma once
// The online shop's unfinished checkouts: the page asked for (a limit that grows by 30 and the
// search text), one provider instance per page, and what a row shows and links to.
#include <QHashFunctions>
#include <QString>
#include <QUrl>

#include "core/api/generated/models/common.h"
#include "core/api/generated/models/orders.h"
#include "core/state/provider_container.h"

namespace ivrelt {

class PosStrings;

inline constexpr int kIncompleteStep = 30;

struct IncompleteQuery {
  int limit = kIncompleteStep;
  QString q;  // trimmed
  friend bool operator==(const IncompleteQuery&, const IncompleteQuery&) = default;
};
size_t qHash(const IncompleteQuery& query, size_t seed = 0) noexcept;

// A settled search starts again from the first 30; "Show more" asks for 30 more of the same.
IncompleteQuery searched(const QString& typed);
IncompleteQuery showMore(const IncompleteQuery& query);

// Page 1 of the query, newest first; dropped once nothing shows it.
extern const Family<FutureProvider<api::GetApiV1AppOrdersIncompleteResponse>, IncompleteQuery> incompleteProvider;

// Sends the discard; the caller reloads every page afterwards.
QCoro::Task<> discardCheckout(ProviderContainer& container, QString id);

// WhatsApp's click-to-chat link: the digits of the number in its international form (8801…),
// so that a local number typed by the shopper still reaches them.
QUrl whatsappLink(const QString& phone);

// "Rice ×2, Oil ×1".
QString checkoutItemsText(const api::IncompleteOrderDto& checkout);

}  // namespace ivrelt
