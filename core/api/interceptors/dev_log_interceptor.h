#pragma once
#include <functional>

#include "core/net/interceptor.h"

namespace ivrelt::api {

// One development log line per request pass: "[api] GET /path → 200 (<x-request-id>)", with the
// failure type's name when no response arrived. Never headers, tokens or bodies.
class DevLogInterceptor : public net::Interceptor {
 public:
  using Sink = std::function<void(const QString& line)>;

  // `sink` defaults to the debug output.
  explicit DevLogInterceptor(bool enabled, Sink sink = {});

  QCoro::Task<net::StepResult> onResponse(net::HttpResponse& response) override;
  QCoro::Task<net::StepResult> onError(net::HttpFailure& failure) override;

 private:
  void log(const net::RequestOptions& request, const QString& outcome) const;

  bool enabled_;
  Sink sink_;
};

}  // namespace ivrelt::api
