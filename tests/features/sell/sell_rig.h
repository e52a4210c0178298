#pragma once
// The till of tests/features/till over the fake service, with this device's print service
// scripted and the English texts: what the sell screen's parts run against.
#include <QTemporaryDir>

#include <memory>

#include "app/gate/app_gate.h"
#include "app/settings/device_settings.h"
#include "core/api/generated/models/config.h"
#include "core/platform/platform_services.h"
#include "core/platform/url_launcher.h"
#include "features/printing/fake_printing.h"
#include "features/till/till_rig.h"
#include "l10n/strings.h"
#include "support/fake_service.h"

namespace ivrelt::test {

inline constexpr char kRegistersPath[] = "/api/v1/app/pos/registers";

// The browser: records what it was asked to open.
class RecordingLauncher final : public platform::UrlLauncher {
 public:
  bool openUrl(const QUrl& url) override {
    opened.push_back(url);
    return true;
  }
  std::vector<QUrl> opened;
};

class SellWorld {
 public:
  // `shop`: the active shop of the session, the tenant the tests open.
  explicit SellWorld(const QString& shop = QStringLiteral("shop-a")) {
    service.on("GET", kCataloguePath, FakeAnswer::json(Json::array()));
    service.on("GET", kProductsPath, FakeAnswer::json(Json::array()));
    auto fake = std::make_unique<FakePrinting>();
    printing = fake.get();
    services.add(std::move(fake));
    auto browser = std::make_unique<RecordingLauncher>();
    launcher = browser.get();
    services.add(std::move(browser));
    world = std::make_unique<TillWorld>(service.baseUrl(), dir.filePath(QStringLiteral("sell.sqlite")));
    // The same run with the print service and the texts added.
    std::vector<Override> overrides{
        override(databaseProvider, world->db),
        override(posApiProvider, world->pos),
        override(apiProvider, world->app),
        override(tillSchedulerProvider, std::shared_ptr<Scheduler>(world->scheduler)),
        override(tillTraceProvider, TillTrace{}),
        override(clockSkewProvider, std::chrono::milliseconds(0)),
        override(platformServicesProvider, &services),
        override(stringsProvider, PosStrings(QStringLiteral("en"))),
        override(activeShopIdProvider, std::optional<QString>(shop)),
        overrideWith(appConfigProvider,
                     [d = dashboard](Ref&) -> QCoro::Task<std::optional<api::AppConfigDto>> {
                       api::AppConfigDto config;
                       config.dashboardUrl = *d;
                       co_return config;
                     }),
        overrideWith(posContextProvider, [h = world->holder] { return std::make_shared<FixedContextController>(h); })};
    world->container = std::make_unique<ProviderContainer>(std::move(overrides));
  }

  bool open(const PosContext& context) {
    if (!world->open(context)) return false;
    if (!spinUntil([&] { return !world->till().syncRunning(); })) return false;
    world->till().setRegister(QStringLiteral("reg-1"));
    return true;
  }
  ProviderContainer& container() { return *world->container; }
  TillController& till() { return world->till(); }
  const TillState& state() { return world->state(); }

  FakeService service;
  QTemporaryDir dir;
  platform::PlatformServices services;
  FakePrinting* printing = nullptr;
  RecordingLauncher* launcher = nullptr;
  // The app configuration's dashboard address.
  std::shared_ptr<std::optional<QString>> dashboard = std::make_shared<std::optional<QString>>();
  std::unique_ptr<TillWorld> world;
};

}  // namespace ivrelt::test
