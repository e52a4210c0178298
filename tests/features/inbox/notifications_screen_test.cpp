// The notifications page over the fake service on 127.0.0.1: what its chips and "Show more"
// ask for, when "Mark all read" is offered, and the page wide and narrow in each language and
// theme, kept under the build tree for a person to look at.
#include "features/inbox/ui/notifications_screen.h"

#include <gtest/gtest.h>

#include <QPushButton>

#include <string>
#include <vector>

#include "core/access/shop_access.h"
#include "session_rig.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

constexpr char kListUrl[] = "/api/v1/app/notifications";
constexpr char kSummaryUrl[] = "/api/v1/app/notifications/summary";
constexpr char kPrefsUrl[] = "/api/v1/app/notifications/preferences";

Json note(int n, const char* severity, bool read, const char* title, const char* body, const char* action) {
  Json out{{"id", "n-" + std::to_string(n)},
           {"kind", "k"},
           {"topic", "orders"},
           {"severity", severity},
           {"title", title},
           {"linkPath", "/orders"},
           {"createdAt", "2026-12-17T0" + std::to_string(n % 10) + ":00:00Z"}};
  if (read) out["readAt"] = "2026-12-17T09:30:00Z";
  if (body) out["body"] = body;
  if (action) out["actionLabel"] = action;
  return out;
}

Json page(int count) {
  Json data = Json::array();
  const char* severities[] = {"CRITICAL", "WARNING", "SUCCESS", "INFO", "LATER"};
  for (int i = 0; i < count; ++i) {
    data.push_back(note(i, severities[i % 5], i % 2 == 1,
                        i == 0 ? "<b>Payment failed</b> for order #1042" : "Low stock: Rice 5 kg",
                        i % 3 == 0 ? "Only 2 left on the shelf." : nullptr, i == 0 ? "View order" : nullptr));
  }
  return Json{{"data", data}};
}

class NotificationsScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NotificationTile::setFadeMilliseconds(0);
    rig.service.on("GET", "/api/v1/app/stream", FakeAnswer::eventStream());
    rig.service.on(
        "GET", kPrefsUrl,
        FakeAnswer::json(
            Json{{"topics", Json::array({Json{{"topic", "orders"}, {"label", "New orders"}, {"muted", false}},
                                         Json{{"topic", "stock"}, {"label", "Low stock <i>"}, {"muted", true}},
                                         Json{{"topic", "payments"}, {"label", "Payments"}, {"muted", false}}})}}));
    answerAccess({"inbox.read"});
    rig.startSettled();
    test::run(rig.controller().signIn(test::sessionFor("u-1", {"s-1"})));
    ASSERT_EQ(rig.now(), "SignedIn(u-1 at s-1)");
  }
  void answerAccess(std::vector<std::string> permissions) {
    rig.service.on(
        "GET", "/api/v1/app/me/access",
        FakeAnswer::json({{"tenantId", "s-1"}, {"role", "STAFF"}, {"posOnly", false}, {"permissions", permissions}}));
  }
  std::string lastListQuery() {
    std::string out;
    for (const auto& r : rig.service.requests()) {
      if (r.path == kListUrl) out = r.query;
    }
    return out;
  }
  QPushButton* button(QWidget& screen, const char* name) {
    return screen.findChild<QPushButton*>(QString::fromLatin1(name));
  }

  test::SessionRig rig;
};

TEST_F(NotificationsScreenTest, ShowMoreAsksForPageOneWithSixtyAndAChipGoesBackToThirty) {
  rig.service.on("GET", kSummaryUrl, FakeAnswer::json(Json{{"unread", 0}, {"urgentUnread", 0}}));
  rig.service.on("GET", kListUrl, FakeAnswer::json(page(30)));
  NotificationsScreen screen(*rig.container, [](const QString&) {});
  screen.resize(1200, 800);
  screen.show();
  ASSERT_TRUE(spinUntil([&] { return button(screen, "notificationsShowMore")->isVisible(); }));
  EXPECT_EQ(lastListQuery(), "page=1&limit=30&sortOrder=desc");
  EXPECT_FALSE(button(screen, "notificationsMarkAll")->isEnabled());

  button(screen, "notificationsShowMore")->click();
  ASSERT_TRUE(spinUntil([&] { return lastListQuery() == "page=1&limit=60&sortOrder=desc"; }));
  button(screen, "notificationsUnread")->click();
  ASSERT_TRUE(spinUntil([&] { return lastListQuery() == "unread=true&page=1&limit=30&sortOrder=desc"; }));
  EXPECT_EQ(screen.query(), (NotificationsQuery{30, true}));
}

TEST_F(NotificationsScreenTest, ShowMoreKeepsTheRowsAlreadyShownAndAddsOnlyTheNewOnes) {
  rig.service.on("GET", kSummaryUrl, FakeAnswer::json(Json{{"unread", 1}, {"urgentUnread", 0}}));
  rig.service.on("GET", kListUrl, [](const test::FakeRequest& r) {
    return FakeAnswer::json(page(r.query.find("limit=30") != std::string::npos ? 30 : 60));
  });
  NotificationsScreen screen(*rig.container, [](const QString&) {});
  screen.resize(1200, 800);
  screen.show();
  const auto tiles = [&] { return screen.findChildren<NotificationTile*>(); };
  ASSERT_TRUE(spinUntil([&] { return tiles().size() == 30; }));
  const QList<NotificationTile*> before = tiles();
  button(screen, "notificationsShowMore")->click();
  ASSERT_TRUE(spinUntil([&] { return tiles().size() == 60; }));
  const QList<NotificationTile*> after = tiles();
  EXPECT_EQ(after.mid(0, 30), before);
  EXPECT_EQ(after[45]->item().id, QStringLiteral("n-45"));
}

TEST_F(NotificationsScreenTest, WithoutTheRightToReadItShowsForbiddenAndAsksNothing) {
  answerAccess({"orders.read"});
  rig.container->invalidate(accessProvider);
  rig.service.clearRequests();
  NotificationsScreen screen(*rig.container, [](const QString&) {});
  screen.show();
  ASSERT_TRUE(spinUntil([&] { return screen.showsForbidden(); }));
  test::drainEvents();
  EXPECT_EQ(rig.requestsTo(kListUrl), 0u);
  EXPECT_EQ(rig.requestsTo(kPrefsUrl), 0u);
}

TEST_F(NotificationsScreenTest, ScreenshotsWideAndNarrow) {
  rig.service.on("GET", kSummaryUrl, FakeAnswer::json(Json{{"unread", 3}, {"urgentUnread", 1}}));
  rig.service.on("GET", kListUrl, FakeAnswer::json(page(6)));
  for (const QSize size : {QSize(1280, 900), QSize(800, 1300)}) {
    test::inEachLook(size, [&](QWidget& window, const QString& tag) {
      auto* screen = new NotificationsScreen(
          *rig.container, [](const QString&) {}, &window);
      screen->resize(size);
      screen->show();
      ASSERT_TRUE(spinUntil([&] { return button(*screen, "notificationsMarkAll")->isEnabled(); }));
      ASSERT_TRUE(spinUntil([&] { return rig.container->read(notificationsProvider({30, false})).hasValue(); }));
      test::saveScreenshot(*screen, QStringLiteral("notifications_%1_%2").arg(size.width()).arg(tag));
    });
  }
}

}  // namespace
}  // namespace ivrelt
