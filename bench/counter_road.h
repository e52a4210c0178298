#pragma once
// The cashier's road to the till in the program's app library against the demo service: sign
// in, pick the trading shop, open the front counter's shift from the registers page and take its
// "sell" to the till screen the app frame builds. Shared by the benches that measure the till
// in the real app.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <cstdio>

#include "app/pos_app.h"
#include "app/registry/feature_registry.h"
#include "app/router/router_provider.h"
#include "app/router/router_view.h"
#include "core/config/app_env.h"
#include "core/db/app_database.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/platform/platform_services.h"
#include "core/providers.h"
#include "core/state/provider_container.h"
#include "demo_data.h"
#include "demo_shop.h"
#include "features/pos/public/pos_context_controller.h"
#include "features/register_features.h"
#include "features/sell/ui/till_screen.h"
#include "features/shifts/public/shift_dialogs.h"
#include "features/shifts/ui/shift_screen.h"
#include "support/coro.h"
#include "support/register_cards.h"

namespace ivrelt::bench {

// The program's app as its entry point builds it (every feature, the root container, a real
// SQLite file, in English), on the service at `port`, shown in a 1366×800 window.
struct RealApp {
  platform::PlatformServices services;
  std::shared_ptr<AppDatabase> database;
  std::unique_ptr<ProviderContainer> container;
  std::unique_ptr<PosApp> app;

  void start(int port, const QString& databasePath) {
    AppEnv env;
    env.flavor = Flavor::prod;
    env.apiBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(port);
    env.version = QStringLiteral("1.1.5");
    env.buildNumber = QStringLiteral("10");
    env.userAgent = QStringLiteral("IvreltPOS/1.1.5 (Linux; bench)");
    env.platform = QStringLiteral("linux");
    services.add(std::make_unique<platform::InMemorySecureStorage>());
    database = std::make_shared<AppDatabase>(databasePath);
    test::run(database->setPref(QStringLiteral("locale"), QStringLiteral("en")));
    auto features = std::make_shared<FeatureRegistry>();
    registerFeatures(*features);
    container = makeRootContainer(env, database, &services, std::move(features));
    app = std::make_unique<PosApp>(*container);
    app->resize(1366, 800);
    app->show();
    app->activateWindow();
  }
  // The app first, then what it stands on.
  void stop() {
    app.reset();
    container.reset();
    database.reset();
  }
};

class CounterRoad {
 public:
  CounterRoad(PosApp& app, ProviderContainer& container) : app_(app), container_(container) {}

  QWidget* page() const { return app_.routerView()->currentPage(); }
  QString location() const { return container_.read(routerProvider)->location(); }
  const PosContext* context() const { return container_.read(posContextProvider).valueOrPrevious(); }

  bool atSignIn() const { return location() == QStringLiteral("/sign-in") && page() && page()->isVisible(); }

  // Up to the registers page with the front counter's shift open; `sell()` then opens the till.
  bool toRegisters() {
    using namespace std::chrono_literals;
    auto* identifier = page()->findChild<QLineEdit*>(QStringLiteral("identifier"));
    auto* password = page()->findChild<QLineEdit*>(QStringLiteral("password"));
    if (!identifier || !password) return fail("no sign-in fields");
    QTest::keyClicks(identifier, QString::fromLatin1(demo::kDemoIdentifier));
    QTest::keyClicks(password, QString::fromLatin1(demo::kDemoPassword));
    QTest::keyClick(password, Qt::Key_Return);
    if (!test::spinUntil([&] { return location() == QStringLiteral("/home"); }, 30s)) return fail("not signed in");
    test::run(container_.notifier(sessionProvider).selectShop(QString::fromLatin1(demo::kDemoShop)));
    if (!test::spinUntil([&] {
          const PosContext* c = context();
          return c && c->tenantId == QLatin1String(demo::kDemoShop) && !c->registers.empty();
        }))
      return fail("no counter context");

    container_.read(routerProvider)->go(QStringLiteral("/pos/shift"));
    test::spinUntil([&] {
      shifts_ = location() == QStringLiteral("/pos/shift") ? qobject_cast<ShiftScreen*>(page()) : nullptr;
      return shifts_ && shifts_->isVisible();
    });
    if (!shifts_) return fail("no registers page");
    QPushButton* openShift = nullptr;
    test::spinUntil([&] {
      return (openShift = test::shownCardButton(*shifts_, QStringLiteral("Front counter"), "cardOpenShift")) != nullptr;
    });
    if (!openShift) return fail("no shift to open");
    openShift->click();
    OpenShiftDialog* dialog = nullptr;
    test::spinUntil([&] { return (dialog = app_.window()->findChild<OpenShiftDialog*>()) != nullptr; });
    if (!dialog) return fail("no shift dialog");
    QTest::keyClicks(dialog->amountField(), QStringLiteral("2000"));
    test::spinUntil([&] { return dialog->actionButton()->isEnabled(); });
    dialog->actionButton()->click();
    if (!test::spinUntil([&] {
          const PosContext* c = context();
          return c && !c->registers.empty() && c->registers[0].openSession.has_value();
        }))
      return fail("the shift did not open");
    test::spinUntil([&] {
      return (sell_ = test::shownCardButton(*shifts_, QStringLiteral("Front counter"), "cardSell")) != nullptr;
    });
    if (!sell_) return fail("no sell button");
    return true;
  }

  // Presses the front counter's "sell"; the till screen once it shows, or null.
  TillScreen* sell() {
    sell_->click();
    TillScreen* screen = nullptr;
    test::spinUntil([&] {
      screen = location() == QStringLiteral("/pos/sell") ? qobject_cast<TillScreen*>(page()) : nullptr;
      return screen && screen->isVisible();
    });
    if (!screen) fail("no till");
    return screen;
  }

  static bool fail(const char* why) {
    std::printf("failed: %s\n", why);
    std::fflush(stdout);
    return false;
  }

 private:
  PosApp& app_;
  ProviderContainer& container_;
  ShiftScreen* shifts_ = nullptr;
  QPushButton* sell_ = nullptr;
};

}  // namespace ivrelt::bench
