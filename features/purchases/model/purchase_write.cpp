#include "features/purchases/model/purchase_write.h"

namespace ivrelt {

WriteOutcome writeOutcomeOf(const ApiProblem& problem) {
  // The service answers a key it recorded, sent again with another body, with this code.
  if (problem.code() == QStringLiteral("IDEMPOTENCY_KEY_REUSED")) return WriteOutcome::recorded;
  switch (problem.kind()) {
    case ApiProblemKind::network:
    case ApiProblemKind::timeout:
    case ApiProblemKind::server:
    case ApiProblemKind::unknown:
      return WriteOutcome::unknown;
    default:
      return WriteOutcome::refused;
  }
}

}  // namespace ivrelt
