/*
 * Runs the discounts screen in a real window against a fake service and gives tests the means to
 * drive it. The constructor registers the access answer and the platform services. After that open
 * signs in, builds the screen and, unless told otherwise, waits for its first list to settle.
 * Tests then find dialogs by type and read back the requests the service received. Answers for the
 * list itself are left to the test, which should register them before open.
 */
#pragma once
// The discounts page over the fake service on 127.0.0.1, signed in to s-1, its search pauses on
// a hand-moved clock; and the ways to reach the dialogs it opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

#include "../../core/sse/fake_scheduler.h"
#include "core/list/paged_list.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/ui/list_frame.h"
#include "core/ui/screen_timer.h"
#include "discounts_fixtures.h"
#include "features/discounts/ui/discounts_screen.h"
#include "l10n/strings.h"
#include "session_rig.h"

namespace ivrelt::test {

constexpr char kDiscountsPath[] = "/api/v1/app/discounts";

struct DiscountsRig {
  explicit DiscountsRig(std::vector<std::string> permissions = {"discounts.read", "discounts.manage"},
                        const char* lang = "en") {
    services.add(std::make_unique<platform::InMemorySecureStorage>());
    rig.service.on("GET", "/api/v1/app/me/access", FakeAnswer::json(discountsAccessOf(permissions)));
    new PosStringsScope(&window, PosStrings(QString::fromLatin1(lang)));
    window.resize(1366, 800);
  }
  ~DiscountsRig() {
    // A dialog may own another (the picker over the editor): each is deleted once.
    QList<QPointer<QDialog>> dialogs;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<QDialog*>(w)) dialogs.append(d);
    }
    // Deleting an owner also deletes the dialogs it owns, which sets their pointers here to null,
    // and deleting null does nothing. Plain pointers would be deleted twice.
    for (const QPointer<QDialog>& d : dialogs) delete d.data();
    delete screen;
    drainEvents();
  }

  void start() {
    // The list and the screen share one clock, so moving it by hand drives the timers of both.
    rig.startSignedIn({"s-1"}, {override(listSchedulerProvider, std::static_pointer_cast<Scheduler>(clock)),
                                override(screenSchedulerProvider, std::static_pointer_cast<Scheduler>(clock)),
                                override(platformServicesProvider, &services)});
  }

  DiscountsScreen& open(bool settle = true) {
    start();
    screen = new DiscountsScreen(*rig.container, &window);
    screen->resize(window.size());
    window.show();
    // Passing false returns without waiting for a settled state, for tests that look at the page
    // while it loads. Failed and empty count as settled too.
    if (settle) {
      EXPECT_TRUE(spinUntil([&] {
        const PageState state = screen->frame()->view().state;
        return state == PageState::content || state == PageState::failed || state == PageState::empty;
      }));
    }
    drainEvents();
    return *screen;
  }

  // The dialog of a type that is shown, the newest first.
  template <class D>
  D* shown() const {
    D* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<D*>(w); d != nullptr && d->isVisible()) found = d;
    }
    return found;
  }

  // A timeout records a failure but does not stop the test, and the result is then null.
  template <class D>
  D* waitFor() const {
    D* found = nullptr;
    EXPECT_TRUE(spinUntil([&] { return (found = shown<D>()) != nullptr; }));
    return found;
  }

  std::vector<FakeRequest> requests(const std::string& method, const std::string& path) const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests()) {
      if (r.method == method && r.path == path) out.push_back(r);
    }
    return out;
  }

  // Members are destroyed in reverse order, so the window goes before the services, clock and
  // session declared above it.
  SessionRig rig;
  std::shared_ptr<FakeScheduler> clock = std::make_shared<FakeScheduler>();
  platform::PlatformServices services;
  QWidget window;
  QPointer<DiscountsScreen> screen;
};

}  // namespace ivrelt::test
