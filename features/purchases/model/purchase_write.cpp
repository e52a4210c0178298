#include "features/purchases/model/purchase_write.h"

namespace ivrelt {

PurchaseOutcome purchaseOutcomeOf(const ApiProblem& problem) {
  // The service answers a key it recorded, sent again with another body, with this code.
  if (problem.code() == QStringLiteral("IDEMPOTENCY_KEY_REUSED")) return PurchaseOutcome::recorded;
  switch (problem.kind()) {
    case ApiProblemKind::network:
    case ApiProblemKind::timeout:
    case ApiProblemKind::server:
    case ApiProblemKind::unknown:
      return PurchaseOutcome::unknown;
    default:
      return PurchaseOutcome::refused;
  }
}

}  // namespace ivrelt
