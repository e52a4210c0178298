// The shell offscreen over a real root container: the fake service on 127.0.0.1, a database
// file and an in-memory secure storage.
#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVariantAnimation>

#include <stdexcept>

#include "app/nav/start_screen.h"
#include "app/registry/feature_registry.h"
#include "app/settings/device_settings.h"
#include "app/shell/app_shell.h"
#include "app/shell/rail_item.h"
#include "core/async/async.h"
#include "core/session_rig.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::q;
using test::run;
using test::SessionRig;
using test::spinUntil;

// As the keyboard delivers it: to the focused widget, passed up while nobody takes it.
void pressKey(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  // sendEvent runs the handlers before it returns and does not take over the event, so a local
  // object will do and callers can assert on the very next line. No release follows the press, so
  // a control that acts on the release needs its own pair of events.
  QKeyEvent press(QEvent::KeyPress, key, mods);
  QApplication::sendEvent(target, &press);
}

// Asks for 20 by 20 logical pixels at ratio 2.0, up to 40 by 40 real ones. QImage equality
// compares size and pixels, so a match with glyphImage proves both the glyph and its colour.
QImage iconImage(const QToolButton* button) { return button->icon().pixmap(QSize(20, 20), 2.0).toImage(); }
QImage glyphImage(Glyph glyph, const QColor& color) { return glyphPixmap(glyph, 20, color).toImage(); }

constexpr char kAccessPath[] = "/api/v1/app/me/access";

// The tenant is fixed at s-1, the shop that signIn stores as the last one, so only the permissions
// and the counter flag vary between tests.
Json accessJson(std::vector<std::string> permissions, bool posOnly = false) {
  return Json{{"tenantId", "s-1"}, {"role", "MANAGER"}, {"posOnly", posOnly}, {"permissions", permissions}};
}

// A test calls signIn first and shell() after it, because the shell is built over the rig's
// started container. From then on find and shown look widgets up by object name inside that shell,
// and navigations_ collects what it asked for.
class ShellWidgetTest : public ::testing::Test {
 protected:
  // Signed in at shop s-1 (of `shops`), English texts, settings loaded.
  void signIn(FakeAnswer access, std::vector<std::string> shops = {"s-1"}, std::vector<Override> extra = {}) {
    // The answer and both preferences are in place before the container starts, so nothing it
    // loads can miss them. With two shops in the session the expected state is still s-1, the
    // stored last shop.
    rig_.service.on("GET", kAccessPath, std::move(access));
    rig_.setPref("lastShopId", "s-1");
    rig_.setPref("locale", "en");
    ProviderContainer& c = rig_.startSettled(std::move(extra));
    run(rig_.controller().signIn(test::sessionFor("u-1", shops)));
    ASSERT_EQ(rig_.now(), "SignedIn(u-1 at s-1)");
    // A fatal assertion leaves only this helper, not the test that called it. The scope is then
    // not made and scope_ stays null, which the delete in TearDown accepts.
    ASSERT_TRUE(spinUntil([&] { return c.read(deviceSettingsProvider).loaded; }));
    scope_ = new PosStringsScope(qApp, PosStrings(QStringLiteral("en")));
  }
  // The shell goes first, while the texts and the container it was built with still exist. The
  // scope is deleted by hand because it hangs on qApp, which outlives every test and would carry
  // the English texts into the next one.
  void TearDown() override {
    shell_.reset();
    delete scope_;
  }
  // Starts on /orders/o-1, a page below /orders, so the rail has to match an entry by more than an
  // equal path. The navigation callback only records: the location changes when a test calls
  // routeUpdated, never through a click.
  AppShell& shell() {
    page_ = new QLabel(QStringLiteral("the page"));
    RouteMatch match;
    match.path = QStringLiteral("/orders/o-1");
    shell_ = std::make_unique<AppShell>(*rig_.container, match, page_,
                                        [this](const QString& l) { navigations_.push_back(l); });
    shell_->resize(1366, 800);
    shell_->show();
    return *shell_;
  }
  template <class W = QWidget>
  W* find(const char* name) {
    // Gives null both for an unknown name and for a widget that is not a W. The default QWidget
    // accepts a widget of whatever class under that name.
    return shell_->findChild<W*>(QString::fromLatin1(name));
  }
  // isVisibleTo asks about the widget relative to the shell, so the state of the window itself
  // does not matter. False covers hidden and absent alike; a test that needs the entry not to
  // exist compares find with nullptr.
  bool shown(const char* name) {
    auto* w = find(name);
    return w && w->isVisibleTo(shell_.get());
  }
  // A reload may still carry the earlier value or error, so the loading flag is checked as well.
  bool accessSettled() {
    const auto& a = rig_.container->read(accessProvider);
    return !a.isLoading() && (a.hasValue() || a.hasError());
  }

  // Declared first and so destroyed last: the container outlives the shell, which holds a
  // reference to it.
  SessionRig rig_;
  PosStringsScope* scope_ = nullptr;
  // Not owned here. Once it sits in the stacked widget of the page area, Qt deletes it together
  // with the shell.
  QLabel* page_ = nullptr;
  std::unique_ptr<AppShell> shell_;
  std::vector<QString> navigations_;
};

TEST_F(ShellWidgetTest, ShowsTheRailForTheMemberAndNavigatesFromIt) {
  signIn(FakeAnswer::json(accessJson({"orders.read", "store.read", "inbox.read"})));
  shell();
  // Waits for the entry too, since the rail can only be filled after the access has arrived.
  ASSERT_TRUE(spinUntil([&] { return accessSettled() && shown("rail:/orders"); }));
  EXPECT_EQ(find<QStackedWidget>("pageArea")->currentWidget(), page_);
  EXPECT_TRUE(find<RailItem>("rail:/orders")->isChecked());
  EXPECT_FALSE(find<RailItem>("rail:/home")->isChecked());
  // No permission for products was granted, and the entry is not even created, which is stricter
  // than hidden.
  EXPECT_EQ(find("rail:/products"), nullptr);
  EXPECT_EQ(find<QLabel>("shopMark")->text(), QStringLiteral("S"));
  EXPECT_TRUE(shown("bell"));
  EXPECT_FALSE(shown("posBadge"));

  (find<RailItem>("rail:/home"))->click();
  EXPECT_EQ(navigations_, std::vector<QString>{QStringLiteral("/home")});
  EXPECT_FALSE(find<RailItem>("rail:/home")->isChecked()) << "the location decides, not the click";
}

TEST_F(ShellWidgetTest, ANewLocationMovesTheSelectionOnTheSameEntriesWithAFade) {
  signIn(FakeAnswer::json(accessJson({"orders.read", "store.read"})));
  auto& s = shell();
  ASSERT_TRUE(spinUntil([&] { return shown("rail:/orders"); }));
  auto* orders = find<RailItem>("rail:/orders");
  auto* home = find<RailItem>("rail:/home");
  EXPECT_EQ(orders->selection(), 1.0) << "the first build does not fade";

  RouteMatch match;
  match.path = QStringLiteral("/home");
  // Plays the router's part: the same shell receives a new location, with no event loop turn
  // before the checks on the fade.
  s.routeUpdated(match);
  // Fatal on purpose: home and orders are used to the end of the test and would dangle if the rail
  // had built new entries.
  ASSERT_EQ(find<RailItem>("rail:/home"), home) << "entries kept, so the fade can be seen";
  EXPECT_TRUE(home->isChecked());
  EXPECT_FALSE(orders->isChecked());
  EXPECT_EQ(home->fade()->state(), QAbstractAnimation::Running);
  EXPECT_EQ(home->fade()->endValue().toReal(), 1.0);
  EXPECT_EQ(home->fade()->duration(), 200);
  // Each entry has its own fade, so both ends are awaited. Only at exactly 1.0 and 0.0 are the
  // fills below the plain brand colour and full transparency.
  ASSERT_TRUE(spinUntil([&] { return home->selection() == 1.0 && orders->selection() == 0.0; }));
  EXPECT_EQ(home->fill(), themeColorsOrLight().brandSoft);
  EXPECT_EQ(orders->fill().alpha(), 0);

  // The keyboard reaches the entries and opens them.
  home->setFocus(Qt::TabFocusReason);
  // Return and the keypad's Enter are separate keys in Qt. Each opens the entry once, which gives
  // the two /home in the list below.
  for (int key : {Qt::Key_Return, Qt::Key_Enter}) pressKey(home, key);
  for (auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    // A Qt button clicks when Space is released after a press, so both events are sent; together
    // they add the single /orders.
    QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(orders, &space);
  }
  EXPECT_EQ(navigations_,
            (std::vector<QString>{QStringLiteral("/home"), QStringLiteral("/home"), QStringLiteral("/orders")}));
}

TEST_F(ShellWidgetTest, F9HidesRailAndDividerAndTheCollapseButtonCompacts) {
  signIn(FakeAnswer::json(accessJson({"orders.read"})));
  shell();
  ASSERT_TRUE(spinUntil([&] { return shown("shellRail"); }));
  EXPECT_EQ(find<QToolButton>("railCollapse")->toolTip(), QStringLiteral("Collapse menu"));
  auto* rail = find<ShellRail>("shellRail");
  // The width is 232 without waiting, so an animation on the first show would fail here. The
  // collapse then runs from 232 to 64 in 160 ms, and targetWidth tells the end before width
  // reaches it.
  EXPECT_EQ(rail->width(), 232) << "the first show stands at once";
  (find<QToolButton>("railCollapse"))->click();
  EXPECT_EQ(rail->targetWidth(), 64);
  EXPECT_EQ(rail->widthAnimation()->state(), QAbstractAnimation::Running);
  EXPECT_EQ(rail->widthAnimation()->duration(), 160);
  ASSERT_TRUE(spinUntil([&] { return rail->width() == 64; }));
  EXPECT_EQ(find<QToolButton>("railCollapse")->toolTip(), QStringLiteral("Expand menu"));
  EXPECT_TRUE(find<RailItem>("rail:/orders")->compact());

  page_->setFocus();
  // Only the bare key toggles: with Ctrl or Shift held the rail has to stay. The key is sent to
  // the page, as it would be while someone works there.
  for (auto mods : {Qt::ControlModifier, Qt::ShiftModifier}) {
    pressKey(page_, Qt::Key_F9, mods);
    EXPECT_TRUE(shown("shellRail"));
  }
  pressKey(page_, Qt::Key_F9);
  EXPECT_FALSE(shown("shellRail"));
  EXPECT_FALSE(shown("railDivider"));
  EXPECT_EQ(find<QToolButton>("railToggle")->toolTip(), QStringLiteral("Show the menu (F9)"));
  pressKey(page_, Qt::Key_F9);
  EXPECT_TRUE(shown("shellRail"));
  // Hiding does not forget the collapsed mode, so the rail returns at 64 and not at 232. The
  // animation belongs to the change between full and compact alone.
  EXPECT_EQ(rail->width(), 64) << "back from hidden without a move";
  EXPECT_NE(rail->widthAnimation()->state(), QAbstractAnimation::Running);
  EXPECT_TRUE(find<RailItem>("rail:/orders")->compact());
}

TEST_F(ShellWidgetTest, UnreadNotificationsShowOnTheBellAndOnTheirRailEntry) {
  signIn(FakeAnswer::json(accessJson({"store.read", "inbox.read"})), {"s-1"},
         {override(navCountsProvider, QHash<QString, int>{{QStringLiteral("/notifications"), 150}})});
  shell();
  ASSERT_TRUE(spinUntil([&] { return shown("rail:/notifications"); }));
  auto* bell = find<QToolButton>("bell");
  auto* count = find<QLabel>("bellCount");
  EXPECT_EQ(count->text(), QStringLiteral("99+"));
  EXPECT_TRUE(shown("bellCount"));
  // geometry() is given in the parent's coordinates, so this comparison needs the bell and its
  // count to stay children of the same widget.
  EXPECT_TRUE(bell->geometry().intersects(count->geometry())) << "drawn over the bell";
  EXPECT_GT(count->geometry().left(), bell->geometry().center().x()) << "leaving the bell's left half free";
  auto* entry = find<RailItem>("rail:/notifications");
  EXPECT_EQ(entry->property("count").toInt(), 150);
  ASSERT_NE(entry->findChild<StatusBadge*>(), nullptr);
  EXPECT_EQ(entry->findChild<StatusBadge*>()->label(), QStringLiteral("99+"));
  EXPECT_EQ(find<RailItem>("rail:/home")->property("count").toInt(), 0);
}

TEST_F(ShellWidgetTest, HeaderIconsFollowTheRailModeAndTheTheme) {
  signIn(FakeAnswer::json(accessJson({"orders.read", "inbox.read"})));
  shell();
  ASSERT_TRUE(spinUntil([&] { return shown("shellRail"); }));
  auto* toggle = find<QToolButton>("railToggle");
  auto* bell = find<QToolButton>("bell");
  const AppColors& light = AppColors::light();
  // The toggle shows menuOpen while the rail is visible and menu once F9 has hidden it.
  EXPECT_EQ(iconImage(toggle), glyphImage(Glyph::menuOpen, light.inkSoft));
  EXPECT_EQ(iconImage(bell), glyphImage(Glyph::bell, light.inkSoft));
  EXPECT_EQ(iconImage(find<QToolButton>("devicesButton")), glyphImage(Glyph::gear, light.inkSoft));
  EXPECT_EQ(iconImage(find<QToolButton>("shellMenu")), glyphImage(Glyph::moreVertical, light.inkSoft));
  pressKey(page_, Qt::Key_F9);
  EXPECT_EQ(iconImage(toggle), glyphImage(Glyph::menu, light.inkSoft));

  // A new theme recolours what is on screen, without a rebuild.
  applyTheme(buildTheme(Brightness::dark, false));
  test::drainEvents();
  const AppColors& dark = AppColors::dark();
  // The same button pointers as before the change are read again, so the new colour must have
  // reached the existing widgets.
  EXPECT_EQ(iconImage(toggle), glyphImage(Glyph::menu, dark.inkSoft));
  EXPECT_EQ(iconImage(bell), glyphImage(Glyph::bell, dark.inkSoft));
  EXPECT_TRUE(find("shellHeader")->styleSheet().contains(dark.surface.name()));
  // The theme belongs to the whole application; later tests compare with the light colours.
  applyTheme(buildTheme(Brightness::light, false));
}

TEST(ShellMenuGlyph, EachEntryHasItsIconAndTheThemeEntryShowsWhereItLeads) {
  using A = MenuAction;
  // The theme entry shows its target: the sun in dark mode, the moon in light mode. The system
  // mode counts as not dark and gets the moon too.
  const struct {
    A action;
    ThemeMode mode;
    Glyph glyph;
  } cases[] = {
      {A::fullscreen, ThemeMode::light, Glyph::fullscreen},
      {A::theme, ThemeMode::dark, Glyph::sun},
      {A::theme, ThemeMode::light, Glyph::moon},
      {A::theme, ThemeMode::system, Glyph::moon},
      {A::switchShop, ThemeMode::dark, Glyph::storefront},
      {A::web, ThemeMode::light, Glyph::openInNew},
      {A::signOut, ThemeMode::light, Glyph::signOut},
  };
  for (const auto& c : cases) EXPECT_EQ(menuGlyph(c.action, c.mode), c.glyph) << static_cast<int>(c.action);
}

TEST_F(ShellWidgetTest, CounterLockShowsTheBadgeHidesTheBellAndCutsTheRail) {
  signIn(FakeAnswer::json(accessJson({"orders.read", "store.read", "pos.sell"})), {"s-1", "s-2"});
  // Awaited before the shell is built, so its first build already sees the lock.
  run(rig_.container->notifier(deviceSettingsProvider).setPosLock(true));
  auto& s = shell();
  ASSERT_TRUE(spinUntil([&] { return shown("rail:/pos/sell"); }));
  EXPECT_TRUE(shown("posBadge"));
  EXPECT_FALSE(shown("bell"));
  // orders.read was granted, so it is the lock and not a missing permission that removes this
  // entry.
  EXPECT_EQ(find("rail:/orders"), nullptr);
  EXPECT_TRUE(shown("rail:/settings/security"));
  auto* header = s.findChild<ShellHeader*>();
  using A = MenuAction;
  // The comparison covers the order as well, and the web entry is missing from the locked menu.
  EXPECT_EQ(header->entries(), (std::vector<A>{A::fullscreen, A::theme, A::switchShop, A::signOut}));
}

TEST_F(ShellWidgetTest, PageAreaWaitsForTheAccessAndOffersARetryWhenItFails) {
  // The 100 ms keep the request open while the first checks run; an instant answer could replace
  // the loading page before it is seen.
  signIn(FakeAnswer::json(Json{{"message", "no"}}, 500).withDelay(std::chrono::milliseconds(100)));
  shell();
  EXPECT_EQ(find<QStackedWidget>("pageArea")->currentWidget(), find("pageLoading"));
  EXPECT_FALSE(shown("shellRail"));
  EXPECT_TRUE(shown("railDivider"));
  ASSERT_TRUE(spinUntil([&] { return find("pageError") != nullptr; }, std::chrono::seconds(10)));

  // The service gets its new answer before the click, so the retry meets a success. The page that
  // then appears is the very widget handed over at the start, kept through loading and failure.
  rig_.service.on("GET", kAccessPath, FakeAnswer::json(accessJson({"orders.read"})));
  auto* retry = find("pageError")->findChild<QPushButton*>();
  ASSERT_NE(retry, nullptr);
  (retry)->click();
  ASSERT_TRUE(spinUntil([&] { return find<QStackedWidget>("pageArea")->currentWidget() == page_; }));
  EXPECT_TRUE(shown("shellRail"));
}

TEST_F(ShellWidgetTest, StartWaitsForTheAccessThenGoesToTheLandingPage) {
  // The delay leaves room to see that nothing is navigated to while the access is still unknown.
  signIn(FakeAnswer::json(accessJson({"orders.read"})).withDelay(std::chrono::milliseconds(50)));
  auto start = std::make_unique<StartScreen>(*rig_.container, [this](const QString& l) { navigations_.push_back(l); });
  start->show();
  test::drainEvents();
  EXPECT_TRUE(navigations_.empty());
  ASSERT_TRUE(spinUntil([&] { return !navigations_.empty(); }));
  EXPECT_EQ(navigations_, std::vector<QString>{QStringLiteral("/orders")});

  // The lock changes the landing page.
  navigations_.clear();
  run(rig_.container->notifier(deviceSettingsProvider).setPosLock(true));
  ASSERT_TRUE(spinUntil([&] { return !navigations_.empty(); }));
  EXPECT_EQ(navigations_, std::vector<QString>{QStringLiteral("/pos/shift")});

  // A page gone before the next frame navigates nowhere.
  navigations_.clear();
  // Begun but not awaited, so the screen can be destroyed while the change is under way. run then
  // finishes the task and drainEvents handles what was queued, which must not reach the callback
  // of the dead screen.
  auto unlock = rig_.container->notifier(deviceSettingsProvider).setPosLock(false);
  start.reset();
  run(std::move(unlock));
  test::drainEvents();
  EXPECT_TRUE(navigations_.empty());
}

// A feature's dialog that fails must not throw into Qt's event loop: the failure is reported
// and the shell stays.
TEST_F(ShellWidgetTest, AFailingDevicesDialogIsReportedNotThrownIntoTheEventLoop) {
  const DevicesDialogOpener failing = [](QWidget*) { throw std::runtime_error("no printer driver"); };
  signIn(FakeAnswer::json(accessJson({"orders.read"})), {"s-1"}, {override(devicesDialogProvider, failing)});
  shell();
  std::vector<std::string> reported;
  // The handler is global and captures a local list by reference, so it has to be removed before
  // the test ends.
  setUncaughtErrorHandler([&](std::exception_ptr error) {
    try {
      // An exception_ptr cannot be read directly; rethrowing it is the way to its message.
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      reported.emplace_back(e.what());
    }
  });
  auto* devices = find<QToolButton>("devicesButton");
  ASSERT_NE(devices, nullptr);
  // No events are processed between the click and the check, so the report must come from within
  // the click itself.
  EXPECT_NO_THROW(devices->click());
  setUncaughtErrorHandler({});
  EXPECT_EQ(reported, std::vector<std::string>{"no printer driver"});
}

}  // namespace
}  // namespace ivrelt
