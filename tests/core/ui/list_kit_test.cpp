// The list and detail kit: the table model's key-stable updates, the table's keys and clicks,
// the shop-floor elements and the frames, on an offscreen window.
#include <gtest/gtest.h>
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <vector>

#include "../sse/fake_scheduler.h"
#include "core/api/api_problem.h"
#include "core/ui/data_table.h"
#include "core/ui/detail_frame.h"
#include "core/ui/list_frame.h"
#include "core/ui/notice_strip.h"
#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "support/coro.h"
#include "support/list_keys.h"

namespace ivrelt {
namespace {

using namespace std::chrono_literals;

// Exercises the table model by the signals it sends, and the table, the shop-floor elements and
// the frames by real keys, clicks and painted pixels. The row helpers build rows that differ only
// by id unless a test changes them, so each counted signal or repaint can be traced to one change.
// KitWidgetTest gives widget tests a light theme, English strings and a shown window to put their
// widgets in. Time in the search field runs on a fake clock that the test moves, while layout and
// painting need the events drained before they are read.
TableRow kitRow(const char* id, const char* text = "x") {
  return TableRow{QString::fromLatin1(id), {TableCell{QString::fromLatin1(text)}, TableCell{QStringLiteral("9")}}};
}

// Rows of the same id are equal in full, so a list set again with the same ids holds no change.
std::vector<TableRow> kitRows(std::initializer_list<const char*> ids) {
  std::vector<TableRow> rows;
  for (const char* id : ids) rows.push_back(kitRow(id));
  return rows;
}

// The headings are keys of the string table: a frame with English strings shows the first as
// "Customer".
TableModel* twoColumns() {
  return new TableModel({{"sales.colCustomer", {.flex = 3}}, {"sales.colTotal", {.flex = 2, .numeric = true}}});
}

// Counts what a model tells its views.
struct ModelLog {
  // Counting starts with construction, so a test makes the log after its first fill and before the
  // change it measures.
  explicit ModelLog(TableModel* model)
      : inserted(model, &QAbstractItemModel::rowsInserted),
        removed(model, &QAbstractItemModel::rowsRemoved),
        moved(model, &QAbstractItemModel::rowsMoved),
        changed(model, &QAbstractItemModel::dataChanged),
        reset(model, &QAbstractItemModel::modelReset) {}
  QSignalSpy inserted, removed, moved, changed, reset;
};

TEST(TableModel, KeepsRowsByIdAndNeverResets) {
  struct Case {
    const char* name;
    std::vector<TableRow> before;
    std::vector<TableRow> after;
    // Signals, not rows: a run of neighbours is one. Two new ids in place of two old ones give 1
    // and 1, while "a" and "c" put around "b" are two separate runs and give 2.
    int inserted, removed, moved, changed;
  };
  // Same ids in the same order; only the first cell of "b" differs, which must come out as a
  // change and not as a removal with an insertion.
  std::vector<TableRow> changedB = kitRows({"a", "b", "c"});
  changedB[1].cells[0].text = QStringLiteral("new");
  const Case cases[] = {
      {"the same rows tell nothing", kitRows({"a", "b"}), kitRows({"a", "b"}), 0, 0, 0, 0},
      {"one changed row is one dataChanged", kitRows({"a", "b", "c"}), changedB, 0, 0, 0, 1},
      {"a new page of other ids", kitRows({"a", "b"}), kitRows({"c", "d"}), 1, 1, 0, 0},
      {"rows added around kept ones", kitRows({"b"}), kitRows({"a", "b", "c"}), 2, 0, 0, 0},
      {"rows gone from the middle and the end", kitRows({"a", "b", "c", "d"}), kitRows({"a", "c"}), 0, 2, 0, 0},
      {"a row moved up", kitRows({"a", "b", "c"}), kitRows({"c", "a", "b"}), 0, 0, 1, 0},
      {"all gone", kitRows({"a", "b"}), {}, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableModel model({{"a", {}}, {"b", {}}});
    // Checks the model's signals against its contents while they are sent and aborts on a
    // mismatch. Made before the first fill, so it watches both.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.setRows(c.before);
    ModelLog log(&model);
    model.setRows(c.after);
    EXPECT_EQ(log.inserted.count(), c.inserted);
    EXPECT_EQ(log.removed.count(), c.removed);
    EXPECT_EQ(log.moved.count(), c.moved);
    EXPECT_EQ(log.changed.count(), c.changed);
    // A reset would make views drop their selection and current row, which the updates by id are
    // there to keep.
    EXPECT_EQ(log.reset.count(), 0);
    // Right counts could still leave a wrong order or stale cells, so ids and whole rows are
    // compared too.
    QStringList want;
    for (const TableRow& row : c.after) want.push_back(row.id);
    EXPECT_EQ(model.ids(), want);
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(model.rowAt(static_cast<int>(i)), c.after[i]);
  }
}

TEST(TableModel, RolesAndOneRowPatched) {
  TableModel model({{"c", {}}, {"t", {.numeric = true, .badge = true}}});
  model.setRows({TableRow{QStringLiteral("s1"),
                          {TableCell{QStringLiteral("R-1"), QStringLiteral("5 Mar"), std::nullopt, false,
                                     QStringLiteral("R-1 csv")},
                           TableCell{QStringLiteral("Paid"), std::nullopt, Tone::good}}},
                 kitRow("s2")});
  const QModelIndex first = model.index(0, 0);
  const QModelIndex badge = model.index(0, 1);
  EXPECT_EQ(first.data(idRole).toString(), QStringLiteral("s1"));
  EXPECT_EQ(first.data(subRole).toString(), QStringLiteral("5 Mar"));
  EXPECT_EQ(first.data(csvRole).toString(), QStringLiteral("R-1 csv"));
  // A cell without a tone answers with an invalid variant, not with a neutral tone.
  EXPECT_FALSE(first.data(toneRole).isValid());
  EXPECT_EQ(badge.data(toneRole).toInt(), static_cast<int>(Tone::good));
  EXPECT_TRUE(badge.data(badgeRole).toBool());
  EXPECT_TRUE(badge.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
  // The first cell gives its own CSV text in place of "R-1", the others what they show, and the
  // second line "5 Mar" is left out. Each line ends in CR LF, the last one too.
  EXPECT_EQ(model.csvText(), QStringLiteral("c,t\r\nR-1 csv,Paid\r\nx,9\r\n"));

  ModelLog log(&model);
  TableRow patched = kitRow("s2", "y");
  model.setRow(patched);
  model.setRow(patched);              // equal: nothing
  model.setRow(kitRow("gone", "z"));  // not shown: nothing
  // Three calls, one signal: the row is looked up by id, and equal or unknown rows stay silent.
  ASSERT_EQ(log.changed.count(), 1);
  // Top left and bottom right both lie in row 1, so views need to repaint only "s2".
  EXPECT_EQ(log.changed.at(0).at(0).value<QModelIndex>().row(), 1);
  EXPECT_EQ(log.changed.at(0).at(1).value<QModelIndex>().row(), 1);
}

TEST(TableModel, ColumnWidthsShareWhatTheFixedOnesLeave) {
  TableModel model({{"a", {.width = 100}}, {"b", {.flex = 3}}, {"c", {.flex = 1}}});
  // 500 less the fixed 100 leaves 400, shared 3 to 1 as 300 and 100.
  EXPECT_EQ(columnWidths(model, 500), (std::vector<int>{100, 300, 100}));
  // The fixed column keeps its 100 even where only 50 are there; the flexible ones stop at 0 and
  // never go negative.
  EXPECT_EQ(columnWidths(model, 50), (std::vector<int>{100, 0, 0}));
  TableModel odd({{"a", {.flex = 1}}, {"b", {.flex = 1}}, {"c", {.flex = 1}}});
  const std::vector<int> widths = columnWidths(odd, 100);
  // 100 does not divide by three, so the leftover pixel must go to some column. Which one gets it
  // is left open here.
  EXPECT_EQ(widths[0] + widths[1] + widths[2], 100);
}

class KitWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    applyTheme(buildTheme(Brightness::light, false));
    window_ = std::make_unique<QWidget>();
    window_->resize(1000, 700);
    window_->show();
  }
  void TearDown() override {
    // The widgets go first, then the events they left behind, all while the English strings are
    // still in force.
    window_.reset();
    test::drainEvents();
  }
  // A member, so the strings are there before SetUp runs and outlast TearDown.
  PosStringsScope english_{qApp, PosStrings(QStringLiteral("en"))};
  std::unique_ptr<QWidget> window_;
};

TEST_F(KitWidgetTest, TheTableOpensByEnterOrClickAndTicksBySpace) {
  std::vector<QString> opened;
  auto* table = new DataTable(
      twoColumns(), {.onOpen = [&](const QString& id) { opened.push_back(id); }, .tickable = true}, window_.get());
  table->resize(600, 300);
  table->show();
  table->tableModel()->setRows(kitRows({"a", "b", "c"}));
  table->setFocus();
  QTest::keyClick(table, Qt::Key_Down);
  QTest::keyClick(table, Qt::Key_Down);
  QTest::keyClick(table, Qt::Key_Return);
  ASSERT_FALSE(opened.empty());
  // Compared with the current row rather than a fixed id, so the test does not depend on where the
  // first Down lands.
  EXPECT_EQ(opened.back(), table->currentId());
  EXPECT_EQ(opened.size(), 1u);

  // One tick of three rows: the header box is neither empty nor full.
  QTest::keyClick(table, Qt::Key_Space);
  EXPECT_EQ(table->headerBox(), HeaderBox::some);
  EXPECT_EQ(table->headerCheck()->checkState(), Qt::PartiallyChecked);
  // From a partial state the toggle fills up to all; it does not clear.
  table->toggleAll();
  EXPECT_EQ(table->headerBox(), HeaderBox::all);
  EXPECT_EQ(table->headerCheck()->checkState(), Qt::Checked);
  // The next page: ticks of rows gone are forgotten.
  table->tableModel()->setRows(kitRows({"d"}));
  EXPECT_EQ(table->ticks().count(), 0);
  EXPECT_EQ(table->headerCheck()->checkState(), Qt::Unchecked);

  // Row 0, second column: a click opens the row from a cell other than the first too. The
  // rectangle is in the viewport's coordinates, so the click goes to the viewport.
  const QRect second = table->visualRect(table->model()->index(0, 1));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_EQ(opened.back(), QStringLiteral("d"));
}

TEST_F(KitWidgetTest, AChangedRowIsTheOnlyRowPaintedAgain) {
  auto* table = new DataTable(twoColumns(), {}, window_.get());
  table->resize(600, 400);
  table->show();
  table->tableModel()->setRows(kitRows({"a", "b", "c", "d", "e"}));
  test::drainEvents();
  // A full paint with the record cleared after it, so that what is recorded next comes from the
  // changed row alone.
  table->repaint();
  table->painter()->resetPainted();
  table->tableModel()->setRow(kitRow("c", "changed"));
  test::drainEvents();
  // "c" is the third row, index 2.
  EXPECT_EQ(table->painter()->paintedRows(), QSet<int>{2});
}

// Separate runs of inked pixel rows in a cell: one per line of text drawn in it.
int kitInkedLines(const QImage& image, const QRect& cell) {
  // The ground is read near the top right corner, so the cell's text must not reach there.
  const QColor ground = image.pixelColor(cell.right() - 2, cell.top() + 2);
  int runs = 0;
  bool inked = false;
  // The row's divider is its last pixel row.
  for (int y = cell.top(); y < cell.bottom() - 1; ++y) {
    // One inked pixel is enough for the row, and the inner loop stops at it. The four summed
    // differences must pass 120, which leaves out the faint edges of smoothed letters.
    bool any = false;
    for (int x = cell.left(); x < cell.right() - 4 && !any; ++x) {
      const QColor c = image.pixelColor(x, y);
      // Alpha too: the rows leave the viewport's ground transparent under dark text.
      any = std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                std::abs(c.blue() - ground.blue()) + std::abs(c.alpha() - ground.alpha()) >
            120;
    }
    // Counts only the step from blank to inked: blank, ink, ink, blank, ink gives 2.
    if (any && !inked) ++runs;
    inked = any;
  }
  return runs;
}

TEST_F(KitWidgetTest, ARowWithFurtherLinesGrowsByALineEachAndShowsThemOneUnderAnother) {
  auto* table = new DataTable(twoColumns(), {.fitRows = true, .rowHeight = 44}, window_.get());
  TableRow tall = kitRow("b", "Head");
  // Capitals without dots or gaps from top to bottom, so each line is one unbroken run for
  // kitInkedLines.
  tall.cells[0].lines = {QStringLiteral("ONE"), QStringLiteral("TWO"), QStringLiteral("HIM")};
  table->tableModel()->setRows({kitRow("a"), tall, kitRow("c")});
  // Takes the height the table asks for, so every row is in view when the pixels are read.
  table->resize(600, table->sizeHint().height());
  table->show();
  test::drainEvents();
  EXPECT_EQ(table->rowHeight(0), 44);
  EXPECT_EQ(table->rowHeight(2), 44) << "rows without further lines keep the table's height";
  const int grown = table->rowHeight(1) - 44;
  ASSERT_GT(grown, 0);
  // The line height depends on the font, so only its being a multiple of three is checked.
  EXPECT_EQ(grown % 3, 0) << "a line's height for each of three";
  EXPECT_EQ(table->sizeHint().height(), table->horizontalHeader()->height() + 3 * 44 + grown)
      << "a fitted table takes the grown row whole";

  // Grabbed from the viewport, as visualRect gives cells in its coordinates.
  const QImage shown = table->viewport()->grab().toImage();
  const auto cellRect = [&](int row, int column) { return table->visualRect(table->model()->index(row, column)); };
  EXPECT_EQ(kitInkedLines(shown, cellRect(1, 0)), 4) << "the first line and each further one under it";
  EXPECT_EQ(kitInkedLines(shown, cellRect(0, 0)), 1);
  EXPECT_EQ(kitInkedLines(shown, cellRect(1, 1)), 1) << "the other cell of the grown row";
  const QRect figure = cellRect(1, 1);
  // Below the first 44 pixels of the grown row the figure's cell must be empty; centred in the
  // row, the figure would leave ink there.
  EXPECT_EQ(kitInkedLines(shown, figure.adjusted(0, 44, 0, 0)), 0) << "keeps to the row's top, beside the first line";

  // The grown height goes with its row when the rows move, and leaves with the lines.
  table->tableModel()->setRows({tall, kitRow("a"), kitRow("c")});
  EXPECT_EQ(table->rowHeight(0), 44 + grown);
  EXPECT_EQ(table->rowHeight(1), 44);
  table->tableModel()->setRow(kitRow("b", "Head"));
  // Both the row and the size hint must shrink again, or the table would keep a gap below its
  // rows.
  EXPECT_EQ(table->rowHeight(0), 44);
  EXPECT_EQ(table->sizeHint().height(), table->horizontalHeader()->height() + 3 * 44);
}

TEST_F(KitWidgetTest, AnEmptySfTableIsItsHeaderAloneAndOneWithoutTapIgnoresClicks) {
  auto* table =
      new SfTable({{QStringLiteral("Name"), 4, false}, {QStringLiteral("Total"), 2, true}}, {}, window_.get());
  table->resize(600, table->sizeHint().height());
  table->show();
  DataTable* view = table->table();
  EXPECT_TRUE(view->horizontalHeader()->isVisible());
  EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
  // A table without rows asks for the header's height alone.
  EXPECT_EQ(view->sizeHint().height(), view->horizontalHeader()->height());
  table->setRows(kitRows({"a", "b"}));
  // Two rows at this table's own height of 40.
  EXPECT_EQ(view->sizeHint().height(), view->horizontalHeader()->height() + 2 * 40);
  EXPECT_EQ(view->viewport()->cursor().shape(), Qt::ArrowCursor);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
  QTest::keyClick(view, Qt::Key_Return);  // nothing to call, nothing breaks

  std::vector<QString> tapped;
  auto* tappable = new SfTable(
      {{QStringLiteral("Name"), 4, false}}, [&](const QString& id) { tapped.push_back(id); }, window_.get());
  tappable->setRows(kitRows({"a"}));
  tappable->resize(400, tappable->sizeHint().height());
  tappable->show();
  // The cursor tells the two tables apart: an arrow without a tap handler, a hand with one.
  EXPECT_EQ(tappable->table()->viewport()->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseClick(tappable->table()->viewport(), Qt::LeftButton, {},
                    tappable->table()->visualRect(tappable->table()->model()->index(0, 0)).center());
  EXPECT_EQ(tapped, std::vector<QString>{QStringLiteral("a")});
}

TEST_F(KitWidgetTest, TheSearchReportsOncePerPauseAndNeverAfterRemoval) {
  auto clock = std::make_shared<test::FakeScheduler>();
  std::vector<QString> reports;
  auto* search = new SfSearch(
      clock, [&](const QString& text) { reports.push_back(text); }, 300, window_.get());
  search->show();
  search->setFocus();
  // The spaces around the word are typed on purpose; the report must come without them.
  QTest::keyClicks(search, QStringLiteral("  rahim "));
  QTest::keyClick(search, Qt::Key_Return);  // Enter does not hurry it
  EXPECT_TRUE(reports.empty());
  // The fake clock stands still during typing, so the pause runs from here: nothing at 299 ms, one
  // report at 300.
  clock->advance(299ms);
  EXPECT_TRUE(reports.empty());
  clock->advance(1ms);
  EXPECT_EQ(reports, std::vector<QString>{QStringLiteral("rahim")});
  EXPECT_EQ(search->width(), 300);
  EXPECT_FALSE(search->isClearButtonEnabled());

  QTest::keyClick(search, Qt::Key_A);
  EXPECT_TRUE(search->pending());
  // Deleted with a report still due. The clock then runs well past the pause, and the callback
  // must not be reached.
  delete search;
  clock->advance(1s);
  EXPECT_EQ(reports.size(), 1u);
}

TEST_F(KitWidgetTest, TheRangePickerNamesItsPresetOrItsDates) {
  struct Case {
    const char* name;
    QDate today;
    DayRange value;
    const char* label;
  };
  // A range can fit several presets: on 1 January, this month is the single day 1 January as well,
  // and "Today" wins. A single day that is no preset is written as a range with the same date
  // twice.
  const Case cases[] = {
      {"today on 1 January", QDate(2026, 1, 1), {QDate(2026, 1, 1), QDate(2026, 1, 1)}, "Today"},
      {"this month in January", QDate(2026, 1, 20), {QDate(2026, 1, 1), QDate(2026, 1, 20)}, "This month"},
      {"last month", QDate(2025, 1, 10), {QDate(2024, 12, 1), QDate(2024, 12, 31)}, "Last month"},
      {"a custom day", QDate(2025, 6, 10), {QDate(2025, 6, 4), QDate(2025, 6, 4)}, "4 Jun 2025 \u2013 4 Jun 2025"},
      {"June", QDate(2025, 7, 2), {QDate(2025, 6, 1), QDate(2025, 6, 30)}, "Last month"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DayRange> chosen;
    SfRangePicker picker(
        c.value, [&](const DayRange& r) { chosen.push_back(r); }, [&] { return c.today; });
    EXPECT_EQ(picker.text(), QString::fromUtf8(c.label));
    EXPECT_EQ(picker.toolTip(), QStringLiteral("Dates"));
    // Sent by hand, so the menu gets ready as if it were opening, without a popup on the screen.
    emit picker.presetMenu()->aboutToShow();
    const QList<QAction*> actions = picker.presetMenu()->actions();
    // Five presets, a separator and the entry for free dates.
    ASSERT_EQ(actions.size(), 7);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Today"));
    EXPECT_TRUE(actions[5]->isSeparator());
    EXPECT_EQ(actions[6]->text(), QStringLiteral("Choose dates…"));
    // A preset equal to the value is reported all the same.
    actions[0]->trigger();
    actions[0]->trigger();
    // Two triggers, two reports; in the first case the range was today's from the start.
    ASSERT_EQ(chosen.size(), 2u);
    EXPECT_EQ(chosen[0], (DayRange{c.today, c.today}));
    // The dialog reaches from 1 January five years back up to today: for 20 January 2026 that is 1
    // January 2021 to 20 January 2026.
    EXPECT_EQ(picker.dialogBounds(), std::make_pair(QDate(c.today.year() - 5, 1, 1), c.today));
  }
}

TEST(ShopFloor, PurchaseOrderBadgesByExactValue) {
  const PosStrings en(QStringLiteral("en"));
  struct Case {
    const char* name;
    const char* status;
    Tone tone;
    const char* label;
  };
  // The last three are no known status: the match is exact, case included. They get the neutral
  // tone, and the label is the key itself, "sf.po.status." followed by the status as given.
  const Case cases[] = {
      {"ordered", "ORDERED", Tone::info, "Ordered"},
      {"partial", "PARTIAL", Tone::warn, "Partly received"},
      {"received", "RECEIVED", Tone::good, "Received"},
      {"cancelled", "CANCELLED", Tone::bad, "Cancelled"},
      {"draft", "DRAFT", Tone::neutral, "Draft"},
      {"unknown", "ON_HOLD", Tone::neutral, "sf.po.status.ON_HOLD"},
      {"lower case", "ordered", Tone::neutral, "sf.po.status.ordered"},
      {"empty", "", Tone::neutral, "sf.po.status."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(poStatus(en, QString::fromLatin1(c.status)), (BadgeText{QString::fromLatin1(c.label), c.tone}));
  }
}

TEST(ShopFloor, PageStateOfRunsTheOneChain) {
  const auto empty = [](const std::vector<int>& v) { return v.empty(); };
  const std::exception_ptr error = std::make_exception_ptr(ApiProblem(ApiProblemKind::server));
  struct Case {
    const char* name;
    AsyncValue<std::vector<int>> value;
    PageState want;
  };
  const Case cases[] = {
      {"loading", AsyncValue<std::vector<int>>::loading(), PageState::loading},
      {"failed", AsyncValue<std::vector<int>>::failure(error), PageState::failed},
      {"empty", AsyncValue<std::vector<int>>::data(std::vector<int>{}), PageState::empty},
      {"content", AsyncValue<std::vector<int>>::data(std::vector<int>{1}), PageState::content},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PageStateOf<std::vector<int>> state = pageStateOf(c.value, empty);
    EXPECT_EQ(state.state, c.want);
    // An error comes with failed alone, a value with empty and content both, so a page that shows
    // nothing can still read what was loaded.
    EXPECT_EQ(state.error != nullptr, c.want == PageState::failed);
    EXPECT_EQ(state.value != nullptr, c.want == PageState::empty || c.want == PageState::content);
  }
}

TEST_F(KitWidgetTest, ContactLineAndFigure) {
  // No value shows a dash; an empty one, as in the next line, stays empty, so the two can be told
  // apart.
  ContactLine none(QStringLiteral("Phone"), std::nullopt);
  EXPECT_EQ(none.shownValue(), QString(QChar(0x2014)));
  ContactLine blank(QStringLiteral("Email"), QString());
  EXPECT_EQ(blank.shownValue(), QString());
  ContactLine given(QStringLiteral("Note"), QStringLiteral("<b>not bold</b>"));
  EXPECT_EQ(given.findChildren<QLabel*>().back()->textFormat(), Qt::PlainText);
  // The label is made without a parent here, so the test owns it.
  std::unique_ptr<QLabel> number(figure(QStringLiteral("১,২৫০.০০"), true));
  EXPECT_EQ(number->font().families().value(0), QStringLiteral("GeistMono"));
  EXPECT_EQ(number->textFormat(), Qt::PlainText);
}

TEST_F(KitWidgetTest, TheDetailFrameStepsStacksAndMarksASavedCopy) {
  std::vector<int> steps;
  auto* frame = new DetailFrame(
      {.onBack = [] {}, .onStep = [&](int by) { steps.push_back(by); }, .twoColumnsFrom = 900}, window_.get());
  frame->setView({.title = QStringLiteral("R-1"),
                  .badge = BadgeText{QStringLiteral("Paid"), Tone::good},
                  .meta = QStringLiteral("5 Mar"),
                  .stale = true,
                  .canStepBack = false,
                  .canStepForward = true});
  // 1000 is above the 900 of twoColumnsFrom; the 600 set further down is below it and stacks the
  // columns.
  frame->resize(1000, 500);
  frame->show();
  test::drainEvents();
  EXPECT_TRUE(frame->sideBySide());
  // isHidden asks for the mark's own flag and does not depend on the widgets around it being
  // shown.
  EXPECT_FALSE(frame->staleMark()->isHidden());
  frame->setFocus();
  // Alt+Down steps by 1. Alt+Up is stopped by canStepBack being false, so the list of steps stays
  // at one entry.
  QTest::keyClick(frame, Qt::Key_Down, Qt::AltModifier);
  QTest::keyClick(frame, Qt::Key_Up, Qt::AltModifier);  // no previous row
  EXPECT_EQ(steps, std::vector<int>{1});
  frame->resize(600, 500);
  test::drainEvents();
  EXPECT_FALSE(frame->sideBySide());
}

TEST_F(KitWidgetTest, TheListFrameShowsItsViewAndRefreshesOnF5) {
  int refreshes = 0;
  std::vector<int> pages;
  auto* model = twoColumns();
  auto* frame = new ListFrame(model,
                              {.table = {.onOpen = [](const QString&) {}},
                               .paging = ListPaging::pager,
                               .onPage = [&](int page) { pages.push_back(page); },
                               .onRefresh = [&] { ++refreshes; }},
                              window_.get());
  frame->resize(1000, 700);
  frame->show();
  model->setRows(kitRows({"a", "b"}));
  ListFrameView view;
  view.title = QStringLiteral("Sales");
  view.stats = {{QStringLiteral("Sales"), QStringLiteral("৳ 10"), std::nullopt}};
  view.state = PageState::content;
  view.page = 1;
  view.pages = 3;
  view.refreshFailed = true;
  frame->setView(view);
  test::drainEvents();
  EXPECT_EQ(frame->states()->state(), PageState::content);
  // Nothing in the test gives the table the focus: the frame does so once there is content, and
  // the keys work straight away.
  EXPECT_TRUE(frame->table()->hasFocus());
  // The strip is shown and hidden through the widget that holds it, so that one is asked.
  EXPECT_FALSE(frame->refreshStrip()->parentWidget()->isHidden());
  EXPECT_FALSE(frame->statCards().front()->isHidden());
  EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Customer"));
  QTest::keyClick(frame->table(), Qt::Key_F5);
  EXPECT_EQ(refreshes, 1);

  // The same view is set again with only the state, title and notice changed; the strip must go
  // when the refresh no longer counts as failed.
  view.state = PageState::empty;
  view.emptyTitle = QStringLiteral("Nothing");
  view.refreshFailed = false;
  frame->setView(view);
  EXPECT_EQ(frame->states()->state(), PageState::empty);
  EXPECT_TRUE(frame->refreshStrip()->parentWidget()->isHidden());
}

// Every list of the kit is worked from the keyboard the same way, ticks or not, and shows where
// the keyboard is: the current row is painted with the brand's line while the rows have the focus.
TEST_F(KitWidgetTest, TheListFrameIsWorkedFromTheKeyboard) {
  // Focus inside a window takes effect only while the window is active, and both the keys and the
  // marked row depend on it.
  QApplication::setActiveWindow(window_.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  for (const bool tickable : {false, true}) {
    SCOPED_TRACE(tickable ? "with ticks and a bulk action" : "plain");
    std::vector<QString> opened;
    int refreshes = 0;
    auto* model = twoColumns();
    ListFrameSetup setup{.table = {.onOpen = [&](const QString& id) { opened.push_back(id); }, .tickable = tickable},
                         .onRefresh = [&] { ++refreshes; }};
    if (tickable) setup.bulk = {{.labelKey = "m.archive", .run = [](QStringList) {}}};
    auto* frame = new ListFrame(model, setup, window_.get());
    auto clock = std::make_shared<test::FakeScheduler>();
    SfSearch* search = frame->addSearch(clock, {});
    frame->resize(1000, 700);
    frame->show();
    model->setRows(kitRows({"a", "b", "c"}));
    ListFrameView view;
    view.state = PageState::content;
    frame->setView(view);
    test::drainEvents();
    // The shared helper reads the results through callbacks, as they change while it presses its
    // keys.
    test::expectListKeys({.search = search,
                          .table = frame->table(),
                          .opened = [&] { return opened; },
                          .refreshes = [&] { return refreshes; }});
    if (tickable) {
      // Ticking a row brings the bulk bar; the rows stay where they are under the pointer.
      const int before = frame->table()->mapTo(frame, QPoint(0, 0)).y();
      frame->table()->setFocus();
      QTest::keyClick(frame->table(), Qt::Key_Space);
      test::drainEvents();
      // The bar has to be there, or an unmoved table would prove nothing.
      ASSERT_TRUE(frame->selectionBar()->isVisible());
      EXPECT_EQ(frame->table()->mapTo(frame, QPoint(0, 0)).y(), before);
    }

    frame->table()->setFocus();
    frame->table()->setCurrentIndex(model->index(1, 0));
    const QImage focused = frame->table()->viewport()->grab().toImage();
    // Moving the focus to the search is the only change between the two images, so the mark must
    // come from the focus and not from the row being current.
    search->setFocus();
    const QImage unfocused = frame->table()->viewport()->grab().toImage();
    const QColor brand = themeColorsOrLight().brand;
    // One pixel below the top of row 1, where its marking line runs.
    const int y = frame->table()->rowViewportPosition(1) + 1;
    EXPECT_EQ(QColor(focused.pixel(focused.width() / 2, y)).rgb(), brand.rgb()) << "the keyboard's row is marked";
    EXPECT_NE(QColor(unfocused.pixel(unfocused.width() / 2, y)).rgb(), brand.rgb());
    // Removed within the round, as its callbacks refer to variables that end with it and the
    // window lives on.
    delete frame;
  }
}

}  // namespace
}  // namespace ivrelt
