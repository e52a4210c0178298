/*
 * Fetches the sales, stock and stock age reports and shapes them into cards, chart bars and table
 * rows. A sales report is fetched per key, a channel with a day range, and the CSV export starts
 * from the same key, so page and file cover the same span. The builders keep no state: they take a
 * report, the strings and a currency, and give back display text. Table rows without an id of
 * their own are named by their position in the report, and the route functions turn that position
 * back into a product page, so rows and routes must come from the same report.
 */
#include "features/shop_floor/model/shop_reports.h"

#include <cmath>

#include "app/router/routes.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/money/money.h"
#include "core/providers.h"
#include "features/pos/public/pos_context.h"

namespace ivrelt {

namespace {

// Stands for a figure the report leaves out, so that it can't be mistaken for zero.
const QString kDash = QStringLiteral("\u2014");

// The key is a reference, and it is read in full before the call first suspends. A read added
// after the co_await would depend on the caller keeping the key alive that long.
QCoro::Task<api::SalesReportDto> loadSalesReport(Ref& ref, const SalesReportKey& key) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  const ReportWindow window = reportWindow(key.range);
  co_return co_await apiCall(client->appPosSalesReport(window.from, window.to, {.channel = key.channel}));
}

QCoro::Task<api::StockReportDto> loadStockReport(Ref& ref) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  co_return co_await apiCall(client->appShopStockReport());
}

QCoro::Task<api::LotsReportDto> loadStockAge(Ref& ref) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  co_return co_await apiCall(client->appShopStockAge());
}

QString countText(const api::JsonNumber& n) { return n.toString(); }

TableCell amountCell(const QString& amount, const QString& currency) {
  return TableCell{.text = money(amount, currency), .strong = true};
}

TableCell nameCell(const QString& name) { return TableCell{.text = name}; }

}  // namespace

// Keys that compare equal must hash equal, so a field that stops counting in the comparison has to
// leave this hash too.
size_t qHash(const SalesReportKey& key, size_t seed) noexcept {
  return qHashMulti(seed, key.channel.index(), key.range);
}

// A new range or channel makes a new key and so a fetch of its own, while widgets that watch equal
// keys share one answer.
const Family<FutureProvider<api::SalesReportDto>, SalesReportKey> salesReportProvider{
    "salesReportProvider", loadSalesReport, Lifetime::autoDispose};
const FutureProvider<api::StockReportDto> stockReportProvider{"stockReportProvider", loadStockReport,
                                                              Lifetime::autoDispose};
const FutureProvider<api::LotsReportDto> stockAgeProvider{"stockAgeProvider", loadStockAge, Lifetime::autoDispose};

// The caller passes today in, so the result depends on the argument and not on a clock read here.
SalesReportKey initialSalesReportKey(const QDate& today) { return {api::ShopReportChannel::pos, thisMonth(today)}; }

// Turns whole days into the two instants the server is asked for. The report and its export both
// take their bounds from here; working them out separately could let the file and the page
// disagree at the edges.
ReportWindow reportWindow(const DayRange& range) {
  const InstantWindow window = shopWindow(range.first, range.last);
  return {window.start, window.end};
}

// The name is built from the kind's wire value and leaves out the range and channel, so exports of
// the same kind for two months get the same name.
QString reportExportFileName(const api::ShopReportExport& kind) {
  return QStringLiteral("shop-") + QString::fromStdString(kind.toJson().get<std::string>()) + QStringLiteral(".csv");
}

namespace {

// The parameters are taken by value on purpose: a coroutine copies them into its own frame, so
// they outlive the caller while the download is suspended. References could dangle there.
QCoro::Task<QString> fetchReportExport(std::shared_ptr<api::AppPosClient> client, SalesReportKey key,
                                       api::ShopReportExport kind) {
  const ReportWindow window = reportWindow(key.range);
  co_return co_await client->appShopExportReport(window.from, window.to, kind, key.channel);
}

}  // namespace

std::function<QCoro::Task<QString>()> reportExportFetch(std::shared_ptr<api::AppPosClient> client, SalesReportKey key,
                                                        api::ShopReportExport kind) {
  // This lambda is not a coroutine itself but calls one. If it awaited directly, its captures
  // would live in the function object, and destroying that object during the download would leave
  // them dangling. Nothing is fetched until the returned function is called, and it can be called
  // again.
  return [client = std::move(client), key, kind] { return fetchReportExport(client, key, kind); };
}

// The fallback covers both a context that isn't there yet and a store without a currency, so
// callers get a code to format with in either case.
QString reportPageCurrency(const PosContext* context) {
  if (context == nullptr || context->store.currency.isEmpty()) return QStringLiteral("BDT");
  return context->store.currency;
}

// The currency the report names wins over the page's, because the amounts were counted in it.
QString salesCurrency(const api::SalesReportDto& report, const QString& pageCurrency) {
  return report.currency.isEmpty() ? pageCurrency : report.currency;
}

// Halves round away from zero: 12.25 becomes 122.5, then 123, and reads 12.3, and -12.25 reads
// -12.3. Formatting the number directly could settle such a half the other way.
QString marginText(const api::JsonNumber& margin) {
  // Rounded to one place first, so 12.34 reads 12.3 and 7 reads 7.0.
  return QString::number(std::round(margin.toDouble() * 10) / 10, 'f', 1);
}

// Gross and net profit may be missing and then show a dash; the other amounts are taken as
// present. The margin hint depends on its own field, so it can be absent beside a gross profit
// that is shown.
std::vector<ReportCard> salesCards(const PosStrings& strings, const api::SalesReportDto& r, const QString& currency) {
  const auto orMissing = [&](const std::optional<QString>& amount) {
    return amount ? money(*amount, currency) : kDash;
  };
  std::optional<QString> margin;
  if (r.marginPercent) margin = strings("sf.rep.margin", {{QStringLiteral("margin"), marginText(*r.marginPercent)}});
  return {
      {"sf.rep.net", money(r.net, currency),
       strings("sf.rep.orders", {{QStringLiteral("count"), qint64(r.orders.toInt64())}})},
      {"sf.rep.grossProfit", orMissing(r.grossProfit), margin},
      {"sf.exp.title", money(r.expenses, currency), std::nullopt},
      {"sf.rep.netProfit", orMissing(r.netProfit), std::nullopt},
      {"sf.rep.beforeDiscounts", money(r.gross, currency), std::nullopt},
      {"sf.rep.discounts", money(r.discounts, currency), std::nullopt},
      {"sf.rep.returned", money(r.refunded, currency), std::nullopt},
      {"sf.rep.vat", money(r.tax, currency), std::nullopt},
  };
}

// Zero or less gives no note, so the page has nothing to show when no sold line lacks a cost.
std::optional<QString> uncostedNote(const PosStrings& strings, const api::SalesReportDto& report) {
  if (report.uncostedLines.toInt64() <= 0) return std::nullopt;
  return strings("sf.rep.uncostedLines", {{QStringLiteral("count"), qint64(report.uncostedLines.toInt64())}});
}

std::vector<ChartBar> reportBars(const std::vector<api::ReportPointDto>& points) {
  std::vector<ChartBar> bars;
  bars.reserve(points.size());
  for (const api::ReportPointDto& p : points) {
    // The amount is parsed as money first and becomes a double only for the bar's height. Text
    // shown to the user should be formatted from the original amount, not from this value.
    bars.push_back({parseMoney(p.amount.trimmed()).toString().toDouble(), p.label, {}});
  }
  return bars;
}

QString tenderLabel(const PosStrings& strings, const QString& code) {
  return strings(QStringLiteral("tender.") + code);
}

// Gives a breakdown its title, export kind, column headings and hint together. Categories leave
// the switch and are served by the final return, which also gives the function a result on every
// path. With no default case, a compiler can warn when a new breakdown is not handled here.
BreakdownLayout breakdownLayout(Breakdown breakdown) {
  using K = api::ShopReportExport;
  switch (breakdown) {
    case Breakdown::tenders:
      return {"sf.rep.byTender", K::tenders, "sf.rep.payments", "sf.sup.amount", nullptr};
    case Breakdown::cashiers:
      return {"sf.rep.byCashier", K::cashiers, "sf.rep.sales", "sf.rep.netShort", nullptr};
    case Breakdown::expenses:
      return {"sf.rep.expensesByCategory", K::expenses, nullptr, "sf.sup.amount", nullptr};
    case Breakdown::registers:
      return {"sf.rep.byRegister", K::registers, "sf.rep.sales", "sf.rep.netShort", "sf.rep.byRegisterHint"};
    case Breakdown::categories:
      break;
  }
  return {"sf.rep.byCategory", K::categories, "sf.rep.units", "sf.rep.revenue", "sf.rep.byCategoryHint"};
}

// Returns a reference into the report, so the report must outlive its use. A new breakdown needs a
// case here as well as in breakdownLayout; otherwise it would show the category points.
const std::vector<api::ReportPointDto>& breakdownPoints(const api::SalesReportDto& report, Breakdown breakdown) {
  switch (breakdown) {
    case Breakdown::tenders:
      return report.byTender;
    case Breakdown::cashiers:
      return report.byCashier;
    case Breakdown::expenses:
      return report.expensesByCategory;
    case Breakdown::registers:
      return report.byRegister;
    case Breakdown::categories:
      break;
  }
  return report.byCategory;
}

// The cells must line up with the headings from breakdownLayout. Expenses have no count heading,
// so their rows hold two cells, name and amount, where the others hold three.
std::vector<TableRow> breakdownRows(const PosStrings& strings, const api::SalesReportDto& report, Breakdown breakdown,
                                    const QString& currency) {
  const BreakdownLayout shape = breakdownLayout(breakdown);
  const std::vector<api::ReportPointDto>& points = breakdownPoints(report, breakdown);
  std::vector<TableRow> rows;
  rows.reserve(points.size());
  for (std::size_t i = 0; i < points.size(); ++i) {
    const api::ReportPointDto& p = points[i];
    TableRow row{QString::number(i), {}};
    // Tenders arrive as codes and are translated; the other labels are shown as sent.
    row.cells.push_back(nameCell(breakdown == Breakdown::tenders ? tenderLabel(strings, p.label) : p.label));
    if (shape.countKey != nullptr) row.cells.push_back({.text = countText(p.count)});
    row.cells.push_back(amountCell(p.amount, currency));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<TableRow> topProductRows(const api::SalesReportDto& report, const QString& currency) {
  std::vector<TableRow> rows;
  rows.reserve(report.topProducts.size());
  for (std::size_t i = 0; i < report.topProducts.size(); ++i) {
    const api::ReportProductDto& p = report.topProducts[i];
    rows.push_back({QString::number(i),
                    {nameCell(p.name),
                     {.text = countText(p.units)},
                     {.text = money(p.revenue, currency)},
                     p.profit ? amountCell(*p.profit, currency) : TableCell{.text = kDash}}});
  }
  return rows;
}

namespace {

template <class Row>
const Row* rowAt(const std::vector<Row>& rows, const QString& rowId) {
  bool ok = false;
  const qsizetype i = rowId.toLongLong(&ok);
  if (!ok || i < 0 || i >= static_cast<qsizetype>(rows.size())) return nullptr;
  return &rows[static_cast<std::size_t>(i)];
}

}  // namespace

// No route comes back for an unknown row, or for a product line without an id, so such a row leads
// nowhere.
std::optional<QString> topProductRoute(const api::SalesReportDto& report, const QString& rowId) {
  const api::ReportProductDto* p = rowAt(report.topProducts, rowId);
  if (p == nullptr || !p->productId || p->productId->isEmpty()) return std::nullopt;
  return Routes::product(*p->productId);
}

// The hint about items without a cost sits on the item count and appears when there is at least
// one.
std::vector<ReportCard> stockCards(const PosStrings& strings, const api::StockReportDto& r, const QString& currency) {
  std::optional<QString> withoutCost;
  if (r.uncosted.toInt64() > 0) {
    withoutCost = strings("sf.rep.withoutCost", {{QStringLiteral("count"), qint64(r.uncosted.toInt64())}});
  }
  return {{"sf.rep.atCost", money(r.costValue, currency), std::nullopt},
          {"sf.rep.atPrice", money(r.retailValue, currency), std::nullopt},
          {"sf.rep.unitsOnShelf", countText(r.units), std::nullopt},
          {"sf.rep.itemsInStock", countText(r.skus), withoutCost}};
}

// The label is added after a dot only when there is one, so an item without it doesn't end in a
// stray separator.
QString stockItemText(const api::StockRowDto& row) {
  if (!row.label || row.label->isEmpty()) return row.name;
  return row.name + QStringLiteral(" \u00B7 ") + *row.label;
}

std::vector<TableRow> reorderRows(const api::StockReportDto& report) {
  std::vector<TableRow> rows;
  for (std::size_t i = 0; i < report.reorder.size(); ++i) {
    const api::StockRowDto& s = report.reorder[i];
    rows.push_back({QString::number(i),
                    {nameCell(stockItemText(s)),
                     {.text = countText(s.available), .tone = Tone::warn, .strong = true},
                     {.text = s.reorderPoint ? countText(*s.reorderPoint) : kDash},
                     {.text = countText(s.incoming)}}});
  }
  return rows;
}

std::vector<TableRow> deadStockRows(const PosStrings& strings, const api::StockReportDto& report,
                                    const QString& currency) {
  std::vector<TableRow> rows;
  for (std::size_t i = 0; i < report.deadStock.size(); ++i) {
    const api::StockRowDto& s = report.deadStock[i];
    // Three outcomes: the word for never when there is no sale, a short date when the time can be
    // parsed, and otherwise the text as sent, so that an unexpected format still shows something.
    QString lastSold = strings("sf.rep.never");
    if (s.lastSoldAt) {
      const std::optional<Instant> at = Instant::parseIso8601(*s.lastSoldAt);
      lastSold = at ? shortDate(*at) : *s.lastSoldAt;
    }
    rows.push_back({QString::number(i),
                    {nameCell(stockItemText(s)),
                     {.text = countText(s.onHand)},
                     {.text = lastSold},
                     s.costValue ? amountCell(*s.costValue, currency) : TableCell{.text = kDash}}});
  }
  return rows;
}

// The open-ended bucket has a text of its own because it has no upper bound to name. Other buckets
// are placed in the shared text as they were sent.
QString agingBucketLabel(const PosStrings& strings, const QString& bucket) {
  if (bucket == u"90+") return strings("sf.rep.over90");
  return strings("sf.rep.daysBucket", {{QStringLiteral("days"), bucket}});
}

std::vector<ReportCard> agingCards(const PosStrings& strings, const api::LotsReportDto& report,
                                   const QString& currency) {
  std::vector<ReportCard> cards;
  for (const api::AgingBucketDto& b : report.aging) {
    // The label key stays null because buckets come from the report and have no fixed key. Cards
    // keep the order of the report's buckets, so card i belongs to bucket i, and agingBucketLabel
    // can make its title.
    cards.push_back({nullptr, money(b.value, currency),
                     strings("sf.rep.unitsCount", {{QStringLiteral("count"), qint64(b.units.toInt64())}})});
  }
  return cards;
}

QString agingHint(const PosStrings& strings, const api::LotsReportDto& report, const QString& currency) {
  return strings("sf.rep.ageHint", {{QStringLiteral("value"), money(report.stockValue, currency)},
                                    {QStringLiteral("units"), countText(report.units)}});
}

std::vector<TableRow> oldestRows(const api::LotsReportDto& report, const QString& currency) {
  std::vector<TableRow> rows;
  for (std::size_t i = 0; i < report.oldest.size(); ++i) {
    const api::OldStockDto& o = report.oldest[i];
    rows.push_back(
        {QString::number(i),
         {nameCell(o.name), {.text = countText(o.units)}, {.text = countText(o.days)}, amountCell(o.value, currency)}});
  }
  return rows;
}

// The row id is the position and not the SKU, because uncostedRoute looks the row up by position.
std::vector<TableRow> uncostedRows(const api::LotsReportDto& report) {
  std::vector<TableRow> rows;
  for (std::size_t i = 0; i < report.uncosted.size(); ++i) {
    const api::UncostedLotDto& u = report.uncosted[i];
    rows.push_back({QString::number(i), {nameCell(u.name), {.text = u.sku}, {.text = countText(u.units)}}});
  }
  return rows;
}

// Rows must come from oldestRows for the same report. Here the product id is plain text, not
// optional, so an empty one is what marks a row without a page.
std::optional<QString> oldestRoute(const api::LotsReportDto& report, const QString& rowId) {
  const api::OldStockDto* o = rowAt(report.oldest, rowId);
  if (o == nullptr || o->productId.isEmpty()) return std::nullopt;
  return Routes::product(o->productId);
}

std::optional<QString> uncostedRoute(const api::LotsReportDto& report, const QString& rowId) {
  const api::UncostedLotDto* u = rowAt(report.uncosted, rowId);
  if (u == nullptr || u->productId.isEmpty()) return std::nullopt;
  return Routes::product(u->productId);
}

}  // namespace ivrelt
