// The barcodes page: its page query and the page count, the heading's offers by permission and
// by what is missing, the rows' buttons, the barcode dialog's PUT (a blank field clears with an
// explicit null) and toast, the generation's question and refresh, and the selection kept in
// the order ticked across pages, searches and the filter, against the fake service.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include <memory>
#include <string>
#include <vector>

#include "../../core/sse/fake_scheduler.h"
#include "core/api/api_problem.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/providers.h"
#include "core/screen/invalidator.h"
#include "core/ui/busy_button.h"
#include "core/ui/count_chip.h"
#include "core/ui/data_table.h"
#include "core/ui/form_dialog.h"
#include "core/ui/list_frame.h"
#include "core/ui/screen_elements.h"
#include "core/ui/screen_timer.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme_fonts.h"
#include "features/inventory/model/barcodes_list.h"
#include "features/inventory/ui/barcode_dialogs.h"
#include "features/inventory/ui/barcodes_screen.h"
#include "session_rig.h"
#include "support/recording_feedback.h"

namespace ivrelt::inventory {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

// The fixture scripts this route and pageQueries() filters by it, so the requests counted are the
// ones answered here.
constexpr char kBarcodesPagePath[] = "/api/v1/app/pos/barcodes";

// A row without a barcode leaves the key out altogether instead of sending null. With one, the
// code is built from the id, so "r-1" carries "89010000r-1", the text the dialog test expects in
// its field.
Json barcodeRowJson(const std::string& id, bool withBarcode = true) {
  Json row{{"variantId", id},
           {"productId", "p-" + id},
           {"productName", "Item " + id},
           {"sku", "SKU-" + id},
           {"price", "120.00"}};
  if (withBarcode) row["barcode"] = "89010000" + id;
  return row;
}

// Pages of 20 over `total` rows named r-0, r-1, ..., filtered by "q" and "missing" as the
// service does.
FakeAnswer barcodesPageAnswer(const FakeRequest& r, int total) {
  // A request with no page parameter reads as page 0, whose range ends before the first match, so
  // it would get no rows.
  const QUrlQuery query(QString::fromStdString(r.query));
  const int page = query.queryItemValue(QStringLiteral("page")).toInt();
  const bool missing = query.queryItemValue(QStringLiteral("missing")) == u"true";
  const QString q = query.queryItemValue(QStringLiteral("q"));
  Json data = Json::array();
  int matched = 0;
  for (int i = 0; i < total; ++i) {
    // Every third row, starting with r-0, has no code: r-0, r-3, r-6 and so on. The tests below
    // rely on this pattern for the ids they expect.
    const bool has = i % 3 != 0;
    // The search looks at the digits of the row's number only, not at the "r-" in front or at the
    // product name.
    if ((missing && has) || (!q.isEmpty() && !QString::number(i).contains(q))) continue;
    // Page 2 takes the matches numbered 20 to 39, counted after filtering. The counter goes on
    // past the page's end, because the total must cover all matches and not just those sent.
    if (matched >= (page - 1) * 20 && matched < page * 20)
      data.push_back(barcodeRowJson("r-" + std::to_string(i), has));
    ++matched;
  }
  // The missing count covers the whole shop whatever the search or filter. It is a third of the
  // rows, rounded up to match the pattern starting at zero: 45 rows give 47 / 3 = 15.
  return FakeAnswer::json(
      {{"data", data}, {"total", matched}, {"page", page}, {"limit", 20}, {"missing", (total + 2) / 3}});
}

TEST(BarcodesList, TheQueryGoesBackToPageOneAndSendsOnlyWhatIsSet) {
  // The cases start from page 3, so a change of filter or search that forgot to go back to the
  // first page would show up in the comparison.
  const BarcodesQuery third = BarcodesQuery{}.withPage(3);
  struct Case {
    const char* name;
    BarcodesQuery query;
    BarcodesQuery want;
    std::optional<QString> q;
    std::optional<bool> missing;
  };
  // Turning the filter off is tried from page 2 of the filtered list, and must end at the plain
  // default query. A search of blanks alone also ends there, with no q to send.
  const Case cases[] = {
      {"the first page", {}, {}, std::nullopt, std::nullopt},
      {"a page kept", third, {.page = 3}, std::nullopt, std::nullopt},
      {"the filter on", third.withMissing(true), {.missing = true}, std::nullopt, true},
      {"the filter off", third.withMissing(true).withPage(2).withMissing(false), {}, std::nullopt, std::nullopt},
      {"a search, trimmed",
       third.withSearch(QStringLiteral("  tea 500 ")),
       {.q = QStringLiteral("tea 500")},
       QStringLiteral("tea 500"),
       std::nullopt},
      {"blanks are no search", third.withSearch(QStringLiteral("   ")), {}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.query, c.want);
    const api::AppShopBarcodesQuery sent = barcodesRequest(c.query);
    EXPECT_EQ(sent.q, c.q);
    // An inactive filter is left out of the request, not sent as false. The page, in contrast, is
    // sent each time.
    EXPECT_EQ(sent.missing, c.missing);
    EXPECT_EQ(sent.page, c.want.page);
  }
}

TEST(BarcodesList, TheHeadingOffersByPermissionAndByWhatIsMissing) {
  const PosStrings en(QStringLiteral("en"));
  // The answer carries one row at most, whatever the total says. The page count must therefore
  // come from total and limit: 41 rows at 20 a page make 3 pages.
  const auto page = [](int total, int missing) {
    return AsyncValue<api::BarcodePageDto>::data(
        api::BarcodePageDto::fromJson({{"data", total > 0 ? Json::array({barcodeRowJson("a")}) : Json::array()},
                                       {"total", total},
                                       {"page", 1},
                                       {"limit", 20},
                                       {"missing", missing}}));
  };
  struct Case {
    const char* name;
    AsyncValue<api::BarcodePageDto> page;
    bool may;
    qsizetype selected;
    std::optional<QString> generate;
    std::optional<QString> print;
    QString chip;
    int pages;
    PageState state;
  };
  // Generating needs both the permission and at least one missing code, while printing depends on
  // the selection alone. While loading there is no answer to count from, so the chip shows 0 and
  // the pager one page.
  const Case cases[] = {
      {"a manager with items to give codes", page(41, 7), true, 0, QStringLiteral("Create 7 missing barcodes"),
       std::nullopt, QStringLiteral("Without a barcode (7)"), 3, PageState::content},
      {"no permission", page(41, 7), false, 2, std::nullopt, QStringLiteral("Print 2 labels"),
       QStringLiteral("Without a barcode (7)"), 3, PageState::content},
      {"nothing missing", page(20, 0), true, 1, std::nullopt, QStringLiteral("Print 1 labels"),
       QStringLiteral("Without a barcode (0)"), 1, PageState::content},
      {"an empty answer is one page", page(0, 0), true, 0, std::nullopt, std::nullopt,
       QStringLiteral("Without a barcode (0)"), 1, PageState::empty},
      {"loading", AsyncValue<api::BarcodePageDto>::loading(), true, 0, std::nullopt, std::nullopt,
       QStringLiteral("Without a barcode (0)"), 1, PageState::loading},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const BarcodesView view = barcodesView(en, {}, {.page = &c.page, .mayManage = c.may, .selected = c.selected});
    EXPECT_EQ(view.generate, c.generate);
    EXPECT_EQ(view.print, c.print);
    EXPECT_EQ(view.missingChip, c.chip);
    EXPECT_EQ(view.list.pages, c.pages);
    EXPECT_EQ(view.list.state, c.state);
  }
}

TEST(BarcodesList, RowsShowTheMissingBadgeAndOfferEditingOnlyToManagers) {
  const PosStrings en(QStringLiteral("en"));
  Json withLabel = barcodeRowJson("a");
  withLabel["label"] = "Blue / M";
  struct Case {
    const char* name;
    Json row;
    bool may;
    QString code;
    std::optional<CellBadge> badge;
    std::optional<QString> editTip;
  };
  // The edit cell's tip depends on the code: "Edit" where one exists, "Set" where none does, and
  // no tip at all without the permission. The badge for a missing code appears whatever the
  // permission.
  const Case cases[] = {
      {"a code, a manager", withLabel, true, QStringLiteral("89010000a"), std::nullopt, QStringLiteral("Edit")},
      {"no code, a manager", barcodeRowJson("b", false), true, QString(), CellBadge{QStringLiteral("None"), Tone::warn},
       QStringLiteral("Set")},
      {"no code, no permission", barcodeRowJson("c", false), false, QString(),
       CellBadge{QStringLiteral("None"), Tone::warn}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TableRow row = barcodeTableRow(en, api::BarcodeRowDto::fromJson(c.row), QStringLiteral("BDT"), c.may);
    EXPECT_EQ(row.cells[barcodeColumn].text, c.code);
    EXPECT_EQ(row.cells[barcodeColumn].badgeAfter, c.badge);
    EXPECT_EQ(row.cells[labelColumn].tip, QStringLiteral("Label")) << "labels for everyone";
    EXPECT_EQ(row.cells[editColumn].tip, c.editTip);
    // The tip and the mark must go together: a row has an edit mark exactly when the user may
    // manage.
    EXPECT_EQ(row.cells[editColumn].marks.empty(), !c.may);
  }
  // The variant's label goes under the product name in the first cell, not in a column of its own.
  EXPECT_EQ(barcodeTableRow(en, api::BarcodeRowDto::fromJson(withLabel), QStringLiteral("BDT"), true).cells[0].sub,
            QStringLiteral("Blue / M"));
}

TEST(BarcodesList, TheDialogsBodyClearsWithNullForABlankField) {
  const PosStrings en(QStringLiteral("en"));
  // The slash in the id is there on purpose. Unescaped it would split the path into two segments
  // and reach a different route.
  const api::BarcodeRowDto row = api::BarcodeRowDto::fromJson(barcodeRowJson("v/1"));
  struct Case {
    const char* name;
    const char* typed;
    const char* body;
    const char* toast;
  };
  // The body and the toast are each worked out from the raw typed text, so both have to trim
  // alike. Three blanks must send null and also be reported as a removal, never as a saved code.
  const Case cases[] = {
      {"a code", "8901234567890", R"({"barcode":"8901234567890"})", "Barcode saved for Item v/1."},
      {"a code, trimmed", "  ABC-1 ", R"({"barcode":"ABC-1"})", "Barcode saved for Item v/1."},
      {"empty", "", R"({"barcode":null})", "Barcode removed from Item v/1."},
      {"blanks", "   ", R"({"barcode":null})", "Barcode removed from Item v/1."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyedRequest request = barcodeRequest(row.variantId, QString::fromUtf8(c.typed));
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.path, u"/api/v1/app/pos/barcodes/v%2F1") << "the id as one segment";
    EXPECT_EQ(request.body.toStdString(), c.body);
    EXPECT_EQ(barcodeSavedText(en, row, QString::fromUtf8(c.typed)), QString::fromUtf8(c.toast));
  }
  EXPECT_EQ(barcodeDialogTitle(row), u"Item v/1");
}

// Each test calls start() itself rather than relying on SetUp, since the permissions have to be
// scripted before the session begins.
class BarcodesScreenTest : public ::testing::Test {
 protected:
  void start(std::vector<std::string> permissions = {"shop.read", "shop.manage"}) {
    ASSERT_TRUE(registerFonts());
    rig.service.on("GET", kBarcodesPagePath, [](const FakeRequest& r) { return barcodesPageAnswer(r, 45); });
    rig.service.on(
        "GET", "/api/v1/app/me/access",
        FakeAnswer::json({{"tenantId", "s-1"}, {"role", "MANAGER"}, {"posOnly", false}, {"permissions", permissions}}));
    rig.startSignedIn({"s-1"}, {override(screenSchedulerProvider, std::shared_ptr<Scheduler>(clock))});
    // The strings are set to English before the screen is built, because the tests compare the
    // English button texts.
    new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
    window.resize(1280, 900);
    screen = new BarcodesScreen(*rig.container, &window);
    screen->resize(window.size());
    window.show();
    // Both answers must be in before a test looks at the buttons. Without the access answer, a
    // hidden generate button would prove nothing about the permission.
    ASSERT_TRUE(spinUntil([&] {
      return screen->frame()->view().state == PageState::content &&
             rig.container->read(accessProvider).valueOrPrevious() != nullptr;
    }));
    test::drainEvents();
  }
  // Only GETs of the list are kept, oldest first, so back() is the latest query. Comparing the
  // size before and after an action shows whether the list was loaded again.
  std::vector<std::string> pageQueries() const {
    std::vector<std::string> out;
    for (const FakeRequest& r : rig.service.requests()) {
      if (r.method == "GET" && r.path == kBarcodesPagePath) out.push_back(r.query);
    }
    return out;
  }
  // The row number counts within the page now shown and is turned into an id at once. A second
  // call on the same row takes the tick off again.
  void tick(int row) {
    DataTable* table = screen->frame()->table();
    table->toggleTick(table->tableModel()->idAt(row));
  }
  // The state is checked first, so the table is asked for its first row only when there is
  // content.
  bool shows(const std::string& firstId) const {
    return screen->frame()->view().state == PageState::content &&
           screen->frame()->table()->tableModel()->idAt(0) == QString::fromStdString(firstId);
  }

  test::SessionRig rig;
  std::shared_ptr<test::FakeScheduler> clock = std::make_shared<test::FakeScheduler>();
  // Members are destroyed in reverse order, so the window and the screen in it go before the rig,
  // whose container the screen was built with.
  QWidget window;
  BarcodesScreen* screen = nullptr;
};

TEST_F(BarcodesScreenTest, TheSelectionKeepsItsOrderAcrossPagesSearchesAndTheFilter) {
  start();
  EXPECT_EQ(pageQueries().back(), "page=1&limit=20&sortOrder=desc");
  tick(2);  // r-2
  tick(0);  // r-0
  screen->frame()->pager()->findChild<QToolButton*>(QStringLiteral("pagerNext"))->click();
  // The first row's id is awaited along with the page number, so the next tick falls on the new
  // rows: row 1 of page 2 is r-21.
  ASSERT_TRUE(spinUntil([&] { return screen->query().page == 2 && shows("r-20"); })) << screen->query().page;
  tick(1);  // r-21
  // The filter is switched on from page 2 and must go back to page 1, where the rows without a
  // code begin r-0, r-3. So row 1 is now r-3.
  screen->missingChip()->click();
  ASSERT_TRUE(spinUntil([&] { return shows("r-0"); }));
  EXPECT_EQ(screen->query(), BarcodesQuery{.missing = true});
  tick(1);  // r-3
  screen->searchField()->setText(QStringLiteral("4"));
  // The search runs off the screen's timer, which is on the fake clock here. Without this step the
  // typed text would not become a query.
  clock->advance(std::chrono::milliseconds(300));
  ASSERT_TRUE(
      spinUntil([&] { return screen->query().q == u"4" && screen->frame()->view().state == PageState::content; }));
  EXPECT_EQ(pageQueries().back(), "q=4&missing=true&page=1&limit=20&sortOrder=desc");
  // Among the 45 rows, only 24 and 42 are both multiples of three and contain a 4, so r-24 comes
  // first.
  ASSERT_EQ(screen->frame()->table()->tableModel()->idAt(0), u"r-24");
  tick(0);  // r-24, then unticked and ticked again: it goes to the end
  tick(0);
  EXPECT_EQ(screen->selection().size(), 4);
  tick(0);
  EXPECT_EQ(screen->selection(), (QStringList{QStringLiteral("r-2"), QStringLiteral("r-0"), QStringLiteral("r-21"),
                                              QStringLiteral("r-3"), QStringLiteral("r-24")}));
  // The button counts the whole selection, although r-24 is the only one of the five on the page
  // now shown.
  EXPECT_TRUE(screen->printButton()->isVisibleTo(screen));
  EXPECT_EQ(screen->printButton()->text(), u"Print 5 labels");
}

TEST_F(BarcodesScreenTest, WithoutShopManageNeitherGenerateNorEditAppears) {
  start({"shop.read"});
  EXPECT_FALSE(screen->generateButton()->isVisibleTo(screen));
  const TableRow& row = screen->frame()->table()->tableModel()->rowAt(0);
  EXPECT_TRUE(row.cells[editColumn].marks.empty());
  EXPECT_FALSE(row.cells[labelColumn].marks.empty());
  EXPECT_FALSE(screen->printButton()->isVisibleTo(screen));
  tick(0);
  EXPECT_TRUE(screen->printButton()->isVisibleTo(screen)) << "the selection still works";
  // The press is sent straight to the screen, past the missing mark, so the screen has to refuse
  // it by itself. Draining the events gives a dialog time to open before the test looks for none.
  screen->pressCell(QStringLiteral("r-0"), editColumn);
  test::drainEvents();
  EXPECT_EQ(window.findChild<BarcodeDialog*>(), nullptr);
}

TEST_F(BarcodesScreenTest, GeneratingAsksPostsRefreshesAndToldTheCount) {
  start();
  ASSERT_TRUE(screen->generateButton()->isVisibleTo(screen));
  EXPECT_EQ(screen->generateButton()->text(), u"Create 15 missing barcodes");
  // Three calls are made below but only two answers are scripted, as the first call is declined at
  // the question and must not reach the service.
  rig.service.onSequence(
      "POST", "/api/v1/app/pos/barcodes/generate",
      {FakeAnswer::json({{"statusCode", 500}, {"message", "Try later."}}, 500), FakeAnswer::json({{"generated", 15}})});
  test::RecordingFeedback feedback;
  ContainerInvalidator invalidator(*rig.container);
  // The commands are built apart from the screen but on the same container, so their refresh
  // reaches the page that is showing.
  BarcodeCommands commands({rig.container->read(posApiProvider), invalidator, feedback});
  const PosStrings en(QStringLiteral("en"));
  // One answer for each question: the first call is declined, the second confirmed and failed by
  // the service, the third confirmed and carried out.
  feedback.answers = {false, true, true};
  EXPECT_FALSE(test::run(commands.generate(en, 15)));
  ASSERT_EQ(feedback.questions.size(), 1u);
  EXPECT_EQ(feedback.questions[0].title, u"Create 15 barcodes?");
  EXPECT_EQ(feedback.questions[0].confirmLabel, u"Create barcodes");
  const size_t pagesBefore = pageQueries().size();
  EXPECT_FALSE(test::run(commands.generate(en, 15)));
  ASSERT_EQ(feedback.problems.size(), 1u);
  EXPECT_TRUE(feedback.toasts.empty());
  // Pending events are run before counting, so that a wrongly started reload would have shown up
  // in the requests.
  test::drainEvents();
  EXPECT_EQ(pageQueries().size(), pagesBefore) << "a failure refreshes nothing";
  EXPECT_TRUE(test::run(commands.generate(en, 15)));
  ASSERT_EQ(feedback.toasts.size(), 1u);
  EXPECT_EQ(feedback.toasts[0].message, u"15 barcodes created.");
  EXPECT_EQ(feedback.toasts[0].tone, ToastTone::good);
  // The count taken before the failed call still serves here, since the failure was just shown to
  // add no page request.
  ASSERT_TRUE(spinUntil([&] { return pageQueries().size() > pagesBefore; })) << "the shown page reloads";
  std::vector<std::string> bodies;
  for (const FakeRequest& r : rig.service.requests()) {
    if (r.path == "/api/v1/app/pos/barcodes/generate") bodies.push_back(r.body);
  }
  // Two bodies for three calls confirm that declining sent nothing. The request asks for all
  // missing codes and names no ids, so it does not depend on the page shown.
  EXPECT_EQ(bodies, (std::vector<std::string>{R"({"allMissing":true})", R"({"allMissing":true})"}));
}

TEST_F(BarcodesScreenTest, TheDialogSendsNullForABlankFieldUnderOneKeyAndReportsTheRemoval) {
  start();
  // The first attempt fails with a 503 and the second succeeds, which brings the retry and its key
  // into play.
  rig.service.onSequence(
      "PUT", "/api/v1/app/pos/barcodes/r-1",
      {FakeAnswer::json({{"message", "Try later"}}, 503), FakeAnswer::json(barcodeRowJson("r-1", false))});
  screen->pressCell(QStringLiteral("r-1"), editColumn);
  BarcodeDialog* dialog = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (dialog = window.findChild<BarcodeDialog*>()) != nullptr; }));
  // The dialog is destroyed once the save succeeds. The guarded pointer turns null then, so the
  // waits below can ask it safely where the raw pointer would dangle.
  QPointer<BarcodeDialog> watched(dialog);
  EXPECT_EQ(dialog->field()->text(), u"89010000r-1");
  EXPECT_EQ(dialog->focusWidget(), dialog->field()) << "the field takes the keys";
  dialog->field()->setText(QStringLiteral("   "));
  QTest::keyClick(dialog->field(), Qt::Key_Return);  // Enter saves
  // After the failed save the dialog stays open and frozen, with no write in flight. Only then can
  // the retry be pressed. If the wait fails, the message shows the problem text, or "closed" if
  // the dialog is gone.
  ASSERT_TRUE(spinUntil([&] { return watched && watched->frozen() && !watched->writing(); }))
      << (watched ? watched->tail()->problemText().toStdString() : std::string("closed"));
  // Counted before the retry, so that the reload which follows the successful save is sure to be
  // seen as an increase.
  const size_t pagesBefore = pageQueries().size();
  dialog->tail()->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return !watched; }));
  std::vector<FakeRequest> puts;
  for (const FakeRequest& r : rig.service.requests()) {
    if (r.method == "PUT") puts.push_back(r);
  }
  ASSERT_EQ(puts.size(), 2u);
  EXPECT_EQ(puts[0].body, R"({"barcode":null})");
  EXPECT_EQ(puts[1].body, puts[0].body);
  // A 503 does not tell whether the write was carried out. Repeating the same body under the same
  // key lets a service recognise the second attempt as the same write.
  EXPECT_EQ(puts[0].header("idempotency-key"), puts[1].header("idempotency-key")) << "one key per opening";
  ASSERT_TRUE(spinUntil([&] { return pageQueries().size() > pagesBefore; })) << "the list reloads";
}

}  // namespace
}  // namespace ivrelt::inventory
