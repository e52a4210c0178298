/*
 * Turns one LedgerReportsState into what the ledger reports screen shows, requests and exports.
 * Changes to the state produce a new copy, and the keys derived from that copy pick an entry in
 * one of four provider families, whose loader builds the request. The loaded value then goes to a
 * body function, which settles the page state and makes table rows only when there is content.
 * Export queries, the offered controls and the key figures are worked out from the same state, so
 * the rule that narrows all time for cash has to be applied alike in each of them.
 */
#include "features/ledgers/model/ledger_reports.h"

#include <memory>

#include "app/router/routes.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/format/page_count.h"
#include "core/money/money.h"
#include "core/providers.h"

namespace ivrelt {

// The cash case leaves the switch for the final return, so the function still yields a label if
// the value matches no enumerator. Each key must keep the eight-character start "dlg.tab.",
// because ledgerReportViewValue cuts exactly that many characters.
const char* ledgerReportViewKey(LedgerReportView view) {
  switch (view) {
    case LedgerReportView::customers:
      return "dlg.tab.customers";
    case LedgerReportView::suppliers:
      return "dlg.tab.suppliers";
    case LedgerReportView::agingCustomers:
      return "dlg.tab.agingCustomers";
    case LedgerReportView::agingSuppliers:
      return "dlg.tab.agingSuppliers";
    case LedgerReportView::cash:
      break;
  }
  return "dlg.tab.cash";
}

// Derives the value from the label key, so "dlg.tab.agingCustomers" becomes "agingCustomers".
// Renaming a key therefore also changes the value that ledgerReportViewOf accepts.
QString ledgerReportViewValue(LedgerReportView view) {
  // The chip's key names its view.
  return QString::fromLatin1(ledgerReportViewKey(view)).mid(8);
}

// Inverts ledgerReportViewValue by trying each view in turn. The match is exact and
// case-sensitive, and empty or unknown text gives no view.
std::optional<LedgerReportView> ledgerReportViewOf(const QString& value) {
  for (LedgerReportView view : kLedgerReportViews) {
    if (ledgerReportViewValue(view) == value) return view;
  }
  return std::nullopt;
}

LedgerReportsState initialLedgerReports(const QDate& today) {
  LedgerReportsState state;
  state.period = lastDays(90, today);
  return state;
}

LedgerReportsState withReportViewChip(const LedgerReportsState& state, LedgerReportView view) {
  return ledgerReportsSet(state, [view](LedgerReportsState& s) {
    s.view = view;
    s.owing = false;
  });
}

LedgerReportsState withReportCard(const LedgerReportsState& state, LedgerReportView view) {
  return ledgerReportsSet(state, [view](LedgerReportsState& s) { s.view = view; });
}

LedgerReportsState withReportPeriod(const LedgerReportsState& state, const LedgerPeriod& period) {
  // Capturing by reference works here because ledgerReportsSet runs the change before it returns.
  return ledgerReportsSet(state, [&period](LedgerReportsState& s) { s.period = period; });
}

LedgerReportsState withReportSearch(const LedgerReportsState& state, const QString& typed) {
  // Typing only spaces leaves an empty search, which the query builders then leave out of the
  // request.
  return ledgerReportsSet(state, [&typed](LedgerReportsState& s) { s.q = typed.trimmed(); });
}

LedgerReportsState withReportOwing(const LedgerReportsState& state, bool owing) {
  return ledgerReportsSet(state, [owing](LedgerReportsState& s) { s.owing = owing; });
}

// Sets the page directly, since ledgerReportsSet would put it back to 1. A page of 0 or below
// becomes 1, but there is no upper limit here because the state does not know the page count.
LedgerReportsState withReportPage(LedgerReportsState state, int page) {
  state.page = std::max(page, 1);
  return state;
}

// A period with a range passes through unchanged. Without one, on 10 May the result runs from 1
// January to 10 May of the same year.
LedgerPeriod cashPeriod(const LedgerPeriod& period, const QDate& today) {
  if (period.range) return period;
  return LedgerPeriod::of({QDate(today.year(), 1, 1), today});
}

// Hashes the same four fields that the defaulted == compares. A field added to the key belongs
// here too, or keys differing only in it will all collide.
size_t qHash(const PartySummaryKey& key, size_t seed) noexcept {
  return qHashMulti(seed, key.owing, key.page, key.period, key.q);
}

// The kind is hashed through its index alone. Should two unequal kinds share an index, they would
// merely collide, as == still compares the kinds themselves.
size_t qHash(const AgingKey& key, size_t seed) noexcept { return qHashMulti(seed, key.kind.index(), key.page, key.q); }

// Page and start are missing here because the loaders pass them as separate arguments of the call.
// The instant is a parameter so that a caller can fix the moment from which the end of the window
// is worked out.
api::AppLedgersCustomersQuery customersReportQuery(const PartySummaryKey& key, const Instant& now) {
  api::AppLedgersCustomersQuery query;
  query.to = window(key.period, now).to;
  if (!key.q.isEmpty()) query.q = key.q;
  // Off is expressed by leaving the field unset, not by sending false.
  if (key.owing) query.owing = true;
  return query;
}

api::AppLedgersAgingQuery agingReportQuery(const AgingKey& key) {
  api::AppLedgersAgingQuery query;
  if (!key.q.isEmpty()) query.q = key.q;
  return query;
}

namespace {

// The local shared pointer lives in the coroutine frame and so holds the client for the whole
// request. The key is only a reference, and it is read while the call is being built, before the
// wait begins.
QCoro::Task<api::CustomerSummaryDto> loadCustomersReport(Ref& ref, const PartySummaryKey& key) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  const Instant from = window(key.period).from;
  co_return co_await apiCall(client->appLedgersCustomers(key.page, from, customersReportQuery(key)));
}

QCoro::Task<api::SupplierSummaryDto> loadSuppliersReport(Ref& ref, const PartySummaryKey& key) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  // Borrows the customers' query so that both reports follow the same rules for leaving fields
  // out. The fields are copied one by one because the suppliers' call takes its own query type.
  const api::AppLedgersCustomersQuery same = customersReportQuery(key);
  api::AppLedgersSuppliersQuery query;
  query.to = same.to;
  query.q = same.q;
  query.owing = same.owing;
  const Instant from = window(key.period).from;
  co_return co_await apiCall(client->appLedgersSuppliers(key.page, from, query));
}

QCoro::Task<api::PartyAgingDto> loadAgingReport(Ref& ref, const AgingKey& key) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  co_return co_await apiCall(client->appLedgersAging(key.kind, key.page, agingReportQuery(key)));
}

// Expects a period that has already been through cashPeriod, as cashKey provides. The loader does
// not narrow all time itself.
QCoro::Task<api::PartyCashFlowDto> loadCashReport(Ref& ref, const LedgerPeriod& period) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  // One call supplies both ends, so start and end are worked out from the same moment.
  const LedgerWindow w = window(period);
  api::AppLedgersCashQuery query;
  query.to = w.to;
  co_return co_await apiCall(client->appLedgersCash(w.from, query));
}

}  // namespace

const Family<FutureProvider<api::CustomerSummaryDto>, PartySummaryKey> ledgerCustomersProvider{
    "ledgerCustomersProvider", loadCustomersReport, Lifetime::autoDispose};
const Family<FutureProvider<api::SupplierSummaryDto>, PartySummaryKey> ledgerSuppliersProvider{
    "ledgerSuppliersProvider", loadSuppliersReport, Lifetime::autoDispose};
const Family<FutureProvider<api::PartyAgingDto>, AgingKey> ledgerAgingProvider{"ledgerAgingProvider", loadAgingReport,
                                                                               Lifetime::autoDispose};
const Family<FutureProvider<api::PartyCashFlowDto>, LedgerPeriod> ledgerCashProvider{
    "ledgerCashProvider", loadCashReport, Lifetime::autoDispose};

// The values are matched by position and must follow the order in which PartySummaryKey declares
// its fields. The page is part of the key, so turning a page gives a different key.
PartySummaryKey partySummaryKey(const LedgerReportsState& state) {
  return {state.owing, state.page, state.period, state.q};
}

// Any view other than agingSuppliers gives the customers' kind. Period and owing are left out, so
// changing either while on page 1 produces an equal key and no different report.
AgingKey agingKey(const LedgerReportsState& state) {
  const api::LedgerAgingKind kind = state.view == LedgerReportView::agingSuppliers ? api::LedgerAgingKind::suppliers
                                                                                   : api::LedgerAgingKind::customers;
  return {kind, state.page, state.q};
}

// Ignores the state, so these figures do not follow the search or the page. The key equals that of
// the matching aging view on page 1 without a search, since a null QString compares equal to an
// empty one.
AgingKey kpiAgingKey(api::LedgerAgingKind kind) { return {kind, 1, QString()}; }

// With all time chosen the key moves on with today, because today is then the end of the period.
LedgerPeriod cashKey(const LedgerReportsState& state, const QDate& today) { return cashPeriod(state.period, today); }

namespace {

bool agingView(LedgerReportView view) {
  return view == LedgerReportView::agingCustomers || view == LedgerReportView::agingSuppliers;
}

// Cash is neither an aging view nor a party view, so the two helpers are not opposites of each
// other.
bool partyView(LedgerReportView view) {
  return view == LedgerReportView::customers || view == LedgerReportView::suppliers;
}

}  // namespace

LedgerQuery ledgerReportExportQuery(const LedgerReportsState& state, const QDate& today, const Instant& now) {
  const bool cash = state.view == LedgerReportView::cash;
  LedgerQuery out;
  // The aging views start from an empty query because they have no period. For cash the period is
  // narrowed just as in cashKey, so the file covers the same days as the screen.
  if (!agingView(state.view)) out = query(cash ? cashPeriod(state.period, today) : state.period, now);
  // A search typed in another view stays in the state after a switch to cash, so the view has to
  // be tested as well as the text.
  if (!state.q.isEmpty() && !cash) out.insert(QStringLiteral("q"), state.q);
  // Owing can still be on in an aging or cash view, because withReportCard changes the view
  // without clearing it.
  if (state.owing && partyView(state.view)) out.insert(QStringLiteral("owing"), QStringLiteral("true"));
  return out;
}

// The file name is the second segment of the path: "ledger-reports/cash/export" gives "cash". Both
// aging exports come out as "aging", since the kind stands one segment further on.
LedgerReportFile ledgerReportFile(const LedgerReportsState& state, const QDate& today, const Instant& now) {
  QString path;
  switch (state.view) {
    case LedgerReportView::customers:
      path = QStringLiteral("ledger-reports/customers/export");
      break;
    case LedgerReportView::suppliers:
      path = QStringLiteral("ledger-reports/suppliers/export");
      break;
    case LedgerReportView::agingCustomers:
      path = QStringLiteral("ledger-reports/aging/customers/export");
      break;
    case LedgerReportView::agingSuppliers:
      path = QStringLiteral("ledger-reports/aging/suppliers/export");
      break;
    case LedgerReportView::cash:
      path = QStringLiteral("ledger-reports/cash/export");
      break;
  }
  // The file is named after the report: the segment after "ledger-reports".
  return {path, ledgerReportExportQuery(state, today, now), path.section(u'/', 1, 1)};
}

LedgerReportControls ledgerReportControls(const LedgerReportsState& state, const QDate& today) {
  LedgerReportControls out;
  const bool cash = state.view == LedgerReportView::cash;
  out.period = !agingView(state.view);
  // Cash shows the narrowed period while the state keeps what was chosen, so going back to
  // customers or suppliers brings all time back. The value is also filled in for the aging views,
  // where the period flag is off.
  out.periodValue = cash ? cashPeriod(state.period, today) : state.period;
  out.allowAllTime = !cash;
  out.search = !cash;
  // In the aging and cash views the key stays null, and that is what tells the screen to offer no
  // owing chip. The owing flag below is copied regardless and may be on without a chip.
  if (state.view == LedgerReportView::customers) out.owingKey = "dlg.owingCustomers";
  if (state.view == LedgerReportView::suppliers) out.owingKey = "dlg.owingSuppliers";
  out.owing = state.owing;
  return out;
}

// Headings and cells are paired by position only. These seven columns must stay in the order in
// which customersReportRows writes its cells, for the totals row too.
std::vector<ColumnSpec> customersReportColumns() {
  return {
      {"dlg.col.customer", {.flex = 4}},
      {"dlg.col.opening", {.flex = 2, .numeric = true}},
      {"dlg.col.bought", {.flex = 2, .numeric = true}},
      {"dlg.col.returned", {.flex = 2, .numeric = true}},
      {"dlg.col.paid", {.flex = 2, .numeric = true}},
      {"dlg.col.owes", {.flex = 2, .numeric = true}},
      {"dlg.col.lastPayment", {.flex = 2}},
  };
}

// Eight columns, one more than for customers because of the money back. suppliersReportRows has to
// write its cells in this same order.
std::vector<ColumnSpec> suppliersReportColumns() {
  return {
      {"dlg.col.supplier", {.flex = 4}},
      {"dlg.col.opening", {.flex = 2, .numeric = true}},
      {"dlg.col.received", {.flex = 2, .numeric = true}},
      {"dlg.col.sentBack", {.flex = 2, .numeric = true}},
      {"dlg.col.paid", {.flex = 2, .numeric = true}},
      {"dlg.col.moneyBack", {.flex = 2, .numeric = true}},
      {"dlg.col.youOwe", {.flex = 2, .numeric = true}},
      {"dlg.col.lastDelivery", {.flex = 2}},
  };
}

// Only the first heading depends on the kind. The over-90 column must remain at index 4, the value
// of kAgingD91Column.
std::vector<ColumnSpec> agingReportColumns(api::LedgerAgingKind kind) {
  return {
      {kind == api::LedgerAgingKind::customers ? "dlg.col.customer" : "dlg.col.supplier", {.flex = 4}},
      {"dlg.col.d0", {.flex = 2, .numeric = true}},
      {"dlg.col.d31", {.flex = 2, .numeric = true}},
      {"dlg.col.d61", {.flex = 2, .numeric = true}},
      {"dlg.col.d91", {.flex = 2, .numeric = true}},
      {"dlg.col.total", {.flex = 2, .numeric = true}},
  };
}

// The order is shared with cashDayCells, and net has to stay last, at index 6, to agree with
// kCashNetColumn.
std::vector<ColumnSpec> cashDayColumns() {
  return {
      {"dlg.col.day", {.flex = 2}},
      {"dlg.col.atTill", {.flex = 2, .numeric = true}},
      {"dlg.col.duePayments", {.flex = 2, .numeric = true}},
      {"dlg.col.fromSuppliers", {.flex = 2, .numeric = true}},
      {"dlg.col.handedBack", {.flex = 2, .numeric = true}},
      {"dlg.col.toSuppliers", {.flex = 2, .numeric = true}},
      {"dlg.col.net", {.flex = 2, .numeric = true}},
  };
}

std::vector<ColumnSpec> cashMethodColumns() {
  return {
      {"dlg.col.method", {.flex = 3}},
      {"dlg.col.in", {.flex = 2, .numeric = true}},
      {"dlg.col.out", {.flex = 2, .numeric = true}},
  };
}

TableCell reportAmountCell(const QString& amount, const QString& currency, bool strong, std::optional<Tone> tone) {
  // A zero returns before tone and strong are applied, so a dash is neither coloured nor bold
  // whatever the caller asked for.
  if (parseMoney(amount).isZero()) return {.text = QStringLiteral("\u2014"), .small = true};
  return {.text = money(amount, currency), .tone = tone, .strong = strong};
}

TableCell reportPartyCell(const QString& shown, const std::optional<QString>& phone) {
  TableCell cell{shown};
  // Callers pass the phone as the shown text when there is no name. Comparing the two keeps the
  // same number from appearing twice in one cell.
  if (phone && !phone->isEmpty() && *phone != shown) cell.sub = *phone;
  return cell;
}

QString reportWhen(const std::optional<QString>& instant) {
  const std::optional<Instant> at = parseInstant(instant);
  return at ? shortDate(*at) : QString();
}

namespace {

// Treats an unset text and an empty one alike, so either makes the callers fall back to the next
// choice.
bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

TableCell reportStrong(const QString& text) { return {.text = text, .strong = true}; }

// Callers pass the report's total, which also feeds the page count, and not the number of rows on
// the page. With 120 parties and 50 on the page the cell counts 120.
TableCell totalCountCell(const PosStrings& strings, const api::JsonNumber& count) {
  return reportStrong(
      strings("dlg.totalCount", StringArgs{{QStringLiteral("count"), static_cast<qlonglong>(count.toInt64())}}));
}

// Above zero the over-90 amount needs attention.
std::optional<Tone> overdueTone(const QString& amount) {
  const Decimal value = parseMoney(amount);
  return !value.isZero() && !value.isNegative() ? std::optional<Tone>(Tone::bad) : std::nullopt;
}

// A net of -25 is toned bad and 25 good. Zero is passed on as good too, but reportAmountCell turns
// it into an untoned dash.
TableCell netCell(const QString& net, const QString& currency) {
  return reportAmountCell(net, currency, true, parseMoney(net).isNegative() ? Tone::bad : Tone::good);
}

// Serves both the day rows and the totals row, as the totals have the same type as a day. The
// caller supplies the first cell, a date or the word for the total, and it comes out strong.
std::vector<TableCell> cashDayCells(const QString& first, const api::CashDayDto& day, const QString& currency) {
  return {reportStrong(first),
          reportAmountCell(day.salesIn, currency),
          reportAmountCell(day.duesIn, currency),
          reportAmountCell(day.suppliersIn, currency),
          reportAmountCell(day.refundsOut, currency),
          reportAmountCell(day.suppliersOut, currency),
          netCell(day.net, currency)};
}

}  // namespace

std::vector<TableRow> customersReportRows(const PosStrings& strings, const api::CustomerSummaryDto& report,
                                          const QString& currency) {
  std::vector<TableRow> rows;
  // The extra place is for the totals row, which is appended even when there are no data rows.
  rows.reserve(report.data.size() + 1);
  for (const api::CustomerSummaryRowDto& c : report.data) {
    // Tries the name, then the phone, then the general word for a customer, so the first cell has
    // text even when the service sent neither.
    const QString shown = present(c.name) ? *c.name : present(c.phone) ? *c.phone : strings("dlg.col.customer");
    rows.push_back(
        {c.id,
         {reportPartyCell(shown, c.phone), reportAmountCell(c.opening, currency), reportAmountCell(c.bought, currency),
          reportAmountCell(c.returned, currency), reportAmountCell(c.paid, currency),
          reportAmountCell(c.closing, currency, true), TableCell{reportWhen(c.lastPaymentAt)}}});
  }
  // The totals are taken from the report and not added up from the rows, which are only one page
  // of it. The row ends in an empty cell because a last payment has no total, and the cell count
  // must still match the columns.
  const api::CustomerSummaryTotalsDto& t = report.totals;
  rows.push_back({kReportTotalsId,
                  {totalCountCell(strings, report.total), reportAmountCell(t.opening, currency),
                   reportAmountCell(t.bought, currency), reportAmountCell(t.returned, currency),
                   reportAmountCell(t.paid, currency), reportAmountCell(t.closing, currency, true), TableCell{}}});
  return rows;
}

std::vector<TableRow> suppliersReportRows(const PosStrings& strings, const api::SupplierSummaryDto& report,
                                          const QString& currency) {
  std::vector<TableRow> rows;
  rows.reserve(report.data.size() + 1);
  // The supplier's name is a plain string, not an optional one, so it is shown directly without
  // the fallbacks used for customers.
  for (const api::SupplierSummaryRowDto& s : report.data) {
    rows.push_back({s.id,
                    {reportPartyCell(s.name, s.phone), reportAmountCell(s.opening, currency),
                     reportAmountCell(s.purchased, currency), reportAmountCell(s.returned, currency),
                     reportAmountCell(s.paid, currency), reportAmountCell(s.moneyBack, currency),
                     reportAmountCell(s.closing, currency, true), TableCell{reportWhen(s.lastDeliveryAt)}}});
  }
  const api::SupplierSummaryTotalsDto& t = report.totals;
  rows.push_back({kReportTotalsId,
                  {totalCountCell(strings, report.total), reportAmountCell(t.opening, currency),
                   reportAmountCell(t.purchased, currency), reportAmountCell(t.returned, currency),
                   reportAmountCell(t.paid, currency), reportAmountCell(t.moneyBack, currency),
                   reportAmountCell(t.closing, currency, true), TableCell{}}});
  return rows;
}

std::vector<TableRow> agingReportRows(const PosStrings& strings, const api::PartyAgingDto& report,
                                      const QString& currency) {
  std::vector<TableRow> rows;
  rows.reserve(report.data.size() + 1);
  for (const api::PartyAgingRowDto& p : report.data) {
    // This function is not told whether the parties are customers or suppliers, so one without
    // name and phone gets a dash instead of a word for its kind.
    const QString shown = present(p.name) ? *p.name : present(p.phone) ? *p.phone : QStringLiteral("\u2014");
    rows.push_back(
        {p.id,
         {reportPartyCell(shown, p.phone), reportAmountCell(p.d0, currency), reportAmountCell(p.d31, currency),
          reportAmountCell(p.d61, currency), reportAmountCell(p.d91, currency, false, overdueTone(p.d91)),
          reportAmountCell(p.balance, currency, true)}});
  }
  const api::PartyAgingTotalsDto& t = report.totals;
  // The over-90 total follows the same tone rule as the rows: any amount above zero is marked,
  // while zero or a negative one is not.
  rows.push_back(
      {kReportTotalsId,
       {totalCountCell(strings, report.total), reportAmountCell(t.d0, currency), reportAmountCell(t.d31, currency),
        reportAmountCell(t.d61, currency), reportAmountCell(t.d91, currency, false, overdueTone(t.d91)),
        reportAmountCell(t.balance, currency, true)}});
  return rows;
}

std::vector<TableRow> cashDayRows(const PosStrings& strings, const api::PartyCashFlowDto& report,
                                  const QString& currency) {
  std::vector<TableRow> rows;
  rows.reserve(report.days.size() + 1);
  for (const api::CashDayDto& day : report.days) {
    const QDate date = QDate::fromString(day.day, Qt::ISODate);
    // A day the service wrote in no known form is shown as written, never dropped.
    TableRow row{day.day, cashDayCells(date.isValid() ? calendarDate(date) : day.day, day, currency)};
    // cashDayCells makes the first cell strong for the sake of the totals row, so it is undone for
    // an ordinary day. Index 0 exists because that function always returns seven cells.
    row.cells[0].strong = false;
    rows.push_back(std::move(row));
  }
  rows.push_back({kReportTotalsId, cashDayCells(strings("dlg.col.total"), report.totals, currency)});
  return rows;
}

// This table gets no totals row, hence no extra place reserved. The row id is the method as the
// service wrote it, while the cell shows the wording from strings.tender.
std::vector<TableRow> cashMethodRows(const PosStrings& strings, const api::PartyCashFlowDto& report,
                                     const QString& currency) {
  std::vector<TableRow> rows;
  rows.reserve(report.methods.size());
  for (const api::CashMethodDto& m : report.methods) {
    rows.push_back({m.method,
                    {TableCell{strings.tender(m.method)}, reportAmountCell(m.moneyIn, currency),
                     reportAmountCell(m.moneyOut, currency)}});
  }
  return rows;
}

std::optional<QString> ledgerReportRoute(LedgerReportView view, const QString& rowId) {
  // Must come before the switch, which would otherwise build a route from the totals id as if it
  // belonged to a party.
  if (rowId == kReportTotalsId || rowId.isEmpty()) return std::nullopt;
  switch (view) {
    // An aging row carries the party's own id, so it can share the route of the matching customers
    // or suppliers view.
    case LedgerReportView::customers:
    case LedgerReportView::agingCustomers:
      return Routes::ledger(rowId);
    case LedgerReportView::suppliers:
    case LedgerReportView::agingSuppliers:
      return Routes::supplier(rowId);
    case LedgerReportView::cash:
      break;
  }
  return std::nullopt;
}

int ledgerReportPages(const api::JsonNumber& total, const api::JsonNumber& limit) {
  return listPageCount(total.toInt64(), limit.toInt64());
}

namespace {

// Common to the three paged reports, which differ in row builder and empty text. Text key, page,
// state and error are set before the early return, so a loading, failed or empty report still has
// them, with no rows and a single page.
template <class T, class Rows>
LedgerReportBody reportBody(const LedgerReportsState& state, const AsyncValue<T>& value, const char* emptyKey,
                            Rows rowsOf) {
  LedgerReportBody body;
  body.emptyKey = emptyKey;
  body.page = state.page;
  const PageStateOf<T> shown = pageStateOf(value, [](const T& report) { return report.data.empty(); });
  body.state = shown.state;
  body.error = shown.error;
  if (shown.value == nullptr || shown.state != PageState::content) return body;
  body.rows = rowsOf(*shown.value);
  body.pages = ledgerReportPages(shown.value->total, shown.value->limit);
  // With 50 rows to a page, 50 rows need no pager and 51 do.
  body.pager = body.pages > 1;
  return body;
}

}  // namespace

LedgerReportBody customersReportBody(const PosStrings& strings, const LedgerReportsState& state,
                                     const AsyncValue<api::CustomerSummaryDto>& value, const QString& currency) {
  // The lambda refers to the caller's strings and currency, which is fine because reportBody calls
  // it before returning and does not keep it.
  return reportBody(state, value, "dlg.empty.customers",
                    [&](const api::CustomerSummaryDto& r) { return customersReportRows(strings, r, currency); });
}

LedgerReportBody suppliersReportBody(const PosStrings& strings, const LedgerReportsState& state,
                                     const AsyncValue<api::SupplierSummaryDto>& value, const QString& currency) {
  return reportBody(state, value, "dlg.empty.suppliers",
                    [&](const api::SupplierSummaryDto& r) { return suppliersReportRows(strings, r, currency); });
}

LedgerReportBody agingReportBody(const PosStrings& strings, const LedgerReportsState& state,
                                 const AsyncValue<api::PartyAgingDto>& value, const QString& currency) {
  // Treats any view but agingSuppliers as customers, the same choice agingKey makes, so the empty
  // text fits the report requested.
  const bool customers = state.view != LedgerReportView::agingSuppliers;
  return reportBody(state, value, customers ? "dlg.empty.agingCustomers" : "dlg.empty.agingSuppliers",
                    [&](const api::PartyAgingDto& r) { return agingReportRows(strings, r, currency); });
}

// Kept apart from reportBody because emptiness is judged by the days and there is a second table
// to fill. The page fields keep their defaults, so the cash view shows no pager whatever page the
// state holds.
LedgerReportBody cashReportBody(const PosStrings& strings, const LedgerReportsState& state,
                                const AsyncValue<api::PartyCashFlowDto>& value, const QString& currency) {
  LedgerReportBody body;
  body.emptyKey = "dlg.empty.cash";
  const PageStateOf<api::PartyCashFlowDto> shown =
      pageStateOf(value, [](const api::PartyCashFlowDto& report) { return report.days.empty(); });
  body.state = shown.state;
  body.error = shown.error;
  if (shown.value == nullptr || shown.state != PageState::content) return body;
  body.rows = cashDayRows(strings, *shown.value, currency);
  body.methods = cashMethodRows(strings, *shown.value, currency);
  // Read from the state, which still holds the period as chosen. The period used for the request
  // has already been narrowed and no longer shows that all time was asked for.
  body.yearNote = state.period.allTime;
  return body;
}

// Starts with four cards showing a dash and fills in those whose report is there, so one missing
// report does not hold back the others. The blocks below address the cards by index, so their
// order in the array matters.
std::array<LedgerKpi, 4> ledgerKpis(const PosStrings& strings, const LedgerReportsState& state,
                                    const LedgerKpiInput& input, const QString& currency) {
  const QString none = QStringLiteral("\u2014");
  // Describes the cash figures only, hence "this year" for all time. The last card carries it from
  // the start because it does not depend on loaded data.
  const QString periodWord = strings(state.period.allTime ? "dlg.kpi.thisYear" : "dlg.kpi.inPeriod");
  std::array<LedgerKpi, 4> out{{
      {"dlg.kpi.receivable", none, std::nullopt, LedgerReportView::agingCustomers},
      {"dlg.kpi.payable", none, std::nullopt, LedgerReportView::agingSuppliers},
      {"dlg.kpi.collected", none, std::nullopt, LedgerReportView::cash},
      {"dlg.kpi.paidSuppliers", none, periodWord, LedgerReportView::cash},
  }};
  // The balance comes from the totals and the hint counts the parties of the whole report, so the
  // first page is enough for both.
  if (input.receivable != nullptr) {
    out[0].value = money(input.receivable->totals.balance, currency);
    out[0].hint =
        strings("dlg.kpi.customers",
                StringArgs{{QStringLiteral("count"), static_cast<qlonglong>(input.receivable->total.toInt64())}});
  }
  if (input.payable != nullptr) {
    out[1].value = money(input.payable->totals.balance, currency);
    out[1].hint =
        strings("dlg.kpi.suppliers",
                StringArgs{{QStringLiteral("count"), static_cast<qlonglong>(input.payable->total.toInt64())}});
  }
  if (input.cash != nullptr) {
    const api::CashDayDto& totals = input.cash->totals;
    // Collected is till sales plus payments of dues. With 500 and 120 the card shows 620, and its
    // hint names the 120 followed by the period wording.
    out[2].value = money(parseMoney(totals.salesIn) + parseMoney(totals.duesIn), currency);
    out[2].hint = strings("dlg.kpi.duesIn", StringArgs{{QStringLiteral("amount"), money(totals.duesIn, currency)}}) +
                  QStringLiteral(" · ") + periodWord;
    out[3].value = money(totals.suppliersOut, currency);
  }
  return out;
}

}  // namespace ivrelt
