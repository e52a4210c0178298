/*
 * Fetches quotes, serials, scanned items, products, categories and brands for the counter, as
 * coroutines. Each function takes the client from posApiProvider, awaits one request through
 * apiCall and returns the answer unchanged. They share no state and keep no answers, so a repeated
 * call asks the service again. A failure is not caught here and reaches whoever awaits the task.
 */
#include "features/till/model/counter_calls.h"

#include "core/api/generated/clients/app_pos_client.h"
#include "core/async/async.h"
#include "core/providers.h"

namespace ivrelt {

// The container is read before the first wait only: the client is kept in the frame.

QCoro::Task<api::SaleQuoteDto> quoteBill(ProviderContainer& container, api::SaleQuoteInputDto body) {
  // QCoro::Task starts running at the call, so this read is done before the caller gets the task
  // back, and the container isn't touched after the wait.
  const std::shared_ptr<api::AppPosClient> client = container.read(posApiProvider);
  api::SaleQuoteDto quote = co_await apiCall(client->appPosQuote(body));
  co_return quote;
}

// The ids are taken by value so that the coroutine frame owns them; a reference could dangle once
// the caller's statement has ended.
QCoro::Task<std::vector<api::CounterSerialDto>> serialsInStock(ProviderContainer& container, QString variantId,
                                                               QString registerId) {
  const std::shared_ptr<api::AppPosClient> client = container.read(posApiProvider);
  std::vector<api::CounterSerialDto> found = co_await apiCall(client->appPosSerials(variantId, registerId));
  co_return found;
}

QCoro::Task<api::CounterItemDto> lookupCode(ProviderContainer& container, QString code, QString registerId) {
  const std::shared_ptr<api::AppPosClient> client = container.read(posApiProvider);
  api::CounterItemDto item = co_await apiCall(client->appPosLookup(code, registerId));
  co_return item;
}

// The limit is passed on as it comes, and the answer isn't trimmed to it here.
QCoro::Task<std::vector<api::CounterItemDto>> searchProducts(ProviderContainer& container, QString registerId,
                                                             int limit, api::AppPosProductsQuery query) {
  const std::shared_ptr<api::AppPosClient> client = container.read(posApiProvider);
  std::vector<api::CounterItemDto> items = co_await apiCall(client->appPosProducts(registerId, limit, query));
  co_return items;
}

QCoro::Task<std::vector<api::CounterCategoryDto>> counterCategories(ProviderContainer& container) {
  const std::shared_ptr<api::AppPosClient> client = container.read(posApiProvider);
  std::vector<api::CounterCategoryDto> answer = co_await apiCall(client->appPosCategories());
  co_return answer;
}

QCoro::Task<std::vector<api::CounterBrandDto>> counterBrands(ProviderContainer& container, QString categoryId) {
  const std::shared_ptr<api::AppPosClient> client = container.read(posApiProvider);
  std::vector<api::CounterBrandDto> answer = co_await apiCall(client->appPosBrands(categoryId));
  co_return answer;
}

}  // namespace ivrelt
