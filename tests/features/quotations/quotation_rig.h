/*
 * Assembles everything a quotation screen needs and starts a signed-in session whose providers are
 * overridden with test versions. Tests put items on the bill through the till controller, open
 * dialogs on the window, and then read back the recorded requests, the print jobs and the message
 * shown. The constructor returns only after the wait for the till to be restored. The two
 * schedulers are separate, so firing a screen's timer leaves the till's timers alone.
 */
#pragma once
// A signed-in counter with its till, real HTTP to the fake service, a fake printing service, the
// screens' timers by hand and the shop clock fixed at 10:00 on 15 Dec 2026.
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "../../core/sse/fake_scheduler.h"
#include "../printing/fake_printing.h"
#include "../sales/sales_fixtures.h"
#include "../till/till_rig.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/ui/feedback.h"
#include "core/ui/screen_timer.h"
#include "features/printing/public/invoice/invoice_settings.h"
#include "features/quotations/model/quotation_providers.h"
#include "features/till/model/till_controller.h"
#include "quotation_fixtures.h"
#include "session_rig.h"

namespace ivrelt::test {

inline constexpr char kQuotationsPath[] = "/api/v1/app/pos/quotations";

// Member order matters, as members are destroyed in reverse: the window goes before the session,
// and the session before the services and the cache directory it was given.
class QuotationRig {
  // Before the session: its container reaches them until it is gone.
  platform::PlatformServices services_;
  QTemporaryDir cache_;

 public:
  explicit QuotationRig(PosContext context = counterContext({QStringLiteral("pos.sell")},
                                                            {counterRegister("r-1", "Front till", true)})) {
    services_.add(std::make_unique<platform::InMemorySecureStorage>());
    auto fake = std::make_unique<FakePrinting>();
    // The raw pointer is taken before ownership moves to the services, which outlive the session;
    // tests use it to inspect print jobs.
    printing = fake.get();
    services_.add(std::move(fake));
    new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
    window.resize(1366, 800);
    rig.startSignedIn({"s-1"}, {fixedPosContext(std::move(context)), override(platformServicesProvider, &services_),
                                override(tillSchedulerProvider, std::shared_ptr<Scheduler>(tillClock)),
                                override(screenSchedulerProvider, std::shared_ptr<Scheduler>(clock)),
                                override(invoice::invoiceCacheRootProvider, cache_.path()),
                                overrideWith(quotationClockProvider, [](Ref&) -> std::function<ShopDateTime()> {
                                  return [] { return ShopDateTime{QDate(2026, 12, 15), QTime(10, 0)}; };
                                })});
    // The callbacks do nothing; the subscriptions are held so that both providers stay listened to
    // until the destructor closes them.
    contextSub_ = rig.container->listen(posContextProvider, [](const AsyncValue<PosContext>&) {});
    tillSub_ = rig.container->listen(tillProvider, [](const TillState&) {});
    EXPECT_TRUE(spinUntil([this] { return till().restored; })) << "the till never restored";
    window.show();
  }
  ~QuotationRig() {
    tillSub_.close();
    contextSub_.close();
  }

  ProviderContainer& container() { return *rig.container; }
  const TillState& till() { return rig.container->read(tillProvider); }
  TillController& tillController() { return rig.container->notifier(tillProvider); }
  // Compares the path exactly, with the query held apart, so a list request is not mixed up with
  // one for "/q-1".
  std::vector<FakeRequest> requests(const std::string& method, const std::string& path) const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests()) {
      if (r.method == method && r.path == path) out.push_back(r);
    }
    return out;
  }
  // Gives an empty string when no bar is shown, so a comparison fails normally instead of reading
  // through null.
  QString shownMessage() const {
    SnackBar* bar = SnackBar::current(&window);
    return bar ? bar->content().message : QString();
  }

  SessionRig rig;
  std::shared_ptr<FakeScheduler> tillClock = std::make_shared<FakeScheduler>();
  std::shared_ptr<HandScheduler> clock = std::make_shared<HandScheduler>();
  FakePrinting* printing = nullptr;
  QWidget window;

 private:
  Subscription contextSub_;
  Subscription tillSub_;
};

}  // namespace ivrelt::test
