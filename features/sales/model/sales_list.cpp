/*
 * Carries the sales list from filter to screen: a SalesFilter is changed by the with... functions,
 * turned into a query by salesQuery(), and the answer comes back as rows, summary cards and the
 * list's frame. A sale becomes table cells in two steps, first saleRowView() for the texts and
 * then saleTableRow() for their places. The screen, the export and the cards read the same filter,
 * so they have to agree on what it selects. The one lasting state is the filter's field record,
 * built on first use.
 */
#include "features/sales/model/sales_list.h"

#include <QStringList>

#include <algorithm>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/format/dates.h"
#include "core/format/page_count.h"
#include "core/money/money.h"

namespace ivrelt {

namespace {

QString emDash() { return QString(QChar(0x2014)); }

// Folds an empty text into "none", so that value_or() in saleRowView() reaches its fallback for
// both.
std::optional<QString> textOrNone(const std::optional<QString>& text) {
  if (!text || text->isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

// Built once, on the first call, and kept for the life of the program, so the reference stays
// valid. A field added to SalesFilter has to be named here too: the defaulted equality picks it up
// by itself, the hash does not.
const QueryRecord<SalesFilter>& salesFilterRecord() {
  static const QueryRecord<SalesFilter> record = QueryRecord<SalesFilter>()
                                                     .date(QStringLiteral("from"), &SalesFilter::from)
                                                     .date(QStringLiteral("to"), &SalesFilter::to)
                                                     .text(QStringLiteral("q"), &SalesFilter::q)
                                                     .optionalText(QStringLiteral("register"), &SalesFilter::registerId)
                                                     .optionalText(QStringLiteral("tender"), &SalesFilter::tender)
                                                     .number(QStringLiteral("page"), &SalesFilter::page);
  return record;
}

size_t qHash(const SalesFilter& filter, size_t seed) noexcept { return salesFilterRecord().hash(filter, seed); }

SalesFilter startFilter(const QDate& today) {
  SalesFilter filter;
  filter.from = today;
  filter.to = today;
  return filter;
}

SalesFilter withRange(SalesFilter filter, const QDate& from, const QDate& to) {
  // Set directly, because the withField() call for `to` then covers the change of the whole range.
  filter.from = from;
  return withField(std::move(filter), &SalesFilter::to, to);
}

SalesFilter withSearch(SalesFilter filter, const QString& typed) {
  // Trimming makes " abc " and "abc" equal filters, so they share one fetched page.
  return withField(std::move(filter), &SalesFilter::q, typed.trimmed());
}

SalesFilter withRegister(SalesFilter filter, const std::optional<QString>& registerId) {
  return withField(std::move(filter), &SalesFilter::registerId, registerId);
}

SalesFilter withTender(SalesFilter filter, const std::optional<QString>& tender) {
  return withField(std::move(filter), &SalesFilter::tender, tender);
}

// Bypasses withField(), since this is the one change that must keep the page it is given. Anything
// below 1 becomes 1, so 0 and -3 both ask for the first page; there is no upper limit here.
SalesFilter withPage(SalesFilter filter, int page) {
  filter.page = std::max(page, 1);
  return filter;
}

// The filter holds calendar days while the query wants instants; shopWindow() turns the two days
// into a start and an end.
api::AppPosSalesQuery salesQuery(const SalesFilter& filter) {
  const InstantWindow window = shopWindow(filter.from, filter.to);
  api::AppPosSalesQuery query;
  if (!filter.q.isEmpty()) query.q = filter.q;
  query.from = window.start;
  query.to = window.end;
  query.registerId = filter.registerId;
  // The filter keeps the tender as JSON text, the same text tenderFilterChoices() offers, and it
  // becomes a typed value only here.
  if (filter.tender) query.tender = api::PosTenderFilter::fromJson(*filter.tender);
  query.page = filter.page;
  return query;
}

// Copies from salesQuery() instead of reading the filter again, so the export selects by the same
// rules as the list. A new criterion has to be copied here as well.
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

std::function<QCoro::Task<QString>()> salesExport(std::shared_ptr<api::AppPosClient> client,
                                                  const SalesFilter& filter) {
  // The query is worked out now and stored in the function, so later changes of the filter do not
  // reach it. The shared pointer keeps the client alive as long as the function exists.
  return [client = std::move(client), query = exportQuery(filter)] { return client->appShopExportSales(query); };
}

// The first match wins, so the order matters. REFUNDED is tested before the refunded amount, or a
// fully returned sale would read as partly returned. An unpaid sale with 100 already refunded
// reads as partly returned, not as on due.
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
  // Cash, card and cash again give two labels, cash and card, because a label already in the list
  // is skipped.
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
  // A time that does not parse is shown as it was sent.
  row.placedAt = placed ? shortDateTime(*placed) : sale.placedAt;
  row.customer = textOrNone(sale.customerName).value_or(strings("sales.walkIn"));
  row.phone = textOrNone(sale.phone);
  row.items = sale.itemCount.toString();
  row.tenders = tendersText(strings, sale.tenders);
  // Only known names are added, so without a cashier the register moves up to the first place and
  // becomes the cell's main line.
  if (sale.cashier && !sale.cashier->name.isEmpty()) row.who.push_back(sale.cashier->name);
  if (const auto name = textOrNone(sale.registerName)) row.who.push_back(*name);
  row.status = saleStatus(strings, sale.paymentStatus, sale.status, sale.totalRefunded);
  const Decimal refunded = parseMoney(sale.totalRefunded);
  // A total of 1000 with 200 refunded shows 800, with 1000 as the struck amount; without a refund
  // nothing is struck.
  row.net = money(parseMoney(sale.grandTotal) - refunded, sale.currency);
  if (refunded > Decimal(0)) row.struck = money(sale.grandTotal, sale.currency);
  return row;
}

// Seven columns, matched by position with the cells of saleTableRow(): a column added, removed or
// moved here needs the same change there.
std::vector<ColumnSpec> salesColumns() {
  return {
      {"sales.colReceipt", {.flex = 3}},
      {"sales.colCustomer", {.flex = 3}},
      {"sales.colItems", {.width = 70, .numeric = true}},
      {"sales.colPaidBy", {.flex = 2}},
      {"sales.colBy", {.flex = 2}},
      {"sales.colStatus", {.width = 130, .badge = true}},
      {"sales.colTotal", {.width = 130, .numeric = true}},
  };
}

TableRow saleTableRow(const SaleRowView& row) {
  TableRow out;
  out.id = row.id;
  // The customer cell gets the joined name and phone only when there is a phone. value(0) on an
  // empty list gives an empty text, so a sale with neither cashier nor register makes a blank
  // cell.
  out.cells = {
      TableCell{row.number, row.placedAt},
      TableCell{row.customer, row.phone, std::nullopt, false,
                row.phone ? std::optional<QString>(row.customer + QStringLiteral(" ") + *row.phone) : std::nullopt},
      TableCell{row.items},
      TableCell{row.tenders},
      // The cashier over the register, as a table cell's main line and its second line.
      TableCell{row.who.value(0), row.who.size() > 1 ? std::optional<QString>(row.who.value(1)) : std::nullopt},
      TableCell{row.status.label, std::nullopt, row.status.tone},
      TableCell{row.net, row.struck, std::nullopt, row.struck.has_value()},
  };
  return out;
}

ListFrameView salesListView(const PosStrings& strings, const SalesFilter& filter, const SalesListInput& input,
                            const std::function<void(const QString& route)>& open) {
  ListFrameView view;
  view.title = strings("sales.title");
  view.subtitle = strings("sales.description");
  view.exportLabel = strings("sf.rep.csv");
  view.exportShown = !input.posOnly;
  // An answer with an error counts as none: no cards and no page count come from it, while its
  // error still reaches the view further down.
  const api::SalePageDto* answer =
      input.page == nullptr || input.page->hasError() ? nullptr : input.page->valueOrPrevious();
  // A range without sales shows no cards at all instead of a row of zeros.
  if (answer != nullptr && answer->summary.count.toInt64() > 0) {
    for (const SummaryCardView& card :
         summaryCards(strings, answer->summary, input.currency, input.manager, filter, input.profit)) {
      ListStat stat{card.label, card.value, card.hint};
      // `open` and the route are copied into the handler, because it is called after this loop's
      // card is gone. Without a route, or with an empty `open`, the card cannot be tapped.
      if (card.route && open) stat.onTap = [open, route = *card.route] { open(route); };
      view.stats.push_back(std::move(stat));
    }
  }
  if (input.page != nullptr) {
    const PageStateOf<api::SalePageDto> state =
        pageStateOf(*input.page, [](const api::SalePageDto& page) { return page.data.empty(); });
    view.state = state.state;
    view.error = state.error;
  }
  view.emptyTitle = strings("sales.none");
  view.emptyBody = strings("sales.noneBody");
  view.page = filter.page;
  // The page size comes from the answer, not from kSalesPageSize, so the count fits what was
  // really applied. Without an answer the view keeps its default.
  if (answer != nullptr) view.pages = listPageCount(answer->total.toInt64(), answer->limit.toInt64());
  return view;
}

// summaryCards() tests the same two conditions before it uses the report; change them together, or
// a report is fetched and not shown, or shown as missing.
bool profitWanted(bool manager, const SalesFilter& filter) { return manager && !filter.filtered(); }

// Five cards are for everyone and a sixth, the profit, is for a manager. An amount the summary
// leaves out shows as an em dash with a hint, so that it is not taken for zero.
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
  // The card leads to the dues only when something is owed.
  if (summary.due && parseMoney(summary.due) > Decimal(0)) dueRoute = QStringLiteral("/pos/dues");
  cards.push_back({strings("sales.sumDue"), summary.due ? money(*summary.due, currency) : emDash(),
                   strings(summary.due ? "sales.sumDueHint" : "sales.sumTooMany"), dueRoute});
  if (!manager) return cards;

  // Starts as a dash without a hint, and stays so while `profit` is null.
  SummaryCardView card{strings("today.profit"), emDash(), std::nullopt, std::nullopt};
  if (filter.filtered()) {
    card.hint = strings("sales.sumProfitFiltered");
  } else if (profit != nullptr) {
    if (profit->grossProfit) card.value = money(*profit->grossProfit, currency);
    // Lines without a cost come before the margin: a profit of 300 with 2 such lines shows 300 and
    // the uncosted hint, not a margin. With no profit figure the dash stays and the hint is the
    // no-cost one.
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
