// The real app library offscreen against the fake service: the pages a user meets from the first
// start to the shell, a restart with the stored session, and a start without the service.
#include <gtest/gtest.h>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <memory>
#include <string>

#include "app/auth/auth_frame.h"
#include "app/auth/set_password_screen.h"
#include "app/auth/sign_in_screen.h"
#include "app/gate/gate_screen.h"
#include "app/pos_app.h"
#include "app/registry/feature_registry.h"
#include "app/router/router_provider.h"
#include "app/router/router_view.h"
#include "app/settings/desktop_scheme.h"
#include "app/settings/device_settings.h"
#include "app/shell/app_shell.h"
#include "app/shell/rail_item.h"
#include "app/shops/shop_picker_screen.h"
#include "app_rig.h"
#include "core/access/shop_access.h"
#include "core/db/app_database.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/platform/platform_services.h"
#include "core/providers.h"
#include "core/ui/data_table.h"
#include "core/ui/feedback.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "demo_data.h"
#include "features/register_features.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::FakeRequest;
using test::run;
using test::spinUntil;

// Runs the app with its window, router and stored session against scripted answers, and checks or
// photographs the pages it reaches. Small functions build the JSON, the fixture registers it
// before the app starts, and a test that needs another answer registers the same path again. Tests
// then call start(), act through keys, clicks or the container's notifiers, and wait for a
// location or a widget before they look. A stop() followed by start() is a restart over what was
// stored, so the order of sign-in, sign-out and restart decides where the next start lands. Tests
// that loop over the languages restart the app for each one.
Json platforms() { return {{"android", "1.0.0"}, {"ios", "1.0.0"}, {"windows", "1.0.0"}, {"linux", "1.0.0"}}; }

// Both versions are 1.0.0, below the 1.1.5 the app runs as, so by default neither the gate nor the
// update strip has a reason to show. A test that wants the strip raises latest.
Json configJson() {
  return {{"minSupported", platforms()},
          {"latest", platforms()},
          {"pushEnabled", false},
          {"downloads", Json::object()},
          {"serverTime", "2026-12-15T06:00:00.000Z"}};
}

// Used alone for /me and inside the session for login, so both answers describe the same user.
Json userJson() {
  return {{"id", "u-1"},           {"status", "ACTIVE"},           {"twoFactorEnabled", false},
          {"emailVerified", true}, {"email", "owner@example.com"}, {"firstName", "Rina"}};
}

// Two shops make a switch possible. After a sign-in the first one, s-1, is open, and accessFor()
// tells the two apart by id; the rights come from there and not from the role given here.
Json shopsJson() {
  return Json::array(
      {{{"id", "s-1"}, {"slug", "north"}, {"name", "North Store"}, {"role", "OWNER"}, {"status", "ACTIVE"}},
       {{"id", "s-2"}, {"slug", "south"}, {"name", "South Store"}, {"role", "STAFF"}, {"status", "ACTIVE"}}});
}

// The refresh token runs until 2099, so a stored session has not expired at a restart, whatever
// the clock of the machine says.
Json sessionJson() {
  return {{"accessToken", "access-1"},
          {"expiresIn", 900},
          {"tokenType", "Bearer"},
          {"user", userJson()},
          {"tenants", shopsJson()},
          {"refreshToken", "refresh-1"},
          {"refreshExpiresAt", "2099-01-01T00:00:00.000Z"}};
}

// The first shop may see the store, the second only orders: their landing pages differ.
FakeAnswer accessFor(const FakeRequest& request) {
  // The request names its shop in a header. Only s-2 is cut down to orders.read, which makes it
  // land on /orders; other values, an absent header included, also get store.read, and with it
  // /home.
  const std::string shop = request.header("x-tenant-id").value_or("");
  const Json permissions = shop == "s-2" ? Json::array({"orders.read"}) : Json::array({"store.read", "orders.read"});
  return FakeAnswer::json({{"tenantId", shop}, {"role", "MANAGER"}, {"posOnly", false}, {"permissions", permissions}});
}

// Joins the test fixture to the rig that runs the app. The constructor only scripts answers and
// starts nothing, so a test can still replace one before it calls start().
class AppFlowTest : public ::testing::Test, public test::AppRig {
 protected:
  AppFlowTest() {
    service.on("GET", "/api/v1/app/config", FakeAnswer::json(configJson()));
    service.on("POST", "/api/v1/app/auth/login", FakeAnswer::json(sessionJson()));
    // Serves a restart with a stored session, where login is not called. It hands out a new access
    // token, access-2, and no new refresh token.
    service.on("POST", "/api/v1/app/auth/refresh",
               FakeAnswer::json({{"accessToken", "access-2"},
                                 {"expiresIn", 900},
                                 {"tokenType", "Bearer"},
                                 {"refreshExpiresAt", "2099-01-01T00:00:00.000Z"}}));
    service.on("GET", "/api/v1/app/me", FakeAnswer::json(userJson()));
    service.on("GET", "/api/v1/app/me/shops", FakeAnswer::json(shopsJson()));
    // A handler and not a fixed answer, because the reply depends on the shop header of each
    // request.
    service.on("GET", "/api/v1/app/me/access", test::FakeHandler(accessFor));
  }

  // The demo data set in place of this fixture's answers.
  void useDemoData() { demo::scriptDemo(service); }

  void signInWithPassword() { signInAs(QStringLiteral("owner@example.com"), QStringLiteral("correct horse")); }
};

// One long path whose order matters: each restart works on the session and the shop that the step
// before it left in storage.
TEST_F(AppFlowTest, SignInPickTheSecondShopRestartAndContinueOffline) {
  start();
  EXPECT_EQ(location(), QStringLiteral("/splash"));
  signInWithPassword();
  ASSERT_TRUE(shellShows("/home")) << location().toStdString();
  // Counts over the requests the service has recorded, those before a restart included. A count
  // still at 1 after stop() and start() therefore shows that the session came from storage and not
  // from a new login.
  const auto logins = [&] {
    size_t n = 0;
    for (const auto& r : service.requests()) n += r.path == "/api/v1/app/auth/login" ? 1 : 0;
    return n;
  };
  EXPECT_EQ(logins(), 1u);

  // The shell's shop switch: the second shop lands on its own page.
  run(container().notifier(sessionProvider).selectShop(QStringLiteral("s-2")));
  // The landing page is chosen on the way through /start from the rights of the open shop: s-2
  // lacks store.read, so the router ends at /orders and not at /home.
  container().read(routerProvider)->go(QStringLiteral("/start"));
  ASSERT_TRUE(shellShows("/orders")) << location().toStdString();

  // A restart with the stored session goes straight to the shell, at the last shop.
  stop();
  start();
  ASSERT_TRUE(shellShows("/orders")) << location().toStdString();
  ASSERT_NE(session().signedIn(), nullptr);
  EXPECT_EQ(session().signedIn()->activeShopId, QStringLiteral("s-2"));
  EXPECT_FALSE(session().signedIn()->offline);
  EXPECT_EQ(logins(), 1u) << "no second sign-in";

  // Without the service the cached session carries on, marked offline, and the shop works on
  // its last known rights: the page itself shows, with the failure above it.
  stop();
  // Replaced between stop() and start(), so the first refresh of the new run is already dropped.
  // The access request is dropped as well, which leaves only the rights kept from the last run.
  service.on("POST", "/api/v1/app/auth/refresh", FakeAnswer::dropped());
  service.on("GET", "/api/v1/app/me/access", FakeAnswer::dropped());
  start();
  ASSERT_TRUE(shellShows("/orders")) << location().toStdString();
  ASSERT_NE(session().signedIn(), nullptr);
  EXPECT_TRUE(session().signedIn()->offline);
  EXPECT_EQ(session().signedIn()->activeShopId, QStringLiteral("s-2"));
  // The shell is up on the cached rights before the access request has failed, so the test waits
  // for that error. Checked earlier, the page would not yet have had a failure to survive.
  ASSERT_TRUE(spinUntil([&] { return container().read(accessProvider).hasError(); }, std::chrono::seconds(10)));
  test::drainEvents();
  auto* pageArea = app().findChild<QStackedWidget*>(QStringLiteral("pageArea"));
  ASSERT_NE(pageArea, nullptr);
  ASSERT_NE(pageArea->currentWidget(), nullptr);
  // The area shows either the page itself or one of the named notices, so ruling out all three
  // means that the cached rights were enough to open the page.
  const QString shown = pageArea->currentWidget()->objectName();
  EXPECT_NE(shown, QStringLiteral("pageError"));
  EXPECT_NE(shown, QStringLiteral("pageLoading"));
  EXPECT_NE(shown, QStringLiteral("pageEmpty"));
  EXPECT_NE(page(), nullptr);
  auto* offline = app().findChild<QLabel*>(QStringLiteral("pageOffline"));
  ASSERT_NE(offline, nullptr);
  EXPECT_TRUE(offline->isVisible());
  EXPECT_EQ(offline->text(), QStringLiteral("No connection to the server."));
}

TEST_F(AppFlowTest, ScreenshotsOfSignInShopPickerAndShellInBothLanguages) {
  for (const char* locale : {"en", "bn"}) {
    SCOPED_TRACE(locale);
    start(locale);
    ASSERT_TRUE(reaches("/sign-in", "signInScreen"));
    // The page can be there before its strings are in the asked language, and a picture taken at
    // once could show the wrong one.
    ASSERT_TRUE(spinUntil([&] { return t(page()).locale() == QLatin1String(locale); }));
    screenshot(&app(), QStringLiteral("sign-in-") + QLatin1String(locale));
    run(container().notifier(deviceSettingsProvider).setThemeMode(ThemeMode::dark));
    screenshot(&app(), QStringLiteral("sign-in-dark-") + QLatin1String(locale));
    run(container().notifier(deviceSettingsProvider).setThemeMode(ThemeMode::light));
    signInWithPassword();
    ASSERT_TRUE(shellShows("/home"));
    // The drawn icons, once the rail has stopped moving, in both themes and on the compact rail.
    auto* rail = app().findChild<ShellRail*>();
    ASSERT_NE(rail, nullptr);
    // Each rail item fades on its own animation and the rail's width runs on another, so the rail
    // is at rest only when none of them is running. Pictures taken earlier would vary with the
    // timing.
    const auto still = [&] {
      for (const RailItem* item : rail->findChildren<RailItem*>()) {
        if (item->fade()->state() == QAbstractAnimation::Running) return false;
      }
      return rail->widthAnimation()->state() != QAbstractAnimation::Running;
    };
    ASSERT_TRUE(spinUntil(still));
    screenshot(&app(), QStringLiteral("shell-") + QLatin1String(locale));
    run(container().notifier(deviceSettingsProvider).setThemeMode(ThemeMode::dark));
    screenshot(&app(), QStringLiteral("shell-dark-") + QLatin1String(locale));
    container().notifier(sidebarProvider).toggleIcons();
    // still() alone could be true before the width animation has begun, so the final width is
    // asked for too.
    ASSERT_TRUE(spinUntil([&] { return still() && rail->width() == ShellRail::kCompactWidth; }));
    screenshot(&app(), QStringLiteral("shell-compact-dark-") + QLatin1String(locale));
    container().notifier(sidebarProvider).toggleIcons();
    run(container().notifier(deviceSettingsProvider).setThemeMode(ThemeMode::light));
    // The picker lists the session's shops whichever is open.
    ShopPickerScreen picker(container());
    picker.resize(1366, 800);
    // One row for each shop in shopsJson(), although only one of them is open.
    EXPECT_EQ(picker.table()->model()->rowCount(), 2);
    screenshot(&picker, QStringLiteral("shop-picker-") + QLatin1String(locale));
    run(container().notifier(deviceSettingsProvider).setThemeMode(ThemeMode::dark));
    screenshot(&picker, QStringLiteral("shop-picker-dark-") + QLatin1String(locale));
    run(container().notifier(deviceSettingsProvider).setThemeMode(ThemeMode::light));
    // Without the sign-out the stored session would take the next round straight to the shell, and
    // its wait for /sign-in would fail.
    run(container().notifier(sessionProvider).signOut());
    stop();
  }
  // One file of the last round shows that the pictures reach the directory. The macro is a string
  // literal that the compiler joins to the file name.
  EXPECT_TRUE(QFile::exists(QStringLiteral(IVRELT_SCREENSHOT_DIR "/shop-picker-bn.png")));
}

TEST_F(AppFlowTest, ScreenshotsOfTheUpdateStripAndTheGateInBothLanguagesAndThemes) {
  Json config = configJson();
  // Only latest rises; minSupported stays at 1.0.0. An app at 1.1.5 is then outdated but still
  // allowed, so the shell opens with the strip instead of stopping at the gate.
  for (const char* os : {"windows", "linux"}) config["latest"][os] = "9.9.9";
  service.on("GET", "/api/v1/app/config", FakeAnswer::json(config));
  for (const char* locale : {"en", "bn"}) {
    SCOPED_TRACE(locale);
    start(locale);
    signInWithPassword();
    ASSERT_TRUE(shellShows("/home"));
    auto* strip = app().findChild<UpdateStrip*>();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(spinUntil([&] { return strip->isVisible(); }));
    // With this config the router has no reason to open the gate, so the page is built by hand and
    // put in a frame of its own.
    auto* gate = new GateScreen(container());
    AuthFrame frame(gate, container(), 440);
    frame.resize(1024, 640);
    frame.show();
    // The app's window and the frame read the same device settings, so one change of mode serves
    // both pictures.
    for (ThemeMode mode : {ThemeMode::light, ThemeMode::dark}) {
      run(container().notifier(deviceSettingsProvider).setThemeMode(mode));
      // English gives gate-en and then gate-dark-en, so no picture writes over another.
      const QString suffix = (mode == ThemeMode::dark ? QStringLiteral("dark-") : QString()) + QLatin1String(locale);
      screenshot(&app(), QStringLiteral("update-strip-") + suffix);
      screenshot(&frame, QStringLiteral("gate-") + suffix);
    }
    // The loop ends in dark mode, so light is set again before the next language.
    run(container().notifier(deviceSettingsProvider).setThemeMode(ThemeMode::light));
    run(container().notifier(sessionProvider).signOut());
    stop();
  }
}

// The screens where text ran short, at the smallest window, both languages.
TEST_F(AppFlowTest, ScreenshotsOfTheCrampedScreensAtTheSmallestWindow) {
  service.on("POST", "/api/v1/app/auth/otp/request", FakeAnswer::json({{"message", "sent"}}));
  service.on("POST", "/api/v1/app/auth/qr",
             FakeAnswer::json({{"id", "q-1"}, {"qr", "ivrelt://qr/q-1"}, {"pollSecret", "ps"}, {"expiresIn", 120}}));
  // SCANNED from the first poll on, so the panel reaches its scanned view without a phone.
  service.on("POST", "/api/v1/app/auth/qr/poll", FakeAnswer::json({{"status", "SCANNED"}}));
  for (const char* locale : {"en", "bn"}) {
    SCOPED_TRACE(locale);
    const QString suffix = QLatin1String(locale);
    start(locale);
    app().resize(1024, 640);
    ASSERT_TRUE(reaches("/sign-in", "signInScreen"));
    ASSERT_TRUE(spinUntil([&] { return t(page()).locale() == QLatin1String(locale); }));
    // The QR code, scanned on the phone.
    auto* open = page()->findChild<QPushButton*>(QStringLiteral("qrOpen"));
    ASSERT_NE(open, nullptr);
    open->click();
    // The label is found while it is still hidden, since the panel has its widgets whichever view
    // is showing. The click leads to the code, the first poll and only then to this label, hence
    // the wait.
    auto* scanned = page()->findChild<QLabel*>(QStringLiteral("qrScanned"));
    ASSERT_NE(scanned, nullptr);
    ASSERT_TRUE(spinUntil([&] { return scanned->isVisible(); }));
    // The page scrolls at this size: the code itself in view, as a user would scroll to it.
    auto* scroll = page()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    scroll->ensureWidgetVisible(page()->findChild<QWidget*>(QStringLiteral("qrBox")), 0, 0);
    screenshot(&app(), QStringLiteral("qr-scanned-") + suffix);
    // The one-time code, sent.
    page()->findChild<QPushButton*>(QStringLiteral("switchMode"))->click();
    auto* identifier = page()->findChild<QLineEdit*>(QStringLiteral("identifier"));
    QTest::keyClicks(identifier, QStringLiteral("owner@example.com"));
    page()->findChild<QPushButton*>(QStringLiteral("submit"))->click();
    auto* code = page()->findChild<QLineEdit*>(QStringLiteral("oneTimeCode"));
    ASSERT_TRUE(spinUntil([&] { return code->isVisible(); }));
    screenshot(&app(), QStringLiteral("sign-in-code-") + suffix);
    // A layout short of room can press a widget below its size hint, which cuts off its text. That
    // is why heights are compared here and not just visibility.
    EXPECT_GE(code->height(), code->sizeHint().height());
    EXPECT_GE(identifier->height(), identifier->sizeHint().height());

    // The picker of an account without shops, and the password change with its errors.
    ShopPickerScreen none(container());
    none.resize(1024, 640);
    none.show();
    screenshot(&none, QStringLiteral("shop-picker-none-") + suffix);
    auto* noneTitle = none.findChild<QLabel*>(QStringLiteral("emptyTitle"));
    // The height a wrapped title needs depends on the width it was given, so it is asked for at
    // the actual width.
    EXPECT_GE(noneTitle->height(), noneTitle->heightForWidth(noneTitle->width()));
    SetPasswordScreen change(container());
    change.resize(1024, 640);
    change.show();
    // Saving with "short" as the new password and the other fields blank brings up the page's
    // errors. They take room from the fields, so the heights below are checked in that state.
    QTest::keyClicks(change.findChild<QLineEdit*>(QStringLiteral("fresh")), QStringLiteral("short"));
    change.findChild<QPushButton*>(QStringLiteral("save"))->click();
    test::drainEvents();
    screenshot(&change, QStringLiteral("set-password-error-") + suffix);
    for (auto* field : change.findChildren<QLineEdit*>()) {
      EXPECT_GE(field->height(), field->sizeHint().height()) << field->objectName().toStdString();
    }
    // No sign-out is needed here: the round ends with a code sent but not entered, so there is no
    // session for the next start to find.
    stop();
  }
}

// Colour of a widget's own fill, away from its edges and contents.
QColor fillOf(QWidget* widget) { return widget->grab().toImage().pixelColor(2, 2); }

// The second factor at sign-in: choosing a method (e-mail not offered), then the authenticator's
// key and code, in both languages and themes.
TEST_F(AppFlowTest, ScreenshotsOfTheSecondFactorStagesInBothLanguagesAndThemes) {
  // The setup variant of the code means that the account has no second factor yet, so the panel
  // opens on the choice of a method and not on a code field.
  service.on(
      "POST", "/api/v1/app/auth/login",
      FakeAnswer::json(
          {{"code", "TWO_FACTOR_SETUP_REQUIRED"}, {"details", {{"challenge", "ch-1"}, {"canUseEmail", false}}}}, 401));
  service.on("POST", "/api/v1/app/auth/two-factor/setup",
             FakeAnswer::json({{"method", "TOTP"},
                               {"secret", "JBFHX9CSUMMI2IFV"},
                               {"otpauthUrl", "otpauth://totp/Ivrelt:owner?secret=JBFHX9CSUMMI2IFV"}}));
  for (const char* locale : {"en", "bn"}) {
    SCOPED_TRACE(locale);
    const QString suffix = QLatin1String(locale);
    start(locale);
    signInWithPassword();
    QWidget* panel = nullptr;
    // The panel may not exist until the 401 has been handled, so the lookup is repeated inside the
    // wait, and the pointer it ends with is used for the rest of the round.
    ASSERT_TRUE(spinUntil([&] {
      panel = page()->findChild<QWidget*>(QStringLiteral("secondFactorPanel"));
      return panel != nullptr && panel->isVisible();
    }));
    ASSERT_TRUE(spinUntil([&] { return t(page()).locale() == QLatin1String(locale); }));
    for (const bool dark : {false, true}) {
      run(container().notifier(deviceSettingsProvider).setThemeMode(dark ? ThemeMode::dark : ThemeMode::light));
      screenshot(&app(), QStringLiteral("second-factor-choose-") + (dark ? u"dark-"_qs : QString()) + suffix);
    }
    panel->findChild<QPushButton*>(QStringLiteral("methodApp"))->click();
    auto* key = panel->findChild<QLabel*>(QStringLiteral("setupKey"));
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(spinUntil([&] { return key->isVisible(); }));
    // Dark comes first here because the loop above ended in dark. This one ends in light, which is
    // where the next language starts.
    for (const bool dark : {true, false}) {
      run(container().notifier(deviceSettingsProvider).setThemeMode(dark ? ThemeMode::dark : ThemeMode::light));
      screenshot(&app(), QStringLiteral("second-factor-app-") + (dark ? u"dark-"_qs : QString()) + suffix);
    }
    stop();
  }
}

TEST_F(AppFlowTest, ALanguageOrThemeChangeReachesTheShellTheGateADialogAndTheSharedElements) {
  // Both sets are made directly from their locale, apart from the app's settings, so the expected
  // texts follow the keys and not wording copied into the test.
  const PosStrings en(QStringLiteral("en"));
  const PosStrings bn(QStringLiteral("bn"));
  start("en");
  signInWithPassword();
  ASSERT_TRUE(shellShows("/home"));
  auto* header = app().findChild<ShellHeader*>();
  auto* strip = app().findChild<UpdateStrip*>();
  auto* rail = app().findChild<ShellRail*>();
  ASSERT_TRUE(header && strip && rail);
  auto* languageSwitch = header->findChild<QToolButton*>(QStringLiteral("languageSwitch"));
  // Looks the item up on each call, so it does not matter whether the rail keeps its items or
  // makes new ones. A missing item gives an empty text and fails the comparison instead of
  // crashing.
  const auto railLabel = [&] {
    auto* item = rail->findChild<RailItem*>(QStringLiteral("rail:/home"));
    return item != nullptr ? item->text() : QString();
  };
  EXPECT_EQ(languageSwitch->text(), en("shell.language"));
  EXPECT_EQ(railLabel(), en("desk.nav.dashboard"));

  // Beside the shell: the gate page, a confirmation and a page of shared elements.
  GateScreen gate(container());
  gate.resize(440, 300);
  gate.show();
  // A plain widget that knows nothing of languages or themes, so the elements in it have to follow
  // a change by themselves.
  QWidget elements;
  // The title is chosen by the kind of problem inside the exception: network leads to the text of
  // desk.error.network, checked below in Bengali.
  auto* error = new ErrorState(
      std::make_exception_ptr(ApiProblem(ApiProblemKind::network)), [] {}, &elements);
  // The badge is given finished text and not a key, so only its colours are checked after the
  // changes.
  auto* badge = new StatusBadge(en("desk.gate.retry"), Tone::info, &elements);
  (new QVBoxLayout(&elements))->addWidget(error);
  elements.layout()->addWidget(badge);
  elements.resize(480, 400);
  elements.show();
  // The answer is not waited for yet: it comes only when the dialog closes, and running it here
  // would block the test. It is collected in the last line.
  auto answer = confirm(page(), {.confirmLabel = en("desk.gate.retry"), .title = en("desk.gate.update")});
  ConfirmDialog* dialog = nullptr;
  // Keeps the pointer as soon as the dialog turns up under the window, which need not be at once.
  ASSERT_TRUE(spinUntil([&] { return (dialog = app().window()->findChild<ConfirmDialog*>()) != nullptr; }));
  auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("confirmCancel"));
  auto* gateTitle = gate.findChild<QLabel*>(QStringLiteral("gateTitle"));
  auto* errorTitle = error->findChild<QLabel*>(QStringLiteral("emptyTitle"));
  EXPECT_EQ(gateTitle->text(), en("desk.gate.update"));
  EXPECT_EQ(cancel->text(), en("desk.cancel"));

  // The language: every text shown, at once, with no widget asking for it.
  run(container().notifier(deviceSettingsProvider).toggleLocale());
  // Nothing spins or drains between the change and these checks, so the texts must be new by the
  // time toggleLocale() has finished.
  EXPECT_EQ(languageSwitch->text(), bn("shell.language"));
  EXPECT_EQ(railLabel(), bn("desk.nav.dashboard"));
  EXPECT_EQ(gateTitle->text(), bn("desk.gate.update"));
  EXPECT_EQ(cancel->text(), bn("desk.cancel"));
  EXPECT_EQ(errorTitle->text(), bn("desk.error.network"));
  EXPECT_EQ(error->findChild<QPushButton*>(QStringLiteral("errorRetry"))->text(), bn("desk.gate.retry"));

  // The theme: every colour shown, the header's, the rail's and the update strip's included.
  const AppColors& dark = AppColors::dark();
  run(container().notifier(deviceSettingsProvider).setThemeMode(ThemeMode::dark));
  test::drainEvents();
  EXPECT_EQ(fillOf(header).rgb(), dark.surface.rgb());
  EXPECT_EQ(fillOf(rail).rgb(), dark.surface.rgb());
  // The scripted latest version is older than the app, so the strip has no reason to show; it is
  // shown and sized by hand to have a fill to sample.
  strip->show();
  strip->resize(600, 40);
  EXPECT_EQ(fillOf(strip).rgb(), dark.infoSoft.rgb());
  EXPECT_EQ(fillOf(&gate).rgb(), dark.canvas.rgb());
  const QImage pill = badge->grab().toImage();
  // Taken from the middle of the top edge and not with fillOf(), since a pixel near a rounded
  // corner could miss the fill.
  EXPECT_EQ(pill.pixelColor(pill.width() / 2, 2).rgb(), dark.infoSoft.rgb());
  EXPECT_EQ(fillOf(dialog).rgb(), dark.surface.rgb());
  cancel->click();
  // Cancel ends the confirmation begun above, and its answer is false.
  EXPECT_FALSE(run(std::move(answer)));
}

TEST_F(AppFlowTest, ASystemThemeModeFollowsTheDesktopsAnswerWhenItComesNotThePaletteTheAppSetItself) {
  start("en");
  ASSERT_TRUE(reaches("/sign-in", "signInScreen"));
  // Dark comes first on purpose: the app then has a dark palette of its own making, and system
  // mode must not read that back as the desktop's wish.
  run(container().notifier(deviceSettingsProvider).setThemeMode(ThemeMode::dark));
  ASSERT_EQ(currentTheme().brightness, Brightness::dark);
  run(container().notifier(deviceSettingsProvider).setThemeMode(ThemeMode::system));
  test::drainEvents();
  // The test desktop says nothing (no portal answers here): system means light meanwhile.
  ASSERT_EQ(container().read(desktopSchemeProvider), std::nullopt);
  EXPECT_EQ(currentTheme().brightness, Brightness::light);
  // An answer that comes late still turns the theme.
  container().notifier(desktopSchemeProvider).answer(Brightness::dark);
  EXPECT_EQ(currentTheme().brightness, Brightness::dark);
  // A mode of its own sets the desktop's answer aside; back to system, the answer stands.
  run(container().notifier(deviceSettingsProvider).setThemeMode(ThemeMode::light));
  EXPECT_EQ(currentTheme().brightness, Brightness::light);
  run(container().notifier(deviceSettingsProvider).setThemeMode(ThemeMode::system));
  EXPECT_EQ(currentTheme().brightness, Brightness::dark);
  // The rule by itself, without the app: the desktop's answer counts in system mode only, so light
  // stays light on a dark desktop.
  EXPECT_EQ(brightnessFor(ThemeMode::system, Brightness::dark), Brightness::dark);
  EXPECT_EQ(brightnessFor(ThemeMode::light, Brightness::dark), Brightness::light);
}

TEST_F(AppFlowTest, TheSignInScreenFollowsTheLanguageAndTheCounterLockAtOnce) {
  start("en");
  ASSERT_TRUE(reaches("/sign-in", "signInScreen"));
  auto* title = page()->findChild<QLabel*>(QStringLiteral("title"));
  auto* note = page()->findChild<QLabel*>(QStringLiteral("posNote"));
  EXPECT_EQ(title->text(), QStringLiteral("Sign in to Ivrelt"));
  // isHidden() reads the label's own state, while isVisible() would also depend on its ancestors.
  EXPECT_TRUE(note->isHidden());
  run(container().notifier(deviceSettingsProvider).setPosLock(true));
  EXPECT_FALSE(note->isHidden());
  run(container().notifier(deviceSettingsProvider).toggleLocale());
  // Any other title will do, so the Bengali wording is not fixed here.
  ASSERT_TRUE(spinUntil([&] { return title->text() != QStringLiteral("Sign in to Ivrelt"); }));
  auto* version = page()->findChild<QLabel*>(QStringLiteral("versionLine"));
  // Read after the change of language: the version keeps its ASCII digits in the Bengali line as
  // well.
  EXPECT_TRUE(version->text().contains(QStringLiteral("1.1.5")));
}

TEST_F(AppFlowTest, TheDemoDataSetRefusesAWrongPasswordAndOpensTheShellForTheDemoUser) {
  // Comes before start(), so that the app's first requests already meet the demo answers.
  useDemoData();
  start();
  signInAs(QString::fromLatin1(demo::kDemoIdentifier), QStringLiteral("not it"));
  auto* error = page()->findChild<QLabel*>(QStringLiteral("error"));
  ASSERT_TRUE(spinUntil([&] { return error->isVisible(); }));
  EXPECT_EQ(error->text(), QStringLiteral("That email or phone and password do not match."));
  auto* password = page()->findChild<QLineEdit*>(QStringLiteral("password"));
  // Emptied first, so that the right password is not added to what is left of the refused one. The
  // second try runs on the same page, without a restart.
  password->clear();
  QTest::keyClicks(password, QString::fromLatin1(demo::kDemoPassword));
  QTest::keyClick(password, Qt::Key_Return);
  ASSERT_TRUE(shellShows("/home")) << location().toStdString();
  EXPECT_EQ(session().signedIn()->shops.size(), 2u);
}

}  // namespace
}  // namespace ivrelt
