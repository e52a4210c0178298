/*
 * Estimates how far the service's clock is from the device's, and provides the one shared object
 * that holds the result.
 */
#include "core/clock_skew.h"

namespace ivrelt {

const Provider<std::shared_ptr<ServerClock>> serverClockProvider{"serverClockProvider",
                                                                 [](Ref&) { return std::make_shared<ServerClock>(); }};

std::chrono::milliseconds skewOf(const Instant& serverTime, const Instant& sent, const Instant& received) {
  const std::int64_t sentUs = sent.utcMicros();
  // Sent at 1000 ms and received at 1200 ms, the middle is 1100; a serverTime of 1600 gives +500,
  // so positive means the service is ahead.
  const std::int64_t middle = sentUs + (received.utcMicros() - sentUs) / 2;
  return std::chrono::milliseconds((serverTime.utcMicros() - middle) / 1000);
}

}  // namespace ivrelt
