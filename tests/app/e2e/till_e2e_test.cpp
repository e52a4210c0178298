// The real app library offscreen against the demo service on 127.0.0.1, as a cashier's first
// day goes: sign in, pick the shop, open a shift, scan a code, take cash and give change, print
// the receipt (a PDF through the print service, read back), the sale recorded once; then the
// service goes away, the same road queues the sale, the service comes back and the queue drains
// into one more sale.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pos_app.h"
#include "app/registry/feature_registry.h"
#include "app/router/router_provider.h"
#include "app/router/router_view.h"
#include "app/settings/device_settings.h"
#include "core/db/app_database.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/platform/platform_services.h"
#include "core/platform/qt_platform_services.h"
#include "core/platform/qt_printing.h"
#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "demo_data.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/printing/pdf_read_back.h"
#include "features/register_features.h"
#include "features/sell/ui/category_tree.h"
#include "features/sell/ui/till_screen.h"
#include "features/shifts/public/shift_dialogs.h"
#include "features/shifts/ui/shift_screen.h"
#include "features/till/model/till_controller.h"
#include "features/till/ui/done_panel.h"
#include "features/till/ui/pay_panel.h"
#include "support/coro.h"
#include "support/fake_service.h"
#include "support/register_cards.h"

namespace ivrelt {
namespace {

using test::run;
using test::spinUntil;
using namespace std::chrono_literals;

class TillEndToEnd : public ::testing::Test {
 protected:
  TillEndToEnd() {
    // A given port, so that the service can come back on it while the connections of its first
    // run linger: the port is one the system handed out a moment ago.
    port_ = test::FakeService().port();
    service_.emplace(port_);
    shop_ = demo::scriptDemo(*service_);
    services_.add(std::make_unique<platform::InMemorySecureStorage>());
    // The system's print service with its dialog answered as "print to file": each job's PDF
    // lands in the test's folder.
    services_.add(std::make_unique<platform::QtPrinting>(nullptr, [this](QPrinter& printer, QWidget*) {
      const QString path = dir_.filePath(QStringLiteral("print-%1.pdf").arg(printed_.size() + 1));
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(path);
      printed_.push_back(path);
      return true;
    }));
  }
  ~TillEndToEnd() override {
    app_.reset();
    container_.reset();
    database_.reset();
    test::drainEvents();
  }

  void start() {
    ASSERT_TRUE(registerFonts());
    AppEnv env;
    env.flavor = Flavor::prod;
    env.apiBaseUrl = service_->baseUrl();
    env.version = QStringLiteral("1.1.5");
    env.buildNumber = QStringLiteral("10");
    env.userAgent = QStringLiteral("IvreltPOS/1.1.5 (Linux; test)");
    env.platform = QStringLiteral("linux");
    database_ = std::make_shared<AppDatabase>(dir_.filePath(QStringLiteral("ivrelt_pos.sqlite")));
    run(database_->setPref(QStringLiteral("locale"), QStringLiteral("en")));
    auto features = std::make_shared<FeatureRegistry>();
    registerFeatures(*features);
    container_ = makeRootContainer(env, database_, &services_, std::move(features));
    app_ = std::make_unique<PosApp>(*container_);
    app_->resize(1366, 800);
    app_->show();
    app_->activateWindow();
  }

  // The service stops answering: every connection is refused until it comes back on its port,
  // with the shop as it was.
  void serviceGoes() { service_.reset(); }
  void serviceComesBack() {
    service_.emplace(port_);
    demo::scriptDemo(*service_, shop_);
  }

  QWidget* page() const { return app_->routerView()->currentPage(); }
  QString location() const { return container_->read(routerProvider)->location(); }
  void go(const char* path) { container_->read(routerProvider)->go(QString::fromLatin1(path)); }
  template <class Screen>
  Screen* reach(const char* path) {
    Screen* screen = nullptr;
    spinUntil([&] {
      screen = location() == QLatin1String(path) ? qobject_cast<Screen*>(page()) : nullptr;
      return screen != nullptr && screen->isVisible();
    });
    return screen;
  }
  const TillState& till() const { return container_->read(tillProvider); }
  std::vector<QueuedSale> queued() { return run(database_->queued(QString::fromLatin1(demo::kDemoShop))); }
  const PosContext* context() const { return container_->read(posContextProvider).valueOrPrevious(); }

  // The first item the till can sell by its barcode: in stock, no serial to ask for.
  const demo::DemoItem& scannable() const {
    for (const auto& item : shop_->catalogue().items)
      if (item.barcode && !item.trackSerials && item.tracked && item.stock > 5 && item.price < 90000) return item;
    return shop_->catalogue().items.front();
  }

  // A scanner that types into the till's search field: the code, then Enter.
  void scanIntoSearch(TillScreen* screen, const std::string& code) {
    QLineEdit* search = screen->searchField();
    search->setFocus();
    QTest::keyClicks(search, QString::fromStdString(code));
    QTest::keyClick(search, Qt::Key_Return);
  }

  // Enter in the emptied search field opens the pay panel; once the bill is priced its cash row
  // holds the focus, takes `cash` and Enter.
  PayPanel* payCash(TillScreen* screen, const QString& cash) {
    EXPECT_TRUE(spinUntil([&] { return screen->searchField()->text().isEmpty(); })) << "the field emptied";
    QTest::keyClick(screen->searchField(), Qt::Key_Return);
    PayPanel* pay = nullptr;
    QLineEdit* field = nullptr;
    EXPECT_TRUE(spinUntil([&] {
      pay = qobject_cast<PayPanel*>(screen->rightPanel());
      field = pay && pay->state().quote ? pay->amountField(1) : nullptr;
      return field != nullptr && field->isVisible();
    })) << "the pay panel with its cash row";
    if (!field) return nullptr;
    EXPECT_TRUE(spinUntil([&] { return field->hasFocus(); }, 2s))
        << "the cash row lost the focus to "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    // Where the focus went astray, the cashier clicks into the cash row and goes on.
    if (!field->hasFocus()) QTest::mouseClick(field, Qt::LeftButton);
    field->selectAll();
    QTest::keyClicks(field, cash);
    QTest::keyClick(field, Qt::Key_Return);
    return pay;
  }

  DonePanel* donePanel(TillScreen* screen) {
    DonePanel* done = nullptr;
    spinUntil([&] { return (done = qobject_cast<DonePanel*>(screen->rightPanel())) != nullptr; });
    return done;
  }

  // Prints from the done panel and reads the PDF back: one 80 mm roll page with print on it.
  void printFromDone(DonePanel* done, const QString& name) {
    const size_t before = printed_.size();
    auto* print = done->findChild<BusyButton*>(QStringLiteral("donePrint"));
    ASSERT_NE(print, nullptr);
    print->click();
    ASSERT_TRUE(spinUntil([&] { return printed_.size() > before && QFile(printed_.back()).size() > 0; }, 15s))
        << "no receipt reached the print service";
    QFile file(printed_.back());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    test::ReadPdf pdf(file.readAll());
    ASSERT_EQ(pdf.pages(), 1);
    EXPECT_NEAR(pdf.pagePoints(0).width(), 80 * 72.0 / 25.4, 1.0) << "an 80 mm roll";
    EXPECT_GT(pdf.pagePoints(0).height(), pdf.pagePoints(0).width());
    const QImage page = pdf.render(0, 1.0);
    QDir().mkpath(QStringLiteral(IVRELT_SCREENSHOT_DIR));
    pdf.render(0, 2.0).save(QStringLiteral(IVRELT_SCREENSHOT_DIR "/") + name + QStringLiteral(".png"));
    int dark = 0;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) dark += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
    EXPECT_GT(dark, 500) << "the receipt has print on it";
  }

  // Signs in, picks the trading shop, opens the front counter's shift from the registers page
  // and takes its "sell" to the till, whose catalogue then is on this device.
  TillScreen* openTill() {
    TillScreen* screen = nullptr;
    [&] {
      // Sign in and pick the shop.
      ASSERT_TRUE(spinUntil([&] { return location() == QStringLiteral("/sign-in") && page() != nullptr; }));
      auto* identifier = page()->findChild<QLineEdit*>(QStringLiteral("identifier"));
      auto* password = page()->findChild<QLineEdit*>(QStringLiteral("password"));
      ASSERT_TRUE(identifier && password);
      QTest::keyClicks(identifier, QString::fromLatin1(demo::kDemoIdentifier));
      QTest::keyClicks(password, QString::fromLatin1(demo::kDemoPassword));
      QTest::keyClick(password, Qt::Key_Return);
      ASSERT_TRUE(spinUntil([&] { return location() == QStringLiteral("/home"); })) << location().toStdString();
      run(container_->notifier(sessionProvider).selectShop(QString::fromLatin1(demo::kDemoShop)));
      ASSERT_TRUE(spinUntil([&] {
        const PosContext* c = context();
        return c && c->tenantId == QLatin1String(demo::kDemoShop) && c->registers.size() == 2;
      }));

      // Open the shift on the front counter from the registers page, with 2,000 in the drawer.
      go("/pos/shift");
      ShiftScreen* shifts = reach<ShiftScreen>("/pos/shift");
      ASSERT_NE(shifts, nullptr) << location().toStdString();
      QPushButton* openShift = nullptr;
      ASSERT_TRUE(spinUntil([&] {
        return (openShift = test::shownCardButton(*shifts, QStringLiteral("Front counter"), "cardOpenShift")) != nullptr;
      }));
      openShift->click();
      OpenShiftDialog* dialog = nullptr;
      ASSERT_TRUE(spinUntil([&] { return (dialog = app_->window()->findChild<OpenShiftDialog*>()) != nullptr; }));
      QTest::keyClicks(dialog->amountField(), QStringLiteral("2000"));
      ASSERT_TRUE(spinUntil([&] { return dialog->actionButton()->isEnabled(); }));
      dialog->actionButton()->click();
      ASSERT_TRUE(spinUntil([&] {
        const PosContext* c = context();
        return c && c->registers[0].openSession.has_value();
      })) << "the counter context sees the shift";

      // The register's "sell" takes the till to the front counter, whose catalogue comes to this device.
      QPushButton* sell = nullptr;
      ASSERT_TRUE(spinUntil([&] {
        return (sell = test::shownCardButton(*shifts, QStringLiteral("Front counter"), "cardSell")) != nullptr;
      }));
      sell->click();
      screen = reach<TillScreen>("/pos/sell");
      ASSERT_NE(screen, nullptr) << location().toStdString();
      // The window has the keyboard again once the shift's dialog is gone, as on a desktop.
      app_->activateWindow();
      ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == app_.get(); }));
      ASSERT_TRUE(spinUntil([&] { return till().registerId == QStringLiteral("demo-reg-1") && till().catalogue; }));
    }();
    return screen;
  }

  QTemporaryDir dir_;
  std::optional<test::FakeService> service_;
  int port_ = 0;
  std::shared_ptr<demo::DemoShop> shop_;
  platform::PlatformServices services_;
  std::vector<QString> printed_;
  std::shared_ptr<AppDatabase> database_;
  std::unique_ptr<ProviderContainer> container_;
  std::unique_ptr<PosApp> app_;
};

TEST_F(TillEndToEnd, ASaleForCashIsRecordedOncePrintedAndAnOfflineSaleDrainsWhenTheServiceComesBack) {
  start();
  TillScreen* screen = openTill();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(till().catalogue->size(), static_cast<qsizetype>(shop_->catalogue().items.size()));
  // The shop has sold at its counter before: no first-run card, once the card knows it.
  auto* firstRun = screen->findChild<QWidget*>(QStringLiteral("tillFirstRun"));
  ASSERT_NE(firstRun, nullptr);
  spinUntil([&] { return !firstRun->isVisible(); }, 2s);
  EXPECT_FALSE(firstRun->isVisible()) << "the first-run card over a shop with sales";

  // Scan, pay 1,000 in cash, give the change.
  const demo::DemoItem& item = scannable();
  scanIntoSearch(screen, *item.barcode);
  ASSERT_TRUE(spinUntil([&] { return till().cart.lines.size() == 1; })) << "the scanned item on the bill";
  EXPECT_EQ(till().cart.lines[0].variantId.toStdString(), item.variantId);
  ASSERT_NE(payCash(screen, QStringLiteral("1000")), nullptr);
  ASSERT_TRUE(spinUntil([&] { return till().panel == TillPanel::done && till().done; }, 10s));
  EXPECT_EQ(till().done->kind, DoneKind::sale);
  EXPECT_EQ(till().done->change.toStdString(), demo::moneyText(100000 - item.price));
  const std::vector<demo::DemoShop::RecordedSale> sold = shop_->sales(demo::kDemoShop);
  ASSERT_EQ(sold.size(), 1u);
  EXPECT_EQ(sold[0].requests, 1);
  EXPECT_EQ(sold[0].grandTotal, item.price);
  EXPECT_EQ(sold[0].change, 100000 - item.price);
  EXPECT_EQ(till().done->orderNumber.value_or(QString()).toStdString(), sold[0].orderNumber);

  // The receipt, from the done panel, through the print service to a PDF.
  DonePanel* done = donePanel(screen);
  ASSERT_NE(done, nullptr);
  printFromDone(done, QStringLiteral("till-e2e-receipt"));
  EXPECT_EQ(shop_->sales(demo::kDemoShop).size(), 1u) << "printing records nothing";

  // Offline: the lookup cannot reach the service, the till finds the code on this device, the
  // sale is queued under its key and its provisional receipt prints.
  done->newSaleButton()->click();
  ASSERT_TRUE(spinUntil([&] { return till().panel == TillPanel::bill; }));
  serviceGoes();
  scanIntoSearch(screen, *item.barcode);
  ASSERT_TRUE(spinUntil([&] { return till().cart.lines.size() == 1; }, 10s)) << "found on this device";
  EXPECT_FALSE(till().online);
  ASSERT_NE(payCash(screen, QStringLiteral("500")), nullptr);
  ASSERT_TRUE(spinUntil([&] { return till().panel == TillPanel::done && till().done; }, 10s));
  EXPECT_EQ(till().done->kind, DoneKind::queued);
  const std::vector<QueuedSale> waiting = queued();
  ASSERT_EQ(waiting.size(), 1u);
  done = donePanel(screen);
  ASSERT_NE(done, nullptr);
  printFromDone(done, QStringLiteral("till-e2e-provisional-receipt"));
  EXPECT_EQ(shop_->sales(demo::kDemoShop).size(), 1u);

  // Back: the till's probe finds the service, the queue drains into one sale under the queued key.
  serviceComesBack();
  ASSERT_TRUE(spinUntil([&] { return till().online && queued().empty(); }, 40s)) << "the queue drains";
  const std::vector<demo::DemoShop::RecordedSale> after = shop_->sales(demo::kDemoShop);
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[1].key, waiting[0].id.toStdString());
  EXPECT_EQ(after[1].requests, 1);
  EXPECT_EQ(after[1].grandTotal, item.price);
  EXPECT_EQ(shop_->refusedSales(), 0u);
}

// The demo shop's till with a bill of ten lines, the grid and the category tree beside it, in
// both languages and both themes.
TEST_F(TillEndToEnd, ScreenshotsOfATenLineBillWithTheGridAndTheTreeInBothLanguagesAndThemes) {
  start();
  app_->resize(1680, 945);
  TillScreen* screen = openTill();
  ASSERT_NE(screen, nullptr);
  // Goods from across the shelves, in both scripts.
  qsizetype lines = 0;
  const auto& items = shop_->catalogue().items;
  for (size_t i = 0; i < items.size() && lines < 10; i += 23) {
    const demo::DemoItem& item = items[i];
    if (!item.barcode || item.trackSerials || !item.tracked || item.stock < 3) continue;
    scanIntoSearch(screen, *item.barcode);
    ++lines;
    ASSERT_TRUE(spinUntil([&] { return till().cart.lines.size() == lines; })) << item.sku;
  }
  ASSERT_EQ(lines, 10);
  QDir().mkpath(QStringLiteral(IVRELT_SCREENSHOT_DIR));
  for (const char* locale : {"en", "bn"}) {
    run(container_->notifier(deviceSettingsProvider).setLocale(QString::fromLatin1(locale)));
    for (const ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
      run(container_->notifier(deviceSettingsProvider).setThemeMode(mode));
      // Let the product list and the tree settle after the change.
      spinUntil([] { return false; }, 400ms);
      const QString name = QStringLiteral("till-demo-bill-") + (mode == ThemeMode::dark ? u"dark-"_qs : QString()) +
                           QLatin1String(locale);
      ASSERT_TRUE(app_->grab().save(QStringLiteral(IVRELT_SCREENSHOT_DIR "/") + name + QStringLiteral(".png")));
    }
  }
  EXPECT_TRUE(screen->tree()->isVisible()) << "the tree at this width";
}

}  // namespace
}  // namespace ivrelt
