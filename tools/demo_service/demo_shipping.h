#pragma once
// The demo shop's couriers: its booking connections, the parcels of its orders with their
// events, the figures by period, the export, and every parcel action. A booking is answered once
// per key; its repeat gets the same parcel.
#include <memory>

#include "demo_orders.h"
#include "support/fake_service.h"

namespace ivrelt::demo {

void scriptShipping(test::FakeService& service, std::shared_ptr<DemoOrderStore> orders);

}  // namespace ivrelt::demo
