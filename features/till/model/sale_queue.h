#pragma once
// The queue of sales made while the service cannot be reached, and what decides that it cannot.
#include <chrono>
#include <optional>
#include <vector>

#include "core/api/api_problem.h"
#include "core/api/generated/clients/app_pos_client.h"
#include "core/api/generated/models/pos_sales.h"
#include "core/db/records.h"
#include "core/net/http_client.h"
#include "core/net/http_types.h"
#include "core/state/provider_container.h"

namespace ivrelt {

// The service is taken to be out of reach: network or time-out, or HTTP 408, 429 or 500 and up.
bool unreachable(const ApiProblem& problem);

// The current tenant's queued sales, oldest first, again after every change of the table.
extern const StreamProvider<std::vector<QueuedSale>> queuedSalesProvider;

// The service's clock minus the local clock, from the configuration's serverTime; zero when unknown.
extern const Provider<std::chrono::milliseconds> clockSkewProvider;

// One post of a request body exactly as given: a payment sends the same bytes on every
// attempt, from the pay panel, after a restart and from the queue. A 2xx answer means the
// service has it, even when its body cannot be read (`answer` is then empty): sending it again
// under the same key is safe, calling it failed would invite the cashier to sell it twice.
struct ExactPost {
  bool accepted = false;
  std::optional<Json> answer;
  std::optional<ApiProblem> problem;
};
QCoro::Task<ExactPost> postExact(std::shared_ptr<net::HttpClient> http, QString path, QByteArray body,
                                 net::RequestExtras extras);

// A careful service refuses a known key sent with another body ("IDEMPOTENCY_KEY_REUSED"): that
// key already has its sale, which is then to be looked up and shown, never taken for a failure.
bool keyAlreadyUsed(const ApiProblem& problem);
// The id of the sale the service named in such a refusal, when it named one.
std::optional<QString> saleIdOf(const ApiProblem& problem);

// The request values of a post that belongs to `tenantId` under the key `key`.
net::RequestExtras saleExtras(const QString& key, const QString& tenantId);

}  // namespace ivrelt
