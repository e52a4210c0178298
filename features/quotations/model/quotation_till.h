#pragma once
// Quotations and the till's bill: saving the bill as a quotation (or back into the one it came
// from) and putting a quotation on the bill to sell it.
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/api/generated/models/pos_quotations.h"
#include "core/form/opening_key.h"
#include "core/state/provider_container.h"

namespace ivrelt {

namespace api {
class AppPosClient;
}

// An update of the bill's quotation `updateId`: the same whenever it is sent again, so it carries
// no key of its own. Fails with the ApiProblem.
QCoro::Task<api::QuotationDto> sendQuotationUpdate(std::shared_ptr<api::AppPosClient> client,
                                                   api::QuotationInputDto body, QString updateId);
// A new quotation as it goes over the wire under the dialog's key, byte for byte on every retry.
KeyedRequest newQuotationRequest(const api::QuotationInputDto& body);
// The quotation a stored write answered; none when it cannot be read.
std::optional<api::QuotationDto> quotationOf(const Json& record);
// A new quotation's write: its answer must read as a quotation; a reused key's quotation is read
// again by the id the refusal names.
KeyedWrite quotationWrite(std::shared_ptr<api::AppPosClient> client);

// False, and the bill untouched, for a quotation that is neither open nor expired, and while the
// till's bill is frozen (being paid, or paid without a known outcome); a bill with lines is held
// first. The
// quotation's customer is looked up among the shop's customers; a failed or empty search puts
// it on the bill without one. Never fails with an ApiProblem.
QCoro::Task<bool> putQuotationOnBill(ProviderContainer& container, api::QuotationDto quotation);

}  // namespace ivrelt
