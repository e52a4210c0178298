#include "features/sales/model/sales_list.h"

#include <QStringList>

#include <algorithm>

#include "core/format/dates.h"
#include "core/money/money.h"

namespace ivrelt {

namespace {

QString emDash() { return QString(QChar(0x2014)); }

std::optional<QString> textOrNone(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

size_t qHash(const ShopRange& range, size_t seed) noexcept { return qHashMulti(seed, range.from, range.to); }

size_t qHash(const SalesFilter& filter, size_t seed) noexcept {
  return qHashMulti(seed, filter.from, filter.to, filter.page, filter.q, filter.registerId.value_or(QString()),
                    filter.registerId.has_value(), filter.tender.value_or(QString()), filter.tender.has_value());
}

SalesFilter startFilter(const QDate& today) {
  SalesFilter filter;
  filter.from = today;
  filter.to = today;
  return filter;
}

SalesFilter withRange(SalesFilter filter, const QDate& from, const QDate& to) {
  filter.from = from;
  filter.to = to;
  filter.page = 1;
  return filter;
}

SalesFilter withSearch(SalesFilter filter, const QString& typed) {
  filter.q = typed.trimmed();
  filter.page = 1;
  return filter;
}

SalesFilter withRegister(SalesFilter filter, const std::optional<QString>& registerId) {
  filter.registerId = registerId;
  filter.page = 1;
  return filter;
}

SalesFilter withTender(SalesFilter filter, const std::optional<QString>& tender) {
  filter.tender = tender;
  filter.page = 1;
  return filter;
}

SalesFilter withPage(SalesFilter filter, int page) {
  filter.page = std::max(page, 1);
  return filter;
}

api::AppPosSalesQuery salesQuery(const SalesFilter& filter) {
  const InstantWindow window = shopWindow(filter.from, filter.to);
  api::AppPosSalesQuery query;
  if (!filter.q.isEmpty()) query.q = filter.q;
  query.from = window.start;
  query.to = window.end;
  query.registerId = filter.registerId;
  if (filter.tender) query.tender = api::PosTenderFilter::fromJson(*filter.tender);
  query.page = filter.page;
  return query;
}

api::AppShopExportSalesQuery exportQuery(const SalesFilter& filter) {
  const api::AppPosSalesQuery list = salesQuery(filter);
  api::AppShopExportSalesQuery query;
  query.q = list.q;
  query.from = list.from;
  query.to = list.to;
  query.registerId = list.registerId;
  query.tender = list.tender;
  return query;
}

QString rangeLabel(const ShopRange& range) {
  if (range.from == range.to) return calendarDate(range.from);
  return calendarDate(range.from) + QStringLiteral(" \u2013 ") + calendarDate(range.to);
}

StatusLabel saleStatus(const PosStrings& strings, const QString& paymentStatus, const QString& status,
                       const QString& totalRefunded) {
  if (status == u"REFUNDED") return {strings("sales.returned"), Tone::bad};
  if (parseMoney(totalRefunded) > Decimal(0)) return {strings("sales.partReturned"), Tone::warn};
  if (paymentStatus == u"UNPAID") return {strings("sales.onDue"), Tone::warn};
  return {strings("done.paid"), Tone::good};
}

std::vector<TenderChoice> tenderFilterChoices(const PosStrings& strings) {
  std::vector<TenderChoice> out;
  for (const api::PosTenderFilter& tender : api::PosTenderFilter::valuesDefined()) {
    const QString value = QString::fromStdString(tender.toJson().get<std::string>());
    out.push_back({value, strings.tender(value)});
  }
  return out;
}

QString saleTenderLabel(const PosStrings& strings, const api::SaleTenderDtoTender& tender) {
  if (tender.isUnknown()) return {};
  return strings.tender(QString::fromStdString(tender.toJson().get<std::string>()));
}

QString tendersText(const PosStrings& strings, const std::vector<api::SaleTenderDto>& tenders) {
  QStringList labels;
  for (const api::SaleTenderDto& tender : tenders) {
    const QString label = saleTenderLabel(strings, tender.tender);
    // An unknown tender's empty label would only leave a dangling comma.
    if (!label.isEmpty() && !labels.contains(label)) labels.push_back(label);
  }
  return labels.join(QStringLiteral(", "));
}

SaleRowView saleRowView(const PosStrings& strings, const api::SaleListItemDto& sale) {
  SaleRowView row;
  row.id = sale.id;
  row.number = sale.orderNumber;
  const std::optional<Instant> placed = parseInstant(sale.placedAt);
  row.placedAt = placed ? shortDateTime(*placed) : sale.placedAt;
  row.customer = textOrNone(sale.customerName).value_or(strings("sales.walkIn"));
  row.phone = textOrNone(sale.phone);
  row.items = sale.itemCount.toString();
  row.tenders = tendersText(strings, sale.tenders);
  if (sale.cashier && !sale.cashier->name.isEmpty()) row.who.push_back(sale.cashier->name);
  if (const auto name = textOrNone(sale.registerName)) row.who.push_back(*name);
  row.status = saleStatus(strings, sale.paymentStatus, sale.status, sale.totalRefunded);
  const Decimal refunded = parseMoney(sale.totalRefunded);
  row.net = money(parseMoney(sale.grandTotal) - refunded, sale.currency);
  if (refunded > Decimal(0)) row.struck = money(sale.grandTotal, sale.currency);
  return row;
}

bool profitWanted(bool manager, const SalesFilter& filter) { return manager && !filter.filtered(); }

std::vector<SummaryCardView> summaryCards(const PosStrings& strings, const api::SaleSummaryDto& summary,
                                          const QString& currency, bool manager, const SalesFilter& filter,
                                          const api::SalesReportDto* profit) {
  std::vector<SummaryCardView> cards;
  cards.push_back({strings("sales.sumSales"), money(summary.sales, currency),
                   strings("sales.sumReceipts", {{QStringLiteral("count"), summary.count.toString()}}), std::nullopt});
  cards.push_back({strings("sales.sumReturned"), money(summary.returned, currency), strings("sales.sumReturnedHint"),
                   std::nullopt});
  cards.push_back({strings("sales.sumNet"), money(summary.net, currency), strings("sales.sumNetHint"), std::nullopt});
  cards.push_back({strings("sales.sumCollected"), summary.collected ? money(*summary.collected, currency) : emDash(),
                   strings(summary.collected ? "sales.sumCollectedHint" : "sales.sumTooMany"), std::nullopt});
  std::optional<QString> dueRoute;
  if (summary.due && parseMoney(summary.due) > Decimal(0)) dueRoute = QStringLiteral("/pos/dues");
  cards.push_back({strings("sales.sumDue"), summary.due ? money(*summary.due, currency) : emDash(),
                   strings(summary.due ? "sales.sumDueHint" : "sales.sumTooMany"), dueRoute});
  if (!manager) return cards;

  SummaryCardView card{strings("today.profit"), emDash(), std::nullopt, std::nullopt};
  if (filter.filtered()) {
    card.hint = strings("sales.sumProfitFiltered");
  } else if (profit != nullptr) {
    if (profit->grossProfit) card.value = money(*profit->grossProfit, currency);
    if (profit->uncostedLines.toInt64() > 0) {
      card.hint = strings(profit->grossProfit ? "today.uncosted" : "today.noCost");
    } else if (profit->marginPercent) {
      card.hint = strings("sales.sumProfitHint", {{QStringLiteral("margin"), profit->marginPercent->toString()}});
    }
  }
  cards.push_back(card);
  return cards;
}

}  // namespace ivrelt
