/*
 * Gives the supplier tests their JSON and a signed-in application to run screens in. The
 * constructor answers only the access request, so a test registers its own routes, calls start()
 * and then builds its screen with the window as parent. start() hands the container a pointer to
 * `services`, so the rig must outlive what uses the container. After that, requests() shows what
 * the screens sent.
 */
#pragma once
// The suppliers screens over the fake service on 127.0.0.1, signed in to s-1 with the given
// permissions, in a shown window of their language; and suppliers as the service sends them.
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "../../core/sse/fake_scheduler.h"
#include "../today/today_fixtures.h"
#include "core/access/shop_access.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/ui/screen_timer.h"
#include "l10n/strings.h"
#include "session_rig.h"

namespace ivrelt::test {

inline const std::vector<std::string> kSupplierBuyer{"shop.read", "purchases.manage"};

inline Json supplierJson(const std::string& id, const std::string& name, Json extra = Json::object()) {
  Json s{{"id", id},         {"name", name},       {"balance", "0.00"},
         {"isActive", true}, {"purchaseCount", 0}, {"createdAt", "2026-11-01T04:00:00.000Z"}};
  for (auto it = extra.begin(); it != extra.end(); ++it) s[it.key()] = it.value();
  return s;
}

inline Json supplierPageJson(Json rows, int total, int page = 1, int limit = 20) {
  return Json{{"data", std::move(rows)}, {"total", total}, {"page", page}, {"limit", limit}};
}

struct SuppliersRig {
  explicit SuppliersRig(std::vector<std::string> permissions = kSupplierBuyer, const char* lang = "en") {
    services.add(std::make_unique<platform::InMemorySecureStorage>());
    rig.service.on("GET", "/api/v1/app/me/access",
                   FakeAnswer::json(
                       Json{{"tenantId", "s-1"}, {"role", "OWNER"}, {"posOnly", false}, {"permissions", permissions}}));
    new PosStringsScope(&window, PosStrings(QString::fromLatin1(lang)));
    window.resize(1280, 860);
  }

  ProviderContainer& start() {
    ProviderContainer& c =
        rig.startSignedIn({"s-1"}, {fixedPosContext(managerContext()),
                                    override(screenSchedulerProvider, std::static_pointer_cast<Scheduler>(screenClock)),
                                    override(platformServicesProvider, &services)});
    // Waits until the permissions have arrived, so a screen built after start() already knows what
    // the user may do.
    EXPECT_TRUE(spinUntil([&] {
      const auto* access = c.read(accessProvider).valueOrPrevious();
      return access != nullptr && access->has_value();
    }));
    return c;
  }

  // The path is compared without the query, which each request carries separately, and the
  // recorded order is kept, so index 0 is the earliest match.
  std::vector<FakeRequest> requests(const std::string& method, const std::string& path) const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }

  SessionRig rig;
  std::shared_ptr<FakeScheduler> screenClock = std::make_shared<FakeScheduler>();
  platform::PlatformServices services;
  QWidget window;
};

}  // namespace ivrelt::test
