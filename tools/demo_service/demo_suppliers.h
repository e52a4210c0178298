#pragma once
// Corner Store's suppliers: the list with its search and the switched-off ones, adding one (once
// per key) and changing one; and the barcode search of the order editor over the goods the
// purchase orders carry.
#include <functional>
#include <string>
#include <vector>

#include "support/fake_service.h"

namespace ivrelt::demo {

// The name of a supplier of this service by its id, for an order written to it; empty for none.
using SupplierNames = std::function<std::string(const std::string& id)>;

SupplierNames scriptSuppliers(test::FakeService& service);

// The goods the demo's purchase orders carry, which the shop's barcode list also holds.
struct DemoGood {
  const char* variant;
  const char* name;
  const char* sku;
  const char* label;
  const char* barcode;
  const char* price;
};
const std::vector<DemoGood>& demoGoods();

}  // namespace ivrelt::demo
