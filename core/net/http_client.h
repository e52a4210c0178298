#pragma once
// What the endpoint clients send through: one request in, one response out, or an HttpFailure.
#include <qcoro/qcorotask.h>

#include "core/net/http_types.h"

namespace ivrelt::net {

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Sends the request through the client's interceptors; throws HttpFailure on failure.
  virtual QCoro::Task<HttpResponse> fetch(RequestOptions options) = 0;
};

}  // namespace ivrelt::net
