// The expenses: the page's query after a period or category change, what the expense form
// offers and when it may save, and the create and update bodies as sent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/ledgers/model/expenses.h"

namespace ivrelt::ledgers {
namespace {

// The name is made from the id, so c-1 is called "Name c-1" and a mix-up shows in a failure's
// output.
api::ExpenseCategoryDto expenseCategory(const char* id, bool active) {
  return api::ExpenseCategoryDto::fromJson(Json{{"id", id}, {"name", std::string("Name ") + id}, {"isActive", active}});
}

// Whether the shift is open is told only by openSession being there: a closed register has no such
// key, and the form then leaves it out of its offer.
api::PosRegisterDto expenseRegister(const char* id, bool open) {
  Json j{{"id", id},         {"name", id},           {"locationId", "loc-1"}, {"locationName", "Main"},
         {"isActive", true}, {"todaySales", "0.00"}, {"todayCount", 0}};
  if (open)
    j["openSession"] = {{"id", "sess-1"},
                        {"registerId", id},
                        {"registerName", id},
                        {"status", "OPEN"},
                        {"openingFloat", "500.00"},
                        {"openedAt", "2025-03-05T03:00:00.000Z"},
                        {"openedBy", {{"id", "u-1"}, {"name", "Rahim"}}}};
  return api::PosRegisterDto::fromJson(j);
}

// Defaults to a category that the tests' lists have switched off. It was paid from the cash drawer
// but names no register, which lets a test show that a correction doesn't ask for one. The VAT is
// held against the amount of 1200.00.
api::ExpenseDto recordedExpense(const char* vat, const char* category = "c-off") {
  return api::ExpenseDto::fromJson(Json{{"id", "e-1"},
                                        {"category", {{"id", category}, {"name", "Old rent"}}},
                                        {"amount", "1200.00"},
                                        {"vatAmount", vat},
                                        {"paidFrom", "CASH_DRAWER"},
                                        {"spentOn", "2025-03-05"},
                                        {"by", {{"id", "u-1"}, {"name", "Rahim"}}},
                                        {"createdAt", "2025-03-05T04:00:00.000Z"},
                                        {"note", "March"}});
}

TEST(ExpensesQuery, APeriodOrCategoryChangeAsksForPageOne) {
  const ExpensesQuery second{.categoryId = std::nullopt, .page = 2, .period = thisMonth(QDate(2025, 3, 20))};
  // The period runs from the first of the month to the day given, the 20th, and not to the month's
  // end.
  EXPECT_EQ(second.period, (DayRange{QDate(2025, 3, 1), QDate(2025, 3, 20)}));
  // Starting from page 2 matters here: the old page may not exist under the new filter, so each
  // filter change has to go back to 1.
  EXPECT_EQ(second.withPeriod({QDate(2025, 2, 1), QDate(2025, 2, 28)}).page, 1);
  EXPECT_EQ(second.withCategory(QStringLiteral("c-1")).page, 1);
  EXPECT_EQ(second.withCategory(QStringLiteral("c-1")).categoryId, QStringLiteral("c-1"));
  // Pages start at 1, so a 0 is raised to 1 and never reaches the service.
  EXPECT_EQ(second.atPage(0).page, 1);
  // The page takes part in the hash, so two pages of the same filter are told apart.
  EXPECT_NE(qHash(second), qHash(second.atPage(3)));
}

TEST(ExpenseForm, OffersTheActiveCategoriesAndTheChosenOneAndOpenRegisters) {
  const std::vector<api::ExpenseCategoryDto> categories{expenseCategory("c-off", false), expenseCategory("c-1", true),
                                                        expenseCategory("c-2", true)};
  EXPECT_FALSE(anyActiveCategory({expenseCategory("c-off", false)})) << "Add expense stays off";
  ExpenseForm adding(std::nullopt, QDate(2025, 3, 5));
  std::vector<QString> offered;
  // offerCategories does more than list: with nothing chosen yet it also chooses the first one
  // offered, which is why categoryId is read only after this loop.
  for (const api::ExpenseCategoryDto& c : adding.offerCategories(categories)) offered.push_back(c.id);
  EXPECT_EQ(offered, (std::vector<QString>{"c-1", "c-2"}));
  EXPECT_EQ(adding.categoryId, QStringLiteral("c-1")) << "the first offered is chosen";
  ExpenseForm editing(recordedExpense("0.00"), QDate(2025, 3, 20));
  offered.clear();
  for (const api::ExpenseCategoryDto& c : editing.offerCategories(categories)) offered.push_back(c.id);
  // Dropping a category because it was switched off later would force a change on anyone
  // correcting an old expense, so the expense's own one is still offered.
  EXPECT_EQ(offered, (std::vector<QString>{"c-off", "c-1", "c-2"})) << "its own switched-off category stays";
  EXPECT_EQ(editing.categoryId, QStringLiteral("c-off"));
  // The day passed in is only for a new expense; a correction keeps the recorded 5 March and not
  // the 20th.
  EXPECT_EQ(editing.spentOn, QDate(2025, 3, 5));
  EXPECT_TRUE(editing.vat.isEmpty()) << "a VAT of 0 shows as blank";
  EXPECT_EQ(ExpenseForm(recordedExpense("50.00"), QDate(2025, 3, 20)).vat, QStringLiteral("50.00"));
  // chosen is the register before the call and want the one after it; offered counts the open
  // ones.
  struct RegisterCase {
    const char* name;
    std::optional<QString> chosen;
    std::vector<api::PosRegisterDto> registers;
    std::size_t offered;
    std::optional<QString> want;
  };
  const RegisterCase registerCases[] = {
      {"none chosen: the first open one",
       std::nullopt,
       {expenseRegister("r-closed", false), expenseRegister("r-open", true)},
       1,
       QStringLiteral("r-open")},
      {"the chosen one stays while open",
       QStringLiteral("r-b"),
       {expenseRegister("r-a", true), expenseRegister("r-b", true)},
       2,
       QStringLiteral("r-b")},
      {"the chosen one's shift closed: the first open one",
       QStringLiteral("r-b"),
       {expenseRegister("r-a", true), expenseRegister("r-b", false)},
       1,
       QStringLiteral("r-a")},
      {"no shift open any more: none", QStringLiteral("r-b"), {expenseRegister("r-b", false)}, 0, std::nullopt},
  };
  for (const RegisterCase& c : registerCases) {
    SCOPED_TRACE(c.name);
    ExpenseForm form(std::nullopt, QDate(2025, 3, 5));
    form.registerId = c.chosen;
    // The call both filters the registers and repairs the choice, so registerId must be compared
    // after it. In the third case r-b was chosen but has closed, so one is offered and the choice
    // moves to r-a.
    EXPECT_EQ(form.offerRegisters(c.registers).size(), c.offered);
    EXPECT_EQ(form.registerId, c.want);
  }
}

TEST(ExpenseForm, SaveFollowsTheCategoryTheAmountTheVatAndTheDrawer) {
  struct Case {
    const char* name;
    // False leaves the form without a category, as when there is none active to offer.
    bool category;
    const char* amount;
    const char* vat;
    PaidFrom from;
    // Whether the only register has an open shift.
    bool drawer;
    bool canSave;
  };
  // Around the VAT limit the cases go by a hundredth: 1200 on an amount of 1200 may be saved,
  // 1200.01 may not. A VAT of 0 is fine, while an amount of 0 is not.
  const Case cases[] = {
      {"a whole expense", true, "1200", "", PaidFrom::cashDrawer, true, true},
      {"no active category", false, "1200", "", PaidFrom::bank, true, false},
      {"cash drawer without an open shift", true, "1200", "", PaidFrom::cashDrawer, false, false},
      {"then Bank", true, "1200", "", PaidFrom::bank, false, true},
      {"VAT 0", true, "1200", "0", PaidFrom::bank, false, true},
      {"VAT equal to the amount", true, "1200", "1200", PaidFrom::bank, false, true},
      {"VAT above the amount", true, "1200", "1200.01", PaidFrom::bank, false, false},
      {"a negative VAT", true, "1200", "-5", PaidFrom::bank, false, false},
      {"a word for VAT", true, "1200", "ten", PaidFrom::bank, false, false},
      {"amount 0", true, "0", "", PaidFrom::bank, false, false},
      {"no amount", true, "", "", PaidFrom::bank, false, false},
      {"a lone point", true, ".", "", PaidFrom::other, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpenseForm form(std::nullopt, QDate(2025, 3, 5));
    if (c.category) form.categoryId = QStringLiteral("c-1");
    form.amount = QString::fromLatin1(c.amount);
    form.vat = QString::fromLatin1(c.vat);
    form.paidFrom = c.from;
    // Must come before canSave, which is given no registers and can go only by what the form
    // holds; this call is what puts the open register into it.
    const std::vector<api::PosRegisterDto> offered = form.offerRegisters({expenseRegister("r-1", c.drawer)});
    // Worked out from the case's own columns: the drawer is missing only when cash is chosen and
    // no shift is open. Bank with a closed drawer is not held up.
    EXPECT_EQ(form.drawerMissing(offered), c.from == PaidFrom::cashDrawer && !c.drawer);
    EXPECT_EQ(form.canSave(), c.canSave);
  }
  ExpenseForm editing(recordedExpense("0.00"), QDate(2025, 3, 20));
  // 5000 is held against the recorded 1200.00, since a correction can't change the amount.
  editing.vat = QStringLiteral("5000");
  EXPECT_FALSE(editing.canSave()) << "above the recorded amount";
  editing.vat.clear();
  // This expense was paid from the drawer and no register has been offered to the form, yet it may
  // be saved.
  EXPECT_TRUE(editing.canSave()) << "no drawer or amount rule when correcting";
}

TEST(ExpenseForm, BothBodiesAsSent) {
  ExpenseForm adding(std::nullopt, QDate(2025, 3, 5));
  adding.categoryId = QStringLiteral("c-1");
  adding.amount = QStringLiteral("1200.5");
  adding.vat = QStringLiteral("0");
  adding.note = QStringLiteral("  ");
  // Called for its effect on the form: it chooses r-1, which then goes out as registerId. The
  // returned list isn't needed.
  adding.offerRegisters({expenseRegister("r-1", true)});
  // The body is parsed before comparing, so the order of the keys doesn't matter. The amount typed
  // as text has to arrive as the number 1200.5.
  EXPECT_EQ(Json::parse(adding.request().body.toStdString()), (Json{{"categoryId", "c-1"},
                                                                    {"amount", 1200.5},
                                                                    {"paidFrom", "CASH_DRAWER"},
                                                                    {"spentOn", "2025-03-05"},
                                                                    {"registerId", "r-1"}}))
      << "VAT 0 and a blank note left out";
  // The form still holds r-1 from before, so this shows that the body itself leaves the register
  // out for Bank, whatever was chosen earlier.
  adding.paidFrom = PaidFrom::bank;
  adding.vat = QStringLiteral("50");
  adding.note = QStringLiteral(" Rent ");
  EXPECT_EQ(Json::parse(adding.request().body.toStdString()), (Json{{"categoryId", "c-1"},
                                                                    {"amount", 1200.5},
                                                                    {"paidFrom", "BANK"},
                                                                    {"spentOn", "2025-03-05"},
                                                                    {"vatAmount", 50},
                                                                    {"note", "Rent"}}))
      << "no register away from the drawer";
  EXPECT_EQ(adding.request().path, QStringLiteral("/api/v1/app/pos/expenses"));

  ExpenseForm editing(recordedExpense("30.00", "c-1"), QDate(2025, 3, 20));
  // Emptied fields are treated differently from a create: there a blank note and a VAT of 0 are
  // left out, here they are sent as "" and 0, so that the recorded "March" and 30.00 are really
  // removed.
  editing.note.clear();
  editing.vat.clear();
  // A year of three digits checks that the date is padded to four, giving 0987-01-09.
  editing.spentOn = QDate(987, 1, 9);
  const KeyedRequest update = editing.request();
  EXPECT_EQ(update.method, "PATCH");
  EXPECT_EQ(update.path, QStringLiteral("/api/v1/app/pos/expenses/e-1"));
  EXPECT_EQ(Json::parse(update.body.toStdString()),
            (Json{{"categoryId", "c-1"}, {"spentOn", "0987-01-09"}, {"note", ""}, {"vatAmount", 0}}))
      << "never the amount or where it was paid from";
  EXPECT_TRUE(expenseKey().value().startsWith(QStringLiteral("expense-")));
  // The prefix alone would be the same for every expense, so something has to follow it.
  EXPECT_NE(expenseKey().value(), QStringLiteral("expense-"));
}

}  // namespace
}  // namespace ivrelt::ledgers
