/*
 * Counts payments by handle lifetime: hold adds one, and releasing the handle's last copy takes it
 * away.
 */
#include "core/payments_in_flight.h"

namespace ivrelt {

std::shared_ptr<void> PaymentsInFlight::hold() {
  ++*count_;
  std::weak_ptr<int> count = count_;
  // The deleter runs even though the pointer is null; the weak count lets a handle outlive its
  // PaymentsInFlight.
  return std::shared_ptr<void>(nullptr, [count](void*) {
    if (auto c = count.lock()) --*c;
  });
}

const Provider<std::shared_ptr<PaymentsInFlight>> paymentsInFlightProvider{
    "paymentsInFlightProvider", [](Ref&) { return std::make_shared<PaymentsInFlight>(); }};

}  // namespace ivrelt
