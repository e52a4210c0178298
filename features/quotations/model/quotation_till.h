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

// An update (a bill loaded from quotation `updateId`) carries no key of its own; a new quotation
// carries the dialog's key, the same on every retry. Fails with the ApiProblem.
QCoro::Task<api::QuotationDto> sendQuotationSave(std::shared_ptr<api::AppPosClient> client, api::QuotationInputDto body,
                                                 std::optional<QString> updateId, OpeningKey key);

// False, and the bill untouched, for a quotation that is neither open nor expired, and while the
// till's bill is frozen (being paid, or paid without a known outcome); a bill with lines is held
// first. The
// quotation's customer is looked up among the shop's customers; a failed or empty search puts
// it on the bill without one. Never fails with an ApiProblem.
QCoro::Task<bool> putQuotationOnBill(ProviderContainer& container, api::QuotationDto quotation);

}  // namespace ivrelt
