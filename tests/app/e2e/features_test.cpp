#include <gtest/gtest.h>

#include <QSet>

#include "app/nav/nav_table.h"
#include "app/registry/feature_registry.h"
#include "app/router/routes.h"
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
