// The notifications page grown by "Show more" to 300 notifications against the fake service: the
// time from the 300-item answer reaching the page to its rows shown must stay within 16 ms, one
// frame, with the 270 rows already shown kept in place. The figure is printed with its ratio to
// its floor.
#include <QApplication>
#include <QPushButton>

#include <chrono>
#include <cstdio>

#include "core/net/qt_network.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/inbox/ui/notifications_screen.h"
#include "session_rig.h"

namespace {

using namespace ivrelt;
using Clock = std::chrono::steady_clock;
constexpr double kFloorMs = 16.0;

Json answer(int limit) {
  Json data = Json::array();
  for (int i = 0; i < limit; ++i) {
    Json item{{"id", "n-" + std::to_string(i)},
              {"kind", "k"},
              {"topic", "orders"},
              {"severity", i % 7 == 0 ? "CRITICAL" : "INFO"},
              {"title", "New order #" + std::to_string(1000 + i)},
              {"body", "3 items"},
              {"createdAt", "2026-12-17T08:00:00Z"}};
    if (i % 2 == 0) item["readAt"] = "2026-12-17T09:00:00Z";
    data.push_back(item);
  }
  return Json{{"data", data}};
}

int limitOf(const std::string& query) {
  const size_t at = query.find("limit=");
  return at == std::string::npos ? 30 : std::atoi(query.c_str() + at + 6);
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  net::useNetworkModule(&net::qtNetworkModule());
  registerFonts();
  applyTheme(buildTheme(Brightness::light, false));
  NotificationTile::setFadeMilliseconds(0);

  test::SessionRig rig;
  rig.service.on("GET", "/api/v1/app/stream", test::FakeAnswer::eventStream());
  rig.service.on("GET", "/api/v1/app/me/access",
                 test::FakeAnswer::json(
                     {{"tenantId", "s-1"}, {"role", "OWNER"}, {"posOnly", false}, {"permissions", {"inbox.read"}}}));
  rig.service.on("GET", "/api/v1/app/notifications/summary",
                 test::FakeAnswer::json(Json{{"unread", 150}, {"urgentUnread", 0}}));
  rig.service.on("GET", "/api/v1/app/notifications/preferences",
                 test::FakeAnswer::json(Json{{"topics", Json::array()}}));
  rig.service.on("GET", "/api/v1/app/notifications",
                 [](const test::FakeRequest& r) { return test::FakeAnswer::json(answer(limitOf(r.query))); });
  rig.startSettled();
  test::run(rig.controller().signIn(test::sessionFor("u-1", {"s-1"})));

  NotificationsScreen screen(*rig.container, [](const QString&) {});
  screen.resize(1280, 900);
  screen.show();
  auto* more = screen.findChild<QPushButton*>(QStringLiteral("notificationsShowMore"));
  const auto rows = [&] { return screen.findChildren<NotificationTile*>().size(); };
  if (!test::spinUntil([&] { return rows() == 30; })) return 1;
  for (int limit = 60; limit < 300; limit += 30) {
    more->click();
    if (!test::spinUntil([&] { return rows() == limit; })) return 1;
  }
  const QList<NotificationTile*> before = screen.findChildren<NotificationTile*>();
  // Listened to before the page's click, so told first; the second listener is told after the page.
  Clock::time_point arrived;
  Clock::time_point shown;
  const NotificationsQuery last{300, false};
  const Subscription first = rig.container->listen(
      notificationsProvider(last),
      [&](const AsyncValue<NotificationList>& v) {
        if (v.hasValue()) arrived = Clock::now();
      },
      false);
  more->click();
  const Subscription second = rig.container->listen(
      notificationsProvider(last),
      [&](const AsyncValue<NotificationList>& v) {
        if (v.hasValue()) shown = Clock::now();
      },
      false);
  if (!test::spinUntil([&] { return rows() == 300; })) return 1;
  const bool kept = screen.findChildren<NotificationTile*>().mid(0, 270) == before;
  const double ms = std::chrono::duration<double, std::milli>(shown - arrived).count();
  std::printf(
      "notifications list 270 -> 300 rows shown in %.2f ms (floor %.0f ms, ratio %.2f), rows kept in place: %s\n", ms,
      kFloorMs, ms / kFloorMs, kept ? "yes" : "no");
  return ms <= kFloorMs && kept ? 0 : 2;
}
