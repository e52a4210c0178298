#include "features/pos/model/pos_context_controller.h"

namespace ivrelt {

// Placeholder until the loader lands: every shop reads as having no counter.
QCoro::Task<PosContext> PosContextController::build() {
  throw PosNotAvailable();
  co_return PosContext{};
}

QCoro::Task<> PosContextController::reloadRegisters() { co_return; }

const NotifierProvider<PosContextController> posContextProvider{"posContextProvider"};

}  // namespace ivrelt
