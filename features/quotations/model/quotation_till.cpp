#include "features/quotations/model/quotation_till.h"

#include <utility>
#include <vector>

#include "core/api/generated/clients/app_pos_client.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "features/quotations/model/quotation_rules.h"
#include "features/till/public/till_controller.h"

namespace ivrelt {

QCoro::Task<api::QuotationDto> sendQuotationSave(std::shared_ptr<api::AppPosClient> client, api::QuotationInputDto body,
                                                 std::optional<QString> updateId, OpeningKey key) {
  if (updateId) co_return co_await apiCall(client->appPosUpdateQuotation(*updateId, body));
  co_return co_await apiCall(client->appPosCreateQuotation(body, key.extras()));
}

QCoro::Task<bool> putQuotationOnBill(ProviderContainer& container, api::QuotationDto quotation) {
  if (!sellable(quotation.status)) co_return false;
  if (container.notifier(tillProvider).billFrozen()) co_return false;
  std::optional<api::CounterCustomerDto> customer;
  if (quotation.customerId) {
    const std::shared_ptr<api::AppPosClient> client = container.read(posApiProvider);
    api::AppPosCustomerSearchQuery query;
    query.q = customerSearchText(quotation);
    try {
      const std::vector<api::CounterCustomerDto> found = co_await apiCall(client->appPosCustomerSearch(query));
      customer = matchingCustomer(quotation, found);
    } catch (const ApiProblem&) {
      // Sold without a picked customer; the till then shows the quotation's name and phone.
    }
  }
  // The till may have gone to payment while the customer was looked up.
  const bool sold = container.notifier(tillProvider).sellQuotation(quotation, customer);
  co_return sold;
}

}  // namespace ivrelt
