// F9 on the till inside the real shell: the shell binds F9 for every page and the till's filter
// acts on it too; one press must toggle the rail once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include "app/shell/app_shell.h"
#include "app/shell/sidebar.h"
#include "features/sell/ui/till_key_filter.h"
#include "session_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

TEST(TillRailKeyTest, OnePressOfF9OnTheTillTogglesTheRailOnce) {
  test::SessionRig rig;
  rig.service.on("GET", "/api/v1/app/me/access",
                 FakeAnswer::json(Json{{"tenantId", "s-1"},
                                       {"role", "MANAGER"},
                                       {"posOnly", false},
                                       {"permissions", std::vector<std::string>{"pos.sell"}}}));
  rig.setPref("lastShopId", "s-1");
  ProviderContainer& c = rig.startSignedIn({"s-1"});
  PosStringsScope scope(qApp, PosStrings(QStringLiteral("en")));

  auto* page = new QWidget;
  auto* button = new QPushButton(QStringLiteral("Tile"), page);
  (new QVBoxLayout(page))->addWidget(button);
  RouteMatch match;
  match.path = QStringLiteral("/pos/sell");
  AppShell shell(c, match, page, [](const QString&) {});
  shell.resize(1200, 800);
  shell.show();
  shell.activateWindow();
  // The native window handle is null until the shell is on screen, and the filter's watched window
  // is compared with it below, so this wait has to come before the filter is built.
  ASSERT_TRUE(spinUntil([&] { return shell.windowHandle() != nullptr && shell.isActiveWindow(); }));
  const SidebarMode before = c.read(sidebarProvider);

  TillKeyHooks hooks;
  hooks.isCurrent = [] { return true; };
  hooks.facts = [] { return TillFacts{true, TillPanel::bill, true, false, false, false}; };
  // No rail hook: the filter's own toggle.
  TillKeyFilter filter(page, c, hooks);
  ASSERT_EQ(filter.watchedWindow(), shell.windowHandle());

  // The keys go to the native window rather than to the focused widget, so that the shell and the
  // till's filter can both meet them on the way. The release follows the press by 50 ms of event
  // time.
  const auto pressF9 = [&](QWidget* focus) {
    focus->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
    press.setTimestamp(1000);
    QCoreApplication::sendEvent(shell.windowHandle(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F9, Qt::NoModifier);
    release.setTimestamp(1050);
    QCoreApplication::sendEvent(shell.windowHandle(), &release);
  };
  pressF9(button);
  // One toggle leaves a mode other than the starting one; two in one press would land back on it
  // and look like no press at all.
  EXPECT_NE(c.read(sidebarProvider), before) << "toggled once, not twice";
  EXPECT_EQ(c.read(sidebarProvider), SidebarMode::hidden);
  // The second press has to undo the first, which shows that the rail still answers F9 after it
  // has been hidden.
  pressF9(button);
  EXPECT_EQ(c.read(sidebarProvider), before);
}

}  // namespace
}  // namespace ivrelt
