/*
 * Sets up what a shipping screen needs, in an order that matters: the constructor registers the
 * services, the access answer and the hooks, start() signs in with the clock, the day and the
 * services overridden, and settleAccess() waits for the permissions. A test sets the answers
 * before it clicks, then reads the recorded questions, notes, order ids and requests. The hooks
 * are set outside the rig and point back into it, so they are cleared when it goes.
 */
#pragma once
// The shipping screens over the fake service on 127.0.0.1, signed in to s-1, in a shown window
// of their language. The questions the parcel buttons ask are scripted through the shipping
// hooks; the order refresh they call is recorded.
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "../../core/sse/fake_scheduler.h"
#include "core/access/shop_access.h"
#include "core/list/shop_floor_providers.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/ui/feedback.h"
#include "core/ui/screen_timer.h"
#include "features/shipping/public/shipping_hooks.h"
#include "l10n/strings.h"
#include "session_rig.h"
#include "shipping_fixtures.h"

namespace ivrelt::test {

class ShippingFileDialogs : public platform::FileDialogs {
 public:
  // Starts without a value, so saveFile gives back no file name until a test sets one. Every
  // request is recorded in asked either way.
  std::optional<QString> answer;
  std::vector<platform::SaveFileOptions> asked;
  QCoro::Task<QStringList> openFiles(platform::OpenFileOptions) override { co_return QStringList(); }
  QCoro::Task<std::optional<QString>> saveFile(platform::SaveFileOptions options) override {
    asked.push_back(std::move(options));
    co_return std::optional<QString>(answer);
  }
};

inline const std::vector<std::string> kShippingRights{"orders.read", "shipments.read", "shipments.manage"};

struct ShippingRig {
  explicit ShippingRig(std::vector<std::string> permissions = kShippingRights, const char* lang = "en") {
    services.add(std::make_unique<platform::InMemorySecureStorage>());
    auto files = std::make_unique<ShippingFileDialogs>();
    // The plain pointer is taken before the move empties files. Tests use it to set the answer.
    dialogs = files.get();
    services.add(std::move(files));
    rig.service.on("GET", "/api/v1/app/me/access",
                   FakeAnswer::json(
                       Json{{"tenantId", "s-1"}, {"role", "OWNER"}, {"posOnly", false}, {"permissions", permissions}}));
    new PosStringsScope(&window, PosStrings(QString::fromLatin1(lang)));
    window.resize(1366, 860);
    // The hooks hold this and copy the answer when they are asked, so a test may change
    // cancelAnswer or noteAnswer between two questions.
    setShippingHooks({.askCancel = [this](QWidget*, ParcelCancelQuestion q) -> QCoro::Task<std::optional<QString>> {
                        cancelQuestions.push_back(q);
                        co_return std::optional<QString>(cancelAnswer);
                      },
                      .askNote = [this](QWidget*, QString body, QString) -> QCoro::Task<std::optional<QString>> {
                        noteBodies.push_back(body);
                        co_return std::optional<QString>(noteAnswer);
                      },
                      .orderChanged = [this](ProviderContainer&, const QString& id) { changedOrders.push_back(id); }});
  }
  // The hooks would otherwise keep pointing at a rig that is gone.
  ~ShippingRig() { setShippingHooks({}); }

  ProviderContainer& start(std::vector<Override> extra = {}) {
    // The day is fixed at 15 December 2026, one day after the fixture parcel was booked, so
    // nothing depends on the real date.
    std::vector<Override> overrides{
        override(screenSchedulerProvider, std::static_pointer_cast<Scheduler>(screenClock)),
        overrideWith(shopTodayProvider,
                     [](Ref&) -> std::function<QDate()> { return [] { return QDate(2026, 12, 15); }; }),
        override(platformServicesProvider, &services)};
    for (auto& o : extra) overrides.push_back(std::move(o));
    return rig.startSignedIn({"s-1"}, std::move(overrides));
  }
  void settleAccess() {
    // A loaded state is not enough: the access value itself may still be empty. The events are
    // drained afterwards so that widgets can react to the permissions.
    EXPECT_TRUE(spinUntil([&] {
      const auto* access = rig.container->read(accessProvider).valueOrPrevious();
      return access != nullptr && access->has_value();
    }));
    drainEvents();
  }
  std::vector<FakeRequest> requests(const std::string& method, const std::string& path) const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }
  QString shownMessage() const {
    SnackBar* bar = SnackBar::current(&window);
    return bar ? bar->content().message : QString();
  }

  SessionRig rig;
  std::shared_ptr<FakeScheduler> screenClock = std::make_shared<FakeScheduler>();
  platform::PlatformServices services;
  ShippingFileDialogs* dialogs = nullptr;
  // Declared after the container and services, so it is destroyed before them, along with the
  // screens it owns.
  QWidget window;
  std::optional<QString> cancelAnswer = QStringLiteral("Wrong address");
  // An empty text is an answer, a note left blank, and differs from having no value.
  std::optional<QString> noteAnswer = QString();
  std::vector<ParcelCancelQuestion> cancelQuestions;
  std::vector<QString> noteBodies;
  std::vector<QString> changedOrders;
};

}  // namespace ivrelt::test
