#pragma once
// The rules of the shop's ledger reports: the screen's state and its one way of changing, the
// keys of the four report families and what they send, the export of each view, the controls a
// view offers, its table rows with their totals, and the key figures over the same keys.
#include <QDate>
#include <QHashFunctions>
#include <QString>

#include <array>
#include <exception>
#include <optional>
#include <vector>

#include "core/api/generated/models/ledgers.h"
#include "core/state/async_value.h"
#include "core/state/provider_container.h"
#include "core/time/instant.h"
#include "core/ui/page_state.h"
#include "core/ui/table_model.h"
#include "features/ledgers/public/ledger_common.h"
#include "l10n/strings.h"

namespace ivrelt {

// In the order of the chips.
enum class LedgerReportView { customers, suppliers, agingCustomers, agingSuppliers, cash };
inline constexpr LedgerReportView kLedgerReportViews[] = {LedgerReportView::customers, LedgerReportView::suppliers,
                                                          LedgerReportView::agingCustomers,
                                                          LedgerReportView::agingSuppliers, LedgerReportView::cash};
const char* ledgerReportViewKey(LedgerReportView view);  // the chip's label
QString ledgerReportViewValue(LedgerReportView view);    // the chip's value
std::optional<LedgerReportView> ledgerReportViewOf(const QString& value);

inline constexpr int kLedgerReportLimit = 50;

// One period serves the customers, suppliers and cash views; the search and the period stay
// across views.
struct LedgerReportsState {
  LedgerReportView view = LedgerReportView::customers;
  LedgerPeriod period;
  QString q;  // trimmed
  bool owing = false;
  int page = 1;
  friend bool operator==(const LedgerReportsState&, const LedgerReportsState&) = default;
};

// Customers, the last 90 days, no search, owing off, page 1.
LedgerReportsState initialLedgerReports(const QDate& today);

// Every change but a page goes through here: it is applied and the page goes back to 1 in the
// same step, so no request for the old page under the new filter is ever made.
template <class Change>
LedgerReportsState ledgerReportsSet(LedgerReportsState state, Change&& change) {
  change(state);
  state.page = 1;
  return state;
}
// A view chip also turns owing off; a key figure keeps it.
LedgerReportsState withReportViewChip(const LedgerReportsState& state, LedgerReportView view);
LedgerReportsState withReportCard(const LedgerReportsState& state, LedgerReportView view);
LedgerReportsState withReportPeriod(const LedgerReportsState& state, const LedgerPeriod& period);
LedgerReportsState withReportSearch(const LedgerReportsState& state, const QString& typed);
LedgerReportsState withReportOwing(const LedgerReportsState& state, bool owing);
// A page alone; the rest stays.
LedgerReportsState withReportPage(LedgerReportsState state, int page);

// The cash report covers a year at most: all time becomes 1 January of this year to today.
LedgerPeriod cashPeriod(const LedgerPeriod& period, const QDate& today);

// The customers' and suppliers' reports.
struct PartySummaryKey {
  bool owing = false;
  int page = 1;
  LedgerPeriod period;
  QString q;
  friend bool operator==(const PartySummaryKey&, const PartySummaryKey&) = default;
};
size_t qHash(const PartySummaryKey& key, size_t seed = 0) noexcept;

// The aging reports have no period.
struct AgingKey {
  api::LedgerAgingKind kind = api::LedgerAgingKind::customers;
  int page = 1;
  QString q;
  friend bool operator==(const AgingKey&, const AgingKey&) = default;
};
size_t qHash(const AgingKey& key, size_t seed = 0) noexcept;

// Dropped when nothing watches them; the cash family is keyed by the cash period itself.
extern const Family<FutureProvider<api::CustomerSummaryDto>, PartySummaryKey> ledgerCustomersProvider;
extern const Family<FutureProvider<api::SupplierSummaryDto>, PartySummaryKey> ledgerSuppliersProvider;
extern const Family<FutureProvider<api::PartyAgingDto>, AgingKey> ledgerAgingProvider;
extern const Family<FutureProvider<api::PartyCashFlowDto>, LedgerPeriod> ledgerCashProvider;

// The optional part of each request: "to" only when the window has one, "q" only when not
// empty, "owing" only when on.
api::AppLedgersCustomersQuery customersReportQuery(const PartySummaryKey& key, const Instant& now = Instant::nowUtc());
api::AppLedgersAgingQuery agingReportQuery(const AgingKey& key);

// The keys the state's view watches; the key figures watch the first page of each aging
// report without search and the cash key of the state.
PartySummaryKey partySummaryKey(const LedgerReportsState& state);
AgingKey agingKey(const LedgerReportsState& state);
AgingKey kpiAgingKey(api::LedgerAgingKind kind);
LedgerPeriod cashKey(const LedgerReportsState& state, const QDate& today);

// What the file buttons fetch: the view's path below "/api/v1/app/pos/", the period (the cash
// period in the cash view) outside the aging views, "q" outside the cash view, "owing" for
// customers and suppliers; never a page or a limit, so a file holds the whole report.
struct LedgerReportFile {
  QString path;
  LedgerQuery query;
  QString fileName;
  friend bool operator==(const LedgerReportFile&, const LedgerReportFile&) = default;
};
LedgerQuery ledgerReportExportQuery(const LedgerReportsState& state, const QDate& today,
                                    const Instant& now = Instant::nowUtc());
LedgerReportFile ledgerReportFile(const LedgerReportsState& state, const QDate& today,
                                  const Instant& now = Instant::nowUtc());

struct LedgerReportControls {
  bool period = false;
  LedgerPeriod periodValue;
  bool allowAllTime = false;
  bool search = false;
  const char* owingKey = nullptr;  // the owing chip's label; none outside customers and suppliers
  bool owing = false;
  friend bool operator==(const LedgerReportControls&, const LedgerReportControls&) = default;
};
LedgerReportControls ledgerReportControls(const LedgerReportsState& state, const QDate& today);

// The id of every table's totals row: it opens nothing.
inline const QString kReportTotalsId = QStringLiteral("\x01totals");

std::vector<ColumnSpec> customersReportColumns();
std::vector<ColumnSpec> suppliersReportColumns();
std::vector<ColumnSpec> agingReportColumns(api::LedgerAgingKind kind);
std::vector<ColumnSpec> cashDayColumns();
std::vector<ColumnSpec> cashMethodColumns();
// The column of the over-90 amounts and of the net, for tests of their colours.
inline constexpr int kAgingD91Column = 4;
inline constexpr int kCashNetColumn = 6;

// "—" small and muted for zero or unreadable text, else the amount, strong and toned as asked.
TableCell reportAmountCell(const QString& amount, const QString& currency, bool strong = false,
                           std::optional<Tone> tone = std::nullopt);
// The name shown, with the phone under it when there is one that differs from it.
TableCell reportPartyCell(const QString& shown, const std::optional<QString>& phone);
// The short date of an instant; empty without one or for unreadable text.
QString reportWhen(const std::optional<QString>& instant);

std::vector<TableRow> customersReportRows(const PosStrings& strings, const api::CustomerSummaryDto& report,
                                          const QString& currency);
std::vector<TableRow> suppliersReportRows(const PosStrings& strings, const api::SupplierSummaryDto& report,
                                          const QString& currency);
std::vector<TableRow> agingReportRows(const PosStrings& strings, const api::PartyAgingDto& report,
                                      const QString& currency);
std::vector<TableRow> cashDayRows(const PosStrings& strings, const api::PartyCashFlowDto& report,
                                  const QString& currency);
std::vector<TableRow> cashMethodRows(const PosStrings& strings, const api::PartyCashFlowDto& report,
                                     const QString& currency);

// Where a tapped row leads: the customer's due ledger or the supplier's page; nothing for the
// totals row or a cash row.
std::optional<QString> ledgerReportRoute(LedgerReportView view, const QString& rowId);

// What the report card shows for the current view.
struct LedgerReportBody {
  PageState state = PageState::loading;
  std::exception_ptr error;
  std::vector<TableRow> rows;
  std::vector<TableRow> methods;  // the cash view's second table
  const char* emptyKey = nullptr;
  int page = 1;
  int pages = 1;
  bool pager = false;     // from two pages on
  bool yearNote = false;  // the cash view of all time shows this year
};
// A report of `total` rows at `limit` a page; a limit of 0 (or none) is one page.
int ledgerReportPages(const api::JsonNumber& total, const api::JsonNumber& limit);

LedgerReportBody customersReportBody(const PosStrings& strings, const LedgerReportsState& state,
                                     const AsyncValue<api::CustomerSummaryDto>& value, const QString& currency);
LedgerReportBody suppliersReportBody(const PosStrings& strings, const LedgerReportsState& state,
                                     const AsyncValue<api::SupplierSummaryDto>& value, const QString& currency);
LedgerReportBody agingReportBody(const PosStrings& strings, const LedgerReportsState& state,
                                 const AsyncValue<api::PartyAgingDto>& value, const QString& currency);
LedgerReportBody cashReportBody(const PosStrings& strings, const LedgerReportsState& state,
                                const AsyncValue<api::PartyCashFlowDto>& value, const QString& currency);

// The four key figures: receivable, payable, collected, paid to suppliers. A report without a
// value gives "—" and, but for the last card, no hint.
struct LedgerKpi {
  const char* labelKey;
  QString value;
  std::optional<QString> hint;
  LedgerReportView opens;
  friend bool operator==(const LedgerKpi&, const LedgerKpi&) = default;
};
struct LedgerKpiInput {
  const api::PartyAgingDto* receivable = nullptr;
  const api::PartyAgingDto* payable = nullptr;
  const api::PartyCashFlowDto* cash = nullptr;
};
std::array<LedgerKpi, 4> ledgerKpis(const PosStrings& strings, const LedgerReportsState& state,
                                    const LedgerKpiInput& input, const QString& currency);

}  // namespace ivrelt
