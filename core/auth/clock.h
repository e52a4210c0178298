#pragma once
#include <functional>

#include "core/time/instant.h"

namespace ivrelt::auth {

// The source of the current time, so that expiry rules can be driven by a fixed clock in tests.
using Clock = std::function<Instant()>;

inline Clock systemClock() {
  return [] { return Instant::nowUtc(); };
}

}  // namespace ivrelt::auth
