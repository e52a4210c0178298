// The notifications page over the fake service on 127.0.0.1: what its chips and "Show more"
// ask for, when "Mark all read" is offered, and the page wide and narrow in each language and
// theme, kept under the build tree for a person to look at.
#include "features/inbox/ui/notifications_screen.h"

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

#include "core/access/shop_access.h"
#include "core/ui/screen_elements.h"
#include "core/ui/table_model.h"
#include "session_rig.h"
#include "support/screenshots.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// Builds a real NotificationsScreen in a signed-in container and judges it from two sides: the
// requests the fake service logged and the state of the screen's rows and buttons. The fixture
// answers the stream, the preferences and the access before it signs in, and a test sets its own
// further answers before it creates the screen. A fetch ends some time after the click that caused
// it, so the tests spin on a condition first and assert on the settled state afterwards.
constexpr char kListUrl[] = "/api/v1/app/notifications";
constexpr char kSummaryUrl[] = "/api/v1/app/notifications/summary";
constexpr char kPrefsUrl[] = "/api/v1/app/notifications/preferences";

// The number goes into both the id and the hour; n % 10 keeps the hour at two digits, so note 12
// is "n-12" at 02:00. A null body or action leaves its key out instead of sending null, and an
// unread note has no readAt at all.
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

// The index decides how a note looks: i % 5 picks the severity, odd ones are read, every third has
// a body, and note 0 alone has the markup title and an action. Note 0 is therefore unread and note
// 1 read, which the tap test depends on. No meta is sent, so whether more can be shown follows
// from the number of items.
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
    // Set before any screen exists, so that no test looks at a row partway through a fade.
    NotificationRows::setFadeMilliseconds(0);
    rig.service.on("GET", "/api/v1/app/stream", FakeAnswer::eventStream());
    rig.service.on(
        "GET", kPrefsUrl,
        FakeAnswer::json(
            Json{{"topics", Json::array({Json{{"topic", "orders"}, {"label", "New orders"}, {"muted", false}},
                                         Json{{"topic", "stock"}, {"label", "Low stock <i>"}, {"muted", true}},
                                         Json{{"topic", "payments"}, {"label", "Payments"}, {"muted", false}}})}}));
    // The screen asks for its list only with the right to read, so the default access grants it;
    // the Forbidden test swaps it out.
    answerAccess({"inbox.read"});
    rig.startSettled();
    test::run(rig.controller().signIn(test::sessionFor("u-1", {"s-1"})));
    ASSERT_EQ(rig.now(), "SignedIn(u-1 at s-1)");
  }
  // Changes what the service will say, not what the container already holds: once access has been
  // read, accessProvider must be invalidated too before a new answer counts.
  void answerAccess(std::vector<std::string> permissions) {
    rig.service.on(
        "GET", "/api/v1/app/me/access",
        FakeAnswer::json({{"tenantId", "s-1"}, {"role", "STAFF"}, {"posOnly", false}, {"permissions", permissions}}));
  }
  // Walks the whole log and lets later matches overwrite earlier ones, so the newest list request
  // wins; it is empty before the first. The path must match in full, because the summary and
  // preferences paths begin with the same text.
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
  // Thirty items without a meta fill the limit of 30, which is what brings up "Show more".
  rig.service.on("GET", kListUrl, FakeAnswer::json(page(30)));
  NotificationsScreen screen(*rig.container, [](const QString&) {});
  screen.resize(1200, 800);
  screen.show();
  ASSERT_TRUE(spinUntil([&] { return button(screen, "notificationsShowMore")->isVisible(); }));
  EXPECT_EQ(lastListQuery(), "page=1&limit=30&sortOrder=desc");
  EXPECT_FALSE(button(screen, "notificationsMarkAll")->isEnabled());

  // Showing more raises the limit and stays on page one; it does not ask for page two. The chip
  // after it must drop the 60 back to 30 as well as add the filter.
  button(screen, "notificationsShowMore")->click();
  ASSERT_TRUE(spinUntil([&] { return lastListQuery() == "page=1&limit=60&sortOrder=desc"; }));
  button(screen, "notificationsUnread")->click();
  ASSERT_TRUE(spinUntil([&] { return lastListQuery() == "unread=true&page=1&limit=30&sortOrder=desc"; }));
  EXPECT_EQ(screen.query(), (NotificationsQuery{30, true}));
}

TEST_F(NotificationsScreenTest, ShowMoreKeepsTheRowsAlreadyShownAndAddsOnlyTheNewOnes) {
  rig.service.on("GET", kSummaryUrl, FakeAnswer::json(Json{{"unread", 1}, {"urgentUnread", 0}}));
  // The answer follows the limit asked for, so the first 30 ids are the same in both and only the
  // last 30 are new.
  rig.service.on("GET", kListUrl, [](const test::FakeRequest& r) {
    return FakeAnswer::json(page(r.query.find("limit=30") != std::string::npos ? 30 : 60));
  });
  NotificationsScreen screen(*rig.container, [](const QString&) {});
  screen.resize(1200, 800);
  screen.show();
  TableModel* rows = screen.rows()->rows();
  ASSERT_TRUE(spinUntil([&] { return rows->rowCount() == 30; }));
  const QStringList before = rows->ids();
  // Counted from here on, after the first 30 rows are in, so the first load does not show up in
  // the signals.
  int resets = 0;
  int removed = 0;
  std::vector<std::pair<int, int>> inserted;
  QObject::connect(rows, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(rows, &QAbstractItemModel::rowsRemoved, [&] { ++removed; });
  QObject::connect(rows, &QAbstractItemModel::rowsInserted,
                   [&](const QModelIndex&, int first, int last) { inserted.emplace_back(first, last); });
  button(screen, "notificationsShowMore")->click();
  ASSERT_TRUE(spinUntil([&] { return rows->rowCount() == 60; }));
  EXPECT_EQ(rows->ids().mid(0, 30), before);
  EXPECT_EQ(resets, 0);
  EXPECT_EQ(removed, 0);
  // One insert of rows 30 to 59 is expected; several smaller ones would fail here even if the
  // final rows were right.
  EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{{30, 59}}));
  EXPECT_EQ(screen.rows()->itemAt(45)->id, QStringLiteral("n-45"));
  // The view is as tall as its rows, so the page scrolls them all.
  const QRect last = screen.rows()->visualRect(rows->index(59, 0));
  EXPECT_LE(last.bottom(), screen.rows()->viewport()->height());
}

// A row is a painted item: a tap anywhere on it opens it, its time's tip is the exact time as
// plain text, and a read row loses the unread ground.
TEST_F(NotificationsScreenTest, ARowOpensOnATapAndIsPaintedByItsState) {
  rig.service.on("GET", kSummaryUrl, FakeAnswer::json(Json{{"unread", 1}, {"urgentUnread", 0}}));
  rig.service.on("GET", kListUrl, FakeAnswer::json(page(4)));
  rig.service.on("POST", "/api/v1/app/notifications/n-0/read", FakeAnswer::json(Json{{"ok", true}}));
  std::vector<QString> went;
  NotificationsScreen screen(*rig.container, [&](const QString& to) { went.push_back(to); });
  screen.resize(1200, 800);
  screen.show();
  NotificationRows* list = screen.rows();
  ASSERT_TRUE(spinUntil([&] { return list->rows()->rowCount() == 4 && list->isVisible(); }));
  const AppColors& colors = themeColorsOrLight();
  // Note 0 is unread and gets the soft brand ground; note 1 is read and gets the plain surface.
  EXPECT_EQ(list->backgroundOf(0), colors.brandSoft);
  EXPECT_EQ(list->backgroundOf(1), colors.surface);
  // Titles are drawn as plain text: the markup is the title itself.
  EXPECT_EQ(list->rows()->rowAt(0).cells[0].text, QStringLiteral("<b>Payment failed</b> for order #1042"));

  // visualRect answers in viewport coordinates, so the click has to go to the viewport and not to
  // the list widget around it.
  const QRect second = list->visualRect(list->rows()->index(1, 0));
  ASSERT_TRUE(second.isValid());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
  ASSERT_TRUE(spinUntil([&] { return went.size() == 1; }));
  EXPECT_EQ(went[0], QStringLiteral("/orders"));
  // Row 1 is already read, so opening it navigates without a request to mark it.
  EXPECT_EQ(rig.requestsTo("/api/v1/app/notifications/n-1/read"), 0u);
}

TEST_F(NotificationsScreenTest, WithoutTheRightToReadItShowsForbiddenAndAsksNothing) {
  // The order matters: the new answer first, then the invalidation that makes the container ask
  // again, then a cleared log so that the zero counts below speak for this screen alone.
  answerAccess({"orders.read"});
  rig.container->invalidate(accessProvider);
  rig.service.clearRequests();
  NotificationsScreen screen(*rig.container, [](const QString&) {});
  screen.show();
  ASSERT_TRUE(spinUntil([&] { return screen.showsForbidden(); }));
  // Lets work still queued run, so a request sent late would be counted too.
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
      // Both the summary and the list must be in before the picture; three unread is what enables
      // the button. The width in the file name keeps the two sizes apart.
      ASSERT_TRUE(spinUntil([&] { return button(*screen, "notificationsMarkAll")->isEnabled(); }));
      ASSERT_TRUE(spinUntil([&] { return rig.container->read(notificationsProvider({30, false})).hasValue(); }));
      test::saveScreenshot(*screen, QStringLiteral("notifications_%1_%2").arg(size.width()).arg(tag));
    });
  }
}

}  // namespace
}  // namespace ivrelt
