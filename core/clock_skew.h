#pragma once
// The service's clock as this device sees it, measured by each configuration fetch when its
// answer arrives: the answer's serverTime less the device clock halfway through the request.
#include <chrono>
#include <memory>
#include <optional>

#include "core/state/provider_container.h"
#include "core/time/instant.h"

namespace ivrelt {

struct ServerClock {
  std::optional<std::chrono::milliseconds> skew;  // none until a fetch gave a time
};
extern const Provider<std::shared_ptr<ServerClock>> serverClockProvider;

// serverTime less the middle of [sent, received], both on the device clock.
std::chrono::milliseconds skewOf(const Instant& serverTime, const Instant& sent, const Instant& received);

}  // namespace ivrelt
