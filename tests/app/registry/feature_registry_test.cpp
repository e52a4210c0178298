/*
 * Checks a registry into which features put pages, frames and navigation counts under route
 * patterns. For the routing tests addScreens() hands the entries, together with a container, to a
 * RouteScreens, buildRouteTable() turns that into routes, and the widgets are built once a Router
 * moves and its RouterView shows the result. The counts take another way: an override places the
 * registry in a container, and navCountsProvider reads it there.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>

#include <stdexcept>

#include "app/registry/feature_registry.h"
#include "app/router/router.h"
#include "app/router/router_view.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

const Provider<int> threeProvider{"threeProvider", [](Ref&) { return 3; }};
class Count : public Notifier<int> {
 public:
  int build() override { return 1; }
  void set(int v) { setState(v); }
};
const NotifierProvider<Count> countNotifier{"countNotifier"};
// Watching the notifier, not just reading it, is what lets a later set() reach the counts.
const Provider<int> countProvider{"countProvider", [](Ref& ref) { return ref.watch(countNotifier); }};

TEST(FeatureRegistry, TwoAreasCannotOwnOneRoute) {
  FeatureRegistry registry;
  registry.addPage("/orders", [](ProviderContainer&, const RouteMatch&) { return new QLabel; });
  // The first page has taken the pattern, so a second page and a frame are both refused.
  EXPECT_THROW(registry.addPage("/orders", [](ProviderContainer&, const RouteMatch&) { return new QLabel; }),
               std::logic_error);
  EXPECT_THROW(registry.addFrame("/orders", [](ProviderContainer&, const RouteMatch&, QWidget* w) { return w; }),
               std::logic_error);
  registry.addNavCount("/inbox", threeProvider);
  EXPECT_THROW(registry.addNavCount("/inbox", threeProvider), std::logic_error);
  // The count for "/inbox" adds no pattern: just the page is listed, and once, in spite of the
  // refused attempts.
  EXPECT_EQ(registry.patterns(), std::vector<QString>{"/orders"});
}

TEST(FeatureRegistry, PagesAreBuiltWithTheContainerTheyLiveIn) {
  ProviderContainer container;
  ProviderContainer* seen = nullptr;
  QString id;
  auto registry = std::make_shared<FeatureRegistry>();
  registry->addPage("/orders/:id", [&](ProviderContainer& c, const RouteMatch& m) {
    seen = &c;
    id = m.params.value("id");
    return new QLabel("order");
  });
  RouteScreens screens;
  registry->addScreens(screens, container);
  Router router({.routes = buildRouteTable(screens)});
  RouterView view(&router);
  // "%2F" does not split the segment, so ":id" takes "o%2F1" whole and is decoded to "o/1"
  // afterwards.
  router.go("/orders/o%2F1");
  EXPECT_EQ(seen, &container);
  EXPECT_EQ(id, "o/1");
  EXPECT_TRUE(qobject_cast<QLabel*>(view.currentPage()));
}

TEST(FeatureRegistry, NavigationCountsFollowTheirProviders) {
  auto registry = std::make_shared<FeatureRegistry>();
  registry->addNavCount("/notifications", countProvider);
  registry->addNavCount("/inbox", threeProvider);
  ProviderContainer container{override(featureRegistryProvider, std::shared_ptr<const FeatureRegistry>(registry))};
  std::vector<QHash<QString, int>> seen;
  // The last argument, true, delivers the present counts at once, so the first entry seen still
  // has 1 from build() although set(7) follows.
  const Subscription sub = container.listen(
      navCountsProvider, [&seen](const QHash<QString, int>& counts) { seen.push_back(counts); }, true);
  container.notifier(countNotifier).set(7);
  test::drainEvents();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().value("/notifications"), 1);
  EXPECT_EQ(seen.back().value("/notifications"), 7);
  EXPECT_EQ(seen.back().value("/inbox"), 3);
  EXPECT_FALSE(seen.back().contains("/orders")) << "an entry without a count has none";

  ProviderContainer bare;
  EXPECT_TRUE(bare.read(navCountsProvider).isEmpty()) << "no features, no counts";
}

TEST(FeatureRegistry, TheCounterFrameWrapsEveryCounterRouteAndOnlyThose) {
  ProviderContainer container;
  int built = 0;
  auto registry = std::make_shared<FeatureRegistry>();
  // The frame has to adopt childArea, since the pages are shown inside it and the ancestor checks
  // below rely on that.
  registry->addFrame(counterFramePattern(), [&built](ProviderContainer&, const RouteMatch&, QWidget* childArea) {
    ++built;
    auto* frame = new QWidget;
    frame->setObjectName("counterFrame");
    childArea->setParent(frame);
    return frame;
  });
  RouteScreens screens;
  registry->addScreens(screens, container);
  EXPECT_FALSE(screens.frames.contains(counterFramePattern())) << "no route of its own";
  Router router({.routes = buildRouteTable(screens)});
  RouterView view(&router);
  router.go("/pos/sell");
  // A QPointer turns null when the frame is deleted, so the last check can accept a deleted frame
  // as well as one that merely no longer holds the page.
  const QPointer<QWidget> frame = view.findChild<QWidget*>("counterFrame");
  ASSERT_FALSE(frame.isNull());
  EXPECT_TRUE(frame->isAncestorOf(view.currentPage()));
  router.go("/pos/dues/c-1");
  EXPECT_EQ(built, 1) << "kept while only the counter page changes";
  EXPECT_TRUE(frame->isAncestorOf(view.currentPage()));
  router.go("/orders");
  test::drainEvents();
  EXPECT_TRUE(frame.isNull() || !frame->isAncestorOf(view.currentPage()));
}

}  // namespace
}  // namespace ivrelt
