/*
 * Drives a Router without any view and checks where it settles and what it asks on the way. A
 * navigation runs through the redirect function, may be held by the exit guard of the page it
 * leaves, and is reported through onLocation when it settles. The guard's answer arrives later as
 * a signal, so the tests can put other navigations, a refresh or a forced move between the
 * question and the answer. Events are drained after an answer, before the location is checked.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorosignal.h>

#include "app/router/router.h"
#include "print_qt.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

QWidget* noPage(const RouteMatch&) { return nullptr; }

// An exit guard whose answer the test gives later, one answer for every question pending.
class GuardAnswer : public QObject {
  Q_OBJECT

 public:
  int asked = 0;
  std::vector<QString> leaving;

  // Each question is a coroutine suspended on answered, so one emit resumes all that wait, and an
  // emit with none waiting is lost. The match is read before the suspension, while the reference
  // is sure to be valid. The closure holds this, so the GuardAnswer has to outlive the router that
  // uses it.
  ExitGuard guard() {
    return [this](const RouteMatch& match) -> QCoro::Task<bool> {
      ++asked;
      leaving.push_back(match.location);
      const bool leave = co_await qCoro(this, &GuardAnswer::answered);
      co_return leave;
    };
  }

 signals:
  void answered(bool leave);
};

// The fixture owns what the guards and callbacks point to, and the routers are locals of the
// tests, so a router is gone before the members it refers to.
struct RouterFixture : ::testing::Test {
  GuardAnswer answer;
  std::vector<QString> settled;
  std::function<std::optional<QString>(const Location&)> redirect;

  std::unique_ptr<Router> make() {
    RouterConfig config;
    config.routes = {
        Route::page("/home", noPage),
        Route::page("/sign-in", noPage),
        Route::page("/edit", noPage, {}, answer.guard()),
        Route::page("/orders", noPage, {Route::page(":id", noPage, {}, answer.guard())}),
        Route::page("/r/:n", noPage),
    };
    // Looks at the redirect member on each call, so a test can set it for its own router; an empty
    // one allows everything.
    config.redirect = [this](const Location& l) { return redirect ? redirect(l) : std::nullopt; };
    config.onLocation = [this](const QString& l) { settled.push_back(l); };
    return std::make_unique<Router>(std::move(config));
  }
};

TEST_F(RouterFixture, StartsAtTheInitialLocationAndEachNavigationReplacesTheLast) {
  auto router = make();
  router->start("/");
  // "/" was asked for, yet the router settles on "/splash", which has no route in this table and
  // so shows as not found.
  EXPECT_EQ(router->location(), "/splash");
  EXPECT_EQ(router->state().kind, RouterState::Kind::notFound);

  router->go("/home");
  router->go("/orders/7?status=PENDING");
  EXPECT_EQ(router->state().kind, RouterState::Kind::page);
  EXPECT_EQ(router->state().match.param("id"), "7");
  EXPECT_EQ(router->state().match.query.value("status"), "PENDING");
  EXPECT_EQ(router->state().levels.size(), 2u);
  // Settled locations are recorded with their query, and the one that matched no route is among
  // them.
  const std::vector<QString> expected = {"/splash", "/home", "/orders/7?status=PENDING"};
  EXPECT_EQ(settled, expected);
}

// A link that decodes to a dot segment opens no page: the page would read ".." as the id.
TEST_F(RouterFixture, ALinkWhoseIdDecodesToDotsOpensNoPage) {
  auto router = make();
  router->start("/home");
  // The dots are refused plain or escaped, with upper- or lowercase hex digits, in a child route
  // as well as in a top-level one.
  for (const char* link : {"/orders/%2e%2e", "/orders/%2E", "/orders/..", "/r/%2e%2e?n=1"}) {
    SCOPED_TRACE(link);
    router->go(QString::fromUtf8(link));
    EXPECT_EQ(router->state().kind, RouterState::Kind::notFound);
    EXPECT_TRUE(router->state().levels.empty());
    EXPECT_FALSE(router->state().match.params.contains("id"));
  }
  router->go("/orders/%2e%2e%2e");
  EXPECT_EQ(router->state().kind, RouterState::Kind::page);
  EXPECT_EQ(router->state().match.param("id"), "...");
}

TEST_F(RouterFixture, RedirectsUpToTheLimitThenShowsAnError) {
  // Each redirect moves one step on: "/r/0" -> "/r/1" -> ... until "/r/<stop>".
  struct Case {
    int stop;
    RouterState::Kind kind;
    QString location;
  };
  // Five redirects are the limit. With stop 5 the fifth reaches "/r/5", which is allowed; with
  // stop 6 a sixth would be needed, so the router gives up and names the location first asked for,
  // "/r/0".
  const std::vector<Case> cases = {
      {0, RouterState::Kind::page, "/r/0"},
      {5, RouterState::Kind::page, "/r/5"},
      {6, RouterState::Kind::error, "/r/0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stop);
    redirect = [stop = c.stop](const Location& l) -> std::optional<QString> {
      // section('/', 2) of "/r/3" is "3", as the empty text before the first slash counts as field
      // 0.
      const int n = l.path.section('/', 2).toInt();
      if (n >= stop) return std::nullopt;
      return QStringLiteral("/r/%1").arg(n + 1);
    };
    auto router = make();
    settled.clear();
    router->go("/r/0");
    EXPECT_EQ(router->state().kind, c.kind);
    EXPECT_EQ(router->location(), c.location);
    // Only where it settled is recorded, not the steps on the way.
    EXPECT_EQ(settled, std::vector<QString>{c.location});
  }
}

TEST_F(RouterFixture, RedirectToTheSameLocationAllowsIt) {
  // Taken as one more redirect, this answer would repeat until the limit and end in an error.
  redirect = [](const Location& l) { return std::optional<QString>(l.text()); };
  auto router = make();
  router->go("/home?x=1");
  EXPECT_EQ(router->location(), "/home?x=1");
  EXPECT_EQ(router->state().kind, RouterState::Kind::page);
}

TEST_F(RouterFixture, RefreshAsksTheRedirectAgainForTheCurrentLocation) {
  bool signedIn = true;
  redirect = [&signedIn](const Location& l) -> std::optional<QString> {
    if (!signedIn && l.path != "/sign-in") return QStringLiteral("/sign-in");
    return std::nullopt;
  };
  auto router = make();
  router->go("/orders/3");
  int changes = 0;
  // Connected after the first go(), so only moves caused by refresh() are counted.
  QObject::connect(router.get(), &Router::stateChanged, [&changes] { ++changes; });

  router->refresh();
  EXPECT_EQ(changes, 0) << "nothing changed, nothing moves";

  signedIn = false;
  router->refresh();
  EXPECT_EQ(router->location(), "/sign-in");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(answer.asked, 0) << "a redirect of the refresh is never held by a guard";
  EXPECT_EQ(settled.back(), "/sign-in");
}

TEST_F(RouterFixture, GuardDecidesWhetherAUserNavigationLeavesThePage) {
  auto router = make();
  router->go("/edit");

  router->go("/home");
  EXPECT_EQ(answer.asked, 1);
  EXPECT_EQ(router->location(), "/edit") << "waits for the guard";
  emit answer.answered(false);
  test::drainEvents();
  EXPECT_EQ(router->location(), "/edit");

  router->go("/home");
  emit answer.answered(true);
  test::drainEvents();
  EXPECT_EQ(router->location(), "/home");
  // A refusal is not remembered: the second attempt asks again about the same page.
  EXPECT_EQ(answer.leaving, (std::vector<QString>{"/edit", "/edit"}));
}

TEST_F(RouterFixture, ForcedNavigationPassesTheGuardAndItsLateAnswerIsIgnored) {
  auto router = make();
  router->go("/edit");
  router->go("/home");  // held by the guard
  router->go("/sign-in", NavigationKind::forced);
  EXPECT_EQ(router->location(), "/sign-in");
  EXPECT_EQ(answer.asked, 1);

  // The question raised by going to "/home" is still open and now gets a yes, which must not carry
  // the router away from "/sign-in".
  emit answer.answered(true);

  test::drainEvents();
  EXPECT_EQ(router->location(), "/sign-in");
  EXPECT_EQ(settled, (std::vector<QString>{"/edit", "/sign-in"}));
}

TEST_F(RouterFixture, RefreshThatMovesNothingLeavesAWaitingNavigationAlone) {
  auto router = make();
  router->go("/edit");
  router->go("/home");
  // The refresh finds "/edit" still allowed, so the navigation to "/home" stays pending and the
  // answer below completes it.
  router->refresh();
  emit answer.answered(true);
  test::drainEvents();
  EXPECT_EQ(router->location(), "/home");
}

TEST_F(RouterFixture, LastOfConcurrentNavigationsWins) {
  auto router = make();
  router->go("/edit");
  router->go("/home");
  router->go("/sign-in");
  // The newer navigation puts its own question while the older one is still open.
  EXPECT_EQ(answer.asked, 2);

  emit answer.answered(true);  // answers both questions, the first one late
  test::drainEvents();
  EXPECT_EQ(router->location(), "/sign-in");
  EXPECT_EQ(settled, (std::vector<QString>{"/edit", "/sign-in"}));
}

TEST_F(RouterFixture, GuardAskedOnlyWhenItsPageIsLeft) {
  auto router = make();
  router->go("/edit?tab=1");
  router->go("/edit?tab=2");
  EXPECT_EQ(answer.asked, 0) << "same page, new query";
  EXPECT_EQ(router->state().match.query.value("tab"), "2");

  // Forced, so that leaving "/edit" does not raise the count checked below.
  router->go("/orders/1", NavigationKind::forced);
  // The "/orders" level stays the same; it is the ":id" level that changes from 1 to 2 and whose
  // guard is asked.
  router->go("/orders/2");
  EXPECT_EQ(answer.asked, 1) << "the child page is left";
  emit answer.answered(true);
  test::drainEvents();
  EXPECT_EQ(router->location(), "/orders/2");
}

TEST_F(RouterFixture, NavigateReportsWhetherItSettled) {
  auto router = make();
  router->go("/home");
  EXPECT_TRUE(test::run(router->navigate("/edit")));
  // The answer comes from a zero timer, so it is given after navigate() has put its question;
  // emitted directly it would find nobody waiting. As a named local, the lambda keeps its captures
  // alive while the coroutine is suspended.
  auto blocked = [&]() -> QCoro::Task<bool> {
    QTimer::singleShot(0, &answer, [this] { emit answer.answered(false); });
    co_return co_await router->navigate("/home");
  };
  EXPECT_FALSE(test::run(blocked()));
  EXPECT_EQ(router->location(), "/edit");
}

}  // namespace
}  // namespace ivrelt

#include "router_test.moc"
