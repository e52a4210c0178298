#pragma once
// The app object: the root container as the entry point makes it, and the root widget that
// applies the device's theme and language and shows the router's pages.
#include <QLocale>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/config/app_env.h"
#include "core/state/provider_container.h"

class QMainWindow;

namespace ivrelt {

class AppDatabase;
class FeatureRegistry;
class PosStringsScope;
class Router;
class RouterView;
class Watch;
namespace platform {
class PlatformServices;
}

// (operating-system name, machine name), for the user agent only.
using MachineIdentity = std::pair<QString, QString>;
// The Windows product name with "Windows" in front when it lacks it, "Windows" for none.
QString windowsProductName(const QString& productName);
// Never fails: ("Windows", the local host name) when the device information cannot be read.
MachineIdentity machineIdentity();

// The environment of this build: its flavour (prod for a name that matches none), the service
// address fixed by the build, the version and build number, and the user agent.
AppEnv buildAppEnv(const MachineIdentity& machine);

// The locale Qt's own number and date formatting uses for an interface language: Latin digits
// in both, whatever the language of the texts.
QLocale formattingLocale(const QString& language);

// The root container: the environment and the database, the host's services, the features, and
// the screens of the route table (they reach the container they live in).
std::unique_ptr<ProviderContainer> makeRootContainer(AppEnv env, std::shared_ptr<AppDatabase> database,
                                                     platform::PlatformServices* services,
                                                     std::shared_ptr<const FeatureRegistry> features);

// Applies the window options: out of full screen, 1366 by 800 centred on the display under the
// cursor, at least 1024 by 640, titled "Ivrelt". Shown by the host once the content is ready.
void applyWindowOptions(platform::PlatformServices& services);

// Applies the window options, shows the window through `show` and focuses it, and only then
// reads the "fullscreen" preference: "1" switches full screen on, anything else (or a preference
// that cannot be read) leaves the window as it is. The first frame never waits for the database.
QCoro::Task<> showWindow(platform::PlatformServices& services, AppDatabase& database, std::function<void()> show);

// Two frames: as long as the window waits for its first page before it shows the splash.
inline constexpr std::chrono::milliseconds kFirstPageWait{33};

// Resumes once the router shows a page other than the splash (its page is built by then), or
// once `atMost` has passed. The window shows after it: a start whose first page is known at once
// (no session stored, or a gate) draws that page as its first frame, and one that waits for the
// service draws the splash meanwhile.
QCoro::Task<> firstPageKnown(std::shared_ptr<Router> router, std::chrono::milliseconds atMost);

class PosApp : public QWidget {
  Q_OBJECT

 public:
  explicit PosApp(ProviderContainer& container, QWidget* parent = nullptr);
  ~PosApp() override;

  RouterView* routerView() const { return view_; }

 private:
  void applySettings();

  ProviderContainer& container_;
  PosStringsScope* scope_;
  RouterView* view_;
  Watch* watch_;
  QString appliedTheme_;
  bool followsDesktop_ = false;
};

}  // namespace ivrelt
