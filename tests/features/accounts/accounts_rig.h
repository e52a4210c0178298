/*
 * Builds what a test needs to drive the accounts page without a real server, real time or native
 * dialogs. The constructor registers the platform doubles and the default answers, start() signs
 * in with providers overridden to use them, and open() also builds and shows the page. Loading
 * begins in open(), so a test that wants other first answers registers them on the service before
 * it. Afterwards the test reads back what was recorded: the requests, the message bar, the save
 * dialogs asked for and the print jobs.
 */
#pragma once
// The accounts page over the fake service on 127.0.0.1, signed in to s-1 on 15 March 2025, its
// timers and its monotonic clock on one fake clock, with recorded file dialogs and printing.
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "../printing/fake_printing.h"
#include "../sell/fake_clock.h"
#include "accounts_fixtures.h"
#include "core/access/shop_access.h"
#include "core/list/shop_floor_providers.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/ui/feedback.h"
#include "core/ui/screen_timer.h"
#include "features/accounts/model/accounts_commands.h"
#include "features/accounts/ui/accounts_screen.h"
#include "l10n/strings.h"
#include "session_rig.h"

namespace ivrelt::test {

inline constexpr char kAcct[] = "/api/v1/app/accounting/";

// `rest` takes no leading slash because the prefix ends in one: "setup" gives
// "/api/v1/app/accounting/setup".
inline std::string acctPath(const char* rest) { return std::string(kAcct) + rest; }

class AccountsFileDialogs : public platform::FileDialogs {
 public:
  // Read when saveFile() runs, so a test sets it before the click that saves; nullopt stands for a
  // cancelled dialog.
  std::optional<QString> answer;
  std::vector<platform::SaveFileOptions> asked;
  QCoro::Task<QStringList> openFiles(platform::OpenFileOptions) override { co_return QStringList(); }
  QCoro::Task<std::optional<QString>> saveFile(platform::SaveFileOptions options) override {
    asked.push_back(std::move(options));
    co_return std::optional<QString>(answer);
  }
};

inline const std::vector<std::string> kAccountsManager{"accounts.read", "accounts.manage"};

struct AccountsRig {
  explicit AccountsRig(std::vector<std::string> permissions = kAccountsManager, const char* lang = "en") {
    services.add(std::make_unique<platform::InMemorySecureStorage>());
    auto files = std::make_unique<AccountsFileDialogs>();
    // The raw pointer is taken before the move: `services` owns the object from then on, and the
    // test reaches it through this one.
    dialogs = files.get();
    services.add(std::move(files));
    auto printer = std::make_unique<FakePrinting>();
    printing = printer.get();
    services.add(std::move(printer));
    rig.service.on("GET", "/api/v1/app/me/access",
                   FakeAnswer::json(
                       Json{{"tenantId", "s-1"}, {"role", "STAFF"}, {"posOnly", false}, {"permissions", permissions}}));
    rig.service.on("GET", acctPath("setup"),
                   FakeAnswer::json({{"status", "ACTIVE"},
                                     {"fiscalYearStartMonth", 7},
                                     {"wouldStartOn", "2024-07-01"},
                                     {"baseCurrency", "BDT"}}));
    rig.service.on("GET", acctPath("overview"), FakeAnswer::json(acctOverviewJson("BACKFILLING", false)));
    rig.service.on("GET", acctPath("money-accounts"), FakeAnswer::json(acctMoneyAccountsJson()));
    new PosStringsScope(&window, PosStrings(QString::fromLatin1(lang)));
    window.resize(1280, 900);
  }

  // `extra` adds to the rig's own overrides (a client with a short time-out).
  ProviderContainer& start(std::vector<Override> extra = {}) {
    // The providers capture shared pointers and read through them at each call, so a later change
    // of *today or an advance of the clock shows in the next value they hand out.
    std::shared_ptr<FakeClock> shared = clock;
    std::shared_ptr<QDate> day = today;
    std::vector<Override> overrides{
        override(screenSchedulerProvider, std::static_pointer_cast<Scheduler>(clock)),
        overrideWith(shopTodayProvider, [day](Ref&) -> std::function<QDate()> { return [day] { return *day; }; }),
        overrideWith(accountsMonotonicClockProvider,
                     [shared](Ref&) -> MonotonicClock { return [shared] { return shared->now(); }; }),
        override(platformServicesProvider, &services)};
    for (Override& o : extra) overrides.push_back(std::move(o));
    return rig.startSignedIn({"s-1"}, std::move(overrides));
  }
  // Starts and opens the page in the shown window, once access is known.
  AccountsScreen* open(std::vector<Override> extra = {}) {
    start(std::move(extra));
    // The tests look widgets up by isVisible(), which is true for a child only when its window is
    // shown too.
    window.show();
    screen = new AccountsScreen(*rig.container, &window);
    screen->resize(window.size());
    screen->show();
    EXPECT_TRUE(spinUntil([&] {
      const auto* access = rig.container->read(accessProvider).valueOrPrevious();
      return access != nullptr && access->has_value();
    }));
    drainEvents();
    return screen;
  }

  // The path must match whole, and the query is kept apart from it: "report-jobs" does not count
  // "report-jobs/j-1".
  std::vector<FakeRequest> requests(const std::string& method, const std::string& path) const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }
  std::vector<std::string> accountingPaths() const {
    std::vector<std::string> out;
    // rfind() from position 0 can match only at the start, so this is a prefix test.
    for (const FakeRequest& r : rig.service.requests())
      if (r.path.rfind(kAcct, 0) == 0) out.push_back(r.method + " " + r.path);
    return out;
  }
  // Gives an empty string when no message bar is up, which lets a test check for silence.
  QString shownMessage() const {
    SnackBar* bar = SnackBar::current(&window);
    return bar ? bar->content().message : QString();
  }

  SessionRig rig;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  // The shop's day; a test may move it on.
  std::shared_ptr<QDate> today = std::make_shared<QDate>(2025, 3, 15);
  platform::PlatformServices services;
  AccountsFileDialogs* dialogs = nullptr;
  FakePrinting* printing = nullptr;
  // Declared after `rig`, so destroyed before it: the page, made with this window as its parent,
  // goes while the container it uses still exists.
  QWidget window;
  AccountsScreen* screen = nullptr;
};

}  // namespace ivrelt::test
