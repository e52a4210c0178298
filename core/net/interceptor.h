#pragma once
// One link of a client's interceptor chain: request, response and error steps, each of which
// passes on, answers with a response or fails. Steps run in installation order.
#include <qcoro/qcorotask.h>

#include <optional>

#include "core/net/http_types.h"

namespace ivrelt::net {

class StepResult {
 public:
  enum class Kind { next, resolve, reject };

  // Pass on to the next step (with whatever the step changed in place).
  static StepResult next() { return StepResult(Kind::next); }
  // End the request with this response: later error and response steps do not run.
  static StepResult resolve(HttpResponse response);
  // End the request with this failure: later steps do not run.
  static StepResult reject(HttpFailure failure);

  Kind kind() const { return kind_; }
  HttpResponse& response() { return *response_; }
  HttpFailure& failure() { return *failure_; }

 private:
  explicit StepResult(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::optional<HttpResponse> response_;
  std::optional<HttpFailure> failure_;
};

inline StepResult StepResult::resolve(HttpResponse response) {
  StepResult r(Kind::resolve);
  r.response_ = std::move(response);
  return r;
}

inline StepResult StepResult::reject(HttpFailure failure) {
  StepResult r(Kind::reject);
  r.failure_ = std::move(failure);
  return r;
}

// Steps may change their argument in place before passing it on. Throwing an HttpFailure from
// a step is the same as rejecting with it. A failure rejected by a request step skips every
// error step; a response step's rejection goes through the error steps. An interceptor that
// repeats a request calls fetch on its own client again: the repeat is a new pass of the whole
// chain, and its outcome (a response to resolve with, or a failure to pass on) is the step's.
class Interceptor {
 public:
  virtual ~Interceptor() = default;
  virtual QCoro::Task<StepResult> onRequest(RequestOptions& options);
  // Only for accepted (2xx) responses.
  virtual QCoro::Task<StepResult> onResponse(HttpResponse& response);
  // Assign to `failure` to pass a different failure on.
  virtual QCoro::Task<StepResult> onError(HttpFailure& failure);
};

}  // namespace ivrelt::net
