/*
 * Ties the purchase routes to their screens and puts the unsaved-edits guard on the two editor
 * routes. Each page factory builds its screen from the matched route and hands it a function for
 * moving to another location. The new and edit routes share one screen, told apart by whether it
 * is given an order id.
 */
#include "features/purchases/purchases_feature.h"

#include "app/registry/feature_registry.h"
#include "app/registry/unsaved_edits_guard.h"
#include "app/router/router_provider.h"
#include "features/purchases/ui/purchase_dialogs.h"
#include "features/purchases/ui/purchase_editor_screen.h"
#include "features/purchases/ui/purchase_screen.h"
#include "features/purchases/ui/purchases_screen.h"

namespace ivrelt {

namespace {

OpenRoute purchasesGoVia(ProviderContainer& container) {
  // The returned function keeps a bare pointer, so the container has to outlive every screen that
  // holds it. The router itself is read on each call.
  ProviderContainer* c = &container;
  return [c](const QString& location) { c->read(routerProvider)->go(location); };
}

}  // namespace

void registerPurchases(FeatureRegistry& registry) {
  registry.addPage(QStringLiteral("/shop/purchases"), [](ProviderContainer& c, const RouteMatch& m) -> QWidget* {
    return new PurchasesScreen(c, m.query.value(QStringLiteral("supplierId")), purchasesGoVia(c));
  });
  registry.addPage(QStringLiteral("/shop/purchases/new"), [](ProviderContainer& c, const RouteMatch& m) -> QWidget* {
    return new PurchaseEditorScreen(c, std::nullopt, m.query.value(QStringLiteral("supplier")), purchasesGoVia(c));
  });
  registry.addPage(QStringLiteral("/shop/purchases/:id/edit"),
                   [](ProviderContainer& c, const RouteMatch& m) -> QWidget* {
                     return new PurchaseEditorScreen(c, m.param(QStringLiteral("id")), std::nullopt, purchasesGoVia(c));
                   });
  // A guard is tied to its page by the path alone, so both strings must stay equal to those given
  // to addPage.
  registry.addExitGuard(QStringLiteral("/shop/purchases/new"), unsavedEditsGuard());
  registry.addExitGuard(QStringLiteral("/shop/purchases/:id/edit"), unsavedEditsGuard());
  registry.addPage(QStringLiteral("/shop/purchases/:id"), [](ProviderContainer& c, const RouteMatch& m) -> QWidget* {
    return new PurchaseScreen(c, m.param(QStringLiteral("id")),
                              {.open = purchasesGoVia(c), .launchers = purchaseDialogLaunchers(c)});
  });
}

}  // namespace ivrelt
