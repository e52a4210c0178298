// The quotation screens offscreen against the fake service: the list's search, chips and pages,
// the detail's actions, a cancel that fails without the service's words, and the item editor.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <string>
#include <vector>

#include "core/ui/busy_button.h"
#include "core/ui/detail_frame.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_elements.h"
#include "core/ui/table_model.h"
#include "features/quotations/model/quotation_providers.h"
#include "features/quotations/ui/edit_items_dialog.h"
#include "features/quotations/ui/quotation_screen.h"
#include "features/quotations/ui/quotations_screen.h"
#include "features/till/ui/till_widgets.h"
#include "quotation_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// DetailRig serves this one quotation. The bare path takes the GET that loads it and the PATCH
// that saves its items, and a cancel is posted to the same path with "/cancel" added.
constexpr char kQuotationPath[] = "/api/v1/app/pos/quotations/q-1";

// isVisibleTo ignores whether the window itself is on screen. It is true unless something between
// w and the ancestor, w included, has been hidden.
bool shows(const QWidget* w, const QWidget* in) { return w->isVisibleTo(in); }

TEST(QuotationsListScreen, SearchAndChipsGoBackToPageOneAndAPageKeepsThem) {
  test::QuotationRig q;
  Json many = Json::array();
  // Twenty rows fill one page at the limit of 20 that the recorded queries carry, so the row count
  // below tells a loaded list from an empty one.
  for (int i = 0; i < 20; ++i) {
    many.push_back(test::quotationJson({{"id", "q-" + std::to_string(i)}, {"number", "Q-" + std::to_string(i)}}));
  }
  // Only the converted filter gets an empty page. Every other query gets the same twenty rows
  // whatever its page, so the test tells pages apart by the recorded queries and not by the rows.
  q.rig.service.on("GET", test::kQuotationsPath, [many](const test::FakeRequest& request) {
    if (request.query.find("status=CONVERTED") != std::string::npos) {
      return FakeAnswer::json(test::quotationPageJson(Json::array(), 0));
    }
    return FakeAnswer::json(test::quotationPageJson(many, 41));
  });
  auto* screen = new QuotationsScreen(q.container(), {}, &q.window);
  screen->resize(q.window.size());
  screen->show();
  ASSERT_TRUE(spinUntil([&] { return screen->rows()->rowCount() == 20; }));
  // A total of 41 at 20 a page makes three pages, 20 + 20 + 1, and the pager's label has to
  // mention the 3.
  EXPECT_EQ(screen->pager()->findChild<QLabel*>()->text().contains(QStringLiteral("3")), true);

  // Starting from page 3 makes the later return to page 1 visible. From page 1 the reset could not
  // be seen.
  screen->choosePage(3);
  screen->searchField()->setText(QStringLiteral(" Nasrin "));
  EXPECT_EQ(screen->filter().page, 3) << "the search waits for a pause";
  // The hand-driven clock ends the 300 ms pause without real waiting. Only now does the filter
  // take the text, trimmed from " Nasrin " to "Nasrin", and go from page 3 back to page 1.
  q.clock->fire(std::chrono::milliseconds(300));
  EXPECT_EQ(screen->filter(), (QuotationsFilter{.page = 1, .q = QStringLiteral("Nasrin"), .status = std::nullopt}));
  screen->choosePage(2);
  // The page keeps the search (waited for: a page left in the same turn may never be sent).
  ASSERT_TRUE(spinUntil([&] {
    // The whole query string is compared, so a request that has page 2 but has lost the search
    // does not count.
    for (const test::FakeRequest& r : q.requests("GET", test::kQuotationsPath)) {
      if (r.query == "page=2&limit=20&q=Nasrin") return true;
    }
    return false;
  }));
  // Chip 3 is the converted one. Choosing it moves the filter from page 2 to page 1 and keeps the
  // search text, and chip 0 must come out unchecked.
  screen->chips()[3]->click();
  EXPECT_EQ(screen->filter(), (QuotationsFilter{.page = 1,
                                                .q = QStringLiteral("Nasrin"),
                                                .status = std::optional<int>(api::QuotationStatus::converted)}));
  EXPECT_TRUE(screen->chips()[3]->isChecked());
  EXPECT_FALSE(screen->chips()[0]->isChecked());
  // The cast gives null for any part other than an EmptyState, so this waits until the empty
  // answer has replaced the rows.
  ASSERT_TRUE(spinUntil([&] { return qobject_cast<EmptyState*>(screen->shownPart()) != nullptr; }));
  EXPECT_EQ(qobject_cast<EmptyState*>(screen->shownPart())->title(), QStringLiteral("No open quotations."));

  // Five steps led to a request: the first load, page 3, the search, page 2 and the chip. The
  // exact comparison also fails on a repeated request or on one sent while the search text was
  // still waiting.
  std::vector<std::string> queries;
  for (const test::FakeRequest& r : q.requests("GET", test::kQuotationsPath)) queries.push_back(r.query);
  // Pages shown one right after the other may be asked for in either order.
  std::sort(queries.begin(), queries.end());
  EXPECT_EQ(queries, (std::vector<std::string>{"page=1&limit=20", "page=1&limit=20&q=Nasrin",
                                               "page=1&limit=20&q=Nasrin&status=CONVERTED", "page=2&limit=20&q=Nasrin",
                                               "page=3&limit=20"}));
  // Deleted while the rig and its container are still whole. A child deleted early leaves its
  // parent's list, so the window will not delete it a second time.
  delete screen;
}

// Answers must be registered before open(), which builds the screen and starts the load. The
// callback given to the screen keeps a pointer to this rig, so the rig must stay where it was
// built.
struct DetailRig {
  explicit DetailRig(Json quotation = test::quotationJson()) {
    // Each GET gets this same quotation, even after a cancel or a save. Tests therefore prove a
    // reload by counting requests, not by looking for a changed status.
    q.rig.service.on("GET", kQuotationPath, FakeAnswer::json(quotation));
  }
  // Returns once the screen has its actions, which a test needs before it can look at or click the
  // buttons. The check is an EXPECT because gtest's ASSERT macros only work in functions returning
  // void.
  QuotationScreen& open() {
    screen = new QuotationScreen(
        q.container(), QStringLiteral("q-1"), [this](const QString& to) { opened.push_back(to); }, &q.window);
    screen->resize(q.window.size());
    screen->show();
    EXPECT_TRUE(spinUntil([&] { return screen->actions().has_value(); }));
    return *screen;
  }
  test::QuotationRig q;
  // The window owns the screen. This pointer only watches it and turns null when the screen is
  // destroyed.
  QPointer<QuotationScreen> screen;
  std::vector<QString> opened;
};

TEST(QuotationDetailScreen, EachStatusOffersItsActions) {
  struct Case {
    const char* status;
    bool cancel;
    // One flag serves both buttons, as every status here shows or hides them together.
    bool editAndSell;
    bool expiredLine;
  };
  // EXPIRED is the row to watch: it can no longer be cancelled, yet it can still be edited and
  // sold, and it alone shows the expired line.
  for (const Case& c : {Case{"OPEN", true, true, false}, Case{"EXPIRED", false, true, true},
                        Case{"CONVERTED", false, false, false}, Case{"CANCELLED", false, false, false}}) {
    SCOPED_TRACE(c.status);
    DetailRig d(test::quotationJson({{"status", c.status}}));
    QuotationScreen& screen = d.open();
    EXPECT_TRUE(shows(screen.printButton(), &screen));
    EXPECT_EQ(shows(screen.cancelButton(), &screen), c.cancel);
    EXPECT_EQ(shows(screen.editButton(), &screen), c.editAndSell);
    EXPECT_EQ(shows(screen.sellButton(), &screen), c.editAndSell);
    EXPECT_EQ(!screen.expiredText().isEmpty(), c.expiredLine);
    EXPECT_EQ(screen.subtitleText(), QStringLiteral("Walk-in customer"));
    // The back button is found by its object name. It reports the list's path through the
    // callback, so a test sees where it leads without any real navigation.
    screen.findChild<QToolButton*>(QStringLiteral("detailBack"))->click();
    EXPECT_EQ(d.opened, std::vector<QString>{QStringLiteral("/pos/quotations")});
  }
}

TEST(QuotationDetailScreen, AltArrowsStepThroughTheRowsTheListShowed) {
  struct Case {
    const char* name;
    QStringList shown;
    bool back;
    bool forward;
    std::vector<QString> opened;  // after Alt+Down, then Alt+Up
  };
  const QString list = QStringLiteral("/pos/quotations/");
  // Opening is only recorded, so the screen stays on q-1 between the two keys. In the middle case
  // Alt+Down gives q-2, and Alt+Up then gives q-0, not q-1. At either end the key with no
  // neighbour must record nothing, and a quotation missing from the list has no neighbours at all.
  for (const Case& c : {
           Case{"in the middle", {"q-0", "q-1", "q-2"}, true, true, {list + "q-2", list + "q-0"}},
           Case{"the first row", {"q-1", "q-2"}, false, true, {list + "q-2"}},
           Case{"the last row", {"q-0", "q-1"}, true, false, {list + "q-0"}},
           Case{"not among them", {"q-7"}, false, false, {}},
       }) {
    SCOPED_TRACE(c.name);
    DetailRig d;
    // The ids are set before open(), so the screen already has its neighbours when its frame is
    // checked.
    d.q.container().notifier(quotationsShownProvider).show(c.shown);
    QuotationScreen& screen = d.open();
    EXPECT_EQ(screen.frame()->view().canStepBack, c.back);
    EXPECT_EQ(screen.frame()->view().canStepForward, c.forward);
    screen.frame()->setFocus();
    QTest::keyClick(screen.frame(), Qt::Key_Down, Qt::AltModifier);
    QTest::keyClick(screen.frame(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(d.opened, c.opened);
  }
}

// Waits for a dialog that is both present and visible. It can return null when the wait runs out,
// because an EXPECT does not stop the test, so callers assert on the result before they click in
// it.
ConfirmDialog* confirmShown(QWidget& window) {
  ConfirmDialog* dialog = nullptr;
  EXPECT_TRUE(
      spinUntil([&] { return (dialog = window.findChild<ConfirmDialog*>()) != nullptr && dialog->isVisible(); }));
  return dialog;
}

TEST(QuotationDetailScreen, ACancelWithoutServerWordsSaysWhatWentWrongAndASuccessReloads) {
  DetailRig d;
  // Four dropped connections stand ahead of the good answer. The cancel fails as long as the
  // client gives up within four tries; a fifth would be answered CANCELLED and the message below
  // would not match.
  d.q.rig.service.onSequence("POST", std::string(kQuotationPath) + "/cancel",
                             {FakeAnswer::dropped(), FakeAnswer::dropped(), FakeAnswer::dropped(),
                              FakeAnswer::dropped(), FakeAnswer::json(test::quotationJson({{"status", "CANCELLED"}}))});
  QuotationScreen& screen = d.open();
  screen.cancelButton()->click();
  ConfirmDialog* ask = confirmShown(d.q.window);
  ASSERT_NE(ask, nullptr);
  ask->findChild<QPushButton*>(QStringLiteral("confirmOk"))->click();
  // The limit is raised to 15 seconds because the message comes only after the client has given up
  // on the dropped connections.
  ASSERT_TRUE(spinUntil([&] { return !d.q.shownMessage().isEmpty(); }, std::chrono::seconds(15)));
  EXPECT_EQ(d.q.shownMessage(), QStringLiteral("No connection to the server."));
  // The one request is the load from open(). The posts go to the longer cancel path and are not
  // counted here, so a 2 would mean the screen had reloaded after the failure.
  EXPECT_EQ(d.q.rig.requestsTo(kQuotationPath), 1u) << "a failed cancel leaves the quotation as it was";
}

TEST(QuotationDetailScreen, CancellingAsksFirstAndReloadsTheQuotation) {
  DetailRig d;
  d.q.rig.service.on("POST", std::string(kQuotationPath) + "/cancel",
                     FakeAnswer::json(test::quotationJson({{"status", "CANCELLED"}})));
  QuotationScreen& screen = d.open();
  screen.cancelButton()->click();
  ConfirmDialog* ask = confirmShown(d.q.window);
  ASSERT_NE(ask, nullptr);
  // The dialog's own "confirmCancel" button turns the question down; it does not cancel the
  // quotation.
  ask->findChild<QPushButton*>(QStringLiteral("confirmCancel"))->click();
  // Waiting until the button is no longer busy lets the refused action finish first. Without it
  // the check for no POST could pass merely because it ran too early.
  ASSERT_TRUE(spinUntil([&] { return !screen.cancelButton()->busy(); }));
  EXPECT_TRUE(d.q.requests("POST", std::string(kQuotationPath) + "/cancel").empty());

  screen.cancelButton()->click();
  ask = confirmShown(d.q.window);
  ASSERT_NE(ask, nullptr);
  ask->findChild<QPushButton*>(QStringLiteral("confirmOk"))->click();
  // The load from open() and the reload after the cancel make two.
  ASSERT_TRUE(spinUntil([&] { return d.q.rig.requestsTo(kQuotationPath) == 2u; }));
  EXPECT_EQ(d.q.shownMessage(), QStringLiteral("Quotation cancelled"));
}

TEST(QuotationItemEditor, MinusAtOneRemovesTheLineAndTheSavedQuotationReloadsTheDetail) {
  DetailRig d;
  // The number in this answer is the one the closing message must name.
  d.q.rig.service.on("PATCH", kQuotationPath, FakeAnswer::json(test::quotationJson({{"number", "Q-1001"}})));
  d.q.rig.service.on(
      "GET", "/api/v1/app/pos/products",
      FakeAnswer::json(Json::array({test::itemOf(QStringLiteral("v-7"), QStringLiteral("80.00")).toJson()})));
  QuotationScreen& screen = d.open();
  screen.editButton()->click();
  // Saving closes and destroys the editor. The guarded pointer turns null then, which is what the
  // wait after the save click looks for.
  QPointer<EditItemsDialog> editor;
  ASSERT_TRUE(spinUntil([&] { return (editor = d.q.window.findChild<EditItemsDialog*>()) && editor->isVisible(); }));
  ASSERT_EQ(editor->lines().size(), 2u);

  // v-2 has one: its minus removes it; then v-1 goes by its bin.
  editor->lineRows()->row(QStringLiteral("v-2"))->findChild<QToolButton*>(QStringLiteral("quoteLess"))->click();
  ASSERT_EQ(editor->lines().size(), 1u);
  editor->lineRows()->row(QStringLiteral("v-1"))->findChild<QToolButton*>(QStringLiteral("quoteRemove"))->click();
  EXPECT_TRUE(editor->lines().empty());
  EXPECT_TRUE(editor->showsNoItems());
  // With no lines left there is nothing to save, so the button is off until an item is added.
  EXPECT_FALSE(editor->saveButton()->isEnabled());

  // One character asks nothing; two wait for the pause.
  editor->productField()->setText(QStringLiteral("p"));
  EXPECT_EQ(d.q.clock->pending(std::chrono::milliseconds(250)), 0);
  editor->productField()->setText(QStringLiteral("pa"));
  d.q.clock->fire(std::chrono::milliseconds(250));
  ASSERT_TRUE(spinUntil([&] { return editor->results().size() == 1; }));
  EXPECT_EQ(d.q.requests("GET", "/api/v1/app/pos/products")[0].query, "registerId=r-1&limit=8&q=pa");
  // Adding a result empties the result list and brings the line count from 0 to 1, which makes
  // saving possible again.
  editor->add(editor->results()[0]);
  EXPECT_TRUE(editor->results().empty());
  ASSERT_TRUE(editor->saveButton()->isEnabled());

  editor->saveButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !editor; }));
  const std::vector<test::FakeRequest> patched = d.q.requests("PATCH", kQuotationPath);
  ASSERT_EQ(patched.size(), 1u);
  const Json body = Json::parse(patched[0].body);
  // The body carries the complete new list: v-1 and v-2 are simply absent, and the added item has
  // quantity 1. The valid-until date goes along as a plain date although the test never touched
  // it.
  EXPECT_EQ(body["lines"], (Json::array({Json{{"variantId", "v-7"}, {"quantity", 1}}})));
  EXPECT_EQ(body["validUntil"], "2026-12-22");
  ASSERT_TRUE(spinUntil([&] { return d.q.requests("GET", kQuotationPath).size() == 2u; }));
  EXPECT_EQ(d.q.shownMessage(), QStringLiteral("Quotation Q-1001 updated"));
}

}  // namespace
}  // namespace ivrelt
