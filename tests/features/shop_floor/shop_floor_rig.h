/*
 * Builds a signed-in shop that widget tests can open screens in. The constructor registers the
 * platform services and the fake permissions answer; start() then signs in with the services, the
 * fixed day and the counted context put in place of the real providers, so a test scripts its own
 * answers between the two. show() fits a screen to the shared window and makes it visible. What
 * the code under test did is read back afterwards from the recorded requests, the save dialog's
 * list and the build counter, which the rig can still reach after handing those objects over.
 */
#pragma once
// A signed-in shop over the fake service for the shop floor's pages: the member's permissions,
// the shop's day fixed at 14 December 2026, a counter context that counts its loads, and a save
// dialog that answers as told.
#include <gtest/gtest.h>

#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../today/today_fixtures.h"
#include "core/list/shop_floor_providers.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/ui/charts/bar_chart.h"
#include "session_rig.h"
#include "shop_floor_fixtures.h"

namespace ivrelt::test {

inline QDate shopFloorToday() { return QDate(2026, 12, 14); }

class ShopFloorSaveDialogs : public platform::FileDialogs {
 public:
  // While this is empty, saveFile answers that no file was chosen; the options asked for are
  // recorded either way.
  std::optional<QString> answer;
  std::vector<platform::SaveFileOptions> asked;
  QCoro::Task<QStringList> openFiles(platform::OpenFileOptions) override { co_return QStringList(); }
  QCoro::Task<std::optional<QString>> saveFile(platform::SaveFileOptions options) override {
    asked.push_back(std::move(options));
    co_return std::optional<QString>(answer);
  }
};

// A counter context that is there at once and counts how often it was built.
class CountedPosContext : public PosContextController {
 public:
  CountedPosContext(PosContext context, std::shared_ptr<std::atomic<int>> builds)
      : context_(std::move(context)), builds_(std::move(builds)) {}
  QCoro::Task<PosContext> build() override {
    ++*builds_;
    co_return PosContext(context_);
  }

 private:
  PosContext context_;
  std::shared_ptr<std::atomic<int>> builds_;
};

struct ShopFloorRig {
  explicit ShopFloorRig(std::vector<std::string> permissions = {"shop.read", "shop.manage", "pos.sell"},
                        const char* lang = "en") {
    setChartAnimations(false);
    services.add(std::make_unique<platform::InMemorySecureStorage>());
    auto files = std::make_unique<ShopFloorSaveDialogs>();
    // Taken before the move: services owns the object from the next line on, and this pointer only
    // looks at it.
    dialogs = files.get();
    services.add(std::move(files));
    Json list = Json::array();
    for (const std::string& p : permissions) list.push_back(p);
    rig.service.on(
        "GET", "/api/v1/app/me/access",
        FakeAnswer::json(Json{{"tenantId", "s-1"}, {"role", "OWNER"}, {"posOnly", false}, {"permissions", list}}));
    new PosStringsScope(&window, PosStrings(QString::fromLatin1(lang)));
    window.resize(1280, 900);
  }

  void start() {
    PosContext context = managerContext();
    // The lambda below holds its own share of the counter, so each context it builds raises the
    // number the test reads through builds.
    auto counted = builds;
    std::vector<Override> extra{override(platformServicesProvider, &services),
                                override(shopTodayProvider, std::function<QDate()>([] { return shopFloorToday(); })),
                                overrideWith(posContextProvider, [context, counted] {
                                  return std::make_shared<CountedPosContext>(context, counted);
                                })};
    rig.startSignedIn({"s-1"}, std::move(extra));
  }

  std::vector<FakeRequest> requests(const std::string& method, const std::string& path) const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }
  std::size_t count(const std::string& method, const std::string& path) const { return requests(method, path).size(); }

  template <class Screen>
  void show(Screen* screen) {
    screen->resize(window.size());
    window.show();
  }

  // Members are destroyed from the last to the first, so the window and the screens under it go
  // before the services and the container they were given.
  SessionRig rig;
  platform::PlatformServices services;
  ShopFloorSaveDialogs* dialogs = nullptr;
  std::shared_ptr<std::atomic<int>> builds = std::make_shared<std::atomic<int>>(0);
  QWidget window;
  std::vector<QString> opened;
};

}  // namespace ivrelt::test
