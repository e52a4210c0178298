/*
 * Tests the pieces that start the app: product name and user agent, window setup and its order,
 * the wait for a first page, and the locale used for formatting. The window tests put a recording
 * window into the platform services and compare its whole call list, so both a missing call and a
 * changed order fail. The coroutines are driven to their end by `test::run`, against a real
 * database in a temporary directory or a real router with empty pages.
 */
#include "app/pos_app.h"

#include <gtest/gtest.h>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTimer>

#include <optional>

#include "app/router/router.h"
#include "core/db/app_database.h"
#include "core/platform/platform_services.h"
#include "core/platform/window_manager.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

TEST(WindowsProductName, PutsWindowsInFrontOnlyWhenMissing) {
  EXPECT_EQ(windowsProductName(QStringLiteral("Windows 11 Pro")), QStringLiteral("Windows 11 Pro"));
  EXPECT_EQ(windowsProductName(QStringLiteral("11 Home")), QStringLiteral("Windows 11 Home"));
  EXPECT_EQ(windowsProductName(QString()), QStringLiteral("Windows"));
}

// The expected string takes the version from the result itself, so a version bump does not break
// the test.
TEST(BuildAppEnv, MakesTheUserAgentFromTheMachine) {
  const AppEnv env = buildAppEnv({QStringLiteral("Windows 11 Pro"), QStringLiteral("TILL-1")});
  EXPECT_EQ(env.userAgent, QStringLiteral("IvreltPOS/") + env.version + QStringLiteral(" (Windows 11 Pro; TILL-1)"));
  EXPECT_EQ(env.apiBaseUrl, AppEnv::defaultApiBaseUrl(env.flavor));
  EXPECT_FALSE(env.version.isEmpty());
}

// Writes each command into one list, which is what lets a test check order across different
// methods. `isFullScreen` answers false and records nothing, so asking for the state never
// disturbs an expected list.
class RecordingWindow : public platform::WindowManager {
 public:
  void restore() override { calls.push_back("restore"); }
  void setSize(QSize s) override {
    calls.push_back("size " + std::to_string(s.width()) + "x" + std::to_string(s.height()));
  }
  void setMinimumSize(QSize s) override {
    calls.push_back("minimum " + std::to_string(s.width()) + "x" + std::to_string(s.height()));
  }
  void centre() override { calls.push_back("centre"); }
  void setTitle(const QString& title) override { calls.push_back("title " + title.toStdString()); }
  void show() override { calls.push_back("show"); }
  void focus() override { calls.push_back("focus"); }
  void setFullScreen(bool on) override { calls.push_back(on ? "fullscreen" : "windowed"); }
  bool isFullScreen() override { return false; }
  std::vector<std::string> calls;
};

TEST(ApplyWindowOptions, LeavesFullScreenThenSizesAndCentresBeforeTheMinimumAndTitle) {
  platform::PlatformServices services;
  auto window = std::make_unique<RecordingWindow>();
  // The raw pointer is taken before the move, since `window` is null afterwards; it is valid only
  // while `services` lives.
  RecordingWindow* w = window.get();
  services.add(std::move(window));
  applyWindowOptions(services);
  EXPECT_EQ(w->calls,
            (std::vector<std::string>{"restore", "size 1366x800", "centre", "minimum 1024x640", "title Ivrelt"}));
}

// The window shows before the database is asked for the full-screen preference, which still
// applies once it has answered.
TEST(ShowWindow, ShowsAndFocusesFirstThenTheStoredFullScreenPreferenceApplies) {
  struct Case {
    const char* name;
    std::optional<QString> stored;
    bool fullScreen;
  };
  // Only a stored "1" means full screen: "true" counts as off, just as a missing value does.
  const Case cases[] = {
      {"on", QStringLiteral("1"), true},
      {"off", QStringLiteral("0"), false},
      {"another word", QStringLiteral("true"), false},
      {"none", std::nullopt, false},
  };
  // "reveal" is written by the callback given to `showWindow`, not by the window, so a call to the
  // window's own `show` would add "show" and fail the comparison.
  const std::vector<std::string> shown{"restore",      "size 1366x800", "centre", "minimum 1024x640",
                                       "title Ivrelt", "reveal",        "focus"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory and database for each case keep one case's stored preference out of the
    // next.
    QTemporaryDir dir;
    AppDatabase database(dir.filePath(QStringLiteral("ivrelt_pos.sqlite")));
    test::run(database.setPref(QStringLiteral("fullscreen"), c.stored));
    platform::PlatformServices services;
    auto window = std::make_unique<RecordingWindow>();
    RecordingWindow* w = window.get();
    services.add(std::move(window));

    // The task runs on its own up to its first suspension, so the check below sees what happened
    // before any event was processed; `test::run` then finishes the rest.
    QCoro::Task<> showing = showWindow(services, database, [w] { w->calls.push_back("reveal"); });
    EXPECT_EQ(w->calls, shown) << "shown before the database answers";
    test::run(std::move(showing));
    std::vector<std::string> expected = shown;
    if (c.fullScreen) expected.push_back("fullscreen");
    EXPECT_EQ(w->calls, expected);
  }
}

// The window waits for its first page at most `atMost`: a page other than the splash that is
// there, or comes, ends the wait at once; the splash alone ends it when the time is up.
TEST(FirstPageKnown, EndsWhenAPageOtherThanTheSplashStandsOrTheTimeIsUp) {
  struct Case {
    const char* name;
    const char* start;             // where the router starts
    const char* later;             // where it goes 20 ms later, or nothing
    bool endsBeforeTheTimeIsUp;
  };
  const Case cases[] = {
      {"signed out at once", "/sign-in", nullptr, true},
      {"restored a moment later", "/splash", "/home", true},
      {"the splash the whole time", "/splash", nullptr, false},
      {"a move within the splash", "/splash", "/splash", false},
  };
  constexpr std::chrono::milliseconds kAtMost{400};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RouterConfig config;
    // The pages build no widget, so the wait must be decided by the router's location alone.
    const auto none = [](const RouteMatch&) -> QWidget* { return nullptr; };
    config.routes = {Route::page("/splash", none), Route::page("/sign-in", none), Route::page("/home", none)};
    auto router = std::make_shared<Router>(std::move(config));
    router->go(QString::fromLatin1(c.start));
    // The router is the timer's context object, so the move is dropped if the router is gone
    // first, and the raw pointer is never used after that.
    if (c.later) {
      QTimer::singleShot(20, router.get(), [r = router.get(), to = QString::fromLatin1(c.later)] { r->go(to); });
    }
    QElapsedTimer clock;
    clock.start();
    test::run(firstPageKnown(router, kAtMost));
    const auto took = std::chrono::milliseconds(clock.elapsed());
    if (c.endsBeforeTheTimeIsUp) {
      EXPECT_LT(took, kAtMost) << took.count() << " ms";
    } else {
      // The bound is 360 ms for a 400 ms wait, which leaves room for a timer that fires slightly
      // early.
      EXPECT_GE(took, kAtMost * 9 / 10) << took.count() << " ms";
      EXPECT_EQ(router->location(), QStringLiteral("/splash"));
    }
  }
}

TEST(FormattingLocale, QtsOwnNumbersAndDatesKeepLatinDigitsInBothLanguages) {
  // The default locale is shared by the whole process, so it is kept here and put back at the end
  // for the tests that follow.
  const QLocale before;
  for (const char* language : {"bn", "en"}) {
    SCOPED_TRACE(language);
    QLocale::setDefault(formattingLocale(QString::fromLatin1(language)));
    // Built after `setDefault`, because a default-constructed QLocale copies the default of that
    // moment.
    const QLocale locale;
    EXPECT_EQ(locale.zeroDigit(), u"0");
    // Bangla groups by two digits above the first thousand, so 1234567 becomes 12,34,567. The
    // `std::string` makes this a comparison of text, not of pointers.
    EXPECT_EQ(locale.toString(1234567), language == std::string("bn") ? u"12,34,567"_qs : u"1,234,567"_qs);
    EXPECT_EQ(locale.toString(QDate(2025, 3, 5), u"d MMM yyyy"_qs), u"5 Mar 2025");
  }
  QLocale::setDefault(before);
}

}  // namespace
}  // namespace ivrelt
