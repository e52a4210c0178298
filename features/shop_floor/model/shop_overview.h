#pragma once
// The shop floor overview from one answer: today's figures and the standing ones, each card with
// the page it leads to, the latest counter sales and the open shifts.
#include <QString>

#include <array>
#include <optional>
#include <vector>

#include "core/access/shop_access.h"
#include "core/api/generated/models/shop_reports.h"
#include "core/state/async_value.h"
#include "core/state/provider_container.h"
#include "core/ui/table_model.h"
#include "l10n/strings.h"

namespace ivrelt {

// Fetched again for a new shop; dropped when the page closes, so it is fetched anew next time.
extern const FutureProvider<api::ShopOverviewDto> shopOverviewProvider;

struct OverviewCard {
  const char* labelKey;
  QString value;
  std::optional<QString> hint;
  QString route;
  friend bool operator==(const OverviewCard&, const OverviewCard&) = default;
};
// Counter sales today, taken today, gross profit today, cash in open drawers.
std::array<OverviewCard, 4> overviewTodayCards(const PosStrings& strings, const api::ShopOverviewDto& overview);
// Low stock, customer dues, supplier payables, open purchases.
std::array<OverviewCard, 4> overviewStandingCards(const PosStrings& strings, const api::ShopOverviewDto& overview);

// Receipt, time, customer ("Walk-in" when none), the total in the sale's own currency; the row
// id is the sale's.
std::vector<TableRow> overviewRecentRows(const PosStrings& strings, const api::ShopOverviewDto& overview);
// The register, who opened it and when, and the expected cash (the opening float before any is
// expected); the row id is the session's.
std::vector<TableRow> overviewShiftRows(const api::ShopOverviewDto& overview);
// "dd/MM/y, HH:mm" on the shop clock; the text as sent when it is no instant.
QString overviewWhen(const QString& instant);

// Which page a permission leaves the member: nothing yet while the access loads.
enum class PageAccess { loading, open, forbidden };
PageAccess pageAccess(const AsyncValue<std::optional<ShopAccess>>& access, const QString& permission);
// False while the access is loading or absent.
bool accessCan(const AsyncValue<std::optional<ShopAccess>>& access, const QString& permission);

}  // namespace ivrelt
