// The till's search index follows its stored catalogue: built on a worker once per catalogue,
// kept while only the bill changes, carried over a sale's stock change, built again when the
// catalogue's texts change.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "features/sell/model/offline_search.h"
#include "support/coro.h"
#include "support/fake_service.h"
#include "till_rig.h"

namespace ivrelt {
namespace {

using namespace ivrelt::test;

// The index the keeper shows once its worker is done with `catalogue`.
std::shared_ptr<const OfflineIndex> indexOf(TillWorld& world, const CatalogueStore& catalogue) {
  std::shared_ptr<const OfflineIndex> index;
  spinUntil([&] {
    index = world.container->read(offlineIndexProvider);
    return index && index->isOf(catalogue);
  });
  return index && index->isOf(catalogue) ? index : nullptr;
}

TEST(OfflineIndexProviderTest, BuiltOnAWorkerOncePerCatalogueAndKeptAcrossASale) {
  QTemporaryDir dir;
  FakeService service;
  service.on("GET", kCataloguePath, FakeAnswer::json(Json::array()));
  service.on("GET", kProductsPath, FakeAnswer::json(Json::array()));
  TillWorld world(service.baseUrl(), dir.filePath(QStringLiteral("till.sqlite")));
  ASSERT_TRUE(world.open(contextFor(QStringLiteral("shop-a"))));
  ASSERT_TRUE(spinUntil([&] { return world.state().catalogue.has_value(); }));
  Subscription sub = world.container->listen(offlineIndexProvider, [](const std::shared_ptr<const OfflineIndex>&) {});
  const OfflineIndexKeeper& keeper = world.container->notifier(offlineIndexProvider);

  TillState::Changes c;
  c.catalogue = CatalogueStore(QList<api::CounterItemDto>{itemOf("cable", "350"), itemOf("charger", "2450", 3)});
  world.till().setState(world.state().copyWith(c));
  const std::shared_ptr<const OfflineIndex> first = indexOf(world, *world.state().catalogue);
  ASSERT_TRUE(first);
  const int builds = keeper.builds();
  const auto found = findOffline(*first, QStringLiteral("sku-CABLE"));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->variantId, "cable");

  // The bill changes; the catalogue does not.
  world.till().add(itemOf("cable", "350"));
  EXPECT_EQ(world.container->read(offlineIndexProvider), first);

  // A sale while offline lowers the stock here: the index follows without a build.
  world.till().markOffline();
  world.till().add(itemOf("charger", "2450", 3));
  const auto before = world.state().catalogue;
  world.till().completed(DoneInfo{});
  ASSERT_TRUE(spinUntil([&] { return !world.state().catalogue->isSameAs(*before); }));
  const std::shared_ptr<const OfflineIndex> second = indexOf(world, *world.state().catalogue);
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_TRUE(second->sharesTablesWith(*first));
  EXPECT_EQ(keeper.builds(), builds);
  const auto charger = findOffline(*second, QStringLiteral("SKU-charger"));
  ASSERT_TRUE(charger);
  EXPECT_EQ(charger->stockHere->toInt64(), 2);

  // Another catalogue (other texts): built again, on the worker.
  TillState::Changes other;
  other.catalogue = CatalogueStore(QList<api::CounterItemDto>{itemOf("bulb", "90")});
  world.till().setState(world.state().copyWith(other));
  const std::shared_ptr<const OfflineIndex> third = indexOf(world, *world.state().catalogue);
  ASSERT_TRUE(third);
  EXPECT_FALSE(third->sharesTablesWith(*second));
  EXPECT_EQ(keeper.builds(), builds + 1);
  EXPECT_FALSE(findOffline(*third, QStringLiteral("SKU-cable")));

  // Another shop: the till is rebuilt, and the index follows its catalogue, not the last shop's.
  world.switchTo(contextFor(QStringLiteral("shop-b")));
  ASSERT_TRUE(spinUntil([&] { return world.state().tenantId == "shop-b" && world.state().catalogue.has_value(); }));
  const std::shared_ptr<const OfflineIndex> fourth = indexOf(world, *world.state().catalogue);
  ASSERT_TRUE(fourth);
  EXPECT_FALSE(findOffline(*fourth, QStringLiteral("SKU-bulb")));
}

}  // namespace
}  // namespace ivrelt
