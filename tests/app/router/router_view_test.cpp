/*
 * Checks which widgets a RouterView builds, keeps and deletes as a Router moves between nested
 * routes. The fixture's builders count what they make in built and hold the newest widget of a
 * name in last, whose pointers turn null on deletion, so the tests can tell a widget that was kept
 * from one built again. Its go() also runs pending deletions, which the checks for vanished
 * widgets need. Levels shared by the old and the new location stay, and a page whose parameters
 * change is replaced unless it follows them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/router/router.h"
#include "app/router/router_view.h"
#include "print_qt.h"

namespace ivrelt {
namespace {

// Deferred deletes wait for the event loop, which does not run between the steps here; sending
// just these events makes deleteLater() take effect at once.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// A page that counts the matches it hears of while it stays.
class UpdatingPage : public QWidget, public RoutedWidget {
 public:
  // Kept as copies, so the tests can read them after the call that passed the reference has
  // returned.
  std::vector<RouteMatch> updates;
  void routeUpdated(const RouteMatch& match) override { updates.push_back(match); }
};

// One that takes another id in place.
class FollowingPage : public UpdatingPage {
 public:
  // With true the view hands the same widget a match with another id instead of building a new
  // one.
  bool followsParams() const override { return true; }
};

struct ViewFixture : ::testing::Test {
  std::map<QString, int> built;
  std::map<QString, QPointer<QWidget>> last;

  // The name chooses the class: "edit" hears of updates, "order" also follows its parameters, and
  // the rest are plain widgets, built anew for another id. The builder writes through this, so the
  // fixture must outlive the router that holds it.
  PageBuilder page(const QString& name) {
    return [this, name](const RouteMatch&) -> QWidget* {
      QWidget* w = name == "edit" ? new UpdatingPage : name == "order" ? new FollowingPage : new QWidget;
      w->setObjectName(name);
      ++built[name];
      last[name] = w;
      return w;
    };
  }
  // The area goes into the frame's layout, which also makes it a child of the frame, so the inner
  // pages shown there are descendants of the frame.
  FrameBuilder frame(const QString& name) {
    return [this, name](const RouteMatch&, QWidget* area) -> QWidget* {
      auto* w = new QWidget;
      w->setObjectName(name);
      (new QVBoxLayout(w))->addWidget(area);
      ++built[name];
      last[name] = w;
      return w;
    };
  }

  std::unique_ptr<Router> router;
  std::unique_ptr<RouterView> view;

  void SetUp() override {
    RouterConfig config;
    // Nesting comes in three forms: a shell has no path of its own, "/inbox" is a page that also
    // frames its children, and "/orders" offers no child area, so its child covers it.
    config.routes = {
        Route::page("/splash", page("splash")),
        Route::shell(frame("appShell"),
                     {
                         Route::page("/home", page("home")),
                         Route::page("/edit", page("edit")),
                         Route::framed("/inbox", frame("inbox"), {Route::page(":id", page("thread"))}),
                         Route::page("/orders", page("orders"), {Route::page(":id", page("order"))}),
                         Route::shell(frame("posGate"), {Route::page("/pos/sell", page("sell")),
                                                         Route::page("/pos/today", page("today"))}),
                     }),
    };
    config.redirect = [](const Location& l) -> std::optional<QString> {
      // Two paths that redirect to each other never settle, which brings the router to its error
      // state.
      if (l.path == "/loop") return QStringLiteral("/loop/again");
      if (l.path == "/loop/again") return QStringLiteral("/loop");
      return std::nullopt;
    };
    router = std::make_unique<Router>(std::move(config));
    view = std::make_unique<RouterView>(router.get());
  }
  void TearDown() override {
    // The view was given a bare pointer to the router, so it goes first, and the flush then
    // carries out deletions still pending.
    view.reset();
    flushDeletes();
  }

  void go(const QString& location) {
    router->go(location);
    flushDeletes();
  }
};

TEST_F(ViewFixture, ShellFramesStayWhileTheirChildChanges) {
  go("/pos/sell");
  const QPointer<QWidget> shell = last["appShell"];
  const QPointer<QWidget> gate = last["posGate"];
  go("/pos/today");
  go("/pos/sell");
  EXPECT_EQ(built["appShell"], 1);
  EXPECT_EQ(built["posGate"], 1) << "the counter context must not reload between counter pages";
  // "sell" is built twice because going to "/pos/today" dropped it, while both frames around it
  // stayed.
  EXPECT_EQ(built["sell"], 2);
  EXPECT_TRUE(shell && gate);
  EXPECT_EQ(view->currentPage(), last["sell"]);
  EXPECT_TRUE(gate->isAncestorOf(view->currentPage()));
  EXPECT_TRUE(shell->isAncestorOf(gate));

  go("/home");
  EXPECT_FALSE(gate) << "left with the counter pages";
  EXPECT_TRUE(shell);
  go("/pos/today");
  EXPECT_EQ(built["appShell"], 1);
  EXPECT_EQ(built["posGate"], 2);
}

TEST_F(ViewFixture, ReplacedPagesAreGoneNotKeptBelow) {
  go("/home");
  const QPointer<QWidget> home = last["home"];
  go("/splash");
  EXPECT_FALSE(home);
  EXPECT_FALSE(last["appShell"]) << "the shell goes with the last page inside it";
  go("/home");
  EXPECT_EQ(built["home"], 2);
  EXPECT_EQ(built["appShell"], 2);
  EXPECT_EQ(view->currentPage(), last["home"]);
}

TEST_F(ViewFixture, ParentPageStaysWhileItsChildChanges) {
  go("/inbox/a");
  const QPointer<QWidget> inbox = last["inbox"];
  const QPointer<QWidget> first = last["thread"];
  // Another id means a new "thread", since a plain widget does not follow its parameters, but the
  // "/inbox" level is unchanged and keeps its widget.
  go("/inbox/b");
  EXPECT_EQ(built["inbox"], 1);
  EXPECT_EQ(built["thread"], 2);
  EXPECT_FALSE(first);
  EXPECT_TRUE(inbox->isAncestorOf(view->currentPage())) << "shown inside its parent";
  go("/inbox");
  EXPECT_EQ(built["inbox"], 1);
  EXPECT_FALSE(last["thread"]);
  // With no child left, the framed parent is itself the current page.
  EXPECT_EQ(view->currentPage(), inbox);

  // A parent without a child area is covered by its child and lives on underneath.
  go("/orders/1");
  go("/orders/2");
  EXPECT_EQ(built["orders"], 1);
  EXPECT_EQ(view->currentPage(), last["order"]);
  // isVisibleTo() tells whether the widget would show if the view did, so it gives an answer
  // although the view is never shown in this test.
  EXPECT_FALSE(last["orders"]->isVisibleTo(view.get()));
  EXPECT_TRUE(last["order"]->isVisibleTo(view.get()));
  go("/orders");
  EXPECT_EQ(built["orders"], 1);
  EXPECT_TRUE(last["orders"]->isVisibleTo(view.get()));
}

TEST_F(ViewFixture, QueryChangeKeepsThePageAndHandsItTheNewMatch) {
  go("/edit?tab=1");
  auto* page = dynamic_cast<UpdatingPage*>(view->currentPage());
  ASSERT_NE(page, nullptr);
  go("/edit?tab=2");
  // The same location again: only the change from tab=1 to tab=2 may reach the page, so one update
  // is expected and not two.
  go("/edit?tab=2");
  EXPECT_EQ(built["edit"], 1);
  ASSERT_EQ(page->updates.size(), 1u) << "only when the match changed";
  EXPECT_EQ(page->updates[0].query.value("tab"), "2");
}

TEST_F(ViewFixture, APageThatFollowsItsParametersIsKeptForAnotherIdAndOthersAreMadeAgain) {
  go("/orders/1");
  auto* order = dynamic_cast<FollowingPage*>(view->currentPage());
  ASSERT_NE(order, nullptr);
  go("/orders/2");
  EXPECT_EQ(built["order"], 1);
  EXPECT_EQ(view->currentPage(), order);
  ASSERT_EQ(order->updates.size(), 1u);
  EXPECT_EQ(order->updates[0].params.value("id"), "2");
  // Going to the parent alone removes the order page, so there is nothing left to reuse for id 3,
  // while "orders" underneath is kept.
  go("/orders");
  go("/orders/3");
  EXPECT_EQ(built["order"], 2) << "a page gone is made again";
  EXPECT_EQ(built["orders"], 1);

  go("/inbox/a");
  go("/inbox/b");
  EXPECT_EQ(built["thread"], 2) << "a page that does not follow its parameters was kept";
}

TEST_F(ViewFixture, UnknownPathAndRedirectLoopGetTheirOwnPages) {
  go("/home");
  go("/nowhere");
  ASSERT_NE(view->currentPage(), nullptr);
  EXPECT_EQ(view->currentPage()->objectName(), "routerNotFound");
  EXPECT_FALSE(last["appShell"]);
  go("/loop");
  EXPECT_EQ(view->currentPage()->objectName(), "routerError");
  go("/home");
  EXPECT_EQ(view->currentPage(), last["home"]);
}

TEST_F(ViewFixture, FocusLeftOnARemovedPageMovesToTheNewOne) {
  QWidget window;
  (new QVBoxLayout(&window))->addWidget(view.get());
  window.show();
  // Focus belongs to the active window, so without this focusWidget() could stay null and the
  // check before the move would fail.
  QApplication::setActiveWindow(&window);
  go("/home");
  last["home"]->setFocusPolicy(Qt::StrongFocus);
  last["home"]->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), last["home"]);
  // Deleting the focused "home" would leave the focus nowhere; the view is expected to pass it on
  // to "orders", on which nothing here calls setFocus().
  go("/orders");
  EXPECT_EQ(QApplication::focusWidget(), last["orders"]);
  // Adding the view to the layout made it a child of window, which would delete it at the end of
  // this test and leave the unique_ptr to delete it a second time.
  view->setParent(nullptr);
}

// A builder that takes the slot makes its page there at once (the page is then styled as it is
// built, not again as a whole); one that does not still gets its page placed in the slot.
TEST(RouterViewSlot, ABuilderThatTakesTheSlotBuildsItsPageInsideIt) {
  QWidget* parentWhileBuilt = nullptr;
  QPointer<QWidget> inSlot;
  RouterConfig config;
  config.routes = {
      Route::page("/sign-in",
                  [&](const RouteMatch&, QWidget* slot) -> QWidget* {
                    auto* w = new QWidget(slot);
                    // Noted inside the builder, so it tells what the parent was before the view
                    // had the page back and could place it.
                    parentWhileBuilt = w->parentWidget();
                    inSlot = w;
                    return w;
                  }),
      Route::page("/home", [](const RouteMatch&) -> QWidget* { return new QWidget; }),
  };
  // The first builder writes to locals by reference and runs only when the router moves, so those
  // locals are declared before the router and the view and outlive both.
  Router router(std::move(config));
  RouterView view(&router);
  router.go("/sign-in");
  ASSERT_TRUE(inSlot);
  ASSERT_NE(parentWhileBuilt, nullptr);
  EXPECT_EQ(view.currentPage(), inSlot.data());
  EXPECT_EQ(inSlot->parentWidget(), parentWhileBuilt) << "kept where it was built";
  EXPECT_TRUE(view.isAncestorOf(parentWhileBuilt));
  // The slot stays when its page is replaced, so the pointer taken during the first build can be
  // compared with the second page's parent.
  router.go("/home");
  ASSERT_NE(view.currentPage(), nullptr);
  EXPECT_EQ(view.currentPage()->parentWidget(), parentWhileBuilt) << "a one-argument builder's page, in the same slot";
}

}  // namespace
}  // namespace ivrelt
