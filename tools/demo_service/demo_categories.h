#pragma once
// The demo shop's category tree as the categories screen edits it, and the shared catalogue it
// adopts from; and the stock levels and counts of the counter's stock screen.
#include <memory>

namespace ivrelt::test {
class FakeService;
}  // namespace ivrelt::test

namespace ivrelt::demo {

class DemoShop;

void scriptCategories(test::FakeService& service, std::shared_ptr<DemoShop> shop);
void scriptCounterStock(test::FakeService& service, std::shared_ptr<DemoShop> shop);

}  // namespace ivrelt::demo
