#pragma once
// What the shell's header, menu, strip and rail show, decided without widgets.
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

#include "app/gate/app_gate.h"
#include "app/shell/sidebar.h"
#include "core/access/shop_access.h"
#include "core/api/generated/models/auth.h"
#include "core/api/generated/models/config.h"
#include "core/auth/session_state.h"
#include "core/state/provider_container.h"
#include "l10n/strings.h"

class QWidget;

namespace ivrelt {

// The first character the reader sees (a whole grapheme) in upper case; `none` for an empty name.
QString initialOf(const QString& name, const QString& none);
// The header's shop mark: "·" without a name.
inline QString shopMark(const QString& shopName) { return initialOf(shopName, QStringLiteral("·")); }
// First and last name, those present, joined by one blank and trimmed.
QString userDisplayName(const api::AuthenticatedUserDto& user);
// "" for none, the count, or "99+" from 100 on.
QString countBadgeText(int count);
// The rail toggle's tooltip, naming F9.
QString railToggleTooltip(const PosStrings& t, SidebarMode mode);
// The location is the item's page or one below it.
bool railItemSelected(const QString& location, const QString& itemPath);

enum class MenuAction { fullscreen, theme, switchShop, web, signOut };
// The entries shown, in order (the divider stands before signOut).
std::vector<MenuAction> menuEntries(const SessionState& session, bool counterOnly);

// The back office of the active shop: the configuration's dashboard address, "/t/" and the
// shop's slug; none without configuration, address or shop, or when the address is not https.
std::optional<QUrl> backOfficeUrl(const std::optional<api::AppConfigDto>& config, const SessionState& session);

// Opens the devices dialog over the given widget; does nothing until that dialog exists.
using DevicesDialogOpener = std::function<void(QWidget* context)>;
extern const Provider<DevicesDialogOpener> devicesDialogProvider;

// The menu's commands over the root container.
class ShellCommands {
 public:
  explicit ShellCommands(ProviderContainer& container) : container_(container) {}

  // Flips the window's full screen, then keeps it in "fullscreen" ("1" while on, no row off).
  QCoro::Task<> toggleFullscreen();
  // Light from dark; dark from light or system.
  QCoro::Task<> toggleTheme();
  // Opens the active shop's back office in the browser; nothing without an address.
  void openBackOffice();
  QCoro::Task<> selectShop(QString id);
  QCoro::Task<> signOut();

 private:
  ProviderContainer& container_;
};

}  // namespace ivrelt
