#pragma once
// Corner Store's purchase orders to its suppliers: the list with its filters, each order with
// its returns, placing, cancelling, receiving, the price review and returning goods. A receive
// or a return is recorded once per key; a key sent again with another body is refused. The
// editor writes new orders (once per key) and changes drafts.
#include "demo_suppliers.h"
#include "support/fake_service.h"

namespace ivrelt::demo {

void scriptPurchases(test::FakeService& service, SupplierNames supplierNames = {});

}  // namespace ivrelt::demo
