// The categories screen and its two dialogs over the demo shop's tree and catalogue: the wiring
// a person meets (the search takes the arrows away and opens every branch, a move sends its
// sibling group, ticks in the catalogue), and the screenshots in both languages and themes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/page_states.h"
#include "core/ui/row_list.h"
#include "core/ui/settings_elements.h"
#include "core/ui/theme_fonts.h"
#include "demo_categories.h"
#include "demo_shop.h"
#include "features/categories/ui/catalogue_dialog.h"
#include "features/categories/ui/categories_screen.h"
#include "features/categories/ui/category_dialog.h"
#include "features/products/public/products_providers.h"
#include "session_rig.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// Answers the access request as an owner who may manage categories. Each test that uses it
// registers it before startSignedIn, so that the answer is in place when the session asks for it.
void answerAccess(test::SessionRig& rig) {
  rig.service.on("GET", "/api/v1/app/me/access",
                 FakeAnswer::json({{"tenantId", "s-1"},
                                   {"role", "OWNER"},
                                   {"posOnly", false},
                                   {"permissions", {"categories.manage", "media.upload", "products.read"}}}));
}

// Gives null when the row or the button is not there, which lets a wait poll it while the tree is
// still loading. Once a row is known to be shown, the tests use the result without a check.
QToolButton* rowButton(RowList* rows, const QString& id, const char* name) {
  QWidget* row = rows->row(id);
  return row ? row->findChild<QToolButton*>(QString::fromLatin1(name)) : nullptr;
}

TEST(CategoriesScreen, FiltersTheTreeAndMovesASiblingGroup) {
  test::SessionRig rig;
  demo::scriptCategories(rig.service, std::make_shared<demo::DemoShop>());
  answerAccess(rig);
  rig.startSignedIn({"s-1"});
  CategoriesScreen screen(*rig.container);
  screen.resize(1200, 800);
  screen.show();
  // Waiting for rows alone would not be enough: the tree and the access are separate answers, and
  // the arrows are controls that follow the access. A visible arrow on a nested row shows that
  // both have arrived.
  ASSERT_TRUE(spinUntil([&] {
    QToolButton* up = rowButton(screen.rows(), QStringLiteral("cat-oil"), "categoryUp");
    return up != nullptr && up->isVisibleTo(&screen);
  }));
  // The count with every branch open, kept as the base for the later ones: closing the groceries
  // hides its four children, so 16 becomes 12.
  const qsizetype all = screen.rows()->count();
  EXPECT_EQ(all, 16);
  // A collapsed branch hides its sub-categories; typing opens every branch and takes the arrows away.
  screen.toggle(QStringLiteral("cat-groceries"));
  EXPECT_EQ(screen.rows()->count(), all - 4);
  // The spaces around the text are trimmed before matching. The oil row lies in the branch just
  // closed, so finding it shows that a search looks past the collapsed state.
  screen.searchField()->setText(QStringLiteral("  oil "));
  EXPECT_EQ(screen.rows()->count(), 2);  // the match and its parent
  // A move sends the whole sibling group of four, while the search leaves one of them in view, so
  // the arrows are disabled as long as there is text in the field.
  EXPECT_FALSE(rowButton(screen.rows(), QStringLiteral("cat-oil"), "categoryUp")->isEnabled());
  auto* note = screen.findChild<QLabel*>(QStringLiteral("categoriesNote"));
  // The total is that of the whole tree, 16, and not the 12 rows that were showing before the
  // search with the groceries closed.
  EXPECT_EQ(note->text(), t(&screen)("desk.categories.showingOf", {{"count", 2}, {"total", 16}}));
  screen.searchField()->clear();
  // Clearing the text brings back the 12 rows, not 16: the search opened the branches for display
  // but left the user's collapsed state as it was.
  EXPECT_EQ(screen.rows()->count(), all - 4);
  // Opened again because the oil row must be in the list for the next step; while its branch is
  // closed there is no button to find.
  screen.toggle(QStringLiteral("cat-groceries"));

  // The second of the groceries moved up: that group only, in its new order.
  rig.service.clearRequests();
  QToolButton* up = rowButton(screen.rows(), QStringLiteral("cat-oil"), "categoryUp");
  ASSERT_TRUE(up->isEnabled());
  up->click();
  ASSERT_TRUE(spinUntil([&] { return rig.requestsTo("/api/v1/app/categories/order") == 1; }));
  for (const test::FakeRequest& r : rig.service.requests()) {
    if (r.path == "/api/v1/app/categories/order") {
      // The group was rice, oil, spices, snacks. Moving oil one step up swaps it with rice, and
      // the body carries all four ids rather than the moved one or the swapped pair.
      EXPECT_EQ(Json::parse(r.body), Json({{"ids", {"cat-oil", "cat-rice", "cat-spices", "cat-snacks"}}}));
    }
  }
  // The reloaded tree shows the new order; the first of the group has no working up arrow.
  ASSERT_TRUE(spinUntil([&] {
    // The button is looked up anew on each poll, as the list is refilled by the reload. The check
    // on busyId makes sure the disabled arrow is judged after the move has ended, not while it is
    // running.
    QToolButton* first = rowButton(screen.rows(), QStringLiteral("cat-oil"), "categoryUp");
    return first != nullptr && !first->isEnabled() && !screen.commands()->busyId();
  }));
}

// One click on a nested entry ticks the boxes of its parents too, but the picks hold just the
// clicked id. The test follows that difference from the boxes through the search to the request
// body.
TEST(CategoriesScreen, CataloguePicksTickTheirParents) {
  test::SessionRig rig;
  demo::scriptCategories(rig.service, std::make_shared<demo::DemoShop>());
  answerAccess(rig);
  rig.startSignedIn({"s-1"});
  auto answer = std::make_unique<DialogAnswer>();
  // The last argument is a shared flag that the dialog sets when something was adopted. Here it is
  // passed and dropped; the adoption test below keeps hold of it to read it.
  auto* dialog = new CatalogueDialog(nullptr, *rig.container, answer.get(), std::make_shared<bool>(false));
  dialog->show();
  ASSERT_TRUE(spinUntil([&] { return dialog->rows()->count() > 10; }));
  // The groceries box is already ticked at this point because the shop has that category, yet the
  // button stays disabled: what the shop owns does not count as a pick.
  EXPECT_FALSE(dialog->addButton()->isEnabled());
  // Works only for an id whose row is in the list now, since the row is used without a null check.
  // That is why it is not called after the search has hidden rows.
  auto tick = [&](const char* id) { return dialog->rows()->row(QString::fromLatin1(id))->findChild<QCheckBox*>(); };
  EXPECT_TRUE(tick("g-groceries")->isChecked());  // the shop has it
  EXPECT_FALSE(tick("g-groceries")->isEnabled());
  tick("g-festive")->click();
  EXPECT_TRUE(tick("g-women")->isChecked());
  EXPECT_TRUE(tick("g-fashion")->isChecked());
  EXPECT_TRUE(dialog->addButton()->isEnabled());
  // Hidden by a search, the pick stays and is still counted.
  dialog->searchField()->setText(QStringLiteral("phones"));
  EXPECT_EQ(dialog->rows()->count(), 2);
  // The row of the pick is not in the list any more, so the picks must be kept by id in the dialog
  // and not read back from the visible boxes.
  EXPECT_EQ(dialog->picks().ids(), QStringList{QStringLiteral("g-festive")});
  dialog->addButton()->click();
  ASSERT_TRUE(spinUntil([&] { return rig.requestsTo("/api/v1/app/categories/adopt") == 1; }));
  for (const test::FakeRequest& r : rig.service.requests()) {
    if (r.path == "/api/v1/app/categories/adopt") {
      // Only the clicked id is sent. The women and fashion entries were ticked as its parents and
      // are left out of the body.
      EXPECT_EQ(Json::parse(r.body), Json({{"globalCategoryIds", {"g-festive"}}}));
    }
  }
  ASSERT_TRUE(spinUntil([&] { return answer.get() && !dialog->isVisible(); }));
}

// The catalogue's adoption, one write per opening: a lost answer (a 502, then a 2xx that is not
// the counts) keeps the dialog frozen with its ticks and sends the same picks under the same key;
// a refusal with a reason frees it and a changed pick goes under a new key; a reused key closes
// it as added.
constexpr char kAdoptPath[] = "/api/v1/app/categories/adopt";

TEST(CategoriesScreen, AnAdoptionGoesOnceThroughLostAnswersAndARefusalTakesANewKey) {
  // One scenario's session, dialog results and helpers, made afresh for each block so that
  // requests and picks do not leak between them. The constructor body may use rig although it is
  // declared further down, since members are initialised before the body runs.
  struct Run {
    Run() {
      demo::scriptCategories(rig.service, std::make_shared<demo::DemoShop>());
      answerAccess(rig);
    }
    // Signs in, opens the dialog and leaves it with one pick, g-festive. The block registers its
    // adoption answer between making the Run and calling this. The wait uses EXPECT because
    // gtest's ASSERT can't be used in a function that returns a value.
    CatalogueDialog* open() {
      rig.startSignedIn({"s-1"});
      auto* made = new CatalogueDialog(nullptr, *rig.container, answer.get(), adopted);
      made->show();
      EXPECT_TRUE(spinUntil([&] { return made->rows()->count() > 10; }));
      tick(made, "g-festive")->click();
      return made;
    }
    static QCheckBox* tick(CatalogueDialog* dialog, const char* id) {
      return dialog->rows()->row(QString::fromLatin1(id))->findChild<QCheckBox*>();
    }
    // Takes a QPointer because a successful adoption may close and delete the dialog during the
    // wait. The null test comes first so that the other two never touch a deleted widget. The
    // result of the wait is ignored; the callers check how it ended.
    static void press(QPointer<CatalogueDialog> dialog) {
      dialog->addButton()->click();
      spinUntil([&] { return !dialog || !dialog->isVisible() || !dialog->addButton()->busy(); });
    }
    // Copies of the adoption requests in the order they were sent, so that a test can compare the
    // first with its retries.
    std::vector<test::FakeRequest> posts() const {
      std::vector<test::FakeRequest> out;
      for (const test::FakeRequest& r : rig.service.requests())
        if (r.method == "POST" && r.path == kAdoptPath) out.push_back(r);
      return out;
    }
    test::SessionRig rig;
    // The dialog gets a plain pointer to this object, so the Run owns it and must outlive the
    // dialog's use of it.
    std::unique_ptr<DialogAnswer> answer = std::make_unique<DialogAnswer>();
    std::shared_ptr<bool> adopted = std::make_shared<bool>(false);
  };
  const Json counts{{"adopted", 3}, {"alreadyHad", 0}};
  {
    SCOPED_TRACE("lost twice, then answered");
    Run r;
    // Stands for a server that honours idempotency keys: it records a commit for a new key, and a
    // repeat under the same key adds none.
    test::FakeIdempotentWrites writes([counts](const test::FakeIdempotentWrites::Commit&, size_t) { return counts; });
    // Held by a shared pointer so that copies of the handler lambda all count on the same number.
    auto seen = std::make_shared<std::atomic<int>>(0);
    // Request 1 gets a 502 and never reaches the write. Request 2 is committed, but its answer is
    // swapped for one without the counts. Request 3 gets the real answer for that same commit.
    r.rig.service.on("POST", kAdoptPath, [inner = writes.handler(), seen](const test::FakeRequest& request) {
      const int n = ++*seen;
      if (n == 1) return FakeAnswer::text("Bad gateway", 502);
      // Runs before the choice below, so the second request is really written even though the
      // dialog never learns of it. Without that, the last request would be a first write and not a
      // repeat.
      FakeAnswer answer = inner(request);
      return n == 2 ? FakeAnswer::json(Json{{"status", "ok"}}) : answer;
    });
    QPointer<CatalogueDialog> dialog = r.open();
    // The two losses must look the same to the user, so both laps make the same checks and the
    // second press is itself a retry from the frozen state.
    for (const char* lost : {"502", "not the counts"}) {
      SCOPED_TRACE(lost);
      Run::press(dialog);
      ASSERT_TRUE(dialog && dialog->isVisible());
      EXPECT_TRUE(dialog->frozen());
      EXPECT_FALSE(dialog->tail()->problemText().isEmpty());
      EXPECT_EQ(dialog->addButton()->label(), t(dialog)("form.tryAgain"));
      EXPECT_FALSE(Run::tick(dialog, "g-festive")->isEnabled());
      // Calls the dialog directly, past the disabled box: even then a frozen dialog ignores the
      // change, which keeps the retry's body equal to what was sent before.
      dialog->toggle(QStringLiteral("g-women"));
      EXPECT_EQ(dialog->picks().ids(), QStringList{QStringLiteral("g-festive")});
    }
    Run::press(dialog);
    ASSERT_TRUE(spinUntil([&] { return !dialog || !dialog->isVisible(); }));
    EXPECT_TRUE(*r.adopted);
    const std::vector<test::FakeRequest> sent = r.posts();
    // An ASSERT, as the loop reads the first element: one request for the 502, one for the answer
    // without counts and one that succeeded.
    ASSERT_EQ(sent.size(), 3u);
    for (const test::FakeRequest& q : sent) {
      EXPECT_EQ(q.body, sent[0].body);
      EXPECT_EQ(q.header("idempotency-key"), sent[0].header("idempotency-key"));
    }
    // Two of the three requests reached the write under one key, and it was carried out once.
    EXPECT_EQ(writes.commits().size(), 1u);
  }
  {
    SCOPED_TRACE("a refusal, then another pick");
    Run r;
    // The first answer is a 422 with a message, the second the counts. The order matters: the
    // dialog has to be freed by the first before its picks can change.
    r.rig.service.onSequence(
        "POST", kAdoptPath,
        {FakeAnswer::json(Json{{"message", "The catalogue is being updated"}}, 422), FakeAnswer::json(counts)});
    QPointer<CatalogueDialog> dialog = r.open();
    Run::press(dialog);
    ASSERT_TRUE(dialog && dialog->isVisible());
    // A refusal with a reason tells the dialog that nothing was written, so there is no unknown
    // outcome to protect and the picks may be edited again.
    EXPECT_FALSE(dialog->frozen());
    EXPECT_EQ(dialog->tail()->problemText(), QStringLiteral("The catalogue is being updated"));
    // The women box was already ticked as a parent of g-festive. Toggling it does not clear it but
    // makes it a pick of its own, so the second body has two ids.
    dialog->toggle(QStringLiteral("g-women"));
    Run::press(dialog);
    ASSERT_TRUE(spinUntil([&] { return !dialog || !dialog->isVisible(); }));
    const std::vector<test::FakeRequest> sent = r.posts();
    ASSERT_EQ(sent.size(), 2u);
    // The body has changed, and a key stands for one body: sent under the old key, the new picks
    // could be answered as a reused key, the case of the next block.
    EXPECT_NE(sent[1].header("idempotency-key"), sent[0].header("idempotency-key"));
    EXPECT_EQ(Json::parse(sent[1].body), Json({{"globalCategoryIds", {"g-festive", "g-women"}}}));
  }
  {
    SCOPED_TRACE("a reused key");
    Run r;
    // This is a 422 with a message too, like the refusal above. The code field alone makes the
    // dialog treat it as an adoption that went through earlier.
    r.rig.service.on("POST", kAdoptPath,
                     FakeAnswer::json(Json{{"code", "IDEMPOTENCY_KEY_REUSED"},
                                           {"message", "This idempotency key was used with another request."}},
                                      422));
    QPointer<CatalogueDialog> dialog = r.open();
    Run::press(dialog);
    ASSERT_TRUE(spinUntil([&] { return !dialog || !dialog->isVisible(); }));
    EXPECT_TRUE(*r.adopted) << "shown as done: the caller reloads the tree";
    // The dialog closes on this answer without sending anything again.
    EXPECT_EQ(r.posts().size(), 1u);
  }
}

// A top-level category without children, so that a list holding one makes a single row. The slug
// is simply the id.
Json plainCategory(const char* id, const char* name) {
  return Json{{"id", id},
              {"name", name},
              {"slug", id},
              {"position", 0},
              {"isActive", true},
              {"level", 0},
              {"productCount", 0},
              {"source", "LOCAL"},
              {"seoKeywords", Json::array()},
              {"isRenamed", false},
              {"isRetiredCentrally", false},
              {"children", Json::array()}};
}

TEST(CategoriesScreen, OffersItsControlsToManagersOnly) {
  struct Case {
    const char* name;
    Json permissions;
    bool manages;
  };
  // Both cases run with the same STAFF role, so the controls can differ only through the
  // permissions.
  const Case cases[] = {
      {"a manager", {"categories.manage", "media.upload"}, true},
      {"a member who only reads", {"products.read"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::SessionRig rig;
    rig.service.on(
        "GET", "/api/v1/app/me/access",
        FakeAnswer::json({{"tenantId", "s-1"}, {"role", "STAFF"}, {"posOnly", false}, {"permissions", c.permissions}}));
    // The first load is empty and gives the test a settled state to wait for. The second, asked
    // for by the refresh button, brings one row whose name looks like markup.
    rig.service.onSequence(
        "GET", "/api/v1/app/categories",
        {FakeAnswer::json(Json::array()), FakeAnswer::json(Json::array({plainCategory("c-1", "<b>Sale</b> & more")}))});
    rig.startSignedIn({"s-1"});
    CategoriesScreen screen(*rig.container);
    screen.show();
    auto* browse = screen.findChild<QPushButton*>(QStringLiteral("categoriesBrowse"));
    auto* add = screen.findChild<QPushButton*>(QStringLiteral("categoriesNew"));
    // The access arrives after the tree: the controls follow it.
    ASSERT_TRUE(spinUntil([&] { return screen.states()->state() == PageState::empty; }));
    ASSERT_TRUE(spinUntil([&] { return add->isVisibleTo(&screen) == c.manages; }));
    EXPECT_EQ(browse->isVisibleTo(&screen), c.manages);
    // The button is clicked in both cases: refreshing is open to a member who only reads.
    screen.findChild<QToolButton*>(QStringLiteral("categoriesRefresh"))->click();
    ASSERT_TRUE(spinUntil([&] { return screen.rows()->count() == 1; }));
    QWidget* row = screen.rows()->row(QStringLiteral("c-1"));
    auto* name = row->findChild<QLabel*>(QStringLiteral("categoryName"));
    // A QLabel left on its default format guesses, and would show this name as bold text. With
    // plain text the tags appear as typed.
    EXPECT_EQ(name->textFormat(), Qt::PlainText);
    EXPECT_EQ(name->text(), QStringLiteral("<b>Sale</b> & more"));
    EXPECT_EQ(row->findChild<QCheckBox*>(QStringLiteral("categoryActive"))->isVisibleTo(&screen), c.manages);
  }
}

TEST(CategoriesScreen, TheDialogAsksBeforeDroppingAChange) {
  test::SessionRig rig;
  rig.service.on("GET", "/api/v1/app/categories", FakeAnswer::json(Json::array()));
  answerAccess(rig);
  rig.startSignedIn({"s-1"});
  QWidget window;
  window.show();
  auto answer = std::make_unique<DialogAnswer>();
  // Empty means that no answer has come yet, which a plain bool could not tell apart from the
  // false of a dialog closed without saving.
  std::optional<bool> answered;
  QObject::connect(answer.get(), &DialogAnswer::answered, [&](bool saved) { answered = saved; });
  // Untouched: closes at once with false.
  auto* dialog = new CategoryDialog(&window, *rig.container, true, std::nullopt, std::nullopt, answer.get(),
                                    std::make_shared<bool>(false));
  dialog->show();
  dialog->reject();
  ASSERT_TRUE(spinUntil([&] { return answered.has_value(); }));
  EXPECT_FALSE(*answered);

  // Only the switch flipped: it asks; declining keeps the dialog with its edit.
  answered.reset();
  // The same answer object serves this second dialog, which is why the recorded value is cleared
  // first; otherwise the wait at the end would pass on the old one.
  dialog = new CategoryDialog(&window, *rig.container, true, std::nullopt, std::nullopt, answer.get(),
                              std::make_shared<bool>(false));
  QPointer<CategoryDialog> open(dialog);
  dialog->show();
  // A new category starts as active, so one click turns it off. That alone counts as a change,
  // with the name still blank.
  dialog->findChild<QCheckBox*>()->click();
  EXPECT_TRUE(dialog->changed());
  // The first lap declines the question and must leave the dialog open; the second closes it again
  // and agrees. The order can't be swapped, as agreeing ends the dialog.
  for (const char* press : {"confirmCancel", "confirmOk"}) {
    SCOPED_TRACE(press);
    dialog->reject();
    QPushButton* button = nullptr;
    ASSERT_TRUE(spinUntil([&] {
      // The question is a window of its own, so it is looked for among the application's top-level
      // widgets. The assignment inside the condition keeps the found button for the click after
      // the wait.
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && (button = w->findChild<QPushButton*>(QString::fromLatin1(press)))) return true;
      }
      return false;
    }));
    button->click();
    if (QByteArray(press) == "confirmCancel") {
      // Nothing is meant to happen after declining, so there is no condition to wait for. A few
      // rounds of events give a wrongly closing dialog the chance to do so before the checks.
      for (int i = 0; i < 5; ++i) test::drainEvents();
      ASSERT_TRUE(open);
      EXPECT_TRUE(dialog->isVisible());
      EXPECT_FALSE(dialog->form().active);
    }
  }
  ASSERT_TRUE(spinUntil([&] { return answered.has_value(); }));
  EXPECT_FALSE(*answered);
  // Neither way of closing may send a create, not even after the edit.
  for (const test::FakeRequest& r : rig.service.requests()) EXPECT_NE(r.method, "POST") << r.path;
}

// A create whose answer was lost: the dialog stays with what was sent, frozen, asks before it is
// closed, and its retry sends those bytes under the same key.
TEST(CategoriesScreen, TheDialogFreezesWhileACreatesOutcomeIsUnknown) {
  test::SessionRig rig;
  rig.service.on("GET", "/api/v1/app/categories", FakeAnswer::json(Json::array()));
  rig.service.onSequence("POST", "/api/v1/app/categories",
                         {FakeAnswer::text("Bad gateway", 502),
                          FakeAnswer::json(Json{{"id", "c-9"}, {"name", "Saree"}, {"slug", "saree"}})});
  answerAccess(rig);
  rig.startSignedIn({"s-1"});
  QWidget window;
  // Fixes the language to English for the dialogs under this window, because the button's label is
  // compared with literal text below.
  new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
  window.show();
  auto answer = std::make_unique<DialogAnswer>();
  std::optional<bool> answered;
  QObject::connect(answer.get(), &DialogAnswer::answered, [&](bool saved) { answered = saved; });
  auto* dialog = new CategoryDialog(&window, *rig.container, true, std::nullopt, std::nullopt, answer.get(),
                                    std::make_shared<bool>(false));
  QPointer<CategoryDialog> open(dialog);
  dialog->show();
  dialog->nameField()->setText(QStringLiteral("Saree"));
  dialog->saveButton()->click();
  // The failure line is awaited along with the end of the busy state, so the checks run after the
  // lost answer was handled.
  ASSERT_TRUE(spinUntil([&] { return !dialog->saveButton()->busy() && dialog->failureLine()->isVisible(); }));
  EXPECT_TRUE(dialog->nameField()->isReadOnly());
  EXPECT_FALSE(dialog->shownSwitch()->isEnabled());
  EXPECT_EQ(dialog->saveButton()->label(), QStringLiteral("Try again"));

  // Closing asks first; staying keeps the dialog as it was.
  dialog->reject();
  QPushButton* stay = nullptr;
  ASSERT_TRUE(spinUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && (stay = w->findChild<QPushButton*>(QStringLiteral("confirmCancel")))) return true;
    return false;
  }));
  stay->click();
  for (int i = 0; i < 5; ++i) test::drainEvents();
  ASSERT_TRUE(open);
  EXPECT_TRUE(dialog->isVisible());

  // The question has been declined and the fields are still locked, so this press can only repeat
  // what was sent first.
  dialog->saveButton()->click();
  ASSERT_TRUE(spinUntil([&] { return answered.has_value(); }));
  EXPECT_TRUE(*answered);
  std::vector<test::FakeRequest> sent;
  for (const test::FakeRequest& r : rig.service.requests())
    if (r.method == "POST" && r.path == "/api/v1/app/categories") sent.push_back(r);
  ASSERT_EQ(sent.size(), 2u);
  // Compares the raw bytes and not the parsed JSON, so a retry that merely rebuilt an equivalent
  // body in another order would fail.
  EXPECT_EQ(sent[0].body, sent[1].body);
  EXPECT_EQ(sent[0].header("idempotency-key"), sent[1].header("idempotency-key"));
}

TEST(CategoriesScreen, ThePageAndItsDialogsInBothLanguagesAndThemes) {
  ASSERT_TRUE(registerFonts());
  test::SessionRig rig;
  demo::scriptCategories(rig.service, std::make_shared<demo::DemoShop>());
  answerAccess(rig);
  rig.startSignedIn({"s-1"});
  // The body runs once for each look, with a tag that keeps the file names apart. A failed ASSERT
  // leaves only this lambda, not the whole test.
  test::inEachLook(QSize(1366, 860), [&](QWidget& window, const QString& tag) {
    auto* page = new CategoriesScreen(*rig.container, &window);
    page->resize(window.size());
    page->show();
    ASSERT_TRUE(spinUntil([&] { return page->rows()->count() == 16; }));
    test::saveScreenshot(window, QStringLiteral("categories_screen_") + tag);
    page->searchField()->setText(QStringLiteral("acc"));
    test::saveScreenshot(window, QStringLiteral("categories_search_") + tag);

    // Borrows the tree that the page has already loaded, so the dialogs below show real demo
    // categories. The pointer is checked because there may be no value.
    const std::vector<api::CategoryTreeDto>* tree = rig.container->read(categoriesProvider).valueOrPrevious();
    ASSERT_NE(tree, nullptr);
    auto answer = std::make_unique<DialogAnswer>();
    auto* edit = new CategoryDialog(&window, *rig.container, true, (*tree)[1], std::nullopt, answer.get(),
                                    std::make_shared<bool>(false));
    edit->resize(700, 820);
    edit->show();
    test::saveScreenshot(*edit, QStringLiteral("category_dialog_edit_") + tag);
    // Saving with an empty name is caught in the dialog itself: the error is there right after the
    // click, with no wait for an answer.
    edit->nameField()->clear();
    edit->saveButton()->click();
    test::saveScreenshot(*edit, QStringLiteral("category_dialog_blank_") + tag);
    EXPECT_FALSE(edit->nameError()->text().isEmpty());
    // The dialogs are deleted by hand because they point to the answer object, which ends with
    // this lambda, while their parent window lives on in the caller.
    delete edit;
    auto* create = new CategoryDialog(&window, *rig.container, true, std::nullopt, (*tree)[0], answer.get(),
                                      std::make_shared<bool>(false));
    create->resize(700, 820);
    create->show();
    test::saveScreenshot(*create, QStringLiteral("category_dialog_new_") + tag);
    delete create;

    auto* catalogue = new CatalogueDialog(&window, *rig.container, answer.get(), std::make_shared<bool>(false));
    catalogue->show();
    ASSERT_TRUE(spinUntil([&] { return catalogue->rows()->count() > 10; }));
    // Picks by id without going through a box, so the picture shows the dialog with a choice made
    // and its parents ticked.
    catalogue->toggle(QStringLiteral("g-festive"));
    test::saveScreenshot(*catalogue, QStringLiteral("catalogue_dialog_") + tag);
    delete catalogue;
    delete page;
  });
}

}  // namespace
}  // namespace ivrelt
