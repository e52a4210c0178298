#pragma once
// The run's one error reporter in the root container, and the entry point's hook that installs it.
#include <memory>

#include "core/observability/error_reporter.h"
#include "core/state/provider_container.h"

namespace ivrelt {

// Enabled unless the flavour is dev; it reaches the service through bareApiProvider, read at the
// moment of sending.
extern const Provider<std::shared_ptr<ErrorReporter>> errorReporterProvider;

// Reads the reporter and installs it (Qt's message handler, the terminate handler). Call once,
// right after the root container is made and before the app object runs; the container keeps
// the reporter, and with it the handlers, until it ends.
std::shared_ptr<ErrorReporter> installErrorReporter(ProviderContainer& container);

}  // namespace ivrelt
