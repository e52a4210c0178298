/*
 * Registers the counter's two dues pages, the list and one customer's ledger.
 */
#include "features/dues/dues_feature.h"

#include "app/registry/feature_registry.h"
#include "app/router/router_provider.h"
#include "features/dues/ui/due_ledger_screen.h"
#include "features/dues/ui/dues_screen.h"

namespace ivrelt {

namespace {

// The router is read at each navigation, not when the page is built. The callback keeps only a
// pointer, so the container must outlive it.
OpenRoute duesGoVia(ProviderContainer& container) {
  ProviderContainer* c = &container;
  return [c](const QString& location) { c->read(routerProvider)->go(location); };
}

}  // namespace

void registerDues(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/pos/dues"),
                   [](ProviderContainer& c, const RouteMatch&) -> QWidget* { return new DuesScreen(c, duesGoVia(c)); });
  // The name passed to param() must match the one in the path.
  registry.addPage(QStringLiteral("/pos/dues/:customerId"), [](ProviderContainer& c, const RouteMatch& m) -> QWidget* {
    return new DueLedgerScreen(c, m.param(QStringLiteral("customerId")), duesGoVia(c));
  });
}

}  // namespace ivrelt
