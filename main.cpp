// The app library's entry point. The host program calls it once, before its event loop runs,
// with its arguments, the platform services and the still hidden main window.
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/pos_app.h"
#include "app/registry/feature_registry.h"
#include "app/router/router_provider.h"
#include "core/api/json.h"
#include "core/async/async.h"
#include "core/async/settled.h"
#include "core/db/app_database.h"
#include "core/db/database_file.h"
#include "core/observability/error_reporter_provider.h"
#include "core/platform/host_context.h"
#include "core/platform/platform_services.h"
#include "core/platform/qt_first_frame.h"
#include "core/platform/stall_phase.h"
#include "core/platform/test_hooks.h"
#include "core/platform/window_manager.h"
#include "core/ui/theme_fonts.h"
#include "features/register_features.h"

namespace ivrelt {
namespace {

// The app reads no command-line arguments; they are kept only for the test hooks.
std::vector<std::string> recordArguments(const platform::HostContext& host) {
  std::vector<std::string> arguments;
  for (int i = 0; i < host.argumentCount; ++i) arguments.emplace_back(host.arguments[i]);
  if (platform::testHooksEnabled()) {
    const Json list = arguments;
    platform::testHookLine("arguments " +
                           QByteArray::fromStdString(list.dump(-1, ' ', false, Json::error_handler_t::replace)));
    QByteArray names;
    for (const auto& name : host.services->names()) names += ' ' + QByteArray::fromStdString(name);
    platform::testHookLine("services" + names);
  }
  return arguments;
}

// Lives until the process ends: the container, the environment and the database are never disposed.
struct Root {
  std::shared_ptr<AppDatabase> database;
  std::unique_ptr<ProviderContainer> container;
};

// Held from namespace scope so that the root stays reachable, as it is meant to, rather than
// looking lost to a leak checker once the start-up coroutine's frame is gone.
Root* appRoot = nullptr;

// Registering a font empties Qt's font caches: the fonts that the first pages do not use wait
// until start-up has settled rather than slow down the page that follows the first frame.
constexpr std::chrono::milliseconds kSettleTime{1000};

// Runs `then` kSettleTime after the window's first frame (or from now when it is on screen).
// A window that is never exposed (started minimised) counts as drawn after kSettleTime.
void afterFirstFrame(QWidget* window, std::function<void()> then) {
  platform::whenFirstFrameDrawn(
      window,
      [window = QPointer<QWidget>(window), then = std::move(then)]() mutable {
        if (window) QTimer::singleShot(kSettleTime, window, std::move(then));
      },
      kSettleTime);
}

QCoro::Task<> start(platform::HostContext host) {
  // Exceptions that escape an event handler go where failed commands go: the debug output until
  // the reporter runs, then the reporter.
  if (host.setEventFailureHandler)
    host.setEventFailureHandler([](std::exception_ptr error) { passUncaught(std::move(error)); });
  platform::setStallPhaseSink(host.markStallPhase);
  recordArguments(host);
  // The service's configuration check, and the TLS set-up (the backend plugin, the TLS library)
  // its request brings, wait until the first page is on screen: the page does not need them.
  holdUntilSettled();
  const AppEnv env = buildAppEnv(machineIdentity());
  // The families of the first pages, before any widget asks for a font; the rest once start-up
  // has settled.
  if (!registerFirstFonts()) qWarning() << "Some bundled fonts could not be loaded";
  auto* root = new Root;
  appRoot = root;
  // Opens on the database's own thread; the first read waits for it.
  root->database = std::make_shared<AppDatabase>();

  auto features = std::make_shared<FeatureRegistry>();
  registerFeatures(*features);
  root->container = makeRootContainer(env, root->database, host.services, std::move(features));
  std::shared_ptr<ErrorReporter> reporter = root->container->read(errorReporterProvider);
  // A run that ends in terminate leaves its report beside the database, sent at the next start.
  reporter->setCrashFile(
      QDir(DatabaseFolders::standard().applicationSupport).filePath(QStringLiteral("crash_report.txt")));
  installErrorReporter(*root->container);
  runDetached(reporter->sendPendingCrash());
  // Commands started from buttons end here when they fail.
  setUncaughtErrorHandler([reporter](std::exception_ptr error) { reporter->reportUncaught(std::move(error)); });

  // The content is in place before the window shows, so its first frame is a page: the first
  // one when it is known within two frames, else the splash.
  host.window->setCentralWidget(new PosApp(*root->container));
  const auto reveal = [host] {
    host.contentReady(host.hostData);
    afterFirstFrame(host.window, [] {
      releaseSettled();
      if (!registerFonts()) qWarning() << "Some bundled fonts could not be loaded";
      if (platform::testHooksEnabled()) platform::testHookLine("fonts " + fontFamiliesInUse().join(u", ").toUtf8());
    });
  };
  // The root outlives the event loop on purpose, so its database is closed as the loop ends:
  // what detached work still has queued reaches the file before the process exits, and its
  // thread stops before the program's static objects go.
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [database = root->database] { database->close(); });
  co_await firstPageKnown(root->container->read(routerProvider), kFirstPageWait);
  co_await showWindow(*host.services, *root->database, reveal);
}

QCoro::Task<> startOrLog(platform::HostContext host) {
  // Before the error reporter is installed nothing reports: start-up ends without a page.
  try {
    co_await start(host);
  } catch (const std::exception& e) {
    qCritical().noquote() << "Start-up failed:" << e.what();
  } catch (...) {
    qCritical() << "Start-up failed";
  }
}

}  // namespace
}  // namespace ivrelt

extern "C" Q_DECL_EXPORT int ivreltAppMain(const ivrelt::platform::HostContext* host) {
  if (host == nullptr || host->window == nullptr || host->services == nullptr || host->contentReady == nullptr) {
    return 1;
  }
  // Nothing may escape across the C boundary.
  try {
    ivrelt::startOrLog(*host);
    return 0;
  } catch (...) {
    return 1;
  }
}
