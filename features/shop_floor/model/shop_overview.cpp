/*
 * Turns one shop overview answer into what the page shows: two sets of four cards, the rows of
 * recent sales and the rows of open shifts. A provider fetches the answer through the shop's
 * client, and the card and row builders work from that answer alone, keeping no state between
 * calls, so they can run again whenever it changes. Amounts arrive as text and are formatted with
 * the currency passed beside them. Whether a member may see a page is worked out separately, from
 * the loaded access and a permission.
 */
#include "features/shop_floor/model/shop_overview.h"

#include "app/router/routes.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/money/money.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

// Watching the client, rather than reading it once, ties the answer to it: another client means
// another fetch. The local shared pointer keeps the client alive while the call is suspended.
QCoro::Task<api::ShopOverviewDto> loadShopOverview(Ref& ref) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  co_return co_await apiCall(client->appShopOverview());
}

}  // namespace

const FutureProvider<api::ShopOverviewDto> shopOverviewProvider{"shopOverviewProvider", loadShopOverview,
                                                                Lifetime::autoDispose};

std::array<OverviewCard, 4> overviewTodayCards(const PosStrings& strings, const api::ShopOverviewDto& o) {
  const QString& c = o.currency;
  const QString sales = QStringLiteral("/pos/sales");
  std::optional<QString> noCost;
  // A missing profit shows a dash with this hint. A profit of zero is still a figure, so it is
  // formatted as money and gets no hint.
  if (!o.todayProfit) noCost = strings("sf.ov.noCost");
  return {OverviewCard{"sf.ov.salesToday", o.todaySales.toString(), std::nullopt, sales},
          OverviewCard{"sf.ov.takenToday", money(o.todayNet, c), std::nullopt, sales},
          OverviewCard{"sf.ov.profitToday", o.todayProfit ? money(*o.todayProfit, c) : QStringLiteral("\u2014"), noCost,
                       QStringLiteral("/shop/reports")},
          OverviewCard{"sf.ov.cashInDrawers", money(o.cashInDrawers, c),
                       strings("sf.ov.openOf", {{QStringLiteral("open"), qint64(o.openSessions.size())},
                                                {QStringLiteral("registers"), qint64(o.registers.toInt64())}}),
                       QStringLiteral("/shop/registers")}};
}

std::array<OverviewCard, 4> overviewStandingCards(const PosStrings& strings, const api::ShopOverviewDto& o) {
  const QString& c = o.currency;
  return {OverviewCard{"sf.ov.lowStock", o.lowStock.toString(), std::nullopt, QStringLiteral("/pos/stock")},
          OverviewCard{"sf.ov.customersOwe", money(o.duesOutstanding, c),
                       strings("sf.ov.customersOwing", {{QStringLiteral("count"), qint64(o.customersOwing.toInt64())}}),
                       QStringLiteral("/pos/dues")},
          OverviewCard{"sf.ov.youOwe", money(o.supplierPayable, c), std::nullopt, QStringLiteral("/shop/suppliers")},
          OverviewCard{"sf.ov.onOrder", o.purchasesOpen.toString(), std::nullopt, QStringLiteral("/shop/purchases")}};
}

QString overviewWhen(const QString& instant) {
  const std::optional<Instant> at = Instant::parseIso8601(instant);
  return at ? shortDateTime(*at) : instant;
}

std::vector<TableRow> overviewRecentRows(const PosStrings& strings, const api::ShopOverviewDto& o) {
  std::vector<TableRow> rows;
  rows.reserve(o.recent.size());
  for (const api::RecentSaleDto& s : o.recent) {
    rows.push_back({s.id,
                    {TableCell{.text = s.orderNumber, .strong = true}, TableCell{.text = overviewWhen(s.placedAt)},
                     TableCell{.text = s.customerName.value_or(strings("sf.ov.walkIn"))},
                     TableCell{.text = money(s.grandTotal, s.currency), .strong = true}}});
  }
  return rows;
}

// A session without expected cash falls back to its opening float, so the amount cell is filled
// either way. Shifts are shown in the overview's currency, unlike recent sales, which bring their
// own.
std::vector<TableRow> overviewShiftRows(const api::ShopOverviewDto& o) {
  std::vector<TableRow> rows;
  rows.reserve(o.openSessions.size());
  for (const api::SessionSummaryDto& s : o.openSessions) {
    rows.push_back({s.id,
                    {TableCell{.text = s.registerName,
                               .sub = s.openedBy.name + QStringLiteral(" \u00B7 ") + overviewWhen(s.openedAt)},
                     TableCell{.text = money(s.expectedCash.value_or(s.openingFloat), o.currency), .strong = true}}});
  }
  return rows;
}

// Two layers can be empty here. A null pointer means no access has arrived yet, which is forbidden
// after an error and loading otherwise. An arrived but empty access is forbidden. Because the
// previous value counts, a page that was open stays open during a reload instead of flashing back
// to loading.
PageAccess pageAccess(const AsyncValue<std::optional<ShopAccess>>& access, const QString& permission) {
  const std::optional<ShopAccess>* value = access.valueOrPrevious();
  if (value == nullptr) return access.hasError() ? PageAccess::forbidden : PageAccess::loading;
  return value->has_value() && (*value)->can(permission) ? PageAccess::open : PageAccess::forbidden;
}

bool accessCan(const AsyncValue<std::optional<ShopAccess>>& access, const QString& permission) {
  return pageAccess(access, permission) == PageAccess::open;
}

}  // namespace ivrelt
