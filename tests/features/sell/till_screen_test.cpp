// The till screen over the till as the app runs it (a real database file, real HTTP to the fake
// service): opening a shift from the closed-shift card, searching, tapping a tile onto the bill,
// and a scanner's keys arriving at the window while a button has the focus.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <atomic>
#include <string>

#include "core/ui/busy_button.h"
#include "features/printing/model/print_settings.h"
#include "features/sell/model/product_search.h"
#include "features/sell/ui/product_grid.h"
#include "features/sell/ui/till_screen.h"
#include "features/shifts/ui/shift_dialogs.h"
#include "features/till/till_rig.h"
#include "l10n/strings.h"
#include "support/fake_service.h"

using namespace ivrelt;
using namespace ivrelt::test;

namespace {

constexpr char kRegistersPath[] = "/api/v1/app/pos/registers";
constexpr char kLookupPath[] = "/api/v1/app/pos/lookup";

Json screenRegisterJson(bool open) {
  Json r{{"id", "reg-1"},    {"name", "Front till"}, {"locationId", "l1"}, {"locationName", "Main shop"},
         {"isActive", true}, {"todaySales", "0"},    {"todayCount", 0}};
  if (open) {
    r["openSession"] = Json{{"id", "shift-1"},
                            {"registerId", "reg-1"},
                            {"registerName", "Front till"},
                            {"status", "OPEN"},
                            {"openingFloat", "2000"},
                            {"openedAt", "2026-12-15T03:15:00.000Z"},
                            {"openedBy", Json{{"id", "p1"}, {"name", "Rina"}}}};
  }
  return r;
}

Json screenItems(const std::vector<api::CounterItemDto>& items) {
  Json out = Json::array();
  for (const api::CounterItemDto& item : items) out.push_back(item.toJson());
  return out;
}

api::CounterItemDto namedItem(const char* variant, const char* name, const char* price, const char* barcode) {
  api::CounterItemDto item = itemOf(QString::fromLatin1(variant), QString::fromLatin1(price));
  item.name = QString::fromUtf8(name);
  item.barcode = QString::fromLatin1(barcode);
  return item;
}

// The shop's service: one register whose shift is closed until the open-shift request comes.
struct ShopService {
  FakeService service;
  std::atomic<bool> open{false};
  std::vector<api::CounterItemDto> items = {namedItem("v1", "Clay tea cup", "120", "8901001"),
                                            namedItem("v2", "Jute shopping bag", "250", "8901002"),
                                            namedItem("v3", "Brass candle holder", "900", "12345")};
  ShopService() {
    service.on("GET", kCataloguePath, FakeAnswer::json(screenItems(items)));
    service.on("GET", kProductsPath, [this](const FakeRequest& r) {
      std::vector<api::CounterItemDto> found;
      for (const api::CounterItemDto& item : items)
        if (r.query.find("q=") == std::string::npos ||
            (r.query.find("q=cup") != std::string::npos && item.variantId == u"v1"))
          found.push_back(item);
      return FakeAnswer::json(screenItems(found));
    });
    service.on("GET", kLookupPath, [this](const FakeRequest& r) {
      for (const api::CounterItemDto& item : items)
        if (r.query.find("code=" + item.barcode->toStdString()) != std::string::npos)
          return FakeAnswer::json(item.toJson());
      return FakeAnswer::json(Json{{"message", "No product has this code"}}, 404);
    });
    service.on("GET", "/api/v1/app/pos/categories", FakeAnswer::json(Json::array()));
    service.on("GET", kRegistersPath,
               [this](const FakeRequest&) { return FakeAnswer::json(Json::array({screenRegisterJson(open)})); });
    service.on("POST", "/api/v1/app/pos/registers/reg-1/open", [this](const FakeRequest&) {
      open = true;
      Json detail = screenRegisterJson(true)["openSession"];
      detail["cash"] = Json{{"openingFloat", "2000"}, {"cashSales", "0"}, {"payIns", "0"},
                            {"duesCollected", "0"},   {"payOuts", "0"},   {"drops", "0"},
                            {"refunds", "0"},         {"expenses", "0"},  {"expected", "2000"}};
      detail["tenders"] = Json::array();
      detail["movements"] = Json::array();
      detail["salesCount"] = 0;
      detail["salesTotal"] = "0";
      detail["discountTotal"] = "0";
      detail["returnsCount"] = 0;
      detail["locationId"] = "l1";
      return FakeAnswer::json(detail);
    });
  }
  int requestsTo(const std::string& path) const {
    int n = 0;
    for (const FakeRequest& r : service.requests()) n += r.path == path ? 1 : 0;
    return n;
  }
};

PosContext screenShopContext(bool open) {
  PosContext c = contextFor(QStringLiteral("shop-t"), {api::PosRegisterDto::fromJson(screenRegisterJson(open))});
  c.permissions = {QStringLiteral("pos.sell"), QStringLiteral("pos.drawer")};
  c.store.name = QStringLiteral("Dhanmondi Crafts");
  c.posOnly = true;  // no invoice design to fetch
  // The context is written to the offline snapshot after a register reload.
  c.settings.receiptPaper = api::ShopSettingsDtoReceiptPaper::value80;
  c.settings.priceRoundTo = api::ShopSettingsDtoPriceRoundTo::value1;
  return c;
}

struct ScreenRig {
  ShopService shop;
  QTemporaryDir data;
  TillWorld world{shop.service.baseUrl(), data.filePath(QStringLiteral("till.sqlite"))};
  QWidget window;
  TillScreen* screen = nullptr;
  QStringList opened;

  explicit ScreenRig(bool open) {
    shop.open = open;
    // The till's world, and the signed-in shop the register reload checks the context against.
    const std::shared_ptr<ContextHolder> holder = world.holder;
    world.container = std::make_unique<ProviderContainer>(std::vector<Override>{
        override(databaseProvider, world.db), override(posApiProvider, world.pos), override(apiProvider, world.app),
        override(tillSchedulerProvider, std::shared_ptr<Scheduler>(world.scheduler)),
        override(clockSkewProvider, std::chrono::milliseconds(0)),
        override(activeShopIdProvider, std::optional<QString>(QStringLiteral("shop-t"))),
        overrideWith(posContextProvider, [holder] { return std::make_shared<FixedContextController>(holder); })});
    new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
    EXPECT_TRUE(world.open(screenShopContext(open)));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    screen = new TillScreen(
        *world.container, [this](const QString& to) { opened << to; }, &window);
    layout->addWidget(screen);
    window.resize(1280, 800);
    window.show();
    window.activateWindow();
  }
  QStringList gridVariants() const {
    QStringList out;
    for (const ProductGroup& g : screen->grid()->groups()) out << g.first().variantId;
    return out;
  }
};

}  // namespace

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
