#pragma once
// The queue of sales made while the service cannot be reached, and what decides that it cannot.
#include <chrono>
#include <optional>
#include <vector>

#include "core/api/api_problem.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/api/generated/models/pos_sales.h"
#include "core/db/records.h"
#include "core/net/http_types.h"
#include "core/state/provider_container.h"

namespace ivrelt {

// The service is taken to be out of reach: network or time-out, or HTTP 408, 429 or 500 and up.
bool unreachable(const ApiProblem& problem);

// The current tenant's queued sales, oldest first, again after every change of the table.
extern const StreamProvider<std::vector<QueuedSale>> queuedSalesProvider;

// The service's clock minus the local clock, from the configuration's serverTime; zero when unknown.
extern const Provider<std::chrono::milliseconds> clockSkewProvider;

// One post of a sale. A 2xx answer means the service has the sale, even when its body cannot be
// read (`result` is then empty): sending it again under the same key is safe, calling it failed
// would invite the cashier to sell it twice.
struct SalePost {
  bool accepted = false;
  std::optional<api::SaleResultDto> result;
  std::optional<ApiProblem> problem;
};
QCoro::Task<SalePost> postSale(std::shared_ptr<api::AppPosClient> client, api::SaleInputDto sale,
                               net::RequestExtras extras);

// The request values of a post that belongs to `tenantId` under the key `key`.
net::RequestExtras saleExtras(const QString& key, const QString& tenantId);

}  // namespace ivrelt
