/*
 * Loads expenses and their categories through providers and keeps the rules of the expense form.
 * An ExpensesQuery is the key of the expenses family, so each filter, page and period has its own
 * result. The form starts from defaults or from the expense being corrected, and its public fields
 * then hold the input. offerCategories() and offerRegisters() also fill in a missing choice, so
 * they belong before canSave(), which depends on those choices. request() then turns the input
 * into a POST or a PATCH.
 */
#include "features/ledgers/model/expenses.h"

#include <QHashFunctions>

#include <algorithm>
#include <chrono>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/format/dates.h"
#include "core/format/money_input.h"
#include "core/providers.h"

namespace ivrelt::ledgers {

namespace {

QCoro::Task<api::ExpensePageDto> loadExpenses(Ref& ref, const ExpensesQuery& query) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  // The period is held in days, but the service is asked by instants, so the first and last day
  // become a start and an end here.
  const InstantWindow window = shopWindow(query.period.first, query.period.last);
  api::AppShopExpensesListQuery params;
  params.categoryId = query.categoryId;
  co_return co_await apiCall(client->appShopExpensesList(window.start, window.end, query.page, params));
}

QCoro::Task<std::vector<api::ExpenseCategoryDto>> loadCategories(Ref& ref) {
  const std::shared_ptr<api::AppPosClient> client = ref.watch(posApiProvider);
  co_return co_await apiCall(client->appShopExpenseCategories());
}

}  // namespace

ExpensesQuery ExpensesQuery::withPeriod(const DayRange& range) const {
  ExpensesQuery next = *this;
  next.period = range;
  // Page 4 of the old period may not exist in the new one, so the page cannot be carried over.
  next.page = 1;
  return next;
}

ExpensesQuery ExpensesQuery::withCategory(const std::optional<QString>& id) const {
  ExpensesQuery next = *this;
  next.categoryId = id;
  next.page = 1;
  return next;
}

// A number below 1 becomes 1, so atPage(0) gives the first page. There is no upper limit here.
ExpensesQuery ExpensesQuery::atPage(int number) const {
  ExpensesQuery next = *this;
  next.page = std::max(1, number);
  return next;
}

// Covers the same fields as operator==, so equal queries hash alike. has_value() is mixed in to
// tell no category from a category with an empty id.
size_t qHash(const ExpensesQuery& query, size_t seed) noexcept {
  return qHashMulti(seed, query.categoryId.value_or(QString()), query.categoryId.has_value(), query.page,
                    query.period.first, query.period.last);
}

const Family<FutureProvider<api::ExpensePageDto>, ExpensesQuery> expensesProvider{"expensesProvider", loadExpenses,
                                                                                  Lifetime::keepAlive};
const FutureProvider<std::vector<api::ExpenseCategoryDto>> expenseCategoriesProvider{
    "expenseCategoriesProvider", loadCategories, Lifetime::autoDispose};

bool anyActiveCategory(const std::vector<api::ExpenseCategoryDto>& categories) {
  return std::any_of(categories.begin(), categories.end(), [](const api::ExpenseCategoryDto& c) { return c.isActive; });
}

QString paidFromKey(const api::ExpenseDtoPaidFrom& from) {
  switch (from.member()) {
    case api::ExpenseDtoPaidFrom::cashDrawer:
      return QStringLiteral("sf.exp.from.CASH_DRAWER");
    case api::ExpenseDtoPaidFrom::bank:
      return QStringLiteral("sf.exp.from.BANK");
    case api::ExpenseDtoPaidFrom::other:
    // A value this program does not know gets the same text as other, so the row still has a
    // label.
    case api::ExpenseDtoPaidFrom::Unknown:
      break;
  }
  return QStringLiteral("sf.exp.from.OTHER");
}

// Correcting leaves paidFrom and registerId at their defaults, because updateBody() sends neither.
ExpenseForm::ExpenseForm(std::optional<api::ExpenseDto> editing, QDate today) : editing_(std::move(editing)) {
  spentOn = today;
  if (!editing_) return;
  categoryId = editing_->category.id;
  // Only the first ten characters are read, so a time after the day does no harm. If they do not
  // form a day, spentOn stays at today.
  const QDate day = QDate::fromString(editing_->spentOn.left(10), QStringLiteral("yyyy-MM-dd"));
  if (day.isValid()) spentOn = day;
  amount = editing_->amount;
  const std::optional<Decimal> vatAmount = parseMoneyInput(editing_->vatAmount);
  // A VAT of zero leaves the field blank, just as createBody() leaves out a VAT of zero.
  if (vatAmount && !vatAmount->isZero() && !vatAmount->isNegative()) vat = editing_->vatAmount;
  note = editing_->note.value_or(QString());
}

std::vector<api::ExpenseCategoryDto> ExpenseForm::offerCategories(
    const std::vector<api::ExpenseCategoryDto>& categories) {
  std::vector<api::ExpenseCategoryDto> out;
  for (const api::ExpenseCategoryDto& c : categories)
    if (c.isActive || (categoryId && c.id == *categoryId)) out.push_back(c);
  // Changes the form as well as answering. With no category to offer, categoryId stays empty and
  // canSave() refuses.
  if (!categoryId && !out.empty()) categoryId = out.front().id;
  return out;
}

std::vector<api::PosRegisterDto> ExpenseForm::offerRegisters(const std::vector<api::PosRegisterDto>& registers) {
  std::vector<api::PosRegisterDto> out;
  // With B chosen and only A and C open, this stays false and A is chosen instead. With none open,
  // registerId is cleared, which stops canSave() for an expense paid from the drawer.
  bool chosenOffered = false;
  for (const api::PosRegisterDto& r : registers) {
    if (!r.openSession) continue;
    out.push_back(r);
    chosenOffered = chosenOffered || (registerId && r.id == *registerId);
  }
  // A register whose shift closed meanwhile is no choice: the drop-down could not show it, and
  // the expense would be sent against it unseen.
  if (!chosenOffered) registerId = out.empty() ? std::nullopt : std::optional<QString>(out.front().id);
  return out;
}

std::optional<Decimal> ExpenseForm::amountValue() const { return parseMoneyInput(amount); }

bool ExpenseForm::vatValid() const {
  if (vat.trimmed().isEmpty()) return true;
  const std::optional<Decimal> value = parseMoneyInput(vat);
  if (!value || value->isNegative()) return false;
  const std::optional<Decimal> whole = amountValue();
  // With an amount of 100, a VAT of 15 passes and 120 does not. While the amount does not read
  // there is nothing to compare with, so only the VAT's own checks count.
  return !whole || *value <= *whole;
}

bool ExpenseForm::drawerMissing(const std::vector<api::PosRegisterDto>& offered) const {
  return !editing() && paidFrom == PaidFrom::cashDrawer && offered.empty();
}

bool ExpenseForm::canSave() const {
  if (!categoryId || !vatValid()) return false;
  // A correction does not send the amount or the source, so neither is checked. Category and VAT
  // are sent and have been checked above.
  if (editing()) return true;
  const std::optional<Decimal> whole = amountValue();
  if (!whole || whole->isNegative() || whole->isZero()) return false;
  // Only the cash drawer needs a register. Bank and other can be saved without one.
  return paidFrom != PaidFrom::cashDrawer || registerId.has_value();
}

// Pads with zeros, so month 3 becomes 03. Each arg() fills the lowest marker left, so the calls
// must stay in the order year, month, day.
QString ExpenseForm::day() const {
  return QStringLiteral("%1-%2-%3")
      .arg(spentOn.year(), 4, 10, QLatin1Char('0'))
      .arg(spentOn.month(), 2, 10, QLatin1Char('0'))
      .arg(spentOn.day(), 2, 10, QLatin1Char('0'));
}

// Call it once canSave() holds: a missing category or an unreadable amount is not refused here but
// replaced by an empty id or a default Decimal.
api::CreateExpenseDto ExpenseForm::createBody() const {
  api::CreateExpenseDto body;
  body.categoryId = categoryId.value_or(QString());
  body.amount = api::DecimalNumber(amountValue().value_or(Decimal()).toString());
  switch (paidFrom) {
    case PaidFrom::cashDrawer:
      body.paidFrom = api::CreateExpenseDtoPaidFrom::cashDrawer;
      // Sent for the drawer only. offerRegisters() may have filled registerId although the expense
      // is paid from elsewhere.
      body.registerId = registerId;
      break;
    case PaidFrom::bank:
      body.paidFrom = api::CreateExpenseDtoPaidFrom::bank;
      break;
    case PaidFrom::other:
      body.paidFrom = api::CreateExpenseDtoPaidFrom::other;
      break;
  }
  body.spentOn = day();
  const std::optional<Decimal> vatAmount = parseMoneyInput(vat);
  if (vatAmount && !vatAmount->isZero() && !vatAmount->isNegative())
    body.vatAmount = api::DecimalNumber(vatAmount->toString());
  const QString trimmed = note.trimmed();
  if (!trimmed.isEmpty()) body.note = trimmed;
  return body;
}

// Unlike createBody(), this sends a blank note and a blank VAT too, as an empty text and a default
// Decimal, so that clearing a field reaches the service. The amount and the source are not part of
// a correction.
api::UpdateExpenseDto ExpenseForm::updateBody() const {
  api::UpdateExpenseDto body;
  body.categoryId = categoryId;
  body.spentOn = day();
  body.note = note.trimmed();
  body.vatAmount = api::DecimalNumber(parseMoneyInput(vat).value_or(Decimal()).toString());
  return body;
}

KeyedRequest ExpenseForm::request() const {
  if (editing_) {
    return KeyedRequest{"PATCH", QStringLiteral("/api/v1/app/pos/expenses/") + editing_->id,
                        writeBody(updateBody().toJson())};
  }
  return KeyedRequest{"POST", QStringLiteral("/api/v1/app/pos/expenses"), writeBody(createBody().toJson())};
}

// Call it once per opening and keep the result. A second call reads the clock again and gives
// another key, so a repeated create would no longer count as the same expense.
OpeningKey expenseKey() {
  // Fixed for the dialog's life: every create from one opening, refused or lost, is one expense.
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  return OpeningKey::fixed(QStringLiteral("expense-") + QString::number(micros));
}

}  // namespace ivrelt::ledgers
