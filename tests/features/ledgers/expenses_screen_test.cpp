// The expenses screen and its dialogs against the fake service: who gets the actions, page 1
// after a filter change, the no-drawer line, one key over every create of an opened dialog, the
// categories dialog's blank name, and the screenshots.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/form_dialog.h"
#include "core/ui/list_frame.h"
#include "core/ui/settings_elements.h"
#include "core/ui/table_model.h"
#include "core/ui/theme_fonts.h"
#include "features/ledgers/ui/expenses_screen.h"
#include "features/pos/public/pos_context_controller.h"
#include "l10n/strings.h"
#include "session_rig.h"
#include "support/screenshots.h"

namespace ivrelt::ledgers {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

// The list and the create share this path; a test appends "/" and an id for the edit and the
// delete of one expense.
constexpr char kExpensesPath[] = "/api/v1/app/pos/expenses";

// A register counts as open here by having an openSession; a closed one lacks the key altogether.
// The session's id is built from the register's, so r-1 gets sess-r-1 and two open tills never
// share one.
api::PosRegisterDto expenseTill(const char* id, const char* name, bool open) {
  Json j{{"id", id},         {"name", name},         {"locationId", "loc-1"}, {"locationName", "Main"},
         {"isActive", true}, {"todaySales", "0.00"}, {"todayCount", 0}};
  if (open) {
    j["openSession"] = {{"id", std::string("sess-") + id},
                        {"registerId", id},
                        {"registerName", name},
                        {"status", "OPEN"},
                        {"openingFloat", "500.00"},
                        {"openedAt", "2025-03-05T03:00:00.000Z"},
                        {"openedBy", {{"id", "u-1"}, {"name", "Rahim"}}}};
  }
  return api::PosRegisterDto::fromJson(j);
}

// Stands in for the real context controller and returns its registers at once, so the state of the
// drawers is set by the test and needs no route on the fake service.
class ExpenseFixedContext : public PosContextController {
 public:
  explicit ExpenseFixedContext(bool openTills) : openTills_(openTills) {}
  QCoro::Task<PosContext> build() override {
    PosContext context;
    context.tenantId = QStringLiteral("s-1");
    if (openTills_) {
      // Two open tills, so that a test can choose the second and tell a kept choice from a fall
      // back to the first.
      context.registers = {expenseTill("r-1", "Front till", true), expenseTill("r-2", "Back till", true)};
    } else {
      context.registers = {expenseTill("r-1", "Front till", false)};  // no open shift
    }
    co_return context;
  }

 private:
  bool openTills_;
};

// The category id is c-1 whatever name is given, so "Rent" and "Electricity" differ in text only.
// A null note leaves the key out, which is not the same as an empty note.
Json expenseJson(const char* id, const char* category, const char* amount, const char* note = nullptr) {
  Json j{{"id", id},
         {"category", {{"id", "c-1"}, {"name", category}}},
         {"amount", amount},
         {"vatAmount", "0.00"},
         {"paidFrom", "BANK"},
         {"spentOn", "2025-03-05"},
         {"by", {{"id", "u-1"}, {"name", "Rahim"}}},
         {"createdAt", "2025-03-05T04:00:00.000Z"}};
  if (note) j["note"] = note;
  return j;
}

// The signed-in service, the container and a visible window for the screens and dialogs. The rig
// is declared before the window and so outlives it, which matters because what is built in the
// window uses the rig's container.
struct ExpensesRig {
  test::SessionRig rig;
  QWidget window;
  // The routes are registered before startSignedIn, so that they are there for whatever is read
  // once the session starts. The permissions go into the access answer, which is where the
  // screen's right to manage comes from.
  explicit ExpensesRig(std::vector<std::string> permissions, Json categories, const char* locale = "en",
                       bool openTills = false) {
    rig.service.on(
        "GET", "/api/v1/app/me/access",
        FakeAnswer::json(
            {{"tenantId", "s-1"}, {"role", "OWNER"}, {"posOnly", false}, {"permissions", Json(permissions)}}));
    rig.service.on("GET", "/api/v1/app/pos/expense-categories", FakeAnswer::json(categories));
    // A total of 23 at 20 a page makes a second page to go to. The fake gives this same answer
    // whatever the query says, so tests of paging and filters look at the request sent and not at
    // the rows.
    rig.service.on("GET", kExpensesPath,
                   FakeAnswer::json({{"data", Json::array({expenseJson("e-1", "Rent", "25000.00", "Shop rent"),
                                                           expenseJson("e-2", "Electricity", "4120.00")})},
                                     {"total", 23},
                                     {"page", 1},
                                     {"limit", 20},
                                     {"sum", "61240.00"}}));
    rig.startSignedIn(
        {"s-1"},
        {overrideWith(posContextProvider, [openTills] { return std::make_shared<ExpenseFixedContext>(openTills); })});
    new PosStringsScope(&window, PosStrings(QString::fromLatin1(locale)));
    window.resize(1280, 820);
    window.show();
  }
  // Copies the matching requests in order of arrival, so back() is the latest one. It must not be
  // called on an empty result: the tests first wait until the list has loaded.
  std::vector<FakeRequest> to(const std::string& method, const std::string& path) const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }
};

// The flag only switches Rent; Bikes is off either way. Passing false therefore leaves no active
// category at all, and passing true leaves exactly one.
Json twoCategories(bool active) {
  return Json::array({{{"id", "c-1"}, {"name", "Rent"}, {"isActive", active}},
                      {{"id", "c-2"}, {"name", "Bikes"}, {"isActive", false}}});
}

TEST(ExpensesScreen, ActionsFollowThePermissionAndAFilterChangeAsksForPageOne) {
  {
    // This rig and screen live in their own block, so they are gone before the second rig signs in
    // with more rights.
    ExpensesRig d({"shop.read"}, twoCategories(true));
    // Declared after the rig, so it is destroyed first and takes itself out of the window's
    // children; the window won't delete it a second time.
    ExpensesScreen screen(*d.rig.container, &d.window);
    screen.show();
    ASSERT_TRUE(spinUntil([&] { return screen.rows()->rowCount() == 2; }));
    EXPECT_FALSE(screen.addButton()->isVisibleTo(&screen));
    EXPECT_FALSE(screen.categoriesButton()->isVisibleTo(&screen));
  }
  ExpensesRig d({"shop.read", "expenses.manage"}, twoCategories(false));
  ExpensesScreen screen(*d.rig.container, &d.window);
  screen.show();
  // The rows and the permissions come from separate answers that may land in either order, so both
  // are awaited before the buttons are judged.
  ASSERT_TRUE(spinUntil([&] { return screen.rows()->rowCount() == 2 && screen.mayManage(); }));
  EXPECT_TRUE(screen.addButton()->isVisibleTo(&screen));
  // Two categories and one more entry ahead of them, which is why Bikes, first by name, is
  // expected at index 1 below.
  ASSERT_TRUE(spinUntil([&] { return screen.categoryPicker()->count() == 3; }));
  EXPECT_FALSE(screen.addButton()->isEnabled()) << "no active category";
  EXPECT_EQ(screen.frame()->statCards().size(), 2u);
  // Moves off page 1 first; otherwise the page=1 expected after the filter change would prove
  // nothing.
  screen.setQuery(screen.query().atPage(2));
  ASSERT_TRUE(spinUntil([&] { return d.to("GET", kExpensesPath).back().query.find("page=2") != std::string::npos; }));
  const int bikes = screen.categoryPicker()->findData(QStringLiteral("c-2"));
  ASSERT_EQ(bikes, 1) << "by name, switched-off ones too";
  screen.categoryPicker()->setCurrentIndex(bikes);
  // Setting the index in code doesn't emit activated, which Qt keeps for a choice made by the
  // user, so the test emits it to play that part.
  emit screen.categoryPicker()->activated(bikes);
  ASSERT_TRUE(
      spinUntil([&] { return d.to("GET", kExpensesPath).back().query.find("categoryId=c-2") != std::string::npos; }));
  const std::string query = d.to("GET", kExpensesPath).back().query;
  EXPECT_NE(query.find("page=1"), std::string::npos) << query;
  EXPECT_NE(query.find("limit=20"), std::string::npos) << query;
  EXPECT_NE(query.find("sortOrder=desc"), std::string::npos) << query;
}

TEST(ExpensesScreen, AnEditSendsOnlyWhatMayChangeAndADeleteAsksFirst) {
  ExpensesRig d({"shop.read", "expenses.manage"}, twoCategories(true));
  d.rig.service.on("PATCH", std::string(kExpensesPath) + "/e-1",
                   FakeAnswer::json(expenseJson("e-1", "Rent", "25000.00")));
  d.rig.service.on("DELETE", std::string(kExpensesPath) + "/e-2", FakeAnswer::empty());
  ExpensesScreen screen(*d.rig.container, &d.window);
  screen.show();
  ASSERT_TRUE(spinUntil([&] { return screen.rows()->rowCount() == 2 && screen.mayManage(); }));
  // Started without waiting for it to finish: the edit goes on until its dialog is answered, and
  // it is this test that has to press the button.
  runDetached(screen.editExpense(QStringLiteral("e-1")));
  ExpenseDialog* dialog = nullptr;
  // The predicate also stores what it finds, so once the wait succeeds the pointer is the open
  // dialog.
  ASSERT_TRUE(spinUntil([&] { return (dialog = d.window.findChild<ExpenseDialog*>()) != nullptr; }));
  EXPECT_TRUE(dialog->amountField()->isReadOnly());
  // An edit doesn't offer where the money came from, in line with the body checked below.
  EXPECT_FALSE(dialog->paidFromPicker()->isVisibleTo(dialog));
  QPlainTextEdit* note = dialog->findChild<QPlainTextEdit*>(QStringLiteral("expenseNote"));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->toPlainText(), QStringLiteral("Shop rent"));
  note->clear();
  // Counted before the click, so that only a list read caused by the save can end the wait.
  size_t loads = d.to("GET", kExpensesPath).size();
  dialog->tail()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return d.to("GET", kExpensesPath).size() > loads; })) << "saved: reloaded";
  ASSERT_EQ(d.to("PATCH", std::string(kExpensesPath) + "/e-1").size(), 1u);
  // The whole body is compared, so an amount or a paidFrom slipping in would fail. The cleared
  // note goes as an empty string and not as a missing key, which tells the service to remove "Shop
  // rent".
  EXPECT_EQ(Json::parse(d.to("PATCH", std::string(kExpensesPath) + "/e-1")[0].body),
            (Json{{"categoryId", "c-1"}, {"spentOn", "2025-03-05"}, {"note", ""}, {"vatAmount", 0}}));

  runDetached(screen.deleteExpense(QStringLiteral("e-2")));
  ConfirmDialog* ask = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (ask = d.window.findChild<ConfirmDialog*>()) != nullptr && ask->isVisible(); }));
  EXPECT_TRUE(ask->findChild<QPushButton*>(QStringLiteral("confirmOk"))->property("danger").toBool());
  ask->findChild<QPushButton*>(QStringLiteral("confirmCancel"))->click();
  // Waits until the cancelled dialog is really gone. Otherwise the search after the second delete
  // could find the old one and press its button.
  ASSERT_TRUE(spinUntil([&] { return d.window.findChild<ConfirmDialog*>() == nullptr; }));
  EXPECT_TRUE(d.to("DELETE", std::string(kExpensesPath) + "/e-2").empty()) << "not without a yes";
  runDetached(screen.deleteExpense(QStringLiteral("e-2")));
  ASSERT_TRUE(spinUntil([&] { return (ask = d.window.findChild<ConfirmDialog*>()) != nullptr && ask->isVisible(); }));
  loads = d.to("GET", kExpensesPath).size();
  ask->findChild<QPushButton*>(QStringLiteral("confirmOk"))->click();
  // The list is read again only after the delete has been answered, so by now the DELETE must be
  // on record, and just once.
  ASSERT_TRUE(spinUntil([&] { return d.to("GET", kExpensesPath).size() > loads; }));
  EXPECT_EQ(d.to("DELETE", std::string(kExpensesPath) + "/e-2").size(), 1u);
}

TEST(ExpenseDialog, NoOpenDrawerThenBankAndOneKeyOverEveryCreateOfAnOpening) {
  ExpensesRig d({"shop.read", "expenses.manage"}, twoCategories(true));
  // One answer per press: a 503 that leaves the outcome unknown, a 400 that refuses, and a 201
  // that records. The key has to stay the same through all three.
  d.rig.service.onSequence(
      "POST", kExpensesPath,
      {FakeAnswer::json({{"message", "Try again"}}, 503), FakeAnswer::json({{"message", "Closed books"}}, 400),
       FakeAnswer::json(expenseJson("e-9", "Rent", "500.00"), 201)});
  auto* dialog = new ExpenseDialog(&d.window, *d.rig.container, QStringLiteral("BDT"), std::nullopt);
  // Turns null when the dialog is destroyed, which happens by itself after the recorded create.
  // The raw pointer must not be used without asking this one first.
  QPointer<ExpenseDialog> alive(dialog);
  dialog->show();
  ASSERT_TRUE(spinUntil([&] { return dialog->categoryPicker()->count() == 1; })) << "only the active one";
  QTest::keyClicks(dialog->amountField(), QStringLiteral("500"));
  // With no till open, a new expense still starts on the cash drawer, so the line shows and saving
  // is blocked even though the category and the amount are fine.
  EXPECT_TRUE(dialog->noDrawerLine()->isVisibleTo(dialog));
  EXPECT_FALSE(dialog->tail()->actionButton()->isEnabled());
  // Entry 1 is Bank, as the body of the last create confirms. The signal is emitted by hand
  // because setting the index alone doesn't count as a user's choice.
  dialog->paidFromPicker()->setCurrentIndex(1);
  emit dialog->paidFromPicker()->activated(1);
  EXPECT_FALSE(dialog->noDrawerLine()->isVisibleTo(dialog));
  EXPECT_TRUE(dialog->tail()->actionButton()->isEnabled());
  // Stops early if the dialog closes before its third press; the count of creates below would then
  // be short and fail the test.
  for (int attempt = 0; attempt < 3 && alive; ++attempt) {
    const size_t before = d.to("POST", kExpensesPath).size();
    dialog->tail()->actionButton()->click();
    // The request must have arrived and its answer been handled before the next press. The check
    // on alive comes first, so writing() isn't called on a dialog already destroyed by the
    // successful save.
    ASSERT_TRUE(spinUntil([&] { return d.to("POST", kExpensesPath).size() > before && (!alive || !dialog->writing()); },
                          std::chrono::seconds(15)));
  }
  ASSERT_TRUE(spinUntil([&] { return alive.isNull(); }));
  const std::vector<FakeRequest> creates = d.to("POST", kExpensesPath);
  ASSERT_EQ(creates.size(), 3u);
  const std::optional<std::string> key = creates[0].header("idempotency-key");
  ASSERT_TRUE(key.has_value());
  // rfind from position 0 can only match at the very start, so this is a test for the prefix.
  EXPECT_EQ(key->rfind("expense-", 0), 0u);
  for (const FakeRequest& r : creates) EXPECT_EQ(r.header("idempotency-key"), key) << "one key, refused or lost";
  EXPECT_EQ(Json::parse(creates[2].body)["paidFrom"], "BANK");
  // A register belongs only to money taken from a drawer, so a bank expense names none.
  EXPECT_FALSE(Json::parse(creates[2].body).contains("registerId"));

  auto* next = new ExpenseDialog(&d.window, *d.rig.container, QStringLiteral("BDT"), std::nullopt);
  // The key belongs to one opening of the dialog: it is shared by that opening's attempts and not
  // carried over to the next.
  EXPECT_NE(next->openingKey().value().toStdString(), *key) << "a new opening, a new key";
  delete next;
}

// What a drop-down's items tell its view: a refill is rows removed and inserted.
struct ExpenseItemsLog {
  // The spies count from here on, so a log has to be made after the box has been filled for the
  // first time, or that filling would count as a refill.
  explicit ExpenseItemsLog(QComboBox* box)
      : inserted(box->model(), &QAbstractItemModel::rowsInserted),
        removed(box->model(), &QAbstractItemModel::rowsRemoved),
        reset(box->model(), &QAbstractItemModel::modelReset) {}
  // One refill may raise several of these signals, so the sum only tells none from some and isn't
  // a number of refills.
  int refills() const { return int(inserted.count() + removed.count() + reset.count()); }
  QSignalSpy inserted, removed, reset;
};

TEST(ExpenseDialog, TypingOrTheSameAnswerAgainLeavesAnOpenDropDownOpenAndANewCategoryKeepsTheChoice) {
  ExpensesRig d({"shop.read", "expenses.manage"}, twoCategories(true), "en", true);
  auto* dialog = new ExpenseDialog(&d.window, *d.rig.container, QStringLiteral("BDT"), std::nullopt);
  dialog->show();
  QComboBox* categories = dialog->categoryPicker();
  QComboBox* drawers = dialog->drawerPicker();
  // Both boxes must have their first items before the logs below are attached.
  ASSERT_TRUE(spinUntil([&] { return categories->count() == 1 && drawers->count() == 2; }));
  // Picks r-2 and not the first till, so a render that quietly fell back to the default would show
  // as r-1.
  drawers->setCurrentIndex(1);
  emit drawers->activated(1);
  ExpenseItemsLog categoryLog(categories);
  ExpenseItemsLog drawerLog(drawers);
  ExpenseItemsLog paidFromLog(dialog->paidFromPicker());
  categories->showPopup();
  // The drop-down has to be really open before the typing: its staying open is what the checks
  // below are about.
  ASSERT_TRUE(spinUntil([&] { return categories->view()->isVisible(); }));

  dialog->amountField()->insert(QStringLiteral("450"));
  dialog->vatField()->insert(QStringLiteral("5"));
  ASSERT_EQ(dialog->form().amount, QStringLiteral("450")) << "each keystroke renders the dialog";
  const std::size_t reads = d.to("GET", "/api/v1/app/pos/expense-categories").size();
  // Forces a second read that brings the very same categories, the case in which the box must not
  // be touched.
  d.rig.container->invalidate(expenseCategoriesProvider);
  ASSERT_TRUE(spinUntil([&] {
    // The request count alone is met before the answer has been taken in, so the provider must
    // have finished loading too.
    return d.to("GET", "/api/v1/app/pos/expense-categories").size() > reads &&
           !d.rig.container->read(expenseCategoriesProvider).isLoading();
  })) << "the answer is in";
  // Lets any render still queued run first. The checks that follow say that nothing happened, and
  // would pass too easily without this.
  test::drainEvents();
  EXPECT_EQ(categoryLog.refills(), 0) << "the same categories again";
  EXPECT_EQ(drawerLog.refills(), 0);
  EXPECT_EQ(paidFromLog.refills(), 0);
  EXPECT_TRUE(categories->view()->isVisible()) << "the open drop-down stays open";
  EXPECT_EQ(drawers->currentData().toString(), QStringLiteral("r-2"));
  categories->hidePopup();

  // A category added meanwhile is offered; the one chosen stays chosen.
  Json three = twoCategories(true);
  // Putting Bills first moves Rent from 0 to 1 in the answer, so keeping only the index would
  // change the chosen category. The checks below go by id for that reason.
  three.insert(three.begin(), Json{{"id", "c-0"}, {"name", "Bills"}, {"isActive", true}});
  d.rig.service.on("GET", "/api/v1/app/pos/expense-categories", FakeAnswer::json(three));
  d.rig.container->invalidate(expenseCategoriesProvider);
  // Bills and Rent; Bikes is switched off and is not offered.
  ASSERT_TRUE(spinUntil([&] { return categories->count() == 2; }));
  EXPECT_GT(categoryLog.refills(), 0);
  EXPECT_EQ(categories->currentData().toString(), QStringLiteral("c-1"));
  EXPECT_EQ(dialog->form().categoryId, QStringLiteral("c-1"));
  // A new category is no reason to touch the drawers, so their box still hasn't changed.
  EXPECT_EQ(drawerLog.refills(), 0);
  delete dialog;
}

TEST(CategoriesDialog, ABlankNameSendsNothingAndAnAddedOneClearsTheField) {
  ExpensesRig d({"shop.read", "expenses.manage"}, twoCategories(true));
  d.rig.service.on("POST", "/api/v1/app/pos/expense-categories",
                   FakeAnswer::json({{"id", "c-3"}, {"name", "Tea"}, {"isActive", true}}, 201));
  auto* dialog = new CategoriesDialog(&d.window, *d.rig.container);
  dialog->show();
  // Blanks are tried through both ways of adding, Enter and the button.
  QTest::keyClicks(dialog->nameField(), QStringLiteral("   "));
  QTest::keyClick(dialog->nameField(), Qt::Key_Return);
  dialog->addButton()->click();
  EXPECT_TRUE(d.to("POST", "/api/v1/app/pos/expense-categories").empty());
  dialog->nameField()->setText(QStringLiteral(" Tea "));
  dialog->addButton()->click();
  // The field is cleared only once the add is recorded, so this also waits for the answer.
  ASSERT_TRUE(spinUntil([&] { return dialog->nameField()->text().isEmpty(); }));
  // Index 0 is the first create of the whole test, so finding "Tea" there also shows that neither
  // blank attempt went out. The spaces around the name are trimmed.
  EXPECT_EQ(Json::parse(d.to("POST", "/api/v1/app/pos/expense-categories")[0].body), (Json{{"name", "Tea"}}));

  // A switch sends its new value, then the list is read again for the service's state.
  d.rig.service.on("PATCH", "/api/v1/app/pos/expense-categories/c-2",
                   FakeAnswer::json({{"id", "c-2"}, {"name", "Bikes"}, {"isActive", true}}));
  QList<SettingSwitch*> switches;
  // The switches are looked up afresh on each try, since a reload may replace them. There are two
  // even after Tea was added, because the fake's list stays as the rig set it.
  ASSERT_TRUE(spinUntil([&] {
    switches = dialog->findChildren<SettingSwitch*>();
    return switches.size() == 2 && switches[1]->isVisibleTo(dialog);
  }));
  EXPECT_FALSE(switches[1]->toggle()->isChecked());
  const size_t reads = d.to("GET", "/api/v1/app/pos/expense-categories").size();
  switches[1]->toggle()->click();
  // A read the add started may land first: the one that counts comes with the switch's write.
  ASSERT_TRUE(spinUntil([&] {
    return !d.to("PATCH", "/api/v1/app/pos/expense-categories/c-2").empty() &&
           d.to("GET", "/api/v1/app/pos/expense-categories").size() > reads;
  }));
  ASSERT_EQ(d.to("PATCH", "/api/v1/app/pos/expense-categories/c-2").size(), 1u);
  // Bikes was off, so the body carries true: the state wanted, and not a request to flip whatever
  // the service holds.
  EXPECT_EQ(Json::parse(d.to("PATCH", "/api/v1/app/pos/expense-categories/c-2")[0].body), (Json{{"isActive", true}}));
  delete dialog;
}

TEST(CategoriesDialog, ALostAddIsResentAsItWasUnderItsKeyAndARefusalFreesTheNextAddForANewKey) {
  ExpensesRig d({"shop.read", "expenses.manage"}, twoCategories(true));
  // The first answer leaves it open whether the category was recorded, the second records it, and
  // the third refuses a different name.
  d.rig.service.onSequence("POST", "/api/v1/app/pos/expense-categories",
                           {FakeAnswer::json({{"message", "Try again"}}, 503),
                            FakeAnswer::json({{"id", "c-3"}, {"name", "Tea"}, {"isActive", true}}, 201),
                            FakeAnswer::json({{"message", "That name is taken"}}, 409)});
  auto* dialog = new CategoriesDialog(&d.window, *d.rig.container);
  dialog->show();
  // Asks the rig again at each call, so the predicates below see new requests and not a list taken
  // once.
  const auto posts = [&] { return d.to("POST", "/api/v1/app/pos/expense-categories"); };
  dialog->nameField()->setText(QStringLiteral("Tea"));
  dialog->addButton()->click();
  // The button comes back once the answer has been handled; the request count alone would be met
  // while the add is still under way.
  ASSERT_TRUE(spinUntil([&] { return posts().size() == 1 && dialog->addButton()->isEnabled(); }));
  // A key stands for one particular write. If the name could be edited before the resend, the same
  // key would go out with a different body.
  EXPECT_TRUE(dialog->nameField()->isReadOnly()) << "the name stays as sent while its outcome is unknown";
  EXPECT_EQ(dialog->nameField()->text(), QStringLiteral("Tea"));
  dialog->addButton()->click();
  ASSERT_TRUE(spinUntil([&] { return dialog->nameField()->text().isEmpty(); }));
  ASSERT_EQ(posts().size(), 2u);
  // The same body under the same key is what lets the service recognise the second request as the
  // first one again and not add Tea twice.
  EXPECT_EQ(posts()[1].body, posts()[0].body);
  EXPECT_EQ(posts()[1].header("idempotency-key"), posts()[0].header("idempotency-key"));
  EXPECT_FALSE(dialog->nameField()->isReadOnly());

  // Once recorded, the next category of the same opening is a new write under a new key.
  dialog->nameField()->setText(QStringLiteral("Rent"));
  dialog->addButton()->click();
  ASSERT_TRUE(spinUntil([&] { return posts().size() == 3 && dialog->addButton()->isEnabled(); }));
  EXPECT_NE(posts()[2].header("idempotency-key"), posts()[0].header("idempotency-key"));
  EXPECT_FALSE(dialog->nameField()->isReadOnly()) << "a refusal frees the name";
  // A refusal is a known outcome: nothing is left to resend, so the key isn't held for the next
  // add.
  EXPECT_FALSE(dialog->addKey().pending());
  delete dialog;
}

TEST(ExpensesScreenshot, ThePageAndTheDialogWithNoOpenDrawerInBothLanguagesAndThemes) {
  ASSERT_TRUE(registerFonts());
  ExpensesRig d({"shop.read", "expenses.manage"}, twoCategories(true));
  // Runs once per language and theme, each time with a window and a tag; the tag keeps the
  // pictures' file names apart. An ASSERT that fails in here leaves only this pass, not the whole
  // test.
  test::inEachLook(QSize(1280, 820), [&](QWidget& window, const QString& tag) {
    auto* screen = new ExpensesScreen(*d.rig.container, &window);
    screen->resize(window.size());
    screen->show();
    ASSERT_TRUE(spinUntil([&] { return screen->rows()->rowCount() == 2 && screen->addButton()->isEnabled(); }));
    test::saveScreenshot(window, QStringLiteral("expenses_page_") + tag);
    auto* dialog = new ExpenseDialog(&window, *d.rig.container, QStringLiteral("BDT"), std::nullopt);
    dialog->show();
    ASSERT_TRUE(spinUntil([&] { return dialog->categoryPicker()->count() == 1; }));
    QTest::keyClicks(dialog->amountField(), QStringLiteral("450"));
    // A VAT of 500 on an amount of 450 is more than the form accepts, so the picture shows that
    // state together with the closed drawer.
    QTest::keyClicks(dialog->vatField(), QStringLiteral("500"));
    test::saveScreenshot(*dialog, QStringLiteral("expenses_dialog_") + tag);
    // The dialog and the screen are deleted in every pass, while the rig and its container are
    // kept for all of them.
    delete dialog;
    delete screen;
  });
}

}  // namespace
}  // namespace ivrelt::ledgers
