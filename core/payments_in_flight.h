#pragma once
// Payments whose request is out, over the whole run. The shop and the register are not switched
// under one: its answer belongs to the till that sent it.
#include <memory>

#include "core/state/provider_container.h"

namespace ivrelt {

class PaymentsInFlight {
 public:
  // Counts one payment while the returned handle lives.
  [[nodiscard]] std::shared_ptr<void> hold();
  bool any() const { return *count_ > 0; }

 private:
  std::shared_ptr<int> count_ = std::make_shared<int>(0);
};
extern const Provider<std::shared_ptr<PaymentsInFlight>> paymentsInFlightProvider;

}  // namespace ivrelt
