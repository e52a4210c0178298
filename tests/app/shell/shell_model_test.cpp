/*
 * Covers the logic behind the shell without building its widgets: the texts it shows, which rail
 * entry is selected, which menu entries exist, and the commands for full screen and theme. Most
 * checks call plain functions with hand-made sessions and shops. The commands test instead runs
 * against a real database and a fake window, and checks both the visible state and the stored row.
 */
#include "app/shell/shell_model.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "app/settings/device_settings.h"
#include "core/api/generated/models/account.h"
#include "core/api/generated/models/auth.h"
#include "core/api/generated/models/config.h"
#include "core/db/app_database.h"
#include "core/platform/platform_services.h"
#include "core/platform/url_launcher.h"
#include "core/platform/window_manager.h"
#include "core/providers.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using test::run;
using test::spinUntil;

TEST(ShellText, ShopMarkUserNameAndCounts) {
  struct Mark {
    QString name;
    QString mark;
  };
  // The mark is the first character as a reader sees it, in upper case where there is one, and not
  // the first code point. The accented "e" takes two code points and the Bengali cluster four, and
  // cutting either would change the letter. An empty name gives a middle dot.
  for (const auto& c : std::vector<Mark>{
           {QStringLiteral("corner shop"), QStringLiteral("C")},
           {QString(), QStringLiteral("·")},
           {QStringLiteral("e\u0301clair"), QStringLiteral("E\u0301")},
           {QStringLiteral("\u0995\u09CD\u09B7\u09C7\u09A4"), QStringLiteral("\u0995\u09CD\u09B7\u09C7")},
           {QStringLiteral("\U0001F600 Joy"), QStringLiteral("\U0001F600")},
       }) {
    EXPECT_EQ(shopMark(c.name), c.mark) << c.name.toStdString();
  }

  api::AuthenticatedUserDto user;
  EXPECT_EQ(userDisplayName(user), QString());
  user.lastName = QStringLiteral("Rahman ");
  // The stored name ends in a space, and the result has none at either end although the first name
  // is missing.
  EXPECT_EQ(userDisplayName(user), QStringLiteral("Rahman"));
  user.firstName = QStringLiteral("Nadia");
  EXPECT_EQ(userDisplayName(user), QStringLiteral("Nadia Rahman"));

  EXPECT_EQ(countBadgeText(0), QString());
  EXPECT_EQ(countBadgeText(7), QStringLiteral("7"));
  EXPECT_EQ(countBadgeText(99), QStringLiteral("99"));
  EXPECT_EQ(countBadgeText(100), QStringLiteral("99+"));
  EXPECT_EQ(countBadgeText(150), QStringLiteral("99+"));

  const PosStrings english(QStringLiteral("en"));
  // The tooltip names what a press will do, not the present state: a hidden menu offers to show
  // it.
  EXPECT_EQ(railToggleTooltip(english, SidebarMode::hidden), english("desk.nav.showMenu") + QStringLiteral(" (F9)"));
  EXPECT_EQ(railToggleTooltip(english, SidebarMode::icons), english("desk.nav.hideMenu") + QStringLiteral(" (F9)"));
}

TEST(ShellText, RailSelectsThePageAndThePagesBelowIt) {
  EXPECT_TRUE(railItemSelected(QStringLiteral("/orders"), QStringLiteral("/orders")));
  EXPECT_TRUE(railItemSelected(QStringLiteral("/orders/o-1"), QStringLiteral("/orders")));
  // A shared beginning is not enough; the entry's path must end at a "/" or at the end of the
  // location. The next check is the reverse case, where a parent page does not select the entry of
  // its child.
  EXPECT_FALSE(railItemSelected(QStringLiteral("/ordersx"), QStringLiteral("/orders")));
  EXPECT_FALSE(railItemSelected(QStringLiteral("/shop/purchases"), QStringLiteral("/shop/purchases/new")));
}

api::TenantSummaryDto shop(const char* id) {
  api::TenantSummaryDto s;
  s.id = QString::fromLatin1(id);
  s.slug = QStringLiteral("slug-") + s.id;
  s.name = QStringLiteral("Shop ") + s.id;
  return s;
}

// The first shop becomes the active one. With an empty list activeShopId is left unset, which
// stands for a user who is signed in without a shop.
SessionState signedInWith(std::vector<api::TenantSummaryDto> shops) {
  SignedIn in;
  in.user.id = QStringLiteral("u-1");
  in.shops = std::move(shops);
  if (!in.shops.empty()) in.activeShopId = in.shops.front().id;
  return SessionState(in);
}

TEST(ShellMenu, EntriesFollowTheShopsAndTheCounterMode) {
  using A = MenuAction;
  // Switching needs a second shop, so one shop gives no such entry. The second argument is the
  // counter mode, which removes the web entry and leaves the others in the same order.
  EXPECT_EQ(menuEntries(signedInWith({shop("a")}), false),
            (std::vector<A>{A::fullscreen, A::theme, A::web, A::signOut}));
  EXPECT_EQ(menuEntries(signedInWith({shop("a"), shop("b")}), false),
            (std::vector<A>{A::fullscreen, A::theme, A::switchShop, A::web, A::signOut}));
  EXPECT_EQ(menuEntries(signedInWith({shop("a"), shop("b")}), true),
            (std::vector<A>{A::fullscreen, A::theme, A::switchShop, A::signOut}));
  EXPECT_EQ(menuEntries(SessionState(SignedOut{}), false),
            (std::vector<A>{A::fullscreen, A::theme, A::web, A::signOut}));
}

TEST(ShellMenu, BackOfficeNeedsAnHttpsDashboardAndAnActiveShop) {
  api::AppConfigDto config;
  const auto session = signedInWith({shop("a"), shop("b")});
  EXPECT_EQ(backOfficeUrl(std::nullopt, session), std::nullopt);
  EXPECT_EQ(backOfficeUrl(config, session), std::nullopt);
  config.dashboardUrl = QStringLiteral("https://dash.example.com");
  // The address is the dashboard, then "/t/" and the slug of the active shop, which is "a" as the
  // first in the list.
  EXPECT_EQ(backOfficeUrl(config, session), QUrl(QStringLiteral("https://dash.example.com/t/slug-a")));
  EXPECT_EQ(backOfficeUrl(config, SessionState(SignedOut{})), std::nullopt);
  EXPECT_EQ(backOfficeUrl(config, signedInWith({})), std::nullopt);
  for (const char* unsafe : {"http://dash.example.com", "javascript:alert(1)", "file:///etc", "HTTPS://dash"}) {
    config.dashboardUrl = QString::fromLatin1(unsafe);
    EXPECT_EQ(backOfficeUrl(config, session), std::nullopt) << unsafe;
  }
}

// Remembers only the full-screen flag, the one thing the commands test asks about; the remaining
// calls do nothing.
class FakeWindow : public platform::WindowManager {
 public:
  void restore() override {}
  void setSize(QSize) override {}
  void setMinimumSize(QSize) override {}
  void centre() override {}
  void setTitle(const QString&) override {}
  void show() override {}
  void focus() override {}
  void setFullScreen(bool on) override { fullScreen = on; }
  bool isFullScreen() override { return fullScreen; }
  bool fullScreen = false;
};

TEST(ShellCommandsTest, FullScreenIsKeptOnlyWhileOnAndTheThemeFlips) {
  QTemporaryDir dir;
  auto db = std::make_shared<AppDatabase>(dir.filePath(QStringLiteral("ivrelt_pos.sqlite")));
  platform::PlatformServices services;
  auto window = std::make_unique<FakeWindow>();
  // Taken before the move, because window is empty afterwards. The pointer stays usable while
  // services holds the window, which lasts to the end of the test.
  FakeWindow* w = window.get();
  services.add(std::move(window));
  // Receives the address of services, which is declared earlier and so is destroyed after the
  // container.
  ProviderContainer c{override(databaseProvider, db), override(platformServicesProvider, &services)};
  ShellCommands commands(c);

  run(commands.toggleFullscreen());
  EXPECT_TRUE(w->fullScreen);
  EXPECT_EQ(run(db->pref(QStringLiteral("fullscreen"))), QStringLiteral("1"));
  run(commands.toggleFullscreen());
  EXPECT_FALSE(w->fullScreen);
  // Leaving full screen deletes the row rather than storing a "0", so a missing row means a normal
  // window.
  EXPECT_EQ(run(db->pref(QStringLiteral("fullscreen"))), std::nullopt);

  // The settings must have finished loading before the loop sets a theme, so that each flip starts
  // from a known value.
  ASSERT_TRUE(spinUntil([&] { return c.read(deviceSettingsProvider).loaded; }));
  struct Flip {
    ThemeMode from;
    ThemeMode to;
  };
  // The toggle goes to light only from dark. Both light and system lead to dark, so system is
  // never a result.
  for (const auto& f : {Flip{ThemeMode::light, ThemeMode::dark}, Flip{ThemeMode::system, ThemeMode::dark},
                        Flip{ThemeMode::dark, ThemeMode::light}}) {
    run(c.notifier(deviceSettingsProvider).setThemeMode(f.from));
    run(commands.toggleTheme());
    EXPECT_EQ(c.read(deviceSettingsProvider).themeMode, f.to);
  }
}

}  // namespace
}  // namespace ivrelt
