// The notifications page grown by "Show more" to 300 notifications against the fake service: the
// time from the 300-item answer reaching the page to its rows laid out and painted must stay
// within 16 ms, one frame, with the 270 rows already shown kept in place (no reset, no row taken
// out). The figure is printed with its ratio to its floor, beside the worst of the earlier
// growths of the list (30 more rows each).
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "core/net/qt_network.h"
#include "core/ui/table_model.h"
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
  NotificationRows::setFadeMilliseconds(0);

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
  TableModel* model = screen.rows()->rows();
  const auto rows = [&] { return model->rowCount(); };
  if (!test::spinUntil([&] { return rows() == 30; })) return 1;
  int resets = 0;
  int removed = 0;
  QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(model, &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
  std::vector<double> steps;
  QStringList before;
  for (int limit = 60; limit <= 300; limit += 30) {
    before = model->ids();
    // Listened to before the page's own watch and after it, so that one of the two is told
    // before the page takes the answer, whichever order listeners are told in; after that turn
    // of the event loop the rows are laid out and painted, as the loop would show them.
    Clock::time_point arrived;
    bool told = false;
    double ms = -1;
    const NotificationsQuery query{limit, false};
    const auto onAnswer = [&](const AsyncValue<NotificationList>& v) {
      if (!v.hasValue() || v.isLoading() || told) return;
      told = true;
      arrived = Clock::now();
      QTimer::singleShot(0, &screen, [&] {
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        screen.repaint();
        ms = std::chrono::duration<double, std::milli>(Clock::now() - arrived).count();
      });
    };
    const Subscription first = rig.container->listen(notificationsProvider(query), onAnswer, false);
    more->click();
    const Subscription second = rig.container->listen(notificationsProvider(query), onAnswer, false);
    if (!test::spinUntil([&] { return rows() == limit && ms >= 0; })) return 1;
    test::drainEvents();
    steps.push_back(ms);
  }
  const bool kept = model->ids().mid(0, 270) == before.mid(0, 270) && resets == 0 && removed == 0;
  const double last = steps.back();
  const double worst = *std::max_element(steps.begin(), steps.end());
  std::printf(
      "notifications list 270 -> 300 rows laid out and painted in %.2f ms (floor %.0f ms, ratio %.2f; the worst "
      "step of 30 more rows from 60 to 300: %.2f ms), rows kept in place: %s\n",
      last, kFloorMs, last / kFloorMs, worst, kept ? "yes" : "no");
  return last <= kFloorMs && kept ? 0 : 2;
}
