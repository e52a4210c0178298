/*
 * Links quotations with the till and the service. One part builds the requests that store a bill
 * as a quotation: an update by id, or a keyed write for a new one, whose answer is checked and can
 * be fetched again. The other part checks a quotation, looks up its customer and hands both to the
 * till controller, which has the final say.
 */
#include "features/quotations/model/quotation_till.h"

#include <utility>
#include <vector>

#include "core/api/api_problem.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/api/generated/models/pos_counter.h"
#include "core/async/async.h"
#include "core/providers.h"
#include "features/quotations/model/quotation_rules.h"
#include "features/till/public/till_controller.h"

namespace ivrelt {

QCoro::Task<api::QuotationDto> sendQuotationUpdate(std::shared_ptr<api::AppPosClient> client,
                                                   api::QuotationInputDto body, QString updateId) {
  co_return co_await apiCall(client->appPosUpdateQuotation(updateId, body));
}

KeyedRequest newQuotationRequest(const api::QuotationInputDto& body) {
  return KeyedRequest{"POST", QStringLiteral("/api/v1/app/pos/quotations"), writeBody(body.toJson())};
}

// Turns every exception into none, so the keyed write can use it as a plain yes-or-no test of an
// answer.
std::optional<api::QuotationDto> quotationOf(const Json& record) {
  try {
    return api::QuotationDto::fromJson(record);
  } catch (...) {
    return std::nullopt;
  }
}

namespace {

QCoro::Task<Json> readQuotation(std::shared_ptr<api::AppPosClient> client, QString id) {
  const api::QuotationDto quotation = co_await apiCall(client->appPosQuotation(id));
  co_return quotation.toJson();
}

}  // namespace

KeyedWrite quotationWrite(std::shared_ptr<api::AppPosClient> client) {
  KeyedWrite write;
  write.send = keyedSender(client->httpClient());
  write.readable = [](const Json& answer) { return quotationOf(answer).has_value(); };
  // This lambda is no coroutine itself: readQuotation copies the client and id into its own frame,
  // so a running read does not depend on the closure.
  write.fetch = [client](std::optional<QString> id) -> QCoro::Task<Json> {
    if (!id) throw ApiProblem(ApiProblemKind::unknown, ApiProblemFields{});
    return readQuotation(client, *id);
  };
  return write;
}

QCoro::Task<bool> putQuotationOnBill(ProviderContainer& container, api::QuotationDto quotation) {
  if (!sellable(quotation.status)) co_return false;
  // Refusing here spares the customer search when the bill cannot change anyway.
  if (container.notifier(tillProvider).billFrozen()) co_return false;
  std::optional<api::CounterCustomerDto> customer;
  if (quotation.customerId) {
    const std::shared_ptr<api::AppPosClient> client = container.read(posApiProvider);
    api::AppPosCustomerSearchQuery query;
    query.q = customerSearchText(quotation);
    try {
      const std::vector<api::CounterCustomerDto> found = co_await apiCall(client->appPosCustomerSearch(query));
      // A phone or name may match several customers, so only a result with the quotation's own
      // customer id counts.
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
