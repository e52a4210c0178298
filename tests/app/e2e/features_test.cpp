#include <gtest/gtest.h>

#include <QSet>
#include <QWidget>

#include <memory>
#include <stdexcept>

#include "app/nav/nav_table.h"
#include "app/pos_app.h"
#include "app/registry/feature_registry.h"
#include "app/router/routes.h"
#include "app/shell/shell_model.h"
#include "features/register_features.h"

namespace ivrelt {
namespace {

// What the areas register must land on rows of the frame's tables: a page for a pattern the
// table lacks would never show, a count for a path the rail lacks never be seen.
TEST(Features, EveryRegisteredRouteAndCountIsARowOfTheFrameTables) {
  FeatureRegistry registry;
  registerFeatures(registry);
  QSet<QString> routes;
  for (const RouteInfo& info : routeTable()) routes.insert(info.path);
  routes.insert(counterFramePattern());
  for (const QString& pattern : registry.patterns()) EXPECT_TRUE(routes.contains(pattern)) << pattern.toStdString();
  QSet<QString> entries;
  for (const NavGroup& group : navTable()) {
    for (const NavItem& item : group.items) entries.insert(item.path);
  }
  ASSERT_FALSE(registry.navCounts().empty()) << "the inbox counts its unread notifications";
  for (const auto& count : registry.navCounts()) {
    EXPECT_TRUE(entries.contains(count.navPath)) << count.navPath.toStdString();
  }
}

}  // namespace
}  // namespace ivrelt

namespace ivrelt {
namespace {

// The header's devices button reaches the dialog the printing area gives, bound to the app's
// own container; without one it does nothing.
TEST(Features, TheDevicesButtonOpensTheDialogAnAreaGaveOverTheWindowPressedIn) {
  FeatureRegistry all;
  registerFeatures(all);
  EXPECT_TRUE(all.devicesDialog()) << "no area gives the devices dialog";

  auto registry = std::make_shared<FeatureRegistry>();
  ProviderContainer* seen = nullptr;
  QWidget* over = nullptr;
  registry->setDevicesDialog([&](ProviderContainer& container, QWidget* parent) {
    seen = &container;
    over = parent;
  });
  EXPECT_THROW(registry->setDevicesDialog([](ProviderContainer&, QWidget*) {}), std::logic_error);
  const auto container = makeRootContainer(AppEnv{}, nullptr, nullptr, registry);
  QWidget window;
  container->read(devicesDialogProvider)(&window);
  EXPECT_EQ(seen, container.get());
  EXPECT_EQ(over, &window);

  const auto bare = makeRootContainer(AppEnv{}, nullptr, nullptr, std::make_shared<FeatureRegistry>());
  bare->read(devicesDialogProvider)(&window);  // nothing to open, nothing happens
}

}  // namespace
}  // namespace ivrelt
