/*
 * Lists trade partners page by page under a search text. A PartnersFilter is the key of
 * partnersPageProvider: the with functions derive the next filter, loadPartnersPage fetches its
 * page, and partnersListView and partnerTableRow turn the reply into the frame and its rows.
 * partnerNet and partnerNetTone read the sign of a net amount the same way and must change
 * together.
 */
#include "features/suppliers/model/partners_list.h"

#include <algorithm>
#include <memory>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/format/page_count.h"
#include "core/money/money.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

QCoro::Task<api::TradePartnerPageDto> loadPartnersPage(Ref& ref, const PartnersFilter& filter) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  co_return co_await apiCall(client->appPartnersList(filter.page, kPartnersPageSize, partnersQuery(filter)));
}

// Built once, on the first call. qHash takes its hash from this record, so a new filter field has
// to be added here to count in it.
const QueryRecord<PartnersFilter>& partnersFilterRecord() {
  static const QueryRecord<PartnersFilter> record = QueryRecord<PartnersFilter>()
                                                        .text(QStringLiteral("q"), &PartnersFilter::q)
                                                        .number(QStringLiteral("page"), &PartnersFilter::page);
  return record;
}

}  // namespace

// The sign picks the wording and the amount is shown without it: -40.00 reads as the partner owing
// 40.00, and 40.00 as the shop owing it.
QString partnerNet(const PosStrings& strings, const QString& net, const QString& currency) {
  const Decimal value = parseMoney(net);
  if (value.isZero()) return strings("tp.settled");
  if (value.isNegative()) return strings("tp.theyOweN", {{QStringLiteral("amount"), money(-value, currency)}});
  return strings("tp.youOweN", {{QStringLiteral("amount"), money(value, currency)}});
}

std::optional<Tone> partnerNetTone(const QString& net) {
  const Decimal value = parseMoney(net);
  if (value.isZero()) return std::nullopt;
  return value.isNegative() ? Tone::good : Tone::warn;
}

size_t qHash(const PartnersFilter& filter, size_t seed) noexcept { return partnersFilterRecord().hash(filter, seed); }

PartnersFilter withPartnersSearch(PartnersFilter filter, const QString& typed) {
  const QString q = typed.trimmed();
  // Typing that changes only outer spaces keeps the page: " tea " over "tea" on page 3 stays
  // there. A different search starts at page 1, since the old page number belonged to other
  // results.
  if (q == filter.q) return filter;
  filter.q = q;
  filter.page = 1;
  return filter;
}

PartnersFilter withPartnersPage(PartnersFilter filter, int page) {
  // Zero and negative pages become 1; there is no upper limit here.
  filter.page = std::max(page, 1);
  return filter;
}

// An empty search leaves q unset. The page is not part of this query, as loadPartnersPage passes
// it separately.
api::AppPartnersListQuery partnersQuery(const PartnersFilter& filter) {
  api::AppPartnersListQuery query;
  if (!filter.q.isEmpty()) query.q = filter.q;
  return query;
}

const Family<FutureProvider<api::TradePartnerPageDto>, PartnersFilter> partnersPageProvider{
    "partnersPageProvider", loadPartnersPage, Lifetime::autoDispose};

std::vector<ColumnSpec> partnersColumns() {
  return {
      {"tp.partner", {.flex = 4}},
      {"tp.youOwe", {.flex = 2, .numeric = true}},
      {"tp.theyOwe", {.flex = 2, .numeric = true}},
      {"tp.net", {.flex = 2, .numeric = true}},
  };
}

TableRow partnerTableRow(const PosStrings& strings, const api::TradePartnerDto& partner, const QString& currency) {
  TableCell net{partnerNet(strings, partner.net, currency)};
  net.strong = true;
  net.tone = partnerNetTone(partner.net);
  TableRow row;
  // The row carries the supplier's id, the same one that unlinking a partner uses.
  row.id = partner.supplierId;
  row.cells = {TableCell{partner.name}, TableCell{money(partner.youOwe, currency)},
               TableCell{money(partner.theyOwe, currency)}, net};
  return row;
}

ListFrameView partnersListView(const PosStrings& strings, const PartnersFilter& filter,
                               const AsyncValue<api::TradePartnerPageDto>* page) {
  ListFrameView view;
  view.title = strings("tp.title");
  view.subtitle = strings("tp.description");
  view.exportShown = false;
  // A search without hits reads like a shop without partners.
  view.emptyTitle = strings("tp.none");
  view.emptyBody = strings("tp.noneBody");
  view.page = filter.page;
  // With no page value yet, the view keeps its default state and page count, but the titles and
  // the current page number are already set.
  if (page == nullptr) return view;
  const PageStateOf<api::TradePartnerPageDto> state =
      pageStateOf(*page, [](const api::TradePartnerPageDto& p) { return p.data.empty(); });
  view.state = state.state;
  view.error = state.error;
  // The page count comes from the reply's own total and limit, not from kPartnersPageSize, and is
  // set only when there is a value to read.
  if (state.value != nullptr) view.pages = listPageCount(state.value->total.toInt64(), state.value->limit.toInt64());
  return view;
}

}  // namespace ivrelt
