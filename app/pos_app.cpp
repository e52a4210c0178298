#include "app/pos_app.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>
#include <QSysInfo>
#include <QVBoxLayout>

#include "app/auth/auth_screens.h"
#include "app/registry/feature_registry.h"
#include "app/router/router.h"
#include "app/router/router_provider.h"
#include "app/router/router_view.h"
#include "app/settings/desktop_scheme.h"
#include "app/settings/device_settings.h"
#include "app/shell/frame_screens.h"
#include "app/shell/shell_model.h"
#include "core/async/signal_wait.h"
#include "core/config/build_config.h"
#include "core/db/app_database.h"
#include "core/observability/error_reporter_provider.h"
#include "core/platform/platform_services.h"
#include "core/platform/test_hooks.h"
#include "core/platform/window_manager.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/live.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"

namespace ivrelt {

QString windowsProductName(const QString& productName) {
  if (productName.isEmpty()) return QStringLiteral("Windows");
  if (!productName.startsWith(QStringLiteral("Windows"))) return QStringLiteral("Windows ") + productName;
  return productName;
}

MachineIdentity machineIdentity() {
  // What the network stack's local host name returns too.
  const QString host = QSysInfo::machineHostName();
#ifdef Q_OS_WIN
  const QString product = QSysInfo::prettyProductName();
  return {windowsProductName(product), host};
#else
  const QString product = QSysInfo::prettyProductName();
  return {product.isEmpty() ? QStringLiteral("Linux") : product, host};
#endif
}

AppEnv buildAppEnv(const MachineIdentity& machine) {
  AppEnv env;
  env.flavor = flavorFromName(QString::fromUtf8(build::kFlavor));
  env.apiBaseUrl = AppEnv::defaultApiBaseUrl(env.flavor);
  env.version = QString::fromUtf8(build::kVersion);
  env.buildNumber = QString::fromUtf8(build::kBuildNumber);
  env.userAgent = AppEnv::buildUserAgent(machine.first, machine.second, env.version);
  env.platform = AppEnv::currentPlatform();
  return env;
}

std::unique_ptr<ProviderContainer> makeRootContainer(AppEnv env, std::shared_ptr<AppDatabase> database,
                                                     platform::PlatformServices* services,
                                                     std::shared_ptr<const FeatureRegistry> features) {
  // The screens reach the container they live in; it exists before any screen is built.
  auto self = std::make_shared<ProviderContainer*>(nullptr);
  std::vector<Override> overrides;
  overrides.push_back(override(appEnvProvider, std::move(env)));
  overrides.push_back(override(databaseProvider, std::move(database)));
  overrides.push_back(override(platformServicesProvider, services));
  overrides.push_back(override(featureRegistryProvider, features));
  overrides.push_back(overrideWith(routeScreensProvider, [self, features](Ref&) {
    RouteScreens screens;
    addFrameScreens(screens, **self);
    addAuthScreens(screens, **self);
    features->addScreens(screens, **self);
    return screens;
  }));
  // The header's devices button opens the dialog an area gave, over the window it was pressed in.
  if (features->devicesDialog()) {
    overrides.push_back(overrideWith(devicesDialogProvider, [self, features](Ref&) -> DevicesDialogOpener {
      return [self, features](QWidget* parent) { features->devicesDialog()(**self, parent); };
    }));
  }
  // A preference that cannot be read or written is reported like any other unexpected error.
  overrides.push_back(overrideWith(settingsErrorHandlerProvider, [](Ref& ref) -> SettingsErrorHandler {
    std::shared_ptr<ErrorReporter> reporter = ref.read(errorReporterProvider);
    return [reporter](std::exception_ptr error) { reporter->reportUncaught(std::move(error)); };
  }));
  auto container = std::make_unique<ProviderContainer>(std::move(overrides));
  *self = container.get();
  return container;
}

void applyWindowOptions(platform::PlatformServices& services) {
  auto* window = services.get<platform::WindowManager>();
  if (window == nullptr) return;
  window->restore();
  window->setSize(QSize(1366, 800));
  window->centre();
  window->setMinimumSize(QSize(1024, 640));
  window->setTitle(QStringLiteral("Ivrelt"));
}

QCoro::Task<> showWindow(platform::PlatformServices& services, AppDatabase& database, std::function<void()> show) {
  applyWindowOptions(services);
  show();
  auto* window = services.get<platform::WindowManager>();
  if (window != nullptr) window->focus();
  std::optional<QString> fullScreen;
  try {
    fullScreen = co_await database.pref(QStringLiteral("fullscreen"));
  } catch (...) {
    // The settings read the same database and report why it failed.
    co_return;
  }
  // Looked up again: the window may have gone while the database answered.
  window = services.get<platform::WindowManager>();
  if (window != nullptr && fullScreen == QStringLiteral("1")) window->setFullScreen(true);
}

QCoro::Task<> firstPageKnown(std::shared_ptr<Router> router, std::chrono::milliseconds atMost) {
  const QDeadlineTimer deadline(atMost);
  while (router->location().isEmpty() || router->location() == QStringLiteral("/splash")) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
    if (left <= std::chrono::milliseconds::zero()) co_return;
    // The router's view, connected first, has built the new page when this resumes.
    co_await waitForSignal(router.get(), &Router::stateChanged, left);
  }
}

PosApp::PosApp(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), container_(container), scope_(new PosStringsScope(qApp, container.read(stringsProvider))) {
  setObjectName(QStringLiteral("posApp"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Router* router = container.read(routerProvider).get();
  view_ = new RouterView(router, this);
  layout->addWidget(view_);
  watch_ = new Watch(this, container);
  Watch* watch = watch_;
  watch->on(deviceSettingsProvider, [this](const DeviceSettings&) { applySettings(); });
  watch->on(stringsProvider, [this](const PosStrings& strings) {
    const bool changed = strings.locale() != scope_->strings().locale();
    scope_->setStrings(strings);
    // Only now that the scope holds the new strings does every widget show them.
    if (changed) announceLanguageChange();
  });
  if (platform::testHooksEnabled()) {
    // Tests that drive the real program wait for these to know which page a user would see.
    connect(router, &Router::stateChanged, this, [router, last = QString()]() mutable {
      if (router->location() == last) return;
      last = router->location();
      platform::testHookLine("page " + last.toUtf8());
    });
  }
  router->start();
}

PosApp::~PosApp() { delete scope_; }

QLocale formattingLocale(const QString& language) {
  // Latin digits in both languages; Indian grouping beside Bengali texts, as the money
  // helpers write it, and day-month dates either way.
  return language == QLatin1String("bn") ? QLocale(QLocale::English, QLocale::India)
                                         : QLocale(QLocale::English, QLocale::UnitedKingdom);
}

void PosApp::applySettings() {
  const DeviceSettings& settings = container_.read(deviceSettingsProvider);
  const bool bangla = container_.read(stringsProvider).isBangla();
  std::optional<Brightness> desktop;
  if (settings.themeMode == ThemeMode::system) {
    // Asked once, the first time the mode follows the desktop; its answer, whenever it comes,
    // applies the theme again.
    if (!followsDesktop_) {
      followsDesktop_ = true;
      watch_->on(
          desktopSchemeProvider, [this](const std::optional<Brightness>&) { applySettings(); }, false);
    }
    desktop = container_.read(desktopSchemeProvider);
  }
  const Brightness brightness = brightnessFor(settings.themeMode, desktop);
  const QString key = QString::number(static_cast<int>(brightness)) + (bangla ? u'b' : u'e');
  QLocale::setDefault(formattingLocale(settings.locale));
  if (key == appliedTheme_) return;
  appliedTheme_ = key;
  applyTheme(buildTheme(brightness, bangla));
}

}  // namespace ivrelt

#include "moc_pos_app.cpp"
