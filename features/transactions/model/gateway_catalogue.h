#pragma once
// The gateway catalogue as a one-off value for the code that opens the refund dialog, and how the
// dialog's refund goes out.
#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

#include "core/api/generated/models/payments.h"
#include "core/form/opening_key.h"

namespace ivrelt {

namespace api {
class AppClient;
}

class ProviderContainer;

// Waits while the catalogue loads; an empty list when it could not be had.
QCoro::Task<std::vector<api::GatewayCatalogueEntryDto>> awaitGatewayCatalogue(ProviderContainer& container);

// Sent over the client's HTTP client; an answer that is no refund leaves the outcome unknown.
KeyedWrite gatewayRefundWrite(const std::shared_ptr<api::AppClient>& client);

}  // namespace ivrelt
