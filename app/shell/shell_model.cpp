/*
 * Decides what the shell shows and carries out its menu commands, without building widgets. The
 * free functions compute texts, menu entries and the back office address from their arguments
 * alone. The commands read the current state from the container when they run, then act through a
 * notifier or a platform service. A platform service that is absent turns its command into a
 * no-op.
 */
#include "app/shell/shell_model.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "app/settings/device_settings.h"
#include "core/api/generated/models/auth.h"
#include "core/api/generated/models/config.h"
#include "core/db/app_database.h"
#include "core/payments_in_flight.h"
#include "core/platform/platform_services.h"
#include "core/platform/url_launcher.h"
#include "core/platform/window_manager.h"
#include "core/providers.h"

namespace ivrelt {

QString initialOf(const QString& name, const QString& none) {
  if (name.isEmpty()) return none;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
  const qsizetype end = finder.toNextBoundary();
  // The finder returns -1 when it finds no boundary, hence the fallback to one code unit. Upper
  // case can be longer than the grapheme: "ß" becomes "SS".
  return name.left(end > 0 ? end : 1).toUpper();
}

QString userDisplayName(const api::AuthenticatedUserDto& user) {
  QStringList parts;
  if (user.firstName) parts << *user.firstName;
  if (user.lastName) parts << *user.lastName;
  // A name that is present but empty still adds a separator, which trimming removes: "" and "Kim"
  // give "Kim".
  return parts.join(QLatin1Char(' ')).trimmed();
}

QString countBadgeText(int count) {
  if (count <= 0) return {};
  return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

QString railToggleTooltip(const PosStrings& t, SidebarMode mode) {
  return t(mode == SidebarMode::hidden ? "desk.nav.showMenu" : "desk.nav.hideMenu") + QStringLiteral(" (F9)");
}

bool railItemSelected(const QString& location, const QString& itemPath) {
  // The added slash makes the match end at a path segment: "/orders/7" selects "/orders", but
  // "/orders-old" does not.
  return location == itemPath || location.startsWith(itemPath + QLatin1Char('/'));
}

std::vector<MenuAction> menuEntries(const SessionState& session, bool counterOnly) {
  std::vector<MenuAction> out{MenuAction::fullscreen, MenuAction::theme};
  // Switching needs a second shop to switch to; the null test comes first because a session
  // without a sign-in has no shop list. With one shop and counterOnly false the result is
  // fullscreen, theme, web, signOut.
  if (const SignedIn* in = session.signedIn(); in && in->shops.size() > 1) out.push_back(MenuAction::switchShop);
  if (!counterOnly) out.push_back(MenuAction::web);
  out.push_back(MenuAction::signOut);
  return out;
}

std::optional<QUrl> backOfficeUrl(const std::optional<api::AppConfigDto>& config, const SessionState& session) {
  if (!config || !config->dashboardUrl) return std::nullopt;
  const SignedIn* in = session.signedIn();
  const api::TenantSummaryDto* shop = in ? in->activeShop() : nullptr;
  if (!shop) return std::nullopt;
  // The address comes from the network: only ever hand the browser an https page.
  if (!config->dashboardUrl->startsWith(QLatin1String("https://"))) return std::nullopt;
  QUrl url(*config->dashboardUrl + QStringLiteral("/t/") + shop->slug, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  return url;
}

// The default opener is an empty function, not a null one, so it can be called without a check.
const Provider<DevicesDialogOpener> devicesDialogProvider{"devicesDialogProvider",
                                                          [](Ref&) -> DevicesDialogOpener { return [](QWidget*) {}; }};

QCoro::Task<> ShellCommands::toggleFullscreen() {
  auto* window = container_.read(platformServicesProvider)->get<platform::WindowManager>();
  if (!window) co_return;
  const bool on = !window->isFullScreen();
  // The window changes before the preference is written, so the user does not wait for the
  // database. Without a window manager the method has already returned and the stored preference
  // stays as it was.
  window->setFullScreen(on);
  auto db = container_.read(databaseProvider);
  std::optional<QString> stored;
  if (on) stored = QStringLiteral("1");
  co_await db->setPref(QStringLiteral("fullscreen"), stored);
}

QCoro::Task<> ShellCommands::toggleTheme() {
  const ThemeMode mode = container_.read(deviceSettingsProvider).themeMode;
  co_await container_.notifier(deviceSettingsProvider)
      .setThemeMode(mode == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark);
}

void ShellCommands::openBackOffice() {
  // The address is worked out afresh on each call, so it follows the shop that is active now.
  const auto url = backOfficeUrl(currentConfig(container_.read(appConfigProvider)), container_.read(sessionProvider));
  if (!url) return;
  if (auto* launcher = container_.read(platformServicesProvider)->get<platform::UrlLauncher>()) launcher->openUrl(*url);
}

// The id is taken by value: the coroutine keeps its own copy, which stays valid across the
// suspension even if the caller's string is gone.
QCoro::Task<> ShellCommands::selectShop(QString id) {
  // Refused while a payment is out (the header says so before it gets here).
  if (container_.read(paymentsInFlightProvider)->any()) co_return;
  co_await container_.notifier(sessionProvider).selectShop(id);
}

QCoro::Task<> ShellCommands::signOut() { co_await container_.notifier(sessionProvider).signOut(); }

}  // namespace ivrelt
