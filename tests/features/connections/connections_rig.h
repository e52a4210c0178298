#pragma once
// The payment methods and couriers pages over the fake service on 127.0.0.1, signed in to s-1 with
// the given permissions, answering as the demo shop's gateways, couriers and store do, in a window
// of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

#include "core/platform/in_memory_secure_storage.h"
#include "core/providers.h"
#include "core/state/watch.h"
#include "core/ui/feedback.h"
#include "core/ui/page_states.h"
#include "demo_connections.h"
#include "demo_couriers.h"
#include "demo_payments.h"
#include "demo_settings.h"
#include "features/connections/ui/courier_dialog.h"
#include "features/connections/ui/gateway_dialog.h"
#include "features/connections/ui/payment_settings_screen.h"
#include "features/connections/ui/shipping_settings_screen.h"
#include "l10n/strings.h"
#include "session_rig.h"

namespace ivrelt::test {

constexpr char kConnectionsRoute[] = "/api/v1/app/payments/connections";

constexpr char kCourierRoute[] = "/api/v1/app/shipping/connections";

inline std::vector<std::string> couriersEditor() { return {"shipments.read", "shipping.settings", "store.read"}; }

inline std::vector<std::string> paymentsEditor() {
  return {"payments.read", "payments.settings", "store.read", "store.update"};
}

struct ConnectionsRig {
  explicit ConnectionsRig(std::vector<std::string> permissions = paymentsEditor(), const char* lang = "en") {
    services.add(std::make_unique<platform::InMemorySecureStorage>());
    rig.service.on(
        "GET", "/api/v1/app/me/access",
        FakeAnswer::json({{"tenantId", "s-1"}, {"role", "STAFF"}, {"posOnly", false}, {"permissions", permissions}}));
    rig.service.on("GET", "/api/v1/app/payments/providers", FakeAnswer::json(demo::demoGatewayCatalogue()));
    demo::scriptPaymentConnections(rig.service);
    demo::scriptCourierConnections(rig.service);
    demo::scriptSettings(rig.service);
    new PosStringsScope(&window, PosStrings(QString::fromLatin1(lang)));
    window.resize(1280, 900);
  }
  ~ConnectionsRig() {
    QList<QPointer<QDialog>> dialogs;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<QDialog*>(w)) dialogs.append(d);
    for (const QPointer<QDialog>& d : dialogs) delete d.data();
    delete screen;
    delete couriers;
    drainEvents();
  }

  void start() { rig.startSignedIn({"s-1"}, {override(platformServicesProvider, &services)}); }

  PaymentSettingsScreen& open() {
    start();
    screen = new PaymentSettingsScreen(*rig.container, &window);
    screen->resize(window.size());
    window.show();
    EXPECT_TRUE(spinUntil([&] {
      const PageState state = screen->states()->state();
      return state == PageState::content || state == PageState::failed || state == PageState::empty;
    }));
    drainEvents();
    return *screen;
  }

  ShippingSettingsScreen& openCouriers() {
    start();
    couriers = new ShippingSettingsScreen(*rig.container, &window);
    couriers->resize(window.size());
    window.show();
    // The couriers show before the access is known; wait for what follows it.
    EXPECT_TRUE(spinUntil([&] {
      if (rig.container->read(accessProvider).valueOrPrevious() == nullptr) return false;
      const PageState state = couriers->states()->state();
      return state == PageState::content || state == PageState::failed || state == PageState::empty;
    }));
    drainEvents();
    return *couriers;
  }

  // A dialog of its own over the window, as a card opens it.
  GatewayDialog* dialog(const QString& provider, std::optional<api::PaymentConnectionDto> existing = std::nullopt) {
    if (!rig.container) start();
    std::optional<api::GatewayCatalogueEntryDto> entry;
    for (const Json& e : demo::demoGatewayCatalogue())
      if (QString::fromStdString(e["provider"].get<std::string>()) == provider)
        entry = api::GatewayCatalogueEntryDto::fromJson(e);
    EXPECT_TRUE(entry.has_value());
    window.show();
    auto* d =
        new GatewayDialog(&window, GatewayCommands(rig.container->read(apiProvider)), *entry, std::move(existing));
    d->show();
    drainEvents();
    return d;
  }

  // The courier dialog over the window, for the demo's courier and, when given, its connection.
  CourierDialog* courierDialog(const QString& provider, const char* connectionId = nullptr) {
    if (!rig.container) start();
    std::optional<api::CourierCatalogueDto> entry;
    for (const Json& e : demo::demoCourierCatalogue())
      if (QString::fromStdString(e["provider"].get<std::string>()) == provider)
        entry = api::CourierCatalogueDto::fromJson(e);
    EXPECT_TRUE(entry.has_value());
    std::optional<api::CourierConnectionDto> existing;
    if (connectionId != nullptr) {
      // Watched while it loads: nothing else may be watching it.
      Watch watch(&window, *rig.container);
      watch.on(
          courierConnectionsProvider, [](const auto&) {}, false);
      rig.container->invalidate(courierConnectionsProvider);
      EXPECT_TRUE(spinUntil([&] {
        const auto* list = rig.container->read(courierConnectionsProvider).valueOrPrevious();
        if (list == nullptr) return false;
        for (const api::CourierConnectionDto& c : *list)
          if (c.id == QString::fromLatin1(connectionId)) existing = c;
        return existing.has_value();
      }));
    }
    window.show();
    auto* d =
        new CourierDialog(&window, CourierCommands(rig.container->read(apiProvider)), *entry, std::move(existing));
    d->show();
    drainEvents();
    return d;
  }

  std::vector<FakeRequest> requests(const std::string& method, const std::string& path) const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }

  QString toast() const {
    const SnackBar* bar = SnackBar::current(&window);
    return bar ? bar->content().message : QString();
  }

  void confirmQuestion() {
    ASSERT_TRUE(spinUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    auto* ok = QApplication::activeModalWidget()->findChild<QPushButton*>(QStringLiteral("confirmOk"));
    ASSERT_NE(ok, nullptr);
    ok->click();
  }

  SessionRig rig;
  platform::PlatformServices services;
  QWidget window;
  QPointer<PaymentSettingsScreen> screen;
  QPointer<ShippingSettingsScreen> couriers;
};

}  // namespace ivrelt::test
