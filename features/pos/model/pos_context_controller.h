#pragma once
// Loads the counter context of the active shop; falls back to this device's offline snapshot.
#include <exception>

#include "core/state/provider_container.h"
#include "features/pos/model/pos_context.h"

namespace ivrelt {

// The shop has no counter for this member (or nobody is signed in with an active shop).
struct PosNotAvailable : std::exception {
  const char* what() const noexcept override { return "no counter for this shop"; }
};

class PosContextController : public AsyncNotifier<PosContext> {
 public:
  QCoro::Task<PosContext> build() override;
  // Refreshes the registers in place; never fails with a service problem.
  QCoro::Task<> reloadRegisters();
};

// Kept for the app's lifetime. Tests of other areas override it with a fixed context.
extern const NotifierProvider<PosContextController> posContextProvider;

}  // namespace ivrelt
