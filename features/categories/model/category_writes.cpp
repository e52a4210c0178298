#include "features/categories/model/category_writes.h"

#include <memory>
#include <utility>

#include "core/api/endpoint_support.h"
#include "core/api/generated/clients/app_client.h"
#include "core/async/async.h"
#include "core/net/http_client.h"

namespace ivrelt {

namespace {

// Builds the request inside the call, so that a bad id fails as a problem like any answer.
QCoro::Task<> send(std::shared_ptr<net::HttpClient> http, QString id, Json changes) {
  net::RequestOptions options =
      api::detail::requestOptions("POST", QStringLiteral("/api/v1/app/categories/") + api::detail::pathSegment(id), {});
  options.body = std::move(changes);
  co_await http->fetch(std::move(options));
}

}  // namespace

QCoro::Task<> postCategoryChanges(std::shared_ptr<api::AppClient> client, QString id, Json changes) {
  const std::shared_ptr<net::HttpClient> http = client->httpClient();
  co_await apiCall(send(http, std::move(id), std::move(changes)));
}

}  // namespace ivrelt
