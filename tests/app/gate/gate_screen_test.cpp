/*
 * Runs the real gate screen against a fake service and reads its labels and buttons by object
 * name. One test follows the screen from maintenance to a required update through its retry
 * button; the other sets it in the sign-in frame, switches the language while it is shown and
 * measures it against the card. The texts come from a strings scope on the application, which has
 * to exist before the screen is built, and answers arrive through the event loop, so the tests
 * spin before they compare.
 */
#include "app/gate/gate_screen.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPushButton>

#include "app/auth/auth_frame.h"
#include "app/gate/app_gate.h"
#include "core/platform/platform_services.h"
#include "core/providers.h"
#include "core/ui/live.h"
#include "core/ui/theme.h"
#include "l10n/strings.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// Carries a download for Linux, the platform the test reports. Minimum and latest are the same
// version, so the 2.0.0 on the update button does not tell which of the two it was taken from.
Json configWithDownloads(const char* minimum, const char* maintenance) {
  auto platforms = [](const char* v) { return Json{{"android", v}, {"ios", v}, {"windows", v}, {"linux", v}}; };
  Json j = {{"minSupported", platforms(minimum)},
            {"latest", platforms(minimum)},
            {"pushEnabled", false},
            {"downloads",
             {{"linuxUrl", "https://dl.example.com/ivrelt.AppImage"},
              {"linuxSha256", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"}}},
            {"serverTime", "2026-12-15T06:00:00.000Z"}};
  if (maintenance) j["maintenance"] = maintenance;
  return j;
}

TEST(GateScreenTest, ShowsTheGateAndFetchesAgainOnRetry) {
  test::FakeService service;
  service.onSequence("GET", "/api/v1/app/config",
                     {FakeAnswer::json(configWithDownloads("1.0.0", "Stocktaking")),
                      FakeAnswer::json(configWithDownloads("2.0.0", nullptr))});
  AppEnv env;
  env.apiBaseUrl = service.baseUrl();
  env.version = QStringLiteral("1.1.5");
  env.userAgent = QStringLiteral("IvreltPOS/1.1.5 (test; test)");
  env.platform = QStringLiteral("linux");
  ProviderContainer c{override(appEnvProvider, env)};
  // Pins English, since the assertions below compare whole sentences.
  PosStringsScope scope(qApp, PosStrings(QStringLiteral("en")));

  GateScreen screen(c);
  screen.show();
  auto* title = screen.findChild<QLabel*>(QStringLiteral("gateTitle"));
  auto* body = screen.findChild<QLabel*>(QStringLiteral("gateBody"));
  ASSERT_TRUE(spinUntil([&] { return title->text() == QStringLiteral("Down for maintenance"); }));
  EXPECT_EQ(body->text(), QStringLiteral("Stocktaking"));
  // The name belongs to a widget around the button, so it is looked up as a QWidget and the
  // QPushButton is searched for inside it when its text is read.
  auto* update = screen.findChild<QWidget*>(QStringLiteral("updateButton"));
  // Asks whether the widget is hidden within the screen, whatever the state of the window itself.
  EXPECT_FALSE(update->isVisibleTo(&screen));

  (screen.findChild<QPushButton*>(QStringLiteral("gateRetry")))->click();
  // Only the second scripted answer can bring this title, so waiting for it proves that the click
  // fetched again.
  ASSERT_TRUE(spinUntil([&] { return title->text() == QStringLiteral("Update Ivrelt"); }));
  EXPECT_EQ(body->text(),
            QStringLiteral("This version (1.1.5) is no longer supported. Install the latest version to keep selling."));
  EXPECT_TRUE(update->isVisibleTo(&screen));
  EXPECT_EQ(update->findChild<QPushButton*>()->text(), QStringLiteral("Update to 2.0.0"));
  // One request for the first load and one for the retry; rebuilding the screen's texts must not
  // cost another.
  EXPECT_EQ(service.requestCount(), 2u);
}

TEST(GateScreenTest, InItsFrameItFollowsTheLanguageAndFitsTheCardAtTheSmallestWindow) {
  test::FakeService service;
  service.on("GET", "/api/v1/app/config", FakeAnswer::json(configJson("2.0.0", nullptr)));
  AppEnv env;
  env.apiBaseUrl = service.baseUrl();
  env.version = QStringLiteral("1.1.5");
  env.userAgent = QStringLiteral("IvreltPOS/1.1.5 (test; test)");
  env.platform = QStringLiteral("linux");
  platform::PlatformServices services;
  ProviderContainer c{override(appEnvProvider, env), override(platformServicesProvider, &services)};
  // The gate is built while the texts are still Bengali; the user's English arrives after.
  PosStringsScope scope(qApp, PosStrings(QStringLiteral("bn")));
  applyTheme(buildTheme(Brightness::light, false));
  // Not deleted here: it ends up inside the frame's card, as mapTo below requires, and a Qt parent
  // deletes its children. The frame is declared after the container and the services, so it goes
  // before them.
  auto* gate = new GateScreen(c);
  AuthFrame frame(gate, c, 440);
  frame.resize(1024, 640);
  frame.show();
  auto* title = gate->findChild<QLabel*>(QStringLiteral("gateTitle"));
  auto* body = gate->findChild<QLabel*>(QStringLiteral("gateBody"));
  // The version number reads the same in either language, so it marks the arrival of the update
  // text without comparing Bengali wording.
  ASSERT_TRUE(spinUntil([&] { return body->text().contains(QStringLiteral("1.1.5")); }));
  scope.setStrings(PosStrings(QStringLiteral("en")));
  // Replacing the strings comes first, as the announcement makes the widgets read their texts
  // again from the scope.
  announceLanguageChange();
  EXPECT_EQ(title->text(), QStringLiteral("Update Ivrelt"));
  EXPECT_EQ(gate->findChild<QPushButton*>(QStringLiteral("gateRetry"))->text(), QStringLiteral("Try again"));
  // New texts change the size hints; the pending layout events have to run before positions are
  // measured.
  test::drainEvents();

  // The gate's column is the card's inside: nothing stands past the card's edges.
  auto* card = frame.findChild<QWidget*>(QStringLiteral("panel"));
  ASSERT_NE(card, nullptr);
  const QRect inside = card->contentsRect();
  for (QWidget* part : {static_cast<QWidget*>(title), static_cast<QWidget*>(body),
                        gate->findChild<QWidget*>(QStringLiteral("gateRetry"))}) {
    // Moves the part's rectangle into the card's coordinates, the ones contentsRect() uses, so
    // that the two can be compared.
    const QRect placed(part->mapTo(card, QPoint(0, 0)), part->size());
    EXPECT_TRUE(inside.contains(placed)) << part->objectName().toStdString();
  }
  EXPECT_LE(gate->width(), card->width());
}

}  // namespace
}  // namespace ivrelt
