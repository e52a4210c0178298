#pragma once
// Trade partners, suppliers that are also customers: the text and tone of a net position, the
// page that keys the list (dropped when unwatched), what it sends and a row of its table.
#include <QHashFunctions>
#include <QString>

#include <vector>

#include "core/api/generated/models/partners.h"
#include "core/list/query_record.h"
#include "core/state/async_value.h"
#include "core/state/provider_container.h"
#include "core/ui/list_view.h"
#include "core/ui/table_model.h"
#include "core/ui/tone.h"
#include "l10n/strings.h"

namespace ivrelt {

inline constexpr int kPartnersPageSize = 20;

// "You owe ৳250.00" above zero, "They owe ৳250.00" below, "Settled" at zero and for a text that
// does not read as a number.
QString partnerNet(const PosStrings& strings, const QString& net, const QString& currency);
// Warn while the shop owes on balance, good while the partner does; none when settled.
std::optional<Tone> partnerNetTone(const QString& net);

struct PartnersFilter {
  int page = 1;
  QString q;  // trimmed

  friend bool operator==(const PartnersFilter&, const PartnersFilter&) = default;
};
size_t qHash(const PartnersFilter& filter, size_t seed = 0) noexcept;

// A search goes back to page 1.
PartnersFilter withPartnersSearch(PartnersFilter filter, const QString& typed);
PartnersFilter withPartnersPage(PartnersFilter filter, int page);
// No "q" for an empty search.
api::AppPartnersListQuery partnersQuery(const PartnersFilter& filter);

extern const Family<FutureProvider<api::TradePartnerPageDto>, PartnersFilter> partnersPageProvider;

std::vector<ColumnSpec> partnersColumns();
TableRow partnerTableRow(const PosStrings& strings, const api::TradePartnerDto& partner, const QString& currency);

ListFrameView partnersListView(const PosStrings& strings, const PartnersFilter& filter,
                               const AsyncValue<api::TradePartnerPageDto>* page);

}  // namespace ivrelt
