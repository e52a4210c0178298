/*
 * Puts the orders page on a window with fake answers, clocks, dialogs and launcher, and lets a
 * test drive it. The constructor registers the services and the service's answers; open() then
 * signs in, builds the screen and waits until its first load has ended, so answers a test wants to
 * change have to be set between the two. After that a test acts on the screen and reads back the
 * requests, the addresses, the message shown and what the dialogs and the launcher were asked for.
 */
#pragma once
// The orders page over the fake service on 127.0.0.1, signed in to s-1, on a fixed shop day and
// hand-moved clocks. The router is played by the rig: every address the page goes to is
// recorded and handed back to the page as its new match.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../../core/sse/fake_scheduler.h"
#include "app/router/location.h"
#include "core/access/shop_access.h"
#include "core/list/paged_list.h"
#include "core/list/shop_floor_providers.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/platform/url_launcher.h"
#include "core/ui/feedback.h"
#include "core/ui/list_frame.h"
#include "core/ui/screen_timer.h"
#include "features/orders/ui/orders_screen.h"
#include "l10n/strings.h"
#include "orders_fixtures.h"
#include "session_rig.h"

namespace ivrelt::test {

class SavingFileDialogs : public platform::FileDialogs {
 public:
  // Empty unless a test sets it, so by default saveFile() hands back no path.
  std::optional<QString> answer;
  std::vector<platform::SaveFileOptions> asked;
  QCoro::Task<QStringList> openFiles(platform::OpenFileOptions) override { co_return QStringList(); }
  QCoro::Task<std::optional<QString>> saveFile(platform::SaveFileOptions options) override {
    // Recorded before the answer is given, so the options can be checked even when no path comes
    // back.
    asked.push_back(std::move(options));
    co_return std::optional<QString>(answer);
  }
};

class RecordingLauncher : public platform::UrlLauncher {
 public:
  std::vector<QUrl> opened;
  // Reports success and opens nothing; the test reads the address from the list.
  bool openUrl(const QUrl& url) override {
    opened.push_back(url);
    return true;
  }
};

inline RouteMatch matchOf(const QString& location) {
  const Location parsed = Location::parse(location);
  RouteMatch match;
  match.location = location;
  match.path = parsed.path;
  match.query = parsed.query;
  const QString prefix = QStringLiteral("/orders/");
  if (parsed.path.startsWith(prefix)) {
    // Undoes the escaping in the address, so /orders/o%201%2F2 gives the id "o 1/2". Plain /orders
    // lacks the trailing slash of the prefix and gets no id at all.
    match.params.insert(QStringLiteral("id"), percentDecode(QStringView(parsed.path).mid(prefix.size())));
  }
  return match;
}

// The role stays OWNER whatever is passed, so tests vary the rights through the permission list.
// The tenant has to be the shop that open() signs in to.
inline Json accessOf(const std::vector<std::string>& permissions) {
  return Json{{"tenantId", "s-1"}, {"role", "OWNER"}, {"posOnly", false}, {"permissions", permissions}};
}

inline const std::vector<std::string> kAllOrderRights{"orders.read", "orders.create", "orders.update",
                                                      "shipments.manage"};

struct OrdersScreenRig {
  explicit OrdersScreenRig(std::vector<std::string> permissions = kAllOrderRights, const char* lang = "en") {
    services.add(std::make_unique<platform::InMemorySecureStorage>());
    auto files = std::make_unique<SavingFileDialogs>();
    // The plain pointer is taken before ownership moves to the services; it stays usable as long
    // as they hold the object.
    dialogs = files.get();
    services.add(std::move(files));
    auto urls = std::make_unique<RecordingLauncher>();
    launcher = urls.get();
    services.add(std::move(urls));
    rig.service.on("GET", "/api/v1/app/me/access", FakeAnswer::json(accessOf(permissions)));
    rig.service.on("GET", "/api/v1/app/orders/counts",
                   FakeAnswer::json(countsJson({{"PENDING", 7}, {"CONFIRMED", 2}}, 3)));
    // 45 orders, 20 a page.
    rig.service.on("GET", "/api/v1/app/orders", [](const FakeRequest& r) {
      // A request without a page reads as 0 and is raised to page 1.
      const int page = std::max(1, std::atoi(queryMap(r)["page"].c_str()));
      // Page 3 starts at order 41 and gets 46 - 41 = 5 rows. Page 4 would start at 61, where the
      // clamp turns -15 into 0 rows.
      const int first = (page - 1) * 20 + 1;
      return FakeAnswer::json(orderPageJson(orderIds(first, std::clamp(46 - first, 0, 20)), page, 45));
    });
    new PosStringsScope(&window, PosStrings(QString::fromLatin1(lang)));
    window.resize(1366, 800);
  }
  ~OrdersScreenRig() {
    // Members are destroyed from the last one up, so if the window were left to delete the screen,
    // the list of opened addresses and the screen pointer that the open callback uses would
    // already be gone.
    delete screen;
    screen = nullptr;
  }

  OrdersScreen& open(const QString& location = QStringLiteral("/orders"), OpenOrdersFilters filters = {}) {
    // The clocks and the shop's day are replaced before the screen exists, so nothing it starts
    // can run on real time.
    rig.startSignedIn({"s-1"},
                      {override(listSchedulerProvider, std::static_pointer_cast<Scheduler>(listClock)),
                       override(screenSchedulerProvider, std::static_pointer_cast<Scheduler>(screenClock)),
                       overrideWith(shopTodayProvider,
                                    [](Ref&) -> std::function<QDate()> { return [] { return QDate(2026, 12, 15); }; }),
                       override(platformServicesProvider, &services)});
    childArea = new QStackedWidget;
    OrdersScreenSetup setup;
    setup.open = [this](const QString& to) {
      opened.push_back(to);
      // The pointer is still null while the screen is being constructed, so an address opened
      // during that time is recorded but not handed back.
      if (screen) screen->routeUpdated(matchOf(to));
    };
    setup.childArea = childArea;
    setup.openFilters = std::move(filters);
    screen = new OrdersScreen(*rig.container, matchOf(location), std::move(setup), &window);
    screen->resize(window.size());
    window.show();
    // Failed and empty count as finished too, so a test of those states does not wait for rows
    // that never come.
    EXPECT_TRUE(spinUntil([&] {
      return screen->rows()->rowCount() > 0 || screen->frame()->states()->state() == PageState::failed ||
             screen->frame()->states()->state() == PageState::empty;
    }));
    drainEvents();
    return *screen;
  }

  std::vector<FakeRequest> requests(const std::string& method, const std::string& path) const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests()) {
      // The path has to match exactly, so asking for the orders list does not bring in the
      // requests for its counts.
      if (r.method == method && r.path == path) out.push_back(r);
    }
    return out;
  }
  QString shownMessage() const {
    SnackBar* bar = SnackBar::current(&window);
    return bar ? bar->content().message : QString();
  }
  // open() waits for the list and not for the access answer, so a test that depends on permissions
  // calls this before it looks at what they allow.
  void settleAccess() {
    EXPECT_TRUE(spinUntil([&] { return rig.container->read(accessProvider).valueOrPrevious() != nullptr; }));
    drainEvents();
  }

  // Declared first and so destroyed last, after the window and the clocks.
  SessionRig rig;
  std::shared_ptr<FakeScheduler> listClock = std::make_shared<FakeScheduler>();
  std::shared_ptr<FakeScheduler> screenClock = std::make_shared<FakeScheduler>();
  platform::PlatformServices services;
  SavingFileDialogs* dialogs = nullptr;
  RecordingLauncher* launcher = nullptr;
  QWidget window;
  QStackedWidget* childArea = nullptr;
  QPointer<OrdersScreen> screen;
  std::vector<QString> opened;
};

}  // namespace ivrelt::test
