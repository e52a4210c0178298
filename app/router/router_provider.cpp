/*
 * Wires the router to the app's live state. Each redirect check gathers gate, settings, session
 * and access into a RedirectInput and lets resolveRedirect decide. Listeners on the same four
 * sources share one deferred refresh, and those for settings and access first drop the changes
 * that cannot alter a decision.
 */
#include "app/router/router_provider.h"

#include <QTimer>

#include <optional>

#include "app/gate/app_gate.h"
#include "app/nav/nav_table.h"
#include "app/settings/device_settings.h"
#include "core/access/shop_access.h"
#include "core/observability/error_reporter_provider.h"
#include "core/providers.h"

namespace ivrelt {

namespace {

GateState gateState(const AppGate& gate) {
  if (std::holds_alternative<GateMaintenance>(gate)) return GateState::maintenance;
  if (std::holds_alternative<GateUpdateRequired>(gate)) return GateState::updateRequired;
  return GateState::open;
}

}  // namespace

RedirectInput readRedirectInput(const Ref& ref) {
  RedirectInput in;
  in.gate = gateState(ref.read(appGateProvider));
  const DeviceSettings& settings = ref.read(deviceSettingsProvider);
  in.settingsLoaded = settings.loaded;
  const SessionState& session = ref.read(sessionProvider);
  if (session.is<SessionRestoring>()) {
    in.session = SessionKind::restoring;
  } else if (session.is<SessionUnavailable>()) {
    in.session = SessionKind::unavailable;
  } else if (session.is<SignedOut>()) {
    in.session = SessionKind::signedOut;
  } else {
    // The two flags set below keep their false defaults in the other session states, which
    // resolveRedirect settles before it looks at either.
    const SignedIn* signedIn = session.signedIn();
    in.session = SessionKind::signedIn;
    in.passwordChangeRequired = signedIn->user.passwordChangeRequired.value_or(false);
    in.hasActiveShop = signedIn->activeShopId.has_value();
  }
  // The access is only asked for once a shop is open.
  in.counterOnly = in.hasActiveShop ? counterOnly(settings.posLock, ref.read(accessProvider)) : settings.posLock;
  return in;
}

const Provider<RouteScreens> routeScreensProvider{"routeScreensProvider", [](Ref&) { return RouteScreens{}; }};

const Provider<std::shared_ptr<Router>> routerProvider{
    "routerProvider", [](Ref& ref) -> std::shared_ptr<Router> {
      RouterConfig config;
      config.routes = buildRouteTable(ref.read(routeScreensProvider));
      // Runs for each hop of a redirect chain and again on a refresh, so the reporter holds the
      // last path checked.
      config.redirect = [ref](const Location& target) -> std::optional<QString> {
        ref.read(errorReporterProvider)->setLastRoute(target.path);
        return resolveRedirect(readRedirectInput(ref), target.path);
      };
      auto router = std::make_shared<Router>(std::move(config));
      // The callbacks hold the router weakly: they do not keep it alive, and a timer that fires
      // after it is gone refreshes nothing.
      std::weak_ptr<Router> weak = router;
      // Several inputs may change in one turn (a sign-out clears the shop too): one refresh then.
      auto pending = std::make_shared<bool>(false);
      auto refresh = [weak, pending] {
        if (*pending) return;
        *pending = true;
        // The flag is cleared before the refresh runs, so a change that arrives during it
        // schedules another one instead of being lost.
        QTimer::singleShot(0, [weak, pending] {
          *pending = false;
          if (auto r = weak.lock()) r->refresh();
        });
      };
      ref.listen(sessionProvider, [refresh](const SessionState&) { refresh(); });
      ref.listen(appGateProvider, [refresh](const AppGate&) { refresh(); });
      auto lastSettings = std::make_shared<DeviceSettings>(ref.read(deviceSettingsProvider));
      ref.listen(deviceSettingsProvider, [refresh, lastSettings](const DeviceSettings& s) {
        // These are the two settings readRedirectInput uses; a change to another field needs no
        // refresh.
        const bool changed = s.loaded != lastSettings->loaded || s.posLock != lastSettings->posLock;
        *lastSettings = s;
        if (changed) refresh();
      });
      auto lastPosOnly = std::make_shared<bool>(false);
      ref.listen(accessProvider, [refresh, lastPosOnly](const AsyncValue<std::optional<ShopAccess>>& a) {
        // The device lock is passed as false because the settings listener already follows it;
        // what is compared here is the part that comes from the access.
        const bool now = counterOnly(false, a);
        if (now == *lastPosOnly) return;
        *lastPosOnly = now;
        refresh();
      });
      return router;
    }};

}  // namespace ivrelt
