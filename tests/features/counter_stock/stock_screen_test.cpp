// The counter's stock screen and its count dialogs over the demo shop's stock: the wiring a
// person meets (views and locations, the digits-only count field, a scan adding a line, a saved
// count refreshing the list), and the screenshots in both languages and themes.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <string>

#include "core/ui/busy_button.h"
#include "core/ui/feedback.h"
#include "core/ui/list_frame.h"
#include "core/ui/row_list.h"
#include "core/ui/screen_timer.h"
#include "core/ui/table_model.h"
#include "core/ui/theme_fonts.h"
#include "demo_categories.h"
#include "demo_shop.h"
#include "features/counter_stock/ui/count_dialogs.h"
#include "features/counter_stock/ui/stock_screen.h"
#include "features/pos/public/pos_context_controller.h"
#include "session_rig.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::spinUntil;

class StockFixedContext : public PosContextController {
 public:
  explicit StockFixedContext(PosContext context) : context_(std::move(context)) {}
  QCoro::Task<PosContext> build() override { co_return PosContext(context_); }

 private:
  PosContext context_;
};

api::PosRegisterDto stockRegister(const char* id, const char* location, const char* name) {
  api::PosRegisterDto r;
  r.id = QString::fromLatin1(id);
  r.name = r.id;
  r.locationId = QString::fromLatin1(location);
  r.locationName = QString::fromUtf8(name);
  r.isActive = true;
  return r;
}

Override stockContext(std::vector<api::PosRegisterDto> registers, bool adjust = true) {
  PosContext context;
  context.tenantId = QStringLiteral("s-1");
  context.permissions = adjust ? QStringList{"pos.sell", "inventory.adjust"} : QStringList{"pos.sell"};
  context.registers = std::move(registers);
  return overrideWith(posContextProvider, [context] { return std::make_shared<StockFixedContext>(context); });
}

// Types each character as a key press carrying it, as a keyboard layout would (Bengali too).
void typeInto(QWidget* field, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(field, &press);
  }
}

struct StockScreenRig {
  test::SessionRig rig;
  std::shared_ptr<demo::DemoShop> shop = std::make_shared<demo::DemoShop>();
  explicit StockScreenRig(std::vector<api::PosRegisterDto> registers) {
    demo::scriptCounterStock(rig.service, shop);
    rig.startSignedIn({"s-1"}, {stockContext(std::move(registers))});
  }
  std::vector<test::FakeRequest> to(const std::string& path) {
    std::vector<test::FakeRequest> out;
    for (const test::FakeRequest& r : rig.service.requests()) {
      if (r.path == path) out.push_back(r);
    }
    return out;
  }
};

TEST(StockScreen, ShowsOneLocationAtATimeAndRefreshesAfterACount) {
  StockScreenRig s({stockRegister("r1", "demo-loc-1", "Main shop"), stockRegister("r2", "demo-loc-1", "Main shop"),
                    stockRegister("r3", "loc-2", "Store room")});
  StockScreen screen(*s.rig.container);
  screen.resize(1200, 800);
  screen.show();
  ASSERT_TRUE(spinUntil([&] { return screen.rows()->rowCount() > 0; }));
  EXPECT_EQ(screen.query().locationId, QStringLiteral("demo-loc-1"));
  EXPECT_TRUE(screen.locationRow()->isVisibleTo(&screen));
  EXPECT_EQ(screen.locationRow()->buttons().size(), 2u);
  ASSERT_FALSE(s.to("/api/v1/app/inventory").empty());
  EXPECT_EQ(s.to("/api/v1/app/inventory").back().query,
            "locationId=demo-loc-1&lowStockOnly=true&page=1&limit=50&sortOrder=desc");
  // Another view goes back to page 1 with its own filter.
  screen.viewRow()->buttons()[1]->click();
  ASSERT_TRUE(spinUntil([&] {
    return s.to("/api/v1/app/inventory").back().query ==
           "locationId=demo-loc-1&outOfStockOnly=true&page=1&limit=50&sortOrder=desc";
  }));
  // Another location, then a saved count refreshes the list.
  screen.locationRow()->buttons()[1]->click();
  EXPECT_EQ(screen.query().locationId, QStringLiteral("loc-2"));
  screen.locationRow()->buttons()[0]->click();
  ASSERT_TRUE(spinUntil([&] { return screen.rows()->rowCount() > 0; }));
  const size_t before = s.to("/api/v1/app/inventory").size();
  const QString first = screen.rows()->idAt(0);
  runDetached(screen.openLevel(first));
  SetCountDialog* dialog = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (dialog = screen.window()->findChild<SetCountDialog*>()) != nullptr; }));
  // Digits only, Bengali ones folded, at most seven.
  dialog->field()->selectAll();
  typeInto(dialog->field(), QStringLiteral("1a-৪"));
  EXPECT_EQ(dialog->field()->text(), QStringLiteral("14"));
  typeInto(dialog->field(), QStringLiteral("123456"));
  EXPECT_EQ(dialog->field()->text(), QStringLiteral("1412345"));
  dialog->field()->clear();
  dialog->saveButton()->click();
  EXPECT_TRUE(dialog->isVisible());  // empty: nothing happens
  typeInto(dialog->field(), QStringLiteral("12"));
  QTest::keyClick(dialog->field(), Qt::Key_Return);
  ASSERT_TRUE(spinUntil([&] { return !s.to("/api/v1/app/inventory/count").empty(); }));
  EXPECT_EQ(Json::parse(s.to("/api/v1/app/inventory/count")[0].body)["lines"],
            Json({{{"variantId", first.toStdString()}, {"counted", 12}}}));
  ASSERT_TRUE(spinUntil([&] { return s.to("/api/v1/app/inventory").size() > before; }));
}

TEST(StockScreen, WithoutRegistersSaysHowToAddOne) {
  StockScreenRig s({});
  StockScreen screen(*s.rig.container);
  screen.show();
  auto* empty = screen.findChild<QWidget*>(QStringLiteral("stockNoRegisters"));
  ASSERT_TRUE(spinUntil([&] { return empty->isVisibleTo(&screen); }));
  EXPECT_TRUE(s.to("/api/v1/app/inventory").empty());
}

TEST(StockScreen, ThePageAndItsCountsInBothLanguagesAndThemes) {
  ASSERT_TRUE(registerFonts());
  StockScreenRig s({stockRegister("r1", "demo-loc-1", "Main shop"), stockRegister("r3", "loc-2", "Store room")});
  test::inEachLook(QSize(1366, 860), [&](QWidget& window, const QString& tag) {
    auto* page = new StockScreen(*s.rig.container, &window);
    page->resize(window.size());
    page->show();
    ASSERT_TRUE(spinUntil([&] { return page->rows()->rowCount() > 0; }));
    test::saveScreenshot(window, QStringLiteral("stock_screen_") + tag);

    auto answer = std::make_unique<DialogAnswer>();
    const std::vector<test::FakeRequest> lists = s.to("/api/v1/app/inventory");
    ASSERT_FALSE(lists.empty());
    api::StockLevelDto level;
    level.productName = QStringLiteral("Sonali Basmati rice");
    level.variantName = QStringLiteral("5 kg");
    level.locationId = QStringLiteral("demo-loc-1");
    level.quantity = 4;
    auto* set = new SetCountDialog(&window, *s.rig.container, level, answer.get(), std::make_shared<bool>(false));
    set->show();
    test::saveScreenshot(*set, QStringLiteral("set_count_") + tag);
    delete set;

    auto* scan = new ScanCountDialog(&window, *s.rig.container, QStringLiteral("demo-loc-1"), answer.get(),
                                     std::make_shared<bool>(false));
    scan->show();
    test::saveScreenshot(*scan, QStringLiteral("scan_count_empty_") + tag);
    const QString sku = page->rows()->rowAt(0).cells[0].sub->section(QStringLiteral(" · "), 0, 0);
    for (const QString& code : {sku, sku, QStringLiteral("NO-SUCH-CODE")}) {
      scan->field()->setText(code);
      QTest::keyClick(scan->field(), Qt::Key_Return);
      EXPECT_TRUE(scan->field()->text().isEmpty());
      ASSERT_TRUE(spinUntil([&] { return !scan->count()->lines().empty(); }));
    }
    ASSERT_TRUE(spinUntil([&] { return !scan->count()->note().isEmpty(); }));
    EXPECT_EQ(scan->count()->lines().size(), 1u);
    EXPECT_EQ(scan->count()->units(), 2);
    EXPECT_TRUE(scan->saveButton()->isEnabled());
    test::saveScreenshot(*scan, QStringLiteral("scan_count_") + tag);
    delete scan;
    delete page;
  });
}

}  // namespace
}  // namespace ivrelt
