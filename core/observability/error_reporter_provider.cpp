#include "core/observability/error_reporter_provider.h"

#include "core/providers.h"

namespace ivrelt {

const Provider<std::shared_ptr<ErrorReporter>> errorReporterProvider{
    "errorReporterProvider", [](Ref& ref) -> std::shared_ptr<ErrorReporter> {
      // The source outlives no container: once that is gone it throws, and the report is dropped.
      return ErrorReporter::create(ref.watch(appEnvProvider), [ref] {
        if (!ref.mounted()) throw StateError("the root container has ended");
        return api::AppClient(*ref.read(bareApiProvider));
      });
    }};

std::shared_ptr<ErrorReporter> installErrorReporter(ProviderContainer& container) {
  std::shared_ptr<ErrorReporter> reporter = container.read(errorReporterProvider);
  reporter->install();
  return reporter;
}

}  // namespace ivrelt
