// The orders filters dialog and the unfinished checkouts dialog offscreen: what each button
// gives back, the date picker's start and its dismissal; what the checkouts dialog asks for,
// its growing limit, the copy and chat links and the discard with its question.
#include <gtest/gtest.h>

#include <algorithm>

#include <QCheckBox>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "core/ui/list_frame.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "features/orders/ui/incomplete_dialog.h"
#include "features/orders/ui/orders_filters_dialog.h"
#include "orders_screen_rig.h"

namespace ivrelt {
namespace {

using namespace std::chrono_literals;
using test::FakeAnswer;
using test::FakeRequest;
using test::spinUntil;

// The GET path that IncompleteRig answers and counts. The discard routes below add a checkout's id
// to it, so their POSTs are looked up by paths of their own.
constexpr char kIncompletePath[] = "/api/v1/app/orders/incomplete";

// Puts the location through the route matcher and copies its query pairs into OrdersParams.
// Expected answers are built by the same function, so a test compares parsed queries and the order
// of the keys in its text does not matter.
OrdersQuery queryFrom(const char* location) {
  const RouteMatch match = test::matchOf(QString::fromLatin1(location));
  OrdersParams p;
  for (const auto& [k, v] : match.query.items()) p.insert(k, v);
  return OrdersQuery::fromUri(p);
}

// Null when no chip has exactly this text or when that chip is hidden. It asks isHidden and not
// isVisible because FiltersRig does not call show, and a child of a window that is not shown is
// not visible.
QPushButton* chipLabelled(ChoiceRow* row, const QString& label) {
  for (QPushButton* b : row->buttons()) {
    if (!b->isHidden() && b->text() == label) return b;
  }
  return nullptr;
}

struct FiltersRig {
  explicit FiltersRig(const char* location) {
    // Comes before the dialog, so that the English strings are in place when its labels are made;
    // the tests find chips by those labels.
    new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
    dialog = new OrdersFiltersDialog(
        queryFrom(location), [] { return QDate(2026, 12, 15); }, &window,
        [this](const std::optional<DayRange>& initial, const QDate& first, const QDate& last) {
          asked.push_back({initial, first, last});
          return picked;
        });
  }
  struct Ask {
    std::optional<DayRange> initial;
    QDate first;
    QDate last;
  };
  QWidget window;
  OrdersFiltersDialog* dialog;
  // The picker's next answer; without a value it stands for a picker that was dismissed.
  std::optional<DayRange> picked;
  std::vector<Ask> asked;
};

// Every case gets a rig of its own, because a click on one of these buttons ends the dialog with
// its answer. Clear drops the range along with the edits but leaves status=PENDING and q=x, which
// do not belong to this dialog's filters.
TEST(OrdersFiltersDialog, EachButtonEndsWithItsAnswer) {
  struct Case {
    const char* name;
    const char* button;
    bool edits;
    std::optional<const char*> result;  // the location the answer reads as
  };
  const std::vector<Case> cases{
      {"apply without changes gives the same query", "filtersApply", false, "/orders?status=PENDING&q=x&range=week"},
      {"apply after edits gives the edited query", "filtersApply", true,
       "/orders?status=PENDING&payment=PAID&q=x&range=week&sort=grandTotal"},
      {"clear drops the edits with the filters", "filtersClear", true, "/orders?status=PENDING&q=x"},
      {"cancel gives nothing", "filtersCancel", true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FiltersRig r("/orders?status=PENDING&q=x&range=week");
    if (c.edits) {
      chipLabelled(r.dialog->paymentChips(), QStringLiteral("Paid"))->click();
      chipLabelled(r.dialog->sortChips(), QStringLiteral("Highest total"))->click();
    }
    r.dialog->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
    // An assert, so that the comparison below does not read an empty answer when a value was
    // expected.
    ASSERT_EQ(r.dialog->result().has_value(), c.result.has_value());
    if (c.result) {
      EXPECT_EQ(*r.dialog->result(), queryFrom(*c.result));
    }
  }
}

// The location sets the first state of the chips: REVIEW arrives as a checked "Held for review",
// while a sort without a chip leaves its whole row unchecked.
TEST(OrdersFiltersDialog, ChipsSetAndAnyRemovesAFilter) {
  FiltersRig r("/orders?fraud=REVIEW&shipment=FAILED&sort=orderNumber");
  for (QPushButton* b : r.dialog->sortChips()->buttons()) EXPECT_FALSE(b->isChecked()) << "no chip for this sort";
  ASSERT_NE(chipLabelled(r.dialog->shipmentChips(), QStringLiteral("Failed")), nullptr);
  EXPECT_EQ(chipLabelled(r.dialog->shipmentChips(), QStringLiteral("Draft")), nullptr);
  EXPECT_TRUE(chipLabelled(r.dialog->fraudChips(), QStringLiteral("Held for review"))->isChecked());
  // The first button of these rows is the one for no filter. After it the field holds no value at
  // all, which is what keeps the filter out of the query.
  r.dialog->fraudChips()->buttons()[0]->click();
  r.dialog->shipmentChips()->buttons()[0]->click();
  EXPECT_FALSE(r.dialog->edited().fraudClass);
  EXPECT_FALSE(r.dialog->edited().shipmentStatus);
  // Picking the chosen chip again keeps it chosen.
  QPushButton* paid = chipLabelled(r.dialog->paymentChips(), QStringLiteral("Paid"));
  paid->click();
  paid->click();
  EXPECT_EQ(r.dialog->edited().paymentStatus, QStringLiteral("PAID"));
  EXPECT_TRUE(paid->isChecked());
  // setChecked changes a switch without a clicked signal, so the edits have to follow the switch's
  // state and not the mouse click.
  r.dialog->flaggedSwitch()->setChecked(true);
  r.dialog->repeatsSwitch()->setChecked(true);
  EXPECT_TRUE(r.dialog->edited().flagged);
  EXPECT_TRUE(r.dialog->edited().duplicate);
}

// One dialog goes through three openings of the picker: dismissed with days set, dismissed after a
// preset, and answered. `asked` grows by one each time, so the steps depend on their order.
TEST(OrdersFiltersDialog, PickingDays) {
  FiltersRig r("/orders?from=2026-12-01&to=2026-12-03");
  EXPECT_TRUE(r.dialog->customChip()->text().contains(QStringLiteral("1 Dec 2026")));
  // The picker starts from the range, from 1 January 2020 to today.
  r.picked = std::nullopt;
  r.dialog->customChip()->click();
  ASSERT_EQ(r.asked.size(), 1u);
  EXPECT_EQ(r.asked[0].initial, (DayRange{QDate(2026, 12, 1), QDate(2026, 12, 3)}));
  EXPECT_EQ(r.asked[0].first, QDate(2020, 1, 1));
  // The last day is the one the rig passes in, not the machine's date, so the test gives the same
  // result on any day.
  EXPECT_EQ(r.asked[0].last, QDate(2026, 12, 15));
  EXPECT_EQ(r.dialog->edited().range, OrdersRange::custom) << "dismissed: nothing changes";
  EXPECT_TRUE(r.dialog->customChip()->isChecked());

  // A preset drops the days; the picker then starts empty.
  chipLabelled(r.dialog->dateChips(), QStringLiteral("Last 7 days"))->click();
  EXPECT_EQ(r.dialog->edited().range, OrdersRange::week);
  EXPECT_FALSE(r.dialog->edited().firstDay);
  EXPECT_EQ(r.dialog->customChip()->text(), QStringLiteral("Pick dates"));
  r.dialog->customChip()->click();
  ASSERT_EQ(r.asked.size(), 2u);
  EXPECT_FALSE(r.asked[1].initial);
  EXPECT_EQ(r.dialog->edited().range, OrdersRange::week) << "dismissed right after picking the chip";
  // A click checks a checkable button by itself, so after a dismissal the mark has to be set again
  // from the query: off here, where the week still stands, and on above, where the custom days do.
  EXPECT_FALSE(r.dialog->customChip()->isChecked());

  // A range of one day, first and last the same: the chip then shows the date once, not as a pair.
  r.picked = DayRange{QDate(2026, 11, 5), QDate(2026, 11, 5)};
  r.dialog->customChip()->click();
  EXPECT_EQ(r.dialog->edited().range, OrdersRange::custom);
  EXPECT_EQ(r.dialog->edited().firstDay, QDate(2026, 11, 5));
  EXPECT_EQ(r.dialog->customChip()->text(), QStringLiteral("5 Nov 2026"));
}

// Serves the checkouts page from its own fields. `fail` comes first and gives a 503, any search
// gives an empty page, and the rest gives all of `checkouts`, whatever limit was asked for.
struct IncompleteRig {
  explicit IncompleteRig(std::vector<std::string> permissions = test::kAllOrderRights) : screen(permissions) {
    screen.rig.service.on("GET", kIncompletePath, [this](const FakeRequest& r) {
      // The handler shares `fail` and `checkouts` with the test. Tests fill `checkouts` before
      // open(), when nothing has been asked yet; a change after that needs this lock.
      std::lock_guard lock(mutex);
      auto q = test::queryMap(r);
      if (fail) return FakeAnswer::json(Json{{"message", "down"}}, 503);
      if (q.count("q")) return FakeAnswer::json(test::checkoutPageJson(Json::array(), false));
      Json data = Json::array();
      for (const auto& c : checkouts) data.push_back(c);
      // The page says there is a next one however many rows it has, so the button for more stays
      // on offer. The limit asked for is sent back in the meta.
      return FakeAnswer::json(test::checkoutPageJson(data, true, std::atoi(q["limit"].c_str())));
    });
  }
  // Opens the orders screen first, since the dialog uses its container and window, then waits for
  // the rows or the empty part. With no checkouts the row count of 0 can match before the answer
  // is in, so such a test waits for the empty part itself.
  IncompleteDialog& open() {
    screen.open();
    dialog = new IncompleteDialog(*screen.rig.container, &screen.window);
    dialog->show();
    EXPECT_TRUE(spinUntil([&] {
      return dialog->rows().size() == static_cast<qsizetype>(checkouts.size()) ||
             dialog->shownPart() == dialog->emptyState();
    }));
    return *dialog;
  }
  std::vector<FakeRequest> asked() const { return screen.requests("GET", kIncompletePath); }
  // The dialog is a window of its own: its messages stand over it.
  QString shownMessage() const {
    SnackBar* bar = dialog ? SnackBar::current(dialog) : nullptr;
    return bar ? bar->content().message : QString();
  }

  test::OrdersScreenRig screen;
  std::mutex mutex;
  bool fail = false;
  // One phone is written internationally with blanks and a hyphen, the other locally with a
  // leading 0; the copy and chat test needs both forms.
  std::vector<Json> checkouts{test::checkoutJson("k1", "Rahim", "+880 1711-234 567"),
                              test::checkoutJson("k2", "Farhana", "01812345678")};
  QPointer<IncompleteDialog> dialog;
};

// More rows come from a larger limit on page 1, 30 and then 60, not from a page 2. A new search
// goes back to 30.
TEST(IncompleteDialog, AsksForThirtyThenMoreAndStartsOverOnASearch) {
  IncompleteRig r;
  IncompleteDialog& dialog = r.open();
  ASSERT_TRUE(spinUntil([&] { return dialog.rows().size() == 2; }));
  // Its texts are there from the start, the window's title its own.
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Incomplete checkouts"));
  EXPECT_EQ(dialog.searchField()->placeholderText(), QStringLiteral("Name or phone"));
  EXPECT_FALSE(dialog.closeButton()->text().isEmpty());
  ASSERT_EQ(r.asked().size(), 1u);
  EXPECT_EQ(test::queryList(r.asked()[0]), (std::vector<std::string>{"page=1", "limit=30", "sortOrder=desc"}));
  ASSERT_TRUE(dialog.showMoreButton()->isVisible());
  dialog.showMoreButton()->click();
  ASSERT_TRUE(spinUntil([&] { return r.asked().size() == 2u; }));
  EXPECT_EQ(test::queryMap(r.asked()[1])["limit"], "60");

  // The blanks around the word are there on purpose: the request below carries q=nobody without
  // them.
  dialog.searchField()->setText(QStringLiteral("  nobody "));
  // The search waits on the hand-moved clock, so the request goes out after this step and not with
  // the typing.
  r.screen.screenClock->advance(350ms);
  ASSERT_TRUE(spinUntil([&] { return r.asked().size() == 3u; }));
  EXPECT_EQ(test::queryList(r.asked()[2]),
            (std::vector<std::string>{"q=nobody", "page=1", "limit=30", "sortOrder=desc"}));
  ASSERT_TRUE(spinUntil([&] { return dialog.shownPart() == dialog.emptyState(); }));
  EXPECT_EQ(dialog.emptyState()->title(), QStringLiteral("No matches"));
}

// A row's second part (the items, then the time) shows both lines whole, in the Bengali face
// behind the Latin one as well: the row's layout once gave it the Latin face's height.
TEST(IncompleteDialog, EachRowShowsBothLinesOfItsItemsAndTime) {
  IncompleteRig r;
  // More rows than the dialog's height holds, so that the list scrolls.
  for (int i = 0; i < 28; ++i) {
    // Odd numbers get a Bengali name and even ones a Latin name. These 28 and the rig's two make
    // 30 rows, and the ids "k-0" and on do not clash with "k1" and "k2".
    r.checkouts.push_back(
        test::checkoutJson("k-" + std::to_string(i), i % 2 ? "রহিম উদ্দিন" : "Sohel Rana", "01711-234567"));
  }
  // The Bengali look, whose lines are the tallest.
  applyTheme(buildTheme(Brightness::light, true));
  IncompleteDialog& dialog = r.open();
  ASSERT_TRUE(spinUntil([&] { return dialog.rows().size() == 30; }));
  // Runs the layout work still queued, since the heights read below are settled by it.
  test::drainEvents();
  for (QWidget* row : dialog.rows()) {
    auto* sub = row->findChild<QLabel*>(QStringLiteral("incompleteSub"));
    ASSERT_NE(sub, nullptr);
    SCOPED_TRACE(sub->text().toStdString());
    QFont bengali = sub->font();
    bengali.setFamilies({QString::fromLatin1(kBengaliFamily)});
    // Two lines at the taller of the two faces: with line spacings of 16 and 22 pixels, for
    // example, the label needs 44.
    const int needed = std::max(QFontMetrics(sub->font()).lineSpacing(), QFontMetrics(bengali).lineSpacing()) * 2;
    EXPECT_EQ(sub->text().count(u'\n'), 1);
    EXPECT_GE(sub->height(), needed);
    EXPECT_GE(row->height(), sub->geometry().bottom());
  }
  // The theme holds for the whole application, so the Latin look is put back for the tests that
  // follow.
  applyTheme(buildTheme(Brightness::light, false));
}

TEST(IncompleteDialog, AnEmptyFirstPageAndAFailure) {
  IncompleteRig r;
  r.checkouts.clear();
  IncompleteDialog& dialog = r.open();
  ASSERT_TRUE(spinUntil([&] { return dialog.shownPart() == dialog.emptyState(); }));
  EXPECT_EQ(dialog.emptyState()->title(), QStringLiteral("Incomplete checkouts"));
  {
    // The block lets go of the lock before the click below: the handler takes the same mutex to
    // answer the refresh.
    std::lock_guard lock(r.mutex);
    r.fail = true;
  }
  dialog.refreshButton()->click();
  ASSERT_TRUE(spinUntil([&] { return qobject_cast<ErrorState*>(dialog.shownPart()) != nullptr; }));
  EXPECT_GE(r.asked().size(), 2u) << "the refresh asked again";
}

// The copy keeps the blanks, plus sign and hyphen as stored. The chat link needs bare
// international digits, so 01812345678 loses its leading 0 and becomes 8801812345678.
TEST(IncompleteDialog, CopiesThePhoneAsTypedAndMessagesItsInternationalDigits) {
  IncompleteRig r;
  IncompleteDialog& dialog = r.open();
  ASSERT_TRUE(spinUntil([&] { return dialog.rows().size() == 2; }));
  QWidget* first = dialog.rows()[0];
  first->findChild<QToolButton*>(QStringLiteral("incompleteCopy"))->click();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("+880 1711-234 567"));
  EXPECT_EQ(r.shownMessage(), QStringLiteral("Copied"));
  dialog.rows()[1]->findChild<QToolButton*>(QStringLiteral("incompleteChat"))->click();
  ASSERT_EQ(r.screen.launcher->opened.size(), 1u);
  EXPECT_EQ(r.screen.launcher->opened[0].toString(), QStringLiteral("https://wa.me/8801812345678"));
}

// The GET handler goes on serving both checkouts, so k1 is back after its discard and the dialog
// has two rows at the end of every case.
TEST(IncompleteDialog, DiscardAsksFirstAndReloads) {
  IncompleteRig r;
  r.screen.rig.service.on("POST", "/api/v1/app/orders/incomplete/k1/discard",
                          FakeAnswer::json(Json{{"message", "Discarded"}}));
  r.screen.rig.service.on("POST", "/api/v1/app/orders/incomplete/k2/discard",
                          FakeAnswer::json(Json{{"message", "Already gone"}}, 409));
  IncompleteDialog& dialog = r.open();
  // Waits for the discard button as well as the rows, as the rights that bring it may arrive after
  // them.
  ASSERT_TRUE(spinUntil([&] {
    return dialog.rows().size() == 2 &&
           dialog.rows()[0]->findChild<QToolButton*>(QStringLiteral("incompleteDiscard")) != nullptr;
  }));
  struct Case {
    const char* name;
    const char* row;
    const char* answer;
    std::string path;
    // This count and the next run from the start of the test, not from the case: the last case
    // still expects 2 page requests because a failed discard does not reload. The cases therefore
    // depend on their order.
    size_t posts;
    size_t reloads;  // page requests after it
  };
  const std::vector<Case> cases{
      {"refused: nothing sent", "k1", "confirmCancel", "/api/v1/app/orders/incomplete/k1/discard", 0, 1},
      {"confirmed: sent, and the page reloads", "k1", "confirmOk", "/api/v1/app/orders/incomplete/k1/discard", 1, 2},
      {"failed: the problem, the row stays", "k2", "confirmOk", "/api/v1/app/orders/incomplete/k2/discard", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* row = nullptr;
    // Looked up again by id in every case, because a reload may have replaced the row widgets.
    for (QWidget* w : dialog.rows())
      if (w->property("checkoutId").toString() == QLatin1String(c.row)) row = w;
    ASSERT_NE(row, nullptr);
    row->findChild<QToolButton*>(QStringLiteral("incompleteDiscard"))->click();
    // The question is searched for under the screen's window, and a visible one is taken, since an
    // answered one from an earlier case may still exist.
    QPointer<ConfirmDialog> ask;
    ASSERT_TRUE(spinUntil([&] {
      for (ConfirmDialog* d : r.screen.window.findChildren<ConfirmDialog*>())
        if (d->isVisible()) ask = d;
      return ask != nullptr;
    }));
    ask->findChild<QPushButton*>(QString::fromLatin1(c.answer))->click();
    ASSERT_TRUE(spinUntil([&] { return r.screen.requests("POST", c.path).size() == c.posts; }));
    ASSERT_TRUE(spinUntil([&] { return r.asked().size() == c.reloads; }));
    // The next case may start once the rows are there and the mark of a running discard is gone.
    ASSERT_TRUE(spinUntil([&] {
      return dialog.rows().size() == 2 && dialog.findChild<QWidget*>(QStringLiteral("incompleteDiscarding")) == nullptr;
    }));
  }
  EXPECT_EQ(r.shownMessage(), QStringLiteral("Already gone"));
}

TEST(IncompleteDialog, WithoutTheRightToChangeOrdersThereIsNoDiscard) {
  IncompleteRig r({"orders.read"});
  IncompleteDialog& dialog = r.open();
  // The rights have to be in before the button's absence means anything; without them it could be
  // missing just because they are late.
  r.screen.settleAccess();
  ASSERT_TRUE(spinUntil([&] { return dialog.rows().size() == 2; }));
  EXPECT_EQ(dialog.findChild<QToolButton*>(QStringLiteral("incompleteDiscard")), nullptr);
  EXPECT_NE(dialog.rows()[0]->findChild<QToolButton*>(QStringLiteral("incompleteCopy")), nullptr);
  EXPECT_NE(dialog.rows()[0]->findChild<QToolButton*>(QStringLiteral("incompleteChat")), nullptr);
}

}  // namespace
}  // namespace ivrelt
