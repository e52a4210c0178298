#pragma once
// The demo shop's customers: some eighty over every segment (guests, customers known only by a
// phone or an e-mail, Bengali and English names), their figures, their orders from the order
// store (one with eleven), message histories over SMS, e-mail and Messenger, and the export.
#include <memory>

namespace ivrelt::test {
class FakeService;
}  // namespace ivrelt::test

namespace ivrelt::demo {

struct DemoOrderStore;

// Takes over the store's eleven oldest orders for the customer with exactly eleven.
void scriptCustomers(test::FakeService& service, std::shared_ptr<DemoOrderStore> orders);

}  // namespace ivrelt::demo
