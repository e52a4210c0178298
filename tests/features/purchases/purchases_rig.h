/*
 * Joins a signed-in session, a window with its language and recorders for dialogs and feedback
 * into one object that the purchase tests build on. Permissions and language are fixed at
 * construction, service answers are registered next, and start() then signs in and hands back the
 * container the screens are built with. What the screens do ends up in the recorded requests,
 * launches and feedback, which a test reads afterwards.
 */
#pragma once
// The purchase screens over the fake service on 127.0.0.1, signed in to s-1 with the given
// permissions, in a shown window of their language; the dialogs' launchers and the feedback
// are recorded.
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "../../core/sse/fake_scheduler.h"
#include "../today/today_fixtures.h"
#include "core/access/shop_access.h"
#include "core/list/shop_floor_providers.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/ui/screen_timer.h"
#include "features/purchases/model/purchase_commands.h"
#include "features/purchases/public/purchase_providers.h"
#include "l10n/strings.h"
#include "purchases_fixtures.h"
#include "session_rig.h"
#include "support/recording_feedback.h"

namespace ivrelt::test {

inline constexpr char kPoPath[] = "/api/v1/app/pos/purchases/po-1";
inline constexpr char kPoReturnsPath[] = "/api/v1/app/pos/purchases/po-1/returns";
inline const std::vector<std::string> kBuyer{"shop.read", "purchases.manage"};

struct PurchasesRig {
  explicit PurchasesRig(std::vector<std::string> permissions = kBuyer, const char* lang = "en") {
    services.add(std::make_unique<platform::InMemorySecureStorage>());
    rig.service.on("GET", "/api/v1/app/me/access",
                   FakeAnswer::json(
                       Json{{"tenantId", "s-1"}, {"role", "OWNER"}, {"posOnly", false}, {"permissions", permissions}}));
    // The language scope is a child of the window, so screens placed in the window find it and the
    // window deletes it.
    new PosStringsScope(&window, PosStrings(QString::fromLatin1(lang)));
    window.resize(1280, 860);
  }

  // Returns only once access has been read, because the screens decide from the permissions which
  // buttons to show.
  ProviderContainer& start() {
    ProviderContainer& c =
        rig.startSignedIn({"s-1"}, {fixedPosContext(managerContext()),
                                    override(screenSchedulerProvider, std::static_pointer_cast<Scheduler>(screenClock)),
                                    override(platformServicesProvider, &services)});
    // Both checks are needed: the pointer is null before any value has come, and the value itself
    // can be an empty optional.
    EXPECT_TRUE(spinUntil([&] {
      const auto* access = c.read(accessProvider).valueOrPrevious();
      return access != nullptr && access->has_value();
    }));
    return c;
  }

  // The dialogs as launched, in order, each answering as told.
  PurchaseLaunchers recordingLaunchers() {
    // The answer is read when the launcher runs, not when the launchers are made, so a test may
    // set it at any time before the click.
    return {.receive = [this](QWidget*, api::PurchaseOrderDetailDto order, QString currency) -> QCoro::Task<bool> {
              launched.push_back("receive " + order.number.toStdString() + " " + currency.toStdString());
              co_return receiveAnswer;
            },
            .review = [this](QWidget*, QString id, QString) -> QCoro::Task<> {
              // Whether the order was being fetched again when the review opened.
              const bool refreshing = rig.container->read(purchaseProvider(id)).isLoading();
              launched.push_back("review " + id.toStdString() + (refreshing ? " refreshing" : " settled"));
              co_return;
            },
            .returnGoods = [this](QWidget*, api::PurchaseOrderDetailDto order, QString) -> QCoro::Task<bool> {
              launched.push_back("return " + order.number.toStdString());
              co_return returnAnswer;
            }};
  }

  // Returns copies of the requests with exactly this method and path; the query is not part of the
  // match.
  std::vector<FakeRequest> requests(const std::string& method, const std::string& path) const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }

  // Members are destroyed in reverse order, so the window and the screens in it go before the
  // session whose container they use.
  SessionRig rig;
  std::shared_ptr<FakeScheduler> screenClock = std::make_shared<FakeScheduler>();
  platform::PlatformServices services;
  QWidget window;
  RecordingFeedback feedback;
  std::vector<std::string> launched;
  bool receiveAnswer = true;
  bool returnAnswer = true;
};

}  // namespace ivrelt::test
