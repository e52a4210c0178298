#pragma once
// The rules of the counter's sales list: the filter record that keys a page, what it sends, the
// status of a sale, a row and the summary cards.
#include <QDate>
#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/api/generated/models/pos_counter.h"
#include "core/api/generated/models/pos_sales.h"
#include "core/format/day_range.h"
#include "core/list/query_record.h"
#include "core/ui/list_view.h"
#include "core/ui/table_model.h"
#include "core/ui/tone.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace api {
class AppPosClient;
}

inline constexpr int kSalesPageSize = 20;

// One page of the list: every change of it is a new page to fetch.
struct SalesFilter {
  QDate from;
  QDate to;
  int page = 1;
  QString q;  // trimmed
  std::optional<QString> registerId;
  std::optional<QString> tender;  // a PosTenderFilter's JSON value

  DayRange range() const { return {from, to}; }
  // A search, a register or a tender narrows the list: the profit of the whole range would not
  // match it.
  bool filtered() const { return !q.isEmpty() || registerId.has_value() || tender.has_value(); }
  friend bool operator==(const SalesFilter&, const SalesFilter&) = default;
};
size_t qHash(const SalesFilter& filter, size_t seed = 0) noexcept;
// The filter's fields by their query keys, for the hash of the page family and for links.
const QueryRecord<SalesFilter>& salesFilterRecord();

// The first visit: today only, page 1, nothing else.
SalesFilter startFilter(const QDate& today);
// Each change goes back to page 1, except choosing a page.
SalesFilter withRange(SalesFilter filter, const QDate& from, const QDate& to);
SalesFilter withSearch(SalesFilter filter, const QString& typed);
SalesFilter withRegister(SalesFilter filter, const std::optional<QString>& registerId);
SalesFilter withTender(SalesFilter filter, const std::optional<QString>& tender);
SalesFilter withPage(SalesFilter filter, int page);

// What the list and the export send for the filter: the shop window of the range, the search
// only when not empty; the export never sends the page.
api::AppPosSalesQuery salesQuery(const SalesFilter& filter);
api::AppShopExportSalesQuery exportQuery(const SalesFilter& filter);
// Fetches the export of the filter as it is now, each time it is called.
std::function<QCoro::Task<QString>()> salesExport(std::shared_ptr<api::AppPosClient> client, const SalesFilter& filter);

struct StatusLabel {
  QString label;
  Tone tone = Tone::neutral;
  friend bool operator==(const StatusLabel&, const StatusLabel&) = default;
};
StatusLabel saleStatus(const PosStrings& strings, const QString& paymentStatus, const QString& status,
                       const QString& totalRefunded);

// The tender filter's choices, in the drop-down's order, with their labels.
struct TenderChoice {
  QString value;
  QString label;
};
std::vector<TenderChoice> tenderFilterChoices(const PosStrings& strings);

// A sale's tender label: an unknown tender gives an empty label.
QString saleTenderLabel(const PosStrings& strings, const api::SaleTenderDtoTender& tender);
// Each distinct label once, in order of first appearance, joined with ", ".
QString tendersText(const PosStrings& strings, const std::vector<api::SaleTenderDto>& tenders);

struct SaleRowView {
  QString id;
  QString number;
  QString placedAt;
  QString customer;
  std::optional<QString> phone;
  QString items;
  QString tenders;
  // The cashier and the register, those known, one line each: joined on one line the register
  // was cut at the smallest window.
  QStringList who;
  StatusLabel status;
  QString net;
  std::optional<QString> struck;  // the total before returns, when something came back
};
SaleRowView saleRowView(const PosStrings& strings, const api::SaleListItemDto& sale);

// The list's columns and a sale as one row of them.
std::vector<ColumnSpec> salesColumns();
TableRow saleTableRow(const SaleRowView& row);

struct SummaryCardView {
  QString label;
  QString value;
  std::optional<QString> hint;
  std::optional<QString> route;
  friend bool operator==(const SummaryCardView&, const SummaryCardView&) = default;
};
// The profit card asks for the range's report only when it shows one: a manager's card over an
// unfiltered list.
bool profitWanted(bool manager, const SalesFilter& filter);
// `profit` is the range's report once loaded; none while it loads or after a failure.
std::vector<SummaryCardView> summaryCards(const PosStrings& strings, const api::SaleSummaryDto& summary,
                                          const QString& currency, bool manager, const SalesFilter& filter,
                                          const api::SalesReportDto* profit);

// Everything the list frame shows for one answer of the page (null while none has come) and the
// range's profit; `open` is what a card with a route calls.
struct SalesListInput {
  bool manager = false;
  bool posOnly = false;
  QString currency;
  const AsyncValue<api::SalePageDto>* page = nullptr;
  const api::SalesReportDto* profit = nullptr;
};
ListFrameView salesListView(const PosStrings& strings, const SalesFilter& filter, const SalesListInput& input,
                            const std::function<void(const QString& route)>& open);

}  // namespace ivrelt
