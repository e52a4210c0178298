#pragma once
// What the accounts screen shows, computed from the service's models without widgets: the page's
// state by access, each tab's state by its provider's value, and the statement lines, cards and
// rows of its panels.
#include <QString>
#include <QStringList>

#include <exception>
#include <map>
#include <optional>
#include <vector>

#include "core/api/generated/models/accounting.h"
#include "core/format/day_range.h"
#include "core/state/async_value.h"

namespace ivrelt {

class PosStrings;
struct ShopAccess;

// The tabs in the order of the tab bar.
enum class AccountsTab { overview, pnl, couriers, transfers, balanceSheet, receivables, payables, vat, pdf };
inline constexpr AccountsTab kAccountsTabs[] = {
    AccountsTab::overview,  AccountsTab::pnl,          AccountsTab::couriers,
    AccountsTab::transfers, AccountsTab::balanceSheet, AccountsTab::receivables,
    AccountsTab::payables,  AccountsTab::vat,          AccountsTab::pdf};
inline constexpr AccountsPeriod kAccountsPeriods[] = {AccountsPeriod::thisMonth, AccountsPeriod::lastMonth,
                                                      AccountsPeriod::days90};
const char* accountsTabKey(AccountsTab tab);
const char* accountsPeriodKey(AccountsPeriod period);
// Only the period statements offer the period chips.
bool tabHasPeriods(AccountsTab tab);

// The whole page: loading while access is unknown, forbidden without "accounts.read".
enum class AccountsPageState { loading, forbidden, open };
struct AccountsPage {
  AccountsPageState state = AccountsPageState::loading;
  bool mayManage = false;  // "accounts.manage": payouts and reversals
};
AccountsPage accountsPage(const AsyncValue<std::optional<ShopAccess>>& access);

// A tab's content: any value held (also while reloading and after a failed reload), else the
// failure, else the spinner.
enum class TabShows { loading, problem, content };
template <class T>
struct TabState {
  TabShows shows = TabShows::loading;
  const T* value = nullptr;
  std::exception_ptr error;
};
template <class T>
TabState<T> tabState(const AsyncValue<T>& value) {
  TabState<T> out;
  out.value = value.valueOrPrevious();
  if (out.value != nullptr) {
    out.shows = TabShows::content;
  } else if (value.hasError()) {
    out.shows = TabShows::problem;
    out.error = value.error();
  }
  return out;
}

// One line of a statement, or a rule between lines.
struct StatementLine {
  QString label;
  QString amount;  // formatted, with the deduction mark
  bool strong = false;
  bool divider = false;
  friend bool operator==(const StatementLine&, const StatementLine&) = default;
};
// The amount as `money` writes it, after "− " for a deduction: the mark never negates it.
QString lineAmount(const QString& amount, const QString& currency, bool deduction);
StatementLine plainLine(QString label, const QString& amount, const QString& currency);
StatementLine totalLine(QString label, const QString& amount, const QString& currency);
StatementLine deductionLine(QString label, const QString& amount, const QString& currency);
StatementLine dividerLine();

// Three cards a row from 1100 logical pixels, else two, 14 between them.
struct CardGrid {
  int perRow = 2;
  int cardWidth = 0;
  friend bool operator==(const CardGrid&, const CardGrid&) = default;
};
inline constexpr int kCardGap = 14;
CardGrid cardGrid(int width);

struct AccountsOverviewCard {
  QString label;
  QString value;
};
struct OverviewView {
  bool booksOff = false;       // only the books-off state is shown
  std::vector<QString> notes;  // backfilling first, then the failed books check
  std::vector<AccountsOverviewCard> cards;
  std::vector<StatementLine> money;
  std::vector<StatementLine> months;  // newest first
};
OverviewView overviewView(const PosStrings& strings, const api::AccountingOverviewDto& overview,
                          const QString& currency);

std::vector<StatementLine> pnlLines(const PosStrings& strings, const api::AccountsProfitAndLossFiguresDto& figures,
                                    const QString& currency);
QString balanceSheetTitle(const PosStrings& strings, const api::BalanceSheetDto& sheet);
std::vector<StatementLine> balanceSheetLines(const PosStrings& strings, const api::BalanceSheetDto& sheet,
                                             const QString& currency);
// "VAT · from – to", then " · BIN " and the number when there is one.
QString vatTitle(const PosStrings& strings, const api::VatSummaryDto& vat);
std::vector<StatementLine> vatLines(const PosStrings& strings, const api::VatSummaryDto& vat, const QString& currency);
QString agingTitle(const PosStrings& strings, const api::AgingDto& aging, const QString& currency);

// A report job request for the days of a statement.
api::ReportJobInputDto periodReport(api::ReportJobInputDtoReport report, const AccountsWindow& window);
api::ReportJobInputDto asOfReport(api::ReportJobInputDtoReport report, const QString& asOf);

// Courier cash: a courier's panel title and its parcel rows.
QString courierTitle(const api::CourierCashDto& courier, const QString& currency);
struct CourierParcelLine {
  QString id;
  QString title;     // "#1042 · TRK-1"
  QString subtitle;  // "3 days"
  QString due;
};
CourierParcelLine parcelLine(const PosStrings& strings, const api::CourierParcelDto& parcel, const QString& currency);

// A transfer's row: names from the money accounts ("—" for an id not among them).
struct TransferRowView {
  QString id;
  QString title;  // "Bank → Cash"
  QString subtitle;
  QString amount;
  bool reversed = false;
  bool offersReverse = false;
  friend bool operator==(const TransferRowView&, const TransferRowView&) = default;
};
using AccountNames = std::map<QString, QString>;
AccountNames accountNames(const std::vector<api::MoneyAccountDto>* accounts);
TransferRowView transferRowView(const PosStrings& strings, const api::MoneyTransferDto& transfer,
                                const AccountNames& names, const QString& currency, bool mayManage);

// The saved file's name: the report, its day or days, ".pdf", anything but ASCII letters, digits,
// "_", "." and "-" made "-".
QString pdfName(const api::ReportJobDto& job);
// The days of a job row: as-of, else from – to, then " · " and the creation time on the shop's clock.
QString jobDaysLine(const api::ReportJobDto& job);
// A succeeded job offers its menu; another shows its status word, none for an unknown status.
bool jobOffersMenu(const api::ReportJobDto& job);
QString jobStatusText(const api::ReportJobDto& job);

// The five reports of the PDF tab, for today.
struct NamedReport {
  const char* labelKey;
  api::ReportJobInputDto request;
};
std::vector<NamedReport> namedReports(const QDate& today);

}  // namespace ivrelt
