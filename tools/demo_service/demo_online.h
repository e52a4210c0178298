#pragma once
// Corner Store's products as its website lists them: a page per search, visibility and page with
// the whole shop's counts, one product's visibility and web quotas, and a bulk change.
#include <memory>

namespace ivrelt::test {
class FakeService;
}  // namespace ivrelt::test

namespace ivrelt::demo {

class DemoShop;

void scriptOnline(test::FakeService& service, std::shared_ptr<DemoShop> shop);

}  // namespace ivrelt::demo
