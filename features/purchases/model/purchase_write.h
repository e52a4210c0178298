#pragma once
// One keyed write of a dialog's opening: the key made when the dialog opened and sent with
// every attempt, one attempt at a time, and the body held while its outcome is unknown (a
// network failure, a time-out, a server error, an answer that did not read), so that the retry
// sends the same request under the same key. A refusal the service stated frees the inputs
// again; one of a key it already recorded means the write was recorded.
#include <QString>

#include <exception>
#include <optional>
#include <utility>

#include "core/api/api_problem.h"

namespace ivrelt {

enum class PurchaseOutcome { recorded, refused, unknown };
PurchaseOutcome purchaseOutcomeOf(const ApiProblem& problem);

template <class Body>
class PurchaseWrite {
 public:
  explicit PurchaseWrite(QString key) : key_(std::move(key)) {}

  const QString& key() const { return key_; }
  bool busy() const { return busy_; }
  // The inputs may not change what goes out: an attempt runs, or its outcome is unknown.
  bool frozen() const { return busy_ || pending_.has_value(); }

  // The body of the next attempt (the held one while its outcome is unknown); none while one
  // runs, so a second press sends nothing.
  std::optional<Body> begin(const Body& fresh) {
    if (busy_) return std::nullopt;
    busy_ = true;
    if (!pending_) pending_ = fresh;
    return pending_;
  }
  void succeeded() {
    busy_ = false;
    pending_.reset();
  }
  PurchaseOutcome failed(const ApiProblem& problem) {
    busy_ = false;
    const PurchaseOutcome outcome = purchaseOutcomeOf(problem);
    if (outcome != PurchaseOutcome::unknown) pending_.reset();
    return outcome;
  }

 private:
  QString key_;
  bool busy_ = false;
  std::optional<Body> pending_;
};

}  // namespace ivrelt
