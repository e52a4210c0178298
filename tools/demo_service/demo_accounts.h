#pragma once
// The demo shop's books: an overview still being backfilled with a books check that disagrees,
// the statements for any days asked, two couriers (one holding a dozen parcels), transfers with a
// reversed one, and report jobs that finish after a few polls, fail or expire, with a small PDF.
// Payouts, reversals and new jobs change the books while the service runs.
namespace ivrelt::test {
class FakeService;
}  // namespace ivrelt::test

namespace ivrelt::demo {

void scriptAccounts(test::FakeService& service);

}  // namespace ivrelt::demo
