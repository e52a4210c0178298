// A page holding every piece of the list and detail kit, in both themes and both languages,
// kept as PNGs under the build tree for a look.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QVBoxLayout>

#include <memory>

#include "../sse/fake_scheduler.h"
#include "core/ui/detail_frame.h"
#include "core/ui/list_frame.h"
#include "core/ui/screen_elements.h"
#include "core/ui/shop_floor.h"
#include "core/ui/table_model.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"

namespace ivrelt {
namespace {

// Renders a page of the list and detail widgets to one PNG for each pair of language and theme.
// kitPage fills a ListFrame, a DetailFrame and a heading with fixed sample data, picked so that
// different looks of a piece stand side by side. The test puts strings and theme on the
// application before it builds each page, since the page is made from both, then lets the layout
// settle and grabs it. It checks that the fonts load and the images are saved, not how they look.
std::unique_ptr<QWidget> kitPage(const PosStrings& strings, std::shared_ptr<Scheduler> clock) {
  auto page = std::make_unique<QWidget>();
  page->resize(1280, 1180);
  page->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(page.get());
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(10);

  // A fixed day, also handed to the range picker as its today, keeps the pictures from changing
  // with the calendar.
  const QDate today(2025, 6, 17);
  auto* list = new ListFrame(new TableModel({{"sales.colReceipt", {.flex = 3}},
                                             {"sales.colCustomer", {.flex = 3}},
                                             {"sales.colStatus", {.width = 150, .badge = true}},
                                             {"sales.colTotal", {.width = 140, .numeric = true}}}),
                             {.table = {.onOpen = [](const QString&) {}, .rowHeight = 52, .tickable = true},
                              .paging = ListPaging::loadMore,
                              .onExport = []() -> QCoro::Task<> { co_return; },
                              .bulk = {{"kit.clearSelection", {}}}},
                             page.get());
  list->addRange(thisMonth(today), {}, [today] { return today; });
  list->addSearch(clock, {})->setPlaceholderText(strings("sales.search"));
  // The frame hands back the drop-down's label through this pointer, so its text can be set
  // afterwards.
  QLabel* label = nullptr;
  ListFrame::setChoices(list->addDropDown(&label, {}), {{strings("kit.all"), std::nullopt}}, std::nullopt);
  label->setText(strings("bar.register"));
  list->addChips({})->setChoices(
      {{strings("kit.all"), std::nullopt}, {strings("sf.po.status.ORDERED"), QStringLiteral("o")}}, std::nullopt);
  list->addChips({}, true)->setChoices(
      {{strings("sf.range.today"), std::nullopt}, {strings("sf.range.week"), QStringLiteral("w")}},
      QStringLiteral("w"));
  // The first row has second lines in three of its cells and a Bengali name, the second has single
  // lines only, so both looks can be compared.
  list->table()->tableModel()->setRows(
      {TableRow{QStringLiteral("a"),
                {TableCell{QStringLiteral("R-10421"), QStringLiteral("15/06/2025, 14:00")},
                 TableCell{QStringLiteral("নাসরিন আক্তার"), QStringLiteral("01711-223344")},
                 TableCell{poStatus(strings, QStringLiteral("PARTIAL")).label, std::nullopt, Tone::warn},
                 TableCell{QStringLiteral("৳1,250.00"), QStringLiteral("৳1,500.00"), std::nullopt, true}}},
       TableRow{QStringLiteral("b"),
                {TableCell{QStringLiteral("R-10420")}, TableCell{strings("sales.walkIn")},
                 TableCell{poStatus(strings, QStringLiteral("RECEIVED")).label, std::nullopt, Tone::good},
                 TableCell{QStringLiteral("৳800.00")}}}});
  // Ticked after the rows are in, as a tick belongs to a row of the model; it brings the bulk
  // action into the picture.
  list->table()->toggleTick(QStringLiteral("a"));
  ListFrameView view;
  view.title = strings("sales.title");
  view.subtitle = strings("sales.description");
  view.stats = {{strings("sales.sumSales"), QStringLiteral("৳58,000.00"), strings("sales.sumNetHint")},
                {strings("sales.sumDue"), QStringLiteral("৳12,500.00"), std::nullopt}};
  view.state = PageState::content;
  view.hasMore = true;
  // Set together with content, so the notices are drawn while the rows stay.
  view.refreshFailed = true;
  view.stale = true;
  view.exportLabel = strings("sf.rep.csv");
  list->setView(view);
  list->setMinimumHeight(700);
  column->addWidget(list);

  // The page is 1280 wide with margins of 20, which leaves 1240: above 900, so the detail stands
  // in two columns.
  auto* detail = new DetailFrame({.onBack = [] {}, .onStep = [](int) {}, .twoColumnsFrom = 900}, page.get());
  detail->setView({.title = QStringLiteral("PO-0042"),
                   .badge = poStatus(strings, QStringLiteral("ORDERED")),
                   .meta = QStringLiteral("17 Jun 2025"),
                   .stale = true,
                   .canStepBack = true,
                   .canStepForward = false});
  detail->addAction(new QPushButton(strings("done.print")));
  // No rows are set, so this table is drawn as its header alone.
  auto* main = new Panel(new SfTable({{strings("sales.colCustomer"), 4, false}, {strings("sales.colTotal"), 2, true}}),
                         {.title = strings("sales.colCustomer")});
  detail->mainColumn()->addWidget(main);
  detail->mainColumn()->addStretch(1);
  auto* side = new QWidget;
  auto* sideColumn = new QVBoxLayout(side);
  sideColumn->addWidget(new ContactLine(strings("sf.sup.phone"), QStringLiteral("01711-223344")));
  // No value here and an empty one in the next line: the first shows a dash, the second stays
  // blank.
  sideColumn->addWidget(new ContactLine(strings("sf.sup.email"), std::nullopt));
  sideColumn->addWidget(new ContactLine(strings("sf.sup.note"), QString()));
  auto* figures = new QHBoxLayout;
  figures->addWidget(figure(QStringLiteral("৳1,111.00")));
  figures->addWidget(figure(QStringLiteral("৳8,888.00"), true, &AppColors::good));
  figures->addWidget(poStatusBadge(strings, QStringLiteral("CANCELLED")));
  // A status the kit does not know, for the look of the neutral badge.
  figures->addWidget(poStatusBadge(strings, QStringLiteral("ON_HOLD")));
  sideColumn->addLayout(figures);
  sideColumn->addStretch(1);
  detail->sideColumn()->addWidget(new Panel(side, {.title = strings("sf.sup.note")}));
  column->addWidget(detail);
  column->addWidget(new SfHeading(strings("sf.exp.title"), strings("sf.exp.description"), {}, [] {}));
  return page;
}

TEST(ListKitScreenshot, EveryPieceInBothThemesAndLanguages) {
  ASSERT_TRUE(registerFonts());
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(dir));
  auto clock = std::make_shared<test::FakeScheduler>();
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    // The scope keeps this language on the application for both themes.
    PosStringsScope appScope(qApp, strings);
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      applyTheme(buildTheme(brightness, strings.isBangla()));
      const auto page = kitPage(strings, clock);
      // The page fills its own background with the Window colour, so the canvas colour goes in
      // there.
      QPalette palette = page->palette();
      palette.setColor(QPalette::Window, appColors().canvas);
      page->setPalette(palette);
      page->show();
      // Layout and pending events have to run before the grab, or the page would be caught half
      // arranged.
      QApplication::processEvents();
      const QImage image = page->grab().toImage();
      const QString name =
          QStringLiteral("%1/list_kit_%2_%3.png")
              .arg(dir, QString::fromLatin1(locale), brightness == Brightness::light ? u"light" : u"dark");
      EXPECT_TRUE(image.save(name)) << name.toStdString();
    }
  }
  // The theme belongs to the whole application, so light is put back for whatever runs next in the
  // process.
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
