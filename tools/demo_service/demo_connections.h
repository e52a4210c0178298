#pragma once
// The demo shop's gateway connections: bKash live at checkout, Nagad switched off and
// SSLCommerz failing with its last error; tests that pass, are refused, and fail with the
// gateway's own words; connecting (a key whose secret holds "wrong" is refused), updating and
// disconnecting, each answering with what it stored.
namespace ivrelt::test {
class FakeService;
}  // namespace ivrelt::test

namespace ivrelt::demo {

void scriptPaymentConnections(test::FakeService& service);

}  // namespace ivrelt::demo
