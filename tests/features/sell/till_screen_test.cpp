// The till screen over the till as the app runs it (a real database file, real HTTP to the fake
// service): opening a shift from the closed-shift card, searching, tapping a tile onto the bill,
// and a scanner's keys arriving at the window while a button has the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <atomic>
#include <functional>
#include <string>

#include "core/ui/busy_button.h"
#include "core/ui/screen_elements.h"
#include "features/printing/public/print_settings.h"
#include "features/sell/model/offline_search.h"
#include "features/sell/model/product_search.h"
#include "features/sell/ui/product_grid.h"
#include "features/sell/ui/till_screen.h"
#include "features/shifts/public/shift_dialogs.h"
#include "features/till/public/bill_panel.h"
#include "features/till/till_rig.h"
#include "l10n/strings.h"
#include "support/fake_service.h"
#include "till_screen_rig.h"

using namespace ivrelt;
using namespace ivrelt::test;

TEST(TillScreen, OpenAShiftSearchAndTapATileOntoTheBill) {
  ScreenRig rig(false);
  ASSERT_TRUE(spinUntil([&] { return rig.screen->view().shows == TillShows::closedShift; }));
  EXPECT_EQ(rig.screen->view().closedTitle, QStringLiteral("Front till is closed"));
  EXPECT_EQ(rig.shop.requestsTo(kProductsPath), 0) << "no search while no shift is open";
  auto* customer = rig.screen->findChild<QPushButton*>(QStringLiteral("tillCustomer"));
  EXPECT_FALSE(customer->isEnabled());

  rig.screen->findChild<QPushButton*>(QStringLiteral("tillOpenShift"))->click();
  OpenShiftDialog* dialog = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (dialog = rig.window.findChild<OpenShiftDialog*>()) != nullptr; }));
  dialog->amountField()->setText(QStringLiteral("2000"));
  dialog->actionButton()->click();
  ASSERT_TRUE(spinUntil([&] { return rig.screen->view().shows == TillShows::selling; }));
  // The offscreen platform gives the activation back to no window when a dialog closes.
  rig.window.activateWindow();
  EXPECT_TRUE(customer->isEnabled());
  EXPECT_EQ(rig.screen->view().shiftBadge.label, QStringLiteral("Shift open · Rina"));

  // The first search lists everything; typing narrows it.
  ASSERT_TRUE(spinUntil([&] { return rig.gridVariants().size() == 3; }));
  EXPECT_EQ(rig.screen->productArea().shows, ProductsShow::grid);
  EXPECT_FALSE(rig.screen->productArea().chips) << "no categories and no favourites";
  QTest::keyClicks(rig.screen->searchField(), QStringLiteral("cup"));
  ASSERT_TRUE(spinUntil([&] { return rig.gridVariants() == QStringList{QStringLiteral("v1")}; }));

  rig.screen->grid()->tapGroup(0);
  ASSERT_EQ(rig.world.state().cart.lines.size(), 1);
  EXPECT_EQ(rig.world.state().cart.lines.first().variantId, QStringLiteral("v1"));
  EXPECT_TRUE(rig.screen->findChild<QPushButton*>(QStringLiteral("tillNewBill"))->isEnabled());

  // Enter on a code: looked up, added, the field emptied and searched again at once.
  rig.screen->searchField()->setText(QStringLiteral("  ১২৩৪৫ "));
  QTest::keyClick(rig.screen->searchField(), Qt::Key_Return);
  ASSERT_TRUE(spinUntil([&] { return rig.world.state().cart.lines.size() == 2; }));
  EXPECT_EQ(rig.world.state().cart.lines.first().variantId, QStringLiteral("v3"));
  EXPECT_TRUE(rig.screen->searchField()->text().isEmpty());
  EXPECT_TRUE(spinUntil([&] { return QApplication::focusWidget() == rig.screen->searchField(); }))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none") << " "
      << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
}

TEST(TillScreen, AScannerBurstReachesTheLookupWhileAButtonHasTheFocus) {
  ScreenRig rig(true);
  ASSERT_TRUE(spinUntil([&] { return rig.screen->view().shows == TillShows::selling; }));
  ASSERT_TRUE(spinUntil([&] { return rig.gridVariants().size() == 3; }));
  auto* button = rig.screen->findChild<QPushButton*>(QStringLiteral("tillCustomer"));
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
  rig.window.activateWindow();
  button->setFocus();
  ASSERT_TRUE(spinUntil([&] { return QApplication::focusWidget() == button; }));
  QWindow* window = rig.window.windowHandle();
  ASSERT_NE(window, nullptr);

  const auto burst = [&](ulong start) {
    ulong at = start;
    for (const char c : std::string("12345")) {
      for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_0 + (c - '0'), Qt::NoModifier, QString(QChar(c)));
        key.setTimestamp(at);
        QCoreApplication::sendEvent(window, &key);
      }
      at += 10;
    }
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
      QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
      key.setTimestamp(at);
      QCoreApplication::sendEvent(window, &key);
    }
  };
  burst(100000);
  ASSERT_TRUE(spinUntil([&] { return rig.world.state().cart.lines.size() == 1; }));
  EXPECT_EQ(rig.world.state().cart.lines.first().variantId, QStringLiteral("v3"));
  EXPECT_EQ(rig.shop.requestsTo(kLookupPath), 1);
  bool codeSent = false;
  for (const FakeRequest& r : rig.shop.service.requests())
    if (r.path == kLookupPath) codeSent = r.query.find("code=12345") != std::string::npos;
  EXPECT_TRUE(codeSent);
  EXPECT_EQ(clicks, 0) << "the scanner's Enter is no click on the focused button";
  const std::optional<ScanRecord>& last = rig.world.container->read(lastScanProvider);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->code, QStringLiteral("12345"));

  // While a dialog covers the till its keys do nothing.
  QDialog cover(&rig.window);
  cover.open();
  ASSERT_TRUE(spinUntil([] { return QApplication::activeModalWidget() != nullptr; }));
  burst(200000);
  drainEvents();
  spinUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(rig.shop.requestsTo(kLookupPath), 1);
  EXPECT_EQ(rig.world.state().cart.lines.first().quantity, 1);
  cover.reject();
}

// The bill's panel is built after the screen's first frame. What the cashier does before it is
// there is not lost: a tap and a scanner's burst reach the bill, the panel shows both lines,
// and what was typed into the search field stays and narrows the list.
TEST(TillScreen, WhatComesBeforeTheBillIsBuiltIsOnTheBillOnceItShows) {
  ScreenRig rig(true);
  ASSERT_EQ(rig.screen->view().shows, TillShows::selling);
  ASSERT_EQ(rig.screen->rightPanel(), nullptr) << "built after the first frame, not with the screen";
  ASSERT_EQ(rig.screen->findChild<ProductGrid*>(), nullptr) << "the product area too";
  rig.screen->add(rig.shop.items[0], true);
  rig.scanInto(QStringLiteral("12345"), 100'000);
  QTest::keyClicks(rig.screen->searchField(), QStringLiteral("cup"));
  EXPECT_EQ(rig.billVariants(), QStringList{QStringLiteral("v1")}) << "the tap is on the bill at once";

  BillPanel* bill = nullptr;
  ASSERT_TRUE(spinUntil([&] { return (bill = qobject_cast<BillPanel*>(rig.screen->rightPanel())) != nullptr; }));
  ASSERT_TRUE(spinUntil([&] { return rig.world.state().cart.lines.size() == 2; }));
  EXPECT_EQ(rig.billVariants(), (QStringList{QStringLiteral("v3"), QStringLiteral("v1")}));
  ASSERT_TRUE(spinUntil([&] { return bill->linesView()->model()->rowCount() == 2; }));
  EXPECT_TRUE(bill->isVisible());
  EXPECT_TRUE(bill->linesView()->isVisible());
  EXPECT_TRUE(bill->findChild<QLabel*>(QStringLiteral("billTotal"))->text().contains(QStringLiteral("1,020")))
      << bill->findChild<QLabel*>(QStringLiteral("billTotal"))->text().toStdString();
  EXPECT_EQ(rig.screen->searchField()->text(), QStringLiteral("cup"));
  EXPECT_TRUE(spinUntil([&] { return rig.gridVariants() == QStringList{QStringLiteral("v1")}; }));
  EXPECT_TRUE(spinUntil([&] { return rig.screen->grid()->isVisible(); })) << "built into a shown screen, it shows";
}

namespace {

api::CounterItemDto variantOf(const char* variant, const char* product, const char* name) {
  api::CounterItemDto item = itemOf(QString::fromLatin1(variant), QStringLiteral("120"));
  item.productId = QString::fromLatin1(product);
  item.name = QString::fromUtf8(name);
  return item;
}

std::vector<api::CounterItemDto> numbered(const char* prefix, int from, int to) {
  std::vector<api::CounterItemDto> out;
  for (int i = from; i < to; ++i)
    out.push_back(itemOf(QString::fromLatin1(prefix) + QString::number(i), QStringLiteral("50")));
  return out;
}

}  // namespace

// A catalogue swapped for another while the till sells, then read offline: the grid shows the
// new catalogue's first page, grouped by product, as a plain pass over its items gives it.
TEST(TillScreen, AfterACatalogueSwapTheGridShowsTheNewCataloguesFirstPage) {
  const std::vector<api::CounterItemDto> three = {namedItem("v1", "Clay tea cup", "120", "8901001"),
                                                  namedItem("v2", "Jute shopping bag", "250", "8901002"),
                                                  namedItem("v3", "Brass candle holder", "900", "12345")};
  std::vector<api::CounterItemDto> longer = numbered("n", 0, kOfflineSearchLimit + 25);
  std::vector<api::CounterItemDto> shifted = numbered("n", 10, kOfflineSearchLimit + 35);
  struct Case {
    const char* name;
    std::vector<api::CounterItemDto> before;
    std::vector<api::CounterItemDto> after;
  };
  const std::vector<Case> cases = {
      {"to an empty catalogue", three, {}},
      {"from an empty one to one item", {}, {three[1]}},
      {"variants of one product and an item twice",
       three,
       {variantOf("s1", "shirt", "Shirt S"), three[0], variantOf("s2", "shirt", "Shirt M"), three[0],
        variantOf("s3", "shirt", "Shirt L")}},
      {"Bengali names", three, {variantOf("b1", "pb1", "মাটির কাপ"), variantOf("b2", "pb2", "পাটের ব্যাগ"), three[2]}},
      {"items removed and added", three, {three[2], namedItem("v4", "Clay pot", "300", "7700001"), three[0]}},
      {"more items than a page, then others", longer, shifted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenRig rig(true);
    ASSERT_TRUE(spinUntil([&] { return rig.screen->view().shows == TillShows::selling; }));
    for (const auto* items : {&c.before, &c.after}) {
      rig.shop.service.on("GET", kCataloguePath, FakeAnswer::json(screenItems(*items)));
      run(rig.world.till().refreshCatalogue());
      ASSERT_TRUE(rig.world.state().catalogue.has_value());
      ASSERT_EQ(rig.world.state().catalogue->size(), qsizetype(items->size()));
    }
    rig.world.till().markOffline();
    rig.screen->search().reload(true);

    const QList<api::CounterItemDto> after(c.after.begin(), c.after.end());
    QStringList expected;
    for (const ProductGroup& g : groupByProduct(searchOffline(after, QString(), kOfflineSearchLimit)))
      expected << g.first().variantId;
    if (expected.isEmpty()) {
      EXPECT_TRUE(spinUntil([&] { return rig.screen->productArea().shows == ProductsShow::empty; }));
      EXPECT_TRUE(rig.screen->productArea().list.isEmpty());
    } else {
      EXPECT_TRUE(spinUntil([&] { return rig.gridVariants() == expected; }))
          << rig.gridVariants().join(u' ').toStdString() << " against " << expected.join(u' ').toStdString();
    }
  }
}

namespace {

// Counts the restyling of the widgets under `root`: a widget's style sheet set again, or a danger
// look re-polished, sends these to it and to every child.
class RestyleCounter : public QObject {
 public:
  explicit RestyleCounter(QWidget* root) : root_(root) { qApp->installEventFilter(this); }
  ~RestyleCounter() override { qApp->removeEventFilter(this); }
  int count() const { return count_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::StyleChange && type != QEvent::PaletteChange && type != QEvent::FontChange) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && root_->isAncestorOf(widget)) ++count_;
    return false;
  }

 private:
  QWidget* root_;
  int count_ = 0;
};

}  // namespace

// Scans that only add to the bill change no look: the bar, the bill and its labels are not
// restyled for each of them.
TEST(TillScreen, ScansOntoTheBillRestyleNoWidget) {
  ScreenRig rig(true);
  ASSERT_TRUE(spinUntil([&] { return rig.screen->view().shows == TillShows::selling; }));
  ASSERT_TRUE(spinUntil([&] { return rig.gridVariants().size() == 3; }));
  rig.screen->grid()->tapGroup(0);
  ASSERT_EQ(rig.world.state().cart.lines.size(), 1);
  drainEvents();
  RestyleCounter restyled(rig.screen);
  for (int i = 0; i < 5; ++i) {
    rig.screen->grid()->tapGroup(i % 3);
    drainEvents();
  }
  EXPECT_EQ(rig.world.state().cart.lines.size(), 3);
  EXPECT_EQ(restyled.count(), 0);
}

// What the till shows instead of selling, each page made the first time it is needed: no right
// to sell, no active register, a closed shift; then back to selling.
TEST(TillScreen, ThePagesInsteadOfSellingShowWhenNeededAndSellingComesBack) {
  ScreenRig rig(true);
  ASSERT_TRUE(spinUntil([&] { return rig.screen->view().shows == TillShows::selling; }));
  const PosStrings s(QStringLiteral("en"));
  struct Case {
    const char* name;
    std::function<void(PosContext&)> change;
    const char* page;
    QString title;
  };
  const std::vector<Case> cases = {
      {"no right to sell", [](PosContext& c) { c.permissions = {QStringLiteral("pos.drawer")}; }, "tillForbidden",
       s("desk.error.forbidden")},
      {"no active register", [](PosContext& c) { c.registers[0].isActive = false; }, "tillNoRegister",
       s("register.none")},
      {"the shift closed", [](PosContext& c) { c.registers[0].openSession = std::nullopt; }, "tillClosedShift",
       QStringLiteral("Front till is closed")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PosContext changed = screenShopContext(true);
    c.change(changed);
    rig.world.switchTo(changed);
    EmptyState* page = nullptr;
    ASSERT_TRUE(spinUntil([&] {
      page = rig.screen->findChild<EmptyState*>(QString::fromLatin1(c.page));
      return page != nullptr && page->isVisible();
    }));
    EXPECT_EQ(page->title(), c.title);
    EXPECT_FALSE(rig.screen->grid()->isVisible());

    rig.world.switchTo(screenShopContext(true));
    ASSERT_TRUE(spinUntil([&] { return rig.screen->view().shows == TillShows::selling; }));
    EXPECT_TRUE(spinUntil([&] { return rig.screen->grid()->isVisible(); }));
    EXPECT_FALSE(page->isVisible());
  }
  // The page without a register leads to the registers.
  PosContext none = screenShopContext(true);
  none.registers[0].isActive = false;
  rig.world.switchTo(none);
  QPushButton* goTo = nullptr;
  ASSERT_TRUE(spinUntil([&] {
    goTo = rig.screen->findChild<QPushButton*>(QStringLiteral("tillGoToRegisters"));
    return goTo != nullptr && goTo->isVisible();
  }));
  goTo->click();
  EXPECT_EQ(rig.opened, QStringList{QStringLiteral("/pos/shift")});
}
