// ivrelt_pos: keeps the program to one instance per user session, opens the main window, loads
// the app library from the "data" folder beside the program and runs the event loop.
#include <QApplication>
#include <QDir>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/heap_arenas.h"
#include "core/platform/host_context.h"
#include "core/platform/platform_services.h"
#include "core/platform/qt_platform_services.h"
#include "host/app_library.h"
#include "host/font_warm_up.h"
#include "host/guarded_application.h"
#include "host/host_arguments.h"
#include "host/host_window.h"
#include "host/session_bus_warm_up.h"
#include "host/single_instance.h"
#include "host/stall_monitor.h"
#include "host/test_commands.h"
#ifdef Q_OS_WIN
#include "host/windows_console.h"
#endif

namespace {

// Relative to the program's own folder, never to the working directory.
constexpr char kAppLibrary[] = IVRELT_APP_LIBRARY;
constexpr char kPrintingModule[] = IVRELT_PRINTING_MODULE;
constexpr char kKeyringModule[] = IVRELT_KEYRING_MODULE;
constexpr char kNetworkModule[] = IVRELT_NETWORK_MODULE;

int fail(const QString& reason) {
  QString line = reason;
  line.replace(QLatin1Char('\n'), QLatin1Char(' '));
  std::fprintf(stderr, "ivrelt_pos: %s\n", line.toLocal8Bit().constData());
  return 1;
}

// Qt would exit the process itself when its platform cannot connect, so look first.
bool hasDisplay() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
  return true;
#endif
}

int cannotLoad(const QString& reason) {
  return fail(QStringLiteral("cannot load the app library %1: %2").arg(QLatin1String(kAppLibrary), reason));
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ivrelt;
  platform::limitHeapArenas();

  // Qt sees only the program's path: every argument belongs to the app.
  char fallbackName[] = "ivrelt_pos";
  char* qtArgv[] = {argc > 0 ? argv[0] : fallbackName, nullptr};
  int qtArgc = 1;

  host::SingleInstance instance;
  if (!instance.claim()) {
    QCoreApplication app(qtArgc, qtArgv);
    instance.bringFirstForward();
    return 0;
  }
#ifdef Q_OS_WIN
  host::setUpConsole();
#endif
  if (!hasDisplay()) return fail(QStringLiteral("no display"));

  // Reading the system's font configuration takes several milliseconds: a thread does it while
  // the window system and the app library load, so that the first text laid out finds it done.
  host::FontConfigWarmUp fonts;
  const std::vector<std::string> arguments = host::commandLineArguments(argc, argv);
  // The app library loads on a thread while Qt sets itself up and connects to the window system,
  // where the program's folder can be known that early; elsewhere once the application exists.
  std::optional<host::AppLibraryLoad> library;
  if (const QString early = host::programFolderBeforeQt(); !early.isEmpty())
    library.emplace(QDir(early).filePath(QString::fromLatin1(kAppLibrary)));
  host::GuardedApplication app(qtArgc, qtArgv);
  // Off unless IVRELT_STALL_MS asks for it.
  const std::unique_ptr<host::StallMonitor> stalls = host::StallMonitor::fromEnvironment();

  // Qt's accessibility bridge waits for the session bus as the event loop starts: the
  // connection is made meanwhile.
  const host::SessionBusWarmUp bus;
  if (!library)
    library.emplace(QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kAppLibrary)));
  if (QString why; !library->wait(&why)) return cannotLoad(why);
  const auto appMain = reinterpret_cast<platform::AppMainFunction>(library->resolve(platform::kAppMainSymbol));
  if (appMain == nullptr) {
    return fail(QStringLiteral("the app library %1 has no entry point %2")
                    .arg(QLatin1String(kAppLibrary), QLatin1String(platform::kAppMainSymbol)));
  }

  // Declared before the window: at the end the window and the app's content in it go first,
  // while the services they may use still exist.
  platform::PlatformServices services;
  host::HostWindow window;
  const QDir programFolder(QCoreApplication::applicationDirPath());
  platform::registerQtPlatformServices(services, &window, programFolder.filePath(QString::fromLatin1(kPrintingModule)),
                                       programFolder.filePath(QString::fromLatin1(kKeyringModule)),
                                       programFolder.filePath(QString::fromLatin1(kNetworkModule)));
  instance.listen([&window] { window.bringToFront(); });
  host::listenForTestCommands(window);

  std::vector<const char*> argumentTexts;
  argumentTexts.reserve(arguments.size());
  for (const auto& a : arguments) argumentTexts.push_back(a.c_str());

  platform::HostContext context;
  context.argumentCount = static_cast<int>(argumentTexts.size());
  context.arguments = argumentTexts.data();
  context.services = &services;
  context.window = &window;
  context.hostData = &window;
  context.contentReady = [](void* hostWindow) { static_cast<host::HostWindow*>(hostWindow)->reveal(); };
  context.setEventFailureHandler = &host::GuardedApplication::setFailureHandler;
  if (stalls) context.markStallPhase = &host::StallMonitor::markPhase;

  // The app lays out its first page's text right away.
  fonts.wait();
  if (const int code = appMain(&context); code != 0) {
    return fail(QStringLiteral("the app did not start (code %1)").arg(code));
  }
  app.exec();
  // Whatever the loop's own code, a run that got this far ends normally. The library stays
  // loaded until the process ends: the app's objects may outlive this function.
  return 0;
}
