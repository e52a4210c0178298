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
#include <QVBoxLayout>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pos_app.h"
#include "app/registry/feature_registry.h"
#include "app/router/router_provider.h"
#include "app/router/router_view.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/async/async.h"
#include "core/db/app_database.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/platform/platform_services.h"
#include "core/platform/qt_platform_services.h"
#include "core/providers.h"
#include "core/ui/busy_button.h"
#include "core/ui/theme_fonts.h"
#include "demo_data.h"
#include "features/pos/model/pos_context_controller.h"
#include "features/printing/model/print_output.h"
#include "features/printing/model/receipt_printing.h"
#include "features/printing/pdf_read_back.h"
#include "features/register_features.h"
#include "features/shifts/ui/shift_dialogs.h"
#include "features/shifts/ui/shift_screen.h"
#include "features/till/model/till_controller.h"
#include "features/till/ui/done_panel.h"
#include "features/till/ui/pay_panel.h"
#include "l10n/strings.h"
#include "support/coro.h"
#include "support/fake_service.h"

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
    side_.reset();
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

  // The till's side of a scan: the service's lookup, or this device's catalogue when the service
  // cannot be reached (the till then goes offline).
  void scan(const std::string& code) {
    const QString registerId = till().registerId.value_or(QString());
    std::optional<api::CounterItemDto> found;
    try {
      found = run(apiCall(container_->read(posApiProvider)->appPosLookup(QString::fromStdString(code), registerId)));
    } catch (const ApiProblem& problem) {
      ASSERT_TRUE(problem.kind() == ApiProblemKind::network || problem.kind() == ApiProblemKind::timeout)
          << problem.toString().toStdString();
      container_->notifier(tillProvider).markOffline();
      ASSERT_TRUE(till().catalogue);
      for (const auto& item : *till().catalogue)
        if (item.barcode == QString::fromStdString(code)) found = item;
    }
    ASSERT_TRUE(found);
    container_->notifier(tillProvider).add(*found);
  }

  // The pay panel beside the bill: its cash row takes `cash` and Enter; the paid callback
  // completes the till as the screen's does.
  PayPanel* payCash(const QString& cash) {
    container_->notifier(tillProvider).goPay();
    EXPECT_EQ(till().panel, TillPanel::pay);
    side_ = std::make_unique<QWidget>();
    new PosStringsScope(side_.get(), PosStrings(QStringLiteral("en")));
    auto* layout = new QVBoxLayout(side_.get());
    ProviderContainer* container = container_.get();
    auto* pay = new PayPanel(
        *container_, *context(), till().registerId.value_or(QString()),
        [container](const DoneInfo& done, bool) { container->notifier(tillProvider).completed(done); }, side_.get());
    layout->addWidget(pay);
    side_->resize(460, 800);
    side_->show();
    side_->activateWindow();
    QLineEdit* field = nullptr;
    EXPECT_TRUE(spinUntil([&] {
      field = pay->amountField(1);
      return field != nullptr && field->hasFocus();
    })) << "the pay panel with its cash row";
    if (!field) return nullptr;
    field->selectAll();
    QTest::keyClicks(field, cash);
    QTest::keyClick(field, Qt::Key_Return);
    return pay;
  }

  // The done panel of the result, printing as the screen's after-payment does: the recorded
  // sale's receipt from the service, or the provisional receipt of a queued one.
  DonePanel* showDone() {
    const DoneInfo done = *till().done;
    ProviderContainer* container = container_.get();
    const PosContext ctx = *context();
    DonePanel::PrintAction print = [container, ctx, done]() -> QCoro::Task<> {
      if (done.orderId) {
        co_await printSaleReceipt(*container, ctx, *done.orderId);
      } else if (done.receipt) {
        ReceiptPrintOptions options;
        options.localNumber = done.localNumber;
        options.provisional = true;
        co_await printReceipt(*container, ctx, *done.receipt, options);
      }
    };
    side_ = std::make_unique<QWidget>();
    new PosStringsScope(side_.get(), PosStrings(QStringLiteral("en")));
    auto* layout = new QVBoxLayout(side_.get());
    auto* panel = new DonePanel(*container_, ctx, done, print, side_.get());
    layout->addWidget(panel);
    side_->resize(460, 800);
    side_->show();
    return panel;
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

  QTemporaryDir dir_;
  std::optional<test::FakeService> service_;
  int port_ = 0;
  std::shared_ptr<demo::DemoShop> shop_;
  platform::PlatformServices services_;
  std::vector<QString> printed_;
  std::shared_ptr<AppDatabase> database_;
  std::unique_ptr<ProviderContainer> container_;
  std::unique_ptr<PosApp> app_;
  std::unique_ptr<QWidget> side_;  // the till's panel beside the app
};

TEST_F(TillEndToEnd, ASaleForCashIsRecordedOncePrintedAndAnOfflineSaleDrainsWhenTheServiceComesBack) {
  start();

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
    for (RegisterCard* card : shifts->findChildren<RegisterCard*>()) {
      bool front = false;
      for (QLabel* label : card->findChildren<QLabel*>())
        front = front || label->text() == QStringLiteral("Front counter");
      auto* button = card->findChild<QPushButton*>(QStringLiteral("cardOpenShift"));
      if (front && button && button->isVisible()) openShift = button;
    }
    return openShift != nullptr;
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
    for (RegisterCard* card : shifts->findChildren<RegisterCard*>()) {
      auto* button = card->findChild<QPushButton*>(QStringLiteral("cardSell"));
      if (button && button->isVisible() && card->findChild<QPushButton*>(QStringLiteral("cardOpenShift"))->isHidden())
        sell = button;
    }
    return sell != nullptr;
  }));
  sell->click();
  ASSERT_TRUE(spinUntil([&] { return location() == QStringLiteral("/pos/sell"); }));
  ASSERT_TRUE(spinUntil([&] { return till().registerId == QStringLiteral("demo-reg-1") && till().catalogue; }));
  EXPECT_EQ(till().catalogue->size(), static_cast<qsizetype>(shop_->catalogue().items.size()));

  // Scan, pay 1,000 in cash, give the change.
  const demo::DemoItem& item = scannable();
  scan(*item.barcode);
  ASSERT_EQ(till().cart.lines.size(), 1);
  EXPECT_EQ(till().cart.lines[0].variantId.toStdString(), item.variantId);
  ASSERT_NE(payCash(QStringLiteral("1000")), nullptr);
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
  DonePanel* done = showDone();
  printFromDone(done, QStringLiteral("till-e2e-receipt"));
  EXPECT_EQ(shop_->sales(demo::kDemoShop).size(), 1u) << "printing records nothing";

  // Offline: the lookup cannot reach the service, the till finds the code on this device, the
  // sale is queued under its key and its provisional receipt prints.
  done->newSaleButton()->click();
  ASSERT_EQ(till().panel, TillPanel::bill);
  serviceGoes();
  scan(*item.barcode);
  ASSERT_EQ(till().cart.lines.size(), 1);
  EXPECT_FALSE(till().online);
  ASSERT_NE(payCash(QStringLiteral("500")), nullptr);
  ASSERT_TRUE(spinUntil([&] { return till().panel == TillPanel::done && till().done; }, 10s));
  EXPECT_EQ(till().done->kind, DoneKind::queued);
  const std::vector<QueuedSale> waiting = queued();
  ASSERT_EQ(waiting.size(), 1u);
  printFromDone(showDone(), QStringLiteral("till-e2e-provisional-receipt"));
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

}  // namespace
}  // namespace ivrelt
