#pragma once
// Corner Store's customer dues at the counter: the list with its search, owing and settled
// customers (one owing for 31 days, one known only by a phone), each customer's due ledger in
// pages of 20 with its statement, and a payment (cash only into a register with an open shift)
// or a correction, each recorded once per key.
#include <memory>

#include "support/fake_service.h"

namespace ivrelt::demo {

class DemoShop;

void scriptDues(test::FakeService& service, std::shared_ptr<DemoShop> shop);

}  // namespace ivrelt::demo
