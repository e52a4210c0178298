#pragma once
// The demo's phone orders: the variant search over the demo catalogue, the delivery quote, the
// courier record of a number, placing an order by hand (each key once, its repeat answered the
// same) into the demo's orders, and an order read from a conversation, always the same sample.
#include <memory>

#include "demo_catalogue.h"
#include "demo_orders.h"
#include "support/fake_service.h"

namespace ivrelt::demo {

void scriptPhoneOrders(test::FakeService& service, const DemoCatalogue& catalogue,
                       std::shared_ptr<DemoOrderStore> store);

}  // namespace ivrelt::demo
