#pragma once
// Corner Store's stock at its three locations (one of them closed) as the inventory screen reads
// and changes it: pages with their filters, the figures, each level's recent changes, the
// locations, adjustments, transfers, alert thresholds and counts (also by serial number, over
// each serial-tracked item's numbered units), each write once per key.
#include <memory>

namespace ivrelt::test {
class FakeService;
}  // namespace ivrelt::test

namespace ivrelt::demo {

class DemoShop;

void scriptInventory(test::FakeService& service, std::shared_ptr<DemoShop> shop);

}  // namespace ivrelt::demo
