/*
 * Registers factories that build a new screen per call; the start page and the shell share a
 * callback that looks up the router only when invoked.
 */
#include "app/shell/frame_screens.h"

#include "app/auth/auth_frame.h"
#include "app/gate/gate_screen.h"
#include "app/nav/start_screen.h"
#include "app/router/router_provider.h"
#include "app/shell/app_shell.h"

namespace ivrelt {

void addFrameScreens(RouteScreens& screens, ProviderContainer& container) {
  // The stored lambdas copy this pointer, so the container must outlive every use of them.
  ProviderContainer* c = &container;
  auto go = [c](const QString& location) { c->read(routerProvider)->go(location); };
  screens.pages.insert(QStringLiteral("/gate"),
                       [c](const RouteMatch&) { return new AuthFrame(new GateScreen(*c), *c, 440); });
  screens.pages.insert(QStringLiteral("/start"), [c, go](const RouteMatch&) { return new StartScreen(*c, go); });
  screens.appShell = [c, go](const RouteMatch& match, QWidget* childArea) {
    return new AppShell(*c, match, childArea, go);
  };
}

}  // namespace ivrelt
