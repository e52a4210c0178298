/*
 * Turns the service's accounting models into texts and flags the accounts screen can draw, without
 * keeping state between calls. Amounts arrive as strings and go through money for display; they
 * are parsed only to see whether they are zero, and totals are taken as sent, never added up here.
 * Statement builders assemble StatementLine lists from the small line helpers, and their order in
 * the list is the order on screen. The report helpers go the other way, packing the days of a
 * statement into a job request, and the job helpers describe the jobs that come back.
 */
#include "features/accounts/model/accounts_view.h"

#include <QRegularExpression>

#include <algorithm>

#include "core/access/shop_access.h"
#include "core/format/dates.h"
#include "core/money/money.h"
#include "l10n/strings.h"

namespace ivrelt {

namespace {

// The em dash for an account the money accounts do not name.
const QString kUnknownAccount = QStringLiteral("\u2014");
const QString kDot = QStringLiteral(" \u00b7 ");
const QString kEnDash = QStringLiteral(" \u2013 ");

// Compares the parsed value, not the text, so "0" and "0.00" both count as zero.
bool isZeroAmount(const QString& amount) { return parseMoney(amount).isZero(); }

// An unset text and an empty one count the same, which keeps a blank piece from leaving two
// separators in a row in a joined line.
bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a tab added
// without a key. The return after it serves a value outside the enum.
const char* accountsTabKey(AccountsTab tab) {
  switch (tab) {
    case AccountsTab::overview:
      return "m.acctOverview";
    case AccountsTab::pnl:
      return "m.acctProfitLoss";
    case AccountsTab::couriers:
      return "m.acctCourierCash";
    case AccountsTab::transfers:
      return "m.acctTransfers";
    case AccountsTab::balanceSheet:
      return "m.acctBalanceSheet";
    case AccountsTab::receivables:
      return "m.acctReceivables";
    case AccountsTab::payables:
      return "m.acctPayables";
    case AccountsTab::vat:
      return "m.acctVat";
    case AccountsTab::pdf:
      return "m.acctPdfReports";
  }
  return "m.acctOverview";
}

const char* accountsPeriodKey(AccountsPeriod period) {
  switch (period) {
    case AccountsPeriod::thisMonth:
      return "m.thisMonth";
    case AccountsPeriod::lastMonth:
      return "m.lastMonth";
    case AccountsPeriod::days90:
      return "m.period90";
  }
  return "m.thisMonth";
}

// These are the tabs whose providers are families keyed by AccountsPeriod; the others load without
// a period, so chips would change nothing there.
bool tabHasPeriods(AccountsTab tab) { return tab == AccountsTab::pnl || tab == AccountsTab::vat; }

AccountsPage accountsPage(const AsyncValue<std::optional<ShopAccess>>& access) {
  AccountsPage page;
  const std::optional<ShopAccess>* value = access.valueOrPrevious();
  // A failed load or no shop keeps the loading frame: no access is known.
  if (value == nullptr || !value->has_value() || access.hasError()) return page;
  const ShopAccess& member = **value;
  // Reading is checked before managing: a member with "accounts.manage" but not "accounts.read"
  // gets the forbidden page, with mayManage still false.
  if (!member.can(QStringLiteral("accounts.read"))) {
    page.state = AccountsPageState::forbidden;
    return page;
  }
  page.state = AccountsPageState::open;
  page.mayManage = member.can(QStringLiteral("accounts.manage"));
  return page;
}

QString lineAmount(const QString& amount, const QString& currency, bool deduction) {
  const QString shown = money(amount, currency);
  return deduction ? QStringLiteral("\u2212 ") + shown : shown;
}

// The two closing flags are strong and divider, in the field order of StatementLine. Both are
// bool, so swapping those fields would still compile and turn totals into dividers.
StatementLine plainLine(QString label, const QString& amount, const QString& currency) {
  return {std::move(label), lineAmount(amount, currency, false), false, false};
}

StatementLine totalLine(QString label, const QString& amount, const QString& currency) {
  return {std::move(label), lineAmount(amount, currency, false), true, false};
}

StatementLine deductionLine(QString label, const QString& amount, const QString& currency) {
  return {std::move(label), lineAmount(amount, currency, true), false, false};
}

StatementLine dividerLine() { return {{}, {}, false, true}; }

CardGrid cardGrid(int width) {
  CardGrid grid;
  grid.perRow = width >= 1100 ? 3 : 2;
  // The gaps are taken off before dividing, and the division rounds down so a row never exceeds
  // the width. At 1100 there are two gaps: (1100 - 28) / 3 = 357, leaving one pixel over; at 1099
  // it is (1099 - 14) / 2 = 542. A width below the gaps would go negative and is held at 0.
  grid.cardWidth = std::max(0, (width - (grid.perRow - 1) * kCardGap) / grid.perRow);
  return grid;
}

OverviewView overviewView(const PosStrings& strings, const api::AccountingOverviewDto& overview,
                          const QString& currency) {
  OverviewView view;
  // Leaves early with notes, cards and lists empty, so no figures are offered while the books are
  // off.
  if (overview.status == api::AccountingOverviewDtoStatus::off) {
    view.booksOff = true;
    return view;
  }
  // Unlike the off state, backfilling only adds a note; the figures still follow. A books check
  // that is absent adds none, as only a mismatch is reported.
  if (overview.status == api::AccountingOverviewDtoStatus::backfilling)
    view.notes.push_back(strings("m.acctBackfillingBody"));
  if (overview.booksCheck && !overview.booksCheck->matches) view.notes.push_back(strings("m.acctBooksCheckOff"));
  // Sets the order of the cards. The pairs point into overview instead of copying its amounts,
  // which holds because they are used up before this function returns.
  const std::pair<const char*, const QString*> cards[] = {
      {"m.acctCashTotal", &overview.cashTotal},       {"m.acctMonthProfit", &overview.monthProfit},
      {"m.acctMonthRevenue", &overview.monthRevenue}, {"m.acctMonthExpenses", &overview.monthExpenses},
      {"m.acctCustomersOwe", &overview.customersOwe}, {"m.acctYouOwe", &overview.youOweSuppliers},
      {"m.acctWithCouriers", &overview.withCouriers}, {"m.acctPaidNotDelivered", &overview.paidNotDelivered},
  };
  for (const auto& [key, amount] : cards) view.cards.push_back({strings(key), money(*amount, currency)});
  for (const api::MoneyPositionDto& position : overview.money)
    view.money.push_back(plainLine(position.name, position.balance, currency));
  // Walked backwards because the view wants the newest month first; this relies on the service
  // sending the oldest first.
  for (auto it = overview.months.rbegin(); it != overview.months.rend(); ++it)
    view.months.push_back(plainLine(it->month, it->profit, currency));
  return view;
}

// Discounts, returns and delivery income are left out when zero, while cost of sales and the
// totals stay even at zero, so the main steps down to net profit are present in every statement.
std::vector<StatementLine> pnlLines(const PosStrings& strings, const api::AccountsProfitAndLossFiguresDto& figures,
                                    const QString& currency) {
  std::vector<StatementLine> lines;
  lines.push_back(plainLine(strings("m.acctGrossSales"), figures.grossSales, currency));
  if (!isZeroAmount(figures.discounts))
    lines.push_back(deductionLine(strings("m.acctDiscounts"), figures.discounts, currency));
  if (!isZeroAmount(figures.returns))
    lines.push_back(deductionLine(strings("m.acctReturns"), figures.returns, currency));
  lines.push_back(totalLine(strings("m.acctNetSales"), figures.netSales, currency));
  if (!isZeroAmount(figures.deliveryIncome))
    lines.push_back(plainLine(strings("m.acctDeliveryIncome"), figures.deliveryIncome, currency));
  lines.push_back(totalLine(strings("m.acctRevenue"), figures.revenue, currency));
  lines.push_back(deductionLine(strings("m.acctCostOfSales"), figures.costOfSales, currency));
  lines.push_back(totalLine(strings("m.acctGrossProfit"), figures.grossProfit, currency));
  // The divider belongs to the condition: without other income, the one before the expenses would
  // otherwise be doubled.
  if (!figures.otherIncome.empty()) {
    lines.push_back(dividerLine());
    for (const api::ReportLineDto& line : figures.otherIncome)
      lines.push_back(plainLine(line.name, line.amount, currency));
  }
  lines.push_back(dividerLine());
  // Single expenses carry no minus mark; only their total does, since that is the line taken off
  // the profit.
  for (const api::ReportLineDto& line : figures.expenses) lines.push_back(plainLine(line.name, line.amount, currency));
  lines.push_back(deductionLine(strings("m.acctTotalExpenses"), figures.totalExpenses, currency));
  lines.push_back(dividerLine());
  lines.push_back(totalLine(strings("m.acctNetProfit"), figures.netProfit, currency));
  return lines;
}

// Uses the day the sheet was answered for, not today, so a sheet still on show after midnight
// keeps its right title.
QString balanceSheetTitle(const PosStrings& strings, const api::BalanceSheetDto& sheet) {
  return strings("m.acctBalanceSheet") + kDot + sheet.asOf;
}

std::vector<StatementLine> balanceSheetLines(const PosStrings& strings, const api::BalanceSheetDto& sheet,
                                             const QString& currency) {
  std::vector<StatementLine> lines;
  // Puts a section's total above its entries, the reverse of the profit and loss order. An empty
  // section still shows its total.
  const auto section = [&](const char* key, const QString& total, const std::vector<api::ReportLineDto>& entries) {
    lines.push_back(totalLine(strings(key), total, currency));
    for (const api::ReportLineDto& line : entries) lines.push_back(plainLine(line.name, line.amount, currency));
  };
  section("m.acctAssets", sheet.totalAssets, sheet.assets);
  lines.push_back(dividerLine());
  section("m.acctLiabilities", sheet.totalLiabilities, sheet.liabilities);
  lines.push_back(dividerLine());
  section("m.acctEquity", sheet.totalEquity, sheet.equity);
  // Follows the equity entries without a divider, so it reads as part of that section; it is not
  // added to totalEquity here.
  lines.push_back(plainLine(strings("m.acctCurrentEarnings"), sheet.currentEarnings, currency));
  return lines;
}

// The days come from the answer itself, so the title fits the figures even when the period would
// now give another window.
QString vatTitle(const PosStrings& strings, const api::VatSummaryDto& vat) {
  QString title = strings("m.acctVat") + kDot + vat.from + kEnDash + vat.to;
  if (vat.bin) title += QStringLiteral(" \u00b7 BIN ") + *vat.bin;
  return title;
}

std::vector<StatementLine> vatLines(const PosStrings& strings, const api::VatSummaryDto& vat, const QString& currency) {
  return {plainLine(strings("m.acctOutputVat"), vat.outputVat, currency),
          deductionLine(strings("m.acctInputVat"), vat.inputVat, currency), dividerLine(),
          totalLine(strings("m.acctNetVat"), vat.netPayable, currency)};
}

QString agingTitle(const PosStrings& strings, const api::AgingDto& aging, const QString& currency) {
  return strings("m.acctTotal") + QStringLiteral(": ") + money(aging.total, currency);
}

// Leaves asOf untouched, as asOfReport leaves from and to, so a request names either a window or a
// single day. For figures on show, pass the window kept in FetchedPnl, not a new one.
api::ReportJobInputDto periodReport(api::ReportJobInputDtoReport report, const AccountsWindow& window) {
  api::ReportJobInputDto request;
  request.report = report;
  request.from = window.from;
  request.to = window.to;
  return request;
}

api::ReportJobInputDto asOfReport(api::ReportJobInputDtoReport report, const QString& asOf) {
  api::ReportJobInputDto request;
  request.report = report;
  request.asOf = asOf;
  return request;
}

QString courierTitle(const api::CourierCashDto& courier, const QString& currency) {
  return courier.name + kDot + money(courier.balance, currency);
}

CourierParcelLine parcelLine(const PosStrings& strings, const api::CourierParcelDto& parcel, const QString& currency) {
  CourierParcelLine line;
  line.id = parcel.shipmentId;
  line.title = QStringLiteral("#") + parcel.orderNumber;
  if (parcel.trackingNumber) line.title += kDot + *parcel.trackingNumber;
  line.subtitle = QString::number(parcel.ageDays.toInt64()) + QLatin1Char(' ') + strings("m.acctDaysOld");
  line.due = money(parcel.due, currency);
  return line;
}

// Null, for accounts not loaded yet, gives an empty map, and transfer rows then show the dash for
// both names. Should an id occur twice, emplace keeps the first name.
AccountNames accountNames(const std::vector<api::MoneyAccountDto>* accounts) {
  AccountNames names;
  if (accounts == nullptr) return names;
  for (const api::MoneyAccountDto& account : *accounts) names.emplace(account.id, account.name);
  return names;
}

TransferRowView transferRowView(const PosStrings& strings, const api::MoneyTransferDto& transfer,
                                const AccountNames& names, const QString& currency, bool mayManage) {
  const auto nameOf = [&](const QString& id) {
    const auto it = names.find(id);
    return it == names.end() ? kUnknownAccount : it->second;
  };
  TransferRowView row;
  row.id = transfer.id;
  row.title = nameOf(transfer.fromMoneyAccountId) + QStringLiteral(" \u2192 ") + nameOf(transfer.toMoneyAccountId);
  // The date always leads, so the joined line is never without a piece. A transfer with no fee and
  // no reference but a note reads "date · note".
  QStringList pieces{transfer.date};
  if (!isZeroAmount(transfer.fee))
    pieces << strings("m.acctTransferFee") + QLatin1Char(' ') + money(transfer.fee, currency);
  if (present(transfer.reference)) pieces << *transfer.reference;
  if (present(transfer.note)) pieces << *transfer.note;
  row.subtitle = pieces.join(kDot);
  row.amount = money(transfer.amount, currency);
  row.reversed = transfer.reversedAt.has_value();
  // Needs both: a transfer already reversed is not offered again, even to a member who may manage.
  row.offersReverse = !row.reversed && mayManage;
  return row;
}

QString pdfName(const api::ReportJobDto& job) {
  QString days;
  // An as-of day wins over a window. With only one end of a window set, that day stands alone
  // without the "_".
  if (job.asOf) {
    days = *job.asOf;
  } else {
    QStringList parts;
    if (job.from) parts << *job.from;
    if (job.to) parts << *job.to;
    days = parts.join(QLatin1Char('_'));
  }
  QString name = job.report + QLatin1Char('-') + days + QStringLiteral(".pdf");
  static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9_.-]"));
  // Cleans the whole name last, so the report text and the days are covered too. A "vat" job from
  // d1 to d2 becomes "vat-d1_d2.pdf", and a slash turns into "-" instead of reading as a folder.
  return name.replace(other, QStringLiteral("-"));
}

// Chooses the days as pdfName does, so a row and its saved file name the same ones; only the
// joining mark differs.
QString jobDaysLine(const api::ReportJobDto& job) {
  QString days;
  if (job.asOf) {
    days = *job.asOf;
  } else {
    QStringList parts;
    if (job.from) parts << *job.from;
    if (job.to) parts << *job.to;
    days = parts.join(kEnDash);
  }
  return days + kDot + shortDateTime(job.createdAt);
}

bool jobOffersMenu(const api::ReportJobDto& job) { return job.status == api::ReportJobDtoStatus::succeeded; }

QString jobStatusText(const api::ReportJobDto& job) {
  // A succeeded job is told by its menu, so it needs no word; an unknown status stays blank
  // instead of showing the service's raw text.
  if (job.status.isUnknown() || jobOffersMenu(job)) return {};
  return job.status.toString();
}

// The month window and the as-of day come from the same today, so the requests agree even if
// midnight passes meanwhile. The label keys are string literals, so their pointers stay valid
// after the return.
std::vector<NamedReport> namedReports(const QDate& today) {
  using R = api::ReportJobInputDtoReport;
  const AccountsWindow month = accountsWindow(AccountsPeriod::thisMonth, today);
  const QString asOf = apiDay(today);
  return {{"desk.acct.report.profit-and-loss", periodReport(R::profitAndLoss, month)},
          {"desk.acct.report.balance-sheet", asOfReport(R::balanceSheet, asOf)},
          {"desk.acct.report.receivables", asOfReport(R::receivables, asOf)},
          {"desk.acct.report.payables", asOfReport(R::payables, asOf)},
          {"desk.acct.report.vat", periodReport(R::vat, month)}};
}

}  // namespace ivrelt
