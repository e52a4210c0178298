#pragma once
// The demo shop's gateway payments: some fifty over every status and gateway (test payments,
// payments in another currency, fees, failure messages, event logs), refunds in every state,
// the figures of 7, 30 and 90 days with a payment waiting over half an hour, the gateway
// catalogue, the gateway's answer when asked again, refunds kept by their key, and the export.
#include <memory>

#include "core/api/json.h"

namespace ivrelt::test {
class FakeService;
}  // namespace ivrelt::test

namespace ivrelt::demo {

struct DemoOrderStore;

// The gateways the service can connect: credential schemas (one with a multi-line private key,
// some without any), sandbox and EMI, and bank transfer.
Json demoGatewayCatalogue();

void scriptPayments(test::FakeService& service, std::shared_ptr<DemoOrderStore> orders);

}  // namespace ivrelt::demo
