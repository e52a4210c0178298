#pragma once
// The store settings page over the fake service on 127.0.0.1, signed in to s-1 with the given
// permissions, answering as the demo shop's store does (its record, search-engine record, tenant
// and images), in a window of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTabWidget>

#include <memory>
#include <string>
#include <vector>

#include "core/platform/file_dialogs.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/ui/feedback.h"
#include "core/ui/page_states.h"
#include "demo_settings.h"
#include "features/settings/ui/store_settings_screen.h"
#include "l10n/strings.h"
#include "session_rig.h"

namespace ivrelt::test {

class SettingsFileDialogs : public platform::FileDialogs {
 public:
  QStringList answer;
  int asked = 0;
  QCoro::Task<QStringList> openFiles(platform::OpenFileOptions) override {
    ++asked;
    co_return QStringList(answer);
  }
  QCoro::Task<std::optional<QString>> saveFile(platform::SaveFileOptions) override { co_return std::nullopt; }
};

inline std::vector<std::string> settingsEditor() { return {"store.read", "store.update", "media.upload"}; }

struct SettingsScreenRig {
  explicit SettingsScreenRig(std::vector<std::string> permissions = settingsEditor(), const char* lang = "en") {
    auto files = std::make_unique<SettingsFileDialogs>();
    dialogs = files.get();
    services.add(std::make_unique<platform::InMemorySecureStorage>());
    services.add(std::move(files));
    rig.service.on(
        "GET", "/api/v1/app/me/access",
        FakeAnswer::json({{"tenantId", "s-1"}, {"role", "STAFF"}, {"posOnly", false}, {"permissions", permissions}}));
    demo::scriptSettings(rig.service);
    new PosStringsScope(&window, PosStrings(QString::fromLatin1(lang)));
    window.resize(1280, 900);
  }
  ~SettingsScreenRig() {
    delete screen;
    drainEvents();
  }

  StoreSettingsScreen& open(bool settle = true) {
    rig.startSignedIn({"s-1"}, {override(platformServicesProvider, &services)});
    screen = new StoreSettingsScreen(*rig.container, &window);
    screen->resize(window.size());
    window.show();
    if (settle) {
      EXPECT_TRUE(spinUntil([&] {
        const PageState state = screen->states()->state();
        return state == PageState::content || state == PageState::failed || state == PageState::empty;
      }));
    }
    drainEvents();
    return *screen;
  }

  // Signs in without the store page, for another page of the area the test makes itself.
  void signIn() {
    rig.startSignedIn({"s-1"}, {override(platformServicesProvider, &services)});
    window.show();
  }

  std::vector<FakeRequest> requests(const std::string& method, const std::string& path) const {
    std::vector<FakeRequest> out;
    for (const FakeRequest& r : rig.service.requests())
      if (r.method == method && r.path == path) out.push_back(r);
    return out;
  }

  // The message bar's text, once one shows.
  QString toast() const {
    const SnackBar* bar = SnackBar::current(&window);
    return bar ? bar->content().message : QString();
  }

  // Presses the confirm button of the question on screen.
  void confirmQuestion() {
    ASSERT_TRUE(spinUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    auto* ok = QApplication::activeModalWidget()->findChild<QPushButton*>(QStringLiteral("confirmOk"));
    ASSERT_NE(ok, nullptr);
    ok->click();
  }

  SessionRig rig;
  platform::PlatformServices services;
  SettingsFileDialogs* dialogs = nullptr;
  QWidget window;
  QPointer<StoreSettingsScreen> screen;
};

}  // namespace ivrelt::test
