#pragma once
// The customers page over the fake service on 127.0.0.1, signed in to s-1, its search pause on a
// hand-moved clock. The router is played by the rig: every address the page goes to is recorded,
// handed back to the page as its new match, and an address with an id puts that customer's pane
// in the page's child area.
#include <gtest/gtest.h>

#include <QStackedWidget>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "../../core/sse/fake_scheduler.h"
#include "app/router/location.h"
#include "core/list/paged_list.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/platform/url_launcher.h"
#include "core/ui/feedback.h"
#include "core/ui/screen_timer.h"
#include "customers_fixtures.h"
#include "features/customers/ui/customer_pane.h"
#include "features/customers/ui/customers_screen.h"
#include "l10n/strings.h"
#include "session_rig.h"

namespace ivrelt::test {

// Records what the page asks for before giving the answer. While answer is unset, saveFile returns
// no path; the answer is copied, so it serves repeated saves.
class CustomersFileDialogs : public platform::FileDialogs {
 public:
  std::optional<QString> answer;
  std::vector<platform::SaveFileOptions> asked;
  QCoro::Task<QStringList> openFiles(platform::OpenFileOptions) override { co_return QStringList(); }
  QCoro::Task<std::optional<QString>> saveFile(platform::SaveFileOptions options) override {
    asked.push_back(std::move(options));
    co_return std::optional<QString>(answer);
  }
};

class CustomersLauncher : public platform::UrlLauncher {
 public:
  std::vector<QUrl> opened;
  bool openUrl(const QUrl& url) override {
    opened.push_back(url);
    return true;
  }
};

// "/customers/c-700" gives the id "c-700", percent-decoded. "/customers" lacks the trailing slash
// of the prefix, so it gets no id parameter and hence no pane.
inline RouteMatch customersMatchOf(const QString& location) {
  const Location parsed = Location::parse(location);
  RouteMatch match;
  match.location = location;
  match.path = parsed.path;
  match.query = parsed.query;
  const QString prefix = QStringLiteral("/customers/");
  if (parsed.path.startsWith(prefix)) {
    match.params.insert(QStringLiteral("id"), percentDecode(QStringView(parsed.path).mid(prefix.size())));
  }
  return match;
}

inline Json customersAccessOf(const std::vector<std::string>& permissions) {
  return Json{{"tenantId", "s-1"}, {"role", "STAFF"}, {"posOnly", false}, {"permissions", permissions}};
}

struct CustomersScreenRig {
  explicit CustomersScreenRig(std::vector<std::string> permissions = {"customers.read", "orders.read"},
                              const char* lang = "en") {
    services.add(std::make_unique<platform::InMemorySecureStorage>());
    auto files = std::make_unique<CustomersFileDialogs>();
    // The raw pointer is taken before the move, since services owns the object from then on. The
    // tests reach the recorded calls through it.
    dialogs = files.get();
    services.add(std::move(files));
    auto urls = std::make_unique<CustomersLauncher>();
    launcher = urls.get();
    services.add(std::move(urls));
    // Access and stats are answered here for each test; the customer list is not, so a test
    // scripts it before open().
    rig.service.on("GET", "/api/v1/app/me/access", FakeAnswer::json(customersAccessOf(permissions)));
    rig.service.on("GET", "/api/v1/app/customers/stats", FakeAnswer::json(customerStatsJson()));
    new PosStringsScope(&window, PosStrings(QString::fromLatin1(lang)));
    window.resize(1366, 800);
  }
  ~CustomersScreenRig() {
    // The pane watches the container: it goes now, not with the child area's later deletion.
    delete pane;
    // Deleting the page and draining events here lets leftover events run while the container,
    // services and clocks still exist. Deleting null is harmless when open() was never called.
    delete screen;
    screen = nullptr;
    drainEvents();
  }

  // Scripts 90 customers, 40 a page, when nothing else answers the list.
  void scriptNinety() {
    rig.service.on("GET", "/api/v1/app/customers", [](const FakeRequest& r) {
      // A missing page reads as "", which atoi turns into 0 and max into 1. Pages start at
      // customers 1, 41 and 81, and the clamp gives 40, 40 and 10 of them; page 4 would give -30,
      // clamped to 0.
      const int page = std::max(1, std::atoi(customersQueryMap(r)["page"].c_str()));
      const int first = (page - 1) * 40 + 1;
      return FakeAnswer::json(customersPageJson(customerIds(first, std::clamp(91 - first, 0, 40)), page, 90, page < 3));
    });
  }

  CustomersScreen& open(const QString& location = QStringLiteral("/customers"), bool settle = true) {
    // The page gets the same clock objects the rig holds, so advancing them in a test moves the
    // page's own timers.
    rig.startSignedIn({"s-1"}, {override(listSchedulerProvider, std::static_pointer_cast<Scheduler>(listClock)),
                                override(screenSchedulerProvider, std::static_pointer_cast<Scheduler>(screenClock)),
                                override(platformServicesProvider, &services)});
    childArea = new QStackedWidget;
    CustomersScreenSetup setup;
    setup.open = [this](const QString& to) { go(to); };
    setup.childArea = childArea;
    // The first address goes straight to showPane and not through go(), so it does not appear in
    // opened. The pane stands in the child area before the page is built.
    showPane(customersMatchOf(location));
    screen = new CustomersScreen(*rig.container, customersMatchOf(location), std::move(setup), &window);
    screen->resize(window.size());
    window.show();
    // Pass settle as false to look at the page while its list is still loading.
    if (settle) {
      EXPECT_TRUE(spinUntil([&] {
        const PageState state = screen->frame()->view().state;
        return state == PageState::content || state == PageState::failed || state == PageState::empty;
      }));
    }
    drainEvents();
    return *screen;
  }

  void go(const QString& to) {
    opened.push_back(to);
    const RouteMatch match = customersMatchOf(to);
    // The pane is swapped before the page hears of its new match. The check on screen covers an
    // address asked for while the page's constructor is still running, when the pointer is not yet
    // set.
    showPane(match);
    if (screen) screen->routeUpdated(match);
  }

  void showPane(const RouteMatch& match) {
    const QString id = match.param(QStringLiteral("id"));
    if (pane) {
      childArea->removeWidget(pane);
      delete pane;
    }
    if (id.isEmpty()) return;
    // Addresses the pane opens are only recorded and do not change the route, so a link to another
    // page leaves this pane in place for further checks.
    pane = new CustomerPane(
        *rig.container, id, [this](const QString& to) { opened.push_back(to); }, childArea);
    childArea->addWidget(pane);
    childArea->setCurrentWidget(pane);
  }

  std::vector<FakeRequest> requests(const std::string& method, const std::string& path) const {
    std::vector<FakeRequest> out;
    // The path must match whole, so the list's path does not also count stats or a single
    // customer.
    for (const FakeRequest& r : rig.service.requests()) {
      if (r.method == method && r.path == path) out.push_back(r);
    }
    return out;
  }

  // Declared first and so destroyed last: the widgets below read its container.
  SessionRig rig;
  std::shared_ptr<FakeScheduler> listClock = std::make_shared<FakeScheduler>();
  std::shared_ptr<FakeScheduler> screenClock = std::make_shared<FakeScheduler>();
  platform::PlatformServices services;
  CustomersFileDialogs* dialogs = nullptr;
  CustomersLauncher* launcher = nullptr;
  QWidget window;
  QStackedWidget* childArea = nullptr;
  // Turns null when the pane is deleted, so after going to an address without an id it is null and
  // must not be used.
  QPointer<CustomerPane> pane;
  QPointer<CustomersScreen> screen;
  std::vector<QString> opened;
};

}  // namespace ivrelt::test
