#pragma once
// The rules of the shop's reports page: the sales report family keyed by channel and days, the
// stock and stock-age reports, the CSV exports of each breakdown, and what each section shows
// (cards, chart bars, table rows) computed from a report without any widget.
#include <QHashFunctions>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "core/api/generated/models/shop_reports.h"
#include "core/format/day_range.h"
#include "core/state/provider_container.h"
#include "core/ui/charts/chart_inputs.h"
#include "core/ui/table_model.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace api {
class AppPosClient;
}

struct PosContext;

// Which sales a report counts and over which shop days.
struct SalesReportKey {
  api::ShopReportChannel channel = api::ShopReportChannel::pos;
  DayRange range;
  friend bool operator==(const SalesReportKey&, const SalesReportKey&) = default;
};
size_t qHash(const SalesReportKey& key, size_t seed = 0) noexcept;

// Each member is dropped when no page watches it; all three fetch again for a new shop.
extern const Family<FutureProvider<api::SalesReportDto>, SalesReportKey> salesReportProvider;
extern const FutureProvider<api::StockReportDto> stockReportProvider;
extern const FutureProvider<api::LotsReportDto> stockAgeProvider;

// Counter sales of this month.
SalesReportKey initialSalesReportKey(const QDate& today);
// The sales report's query window: the start of the first shop day to the start of the day after
// the last.
struct ReportWindow {
  Instant from;
  Instant to;
};
ReportWindow reportWindow(const DayRange& range);

// "shop-" + the kind's JSON value + ".csv".
QString reportExportFileName(const api::ShopReportExport& kind);
// What a CSV button fetches: one export as CSV text for the page's days and channel at the
// moment of the press, on the client read then.
std::function<QCoro::Task<QString>()> reportExportFetch(std::shared_ptr<api::AppPosClient> client, SalesReportKey key,
                                                        api::ShopReportExport kind);

// The shop's currency from the counter context, "BDT" while it has none; the sales section
// prefers the report's own when it names one.
QString reportPageCurrency(const PosContext* context);
QString salesCurrency(const api::SalesReportDto& report, const QString& pageCurrency);

struct ReportCard {
  const char* labelKey;
  QString value;
  std::optional<QString> hint;
  friend bool operator==(const ReportCard&, const ReportCard&) = default;
};
// Net, gross profit, expenses, net profit, before discounts, discounts, returned, VAT.
std::vector<ReportCard> salesCards(const PosStrings& strings, const api::SalesReportDto& report,
                                   const QString& currency);
// A margin with exactly one decimal: 7 gives "7.0", 12.34 "12.3".
QString marginText(const api::JsonNumber& margin);
// The note on lines without a cost; none at 0.
std::optional<QString> uncostedNote(const PosStrings& strings, const api::SalesReportDto& report);

// One bar per point, as tall as its amount (unreadable text counts 0), labelled as given.
std::vector<ChartBar> reportBars(const std::vector<api::ReportPointDto>& points);

// A tender code's text, the key itself when there is none.
QString tenderLabel(const PosStrings& strings, const QString& code);

// The five breakdown panels, in the order shown.
enum class Breakdown { tenders, cashiers, expenses, registers, categories };
inline constexpr Breakdown kBreakdowns[] = {Breakdown::tenders, Breakdown::cashiers, Breakdown::expenses,
                                            Breakdown::registers, Breakdown::categories};
struct BreakdownLayout {
  const char* titleKey;
  api::ShopReportExport kind;
  const char* countKey;  // none: no count column
  const char* amountKey;
  const char* hintKey;  // none: no description
};
BreakdownLayout breakdownLayout(Breakdown breakdown);
const std::vector<api::ReportPointDto>& breakdownPoints(const api::SalesReportDto& report, Breakdown breakdown);
// Name, then the count when the panel has that column, then the amount, emphasised.
std::vector<TableRow> breakdownRows(const PosStrings& strings, const api::SalesReportDto& report, Breakdown breakdown,
                                    const QString& currency);

// Rows of the top products; their ids are their places in the list.
std::vector<TableRow> topProductRows(const api::SalesReportDto& report, const QString& currency);
// The product page a top product row opens; none for a product without an id.
std::optional<QString> topProductRoute(const api::SalesReportDto& report, const QString& rowId);

// Stock at cost, at selling price, units on the shelf, items in stock.
std::vector<ReportCard> stockCards(const PosStrings& strings, const api::StockReportDto& report,
                                   const QString& currency);
// The name and the label joined by " · ", the label left out when absent.
QString stockItemText(const api::StockRowDto& row);
std::vector<TableRow> reorderRows(const api::StockReportDto& report);
std::vector<TableRow> deadStockRows(const PosStrings& strings, const api::StockReportDto& report,
                                    const QString& currency);

// "Over 90 days" for "90+", else the bucket as sent in "{days} days".
QString agingBucketLabel(const PosStrings& strings, const QString& bucket);
std::vector<ReportCard> agingCards(const PosStrings& strings, const api::LotsReportDto& report,
                                   const QString& currency);
QString agingHint(const PosStrings& strings, const api::LotsReportDto& report, const QString& currency);
// Both open the product; their ids are their places in the list.
std::vector<TableRow> oldestRows(const api::LotsReportDto& report, const QString& currency);
std::vector<TableRow> uncostedRows(const api::LotsReportDto& report);
std::optional<QString> oldestRoute(const api::LotsReportDto& report, const QString& rowId);
std::optional<QString> uncostedRoute(const api::LotsReportDto& report, const QString& rowId);

}  // namespace ivrelt
