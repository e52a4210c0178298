#pragma once
// The shop's expenses without widgets: a page per category filter, page number and period, the
// categories, and the expense form: what it offers, when it may save, and the two bodies.
#include <QDate>
#include <QString>

#include <optional>
#include <vector>

#include "core/api/generated/models/expenses.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/form/opening_key.h"
#include "core/format/day_range.h"
#include "core/money/decimal.h"
#include "core/state/provider_container.h"

namespace ivrelt::ledgers {

inline constexpr int kExpensePageLimit = 20;
inline constexpr int kExpenseNoteMost = 500;
inline constexpr int kCategoryNameMost = 80;

struct ExpensesQuery {
  std::optional<QString> categoryId;
  int page = 1;
  DayRange period;
  friend bool operator==(const ExpensesQuery&, const ExpensesQuery&) = default;

  // A new period or category goes back to page 1.
  ExpensesQuery withPeriod(const DayRange& range) const;
  ExpensesQuery withCategory(const std::optional<QString>& id) const;
  ExpensesQuery atPage(int number) const;
};
size_t qHash(const ExpensesQuery& query, size_t seed = 0) noexcept;

extern const Family<FutureProvider<api::ExpensePageDto>, ExpensesQuery> expensesProvider;
extern const FutureProvider<std::vector<api::ExpenseCategoryDto>> expenseCategoriesProvider;

bool anyActiveCategory(const std::vector<api::ExpenseCategoryDto>& categories);
// "sf.exp.from." and the JSON value of where an expense was paid from.
QString paidFromKey(const api::ExpenseDtoPaidFrom& from);

enum class PaidFrom { cashDrawer, bank, other };

// The expense dialog's input: adding one, or correcting the one given.
class ExpenseForm {
 public:
  ExpenseForm(std::optional<api::ExpenseDto> editing, QDate today);

  bool editing() const { return editing_.has_value(); }
  const std::optional<api::ExpenseDto>& expense() const { return editing_; }

  // The active categories, and the chosen one even when it is switched off; the first offered
  // is chosen while none is.
  std::vector<api::ExpenseCategoryDto> offerCategories(const std::vector<api::ExpenseCategoryDto>& categories);
  // The registers with an open shift; the first is chosen while none is, or while the chosen
  // one is not among them.
  std::vector<api::PosRegisterDto> offerRegisters(const std::vector<api::PosRegisterDto>& registers);

  std::optional<QString> categoryId;
  QString amount;
  QString vat;
  QString note;
  PaidFrom paidFrom = PaidFrom::cashDrawer;
  std::optional<QString> registerId;
  QDate spentOn;

  std::optional<Decimal> amountValue() const;
  // Blank, or a number of at least 0 that is at most the amount (any such number while the
  // amount does not read).
  bool vatValid() const;
  // Adding from the cash drawer with no register that has an open shift.
  bool drawerMissing(const std::vector<api::PosRegisterDto>& offered) const;
  bool canSave() const;
  // "yyyy-MM-dd" of the day spent.
  QString day() const;
  api::CreateExpenseDto createBody() const;
  api::UpdateExpenseDto updateBody() const;
  KeyedRequest request() const;

 private:
  std::optional<api::ExpenseDto> editing_;
};

// The key of one opened expense dialog: "expense-" and the microseconds when it opened, kept
// over every outcome.
OpeningKey expenseKey();

}  // namespace ivrelt::ledgers
