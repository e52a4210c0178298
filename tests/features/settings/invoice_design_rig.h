/*
 * Puts one invoice design page on a window and lets a test drive it. The constructor fills the
 * platform services and scripts the fake service's answers; open() then signs in, builds the page
 * and waits until it can be used. Answers the first load should get must be set before open(),
 * later ones before the refresh or save that asks for them. Afterwards a test reads the effects
 * back from the request log, the toast, the print jobs and the cache folder.
 */
#pragma once
// The invoice design page over the fake service on 127.0.0.1, signed in to s-1 with the given
// permissions, answering as the demo shop does, with a fake print service, the file dialog's
// answer set by the test and the invoice cache in a folder of its own.
#include <gtest/gtest.h>

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "../printing/fake_printing.h"
#include "core/access/shop_access.h"
#include "core/ui/page_states.h"
#include "features/printing/public/invoice/invoice_settings.h"
#include "features/settings/ui/invoice_design_screen.h"
#include "settings_screen_rig.h"

namespace ivrelt::test {

inline constexpr char kDesignPath[] = "/api/v1/app/invoice-settings";

struct InvoiceRig {
  explicit InvoiceRig(std::vector<std::string> permissions = settingsEditor(), const char* lang = "en") {
    auto files = std::make_unique<SettingsFileDialogs>();
    // The raw pointer is taken before the move below empties the unique_ptr; it is how a test sets
    // the dialog's answer later. The same goes for `printing`.
    dialogs = files.get();
    auto fake = std::make_unique<FakePrinting>();
    printing = fake.get();
    services.add(std::make_unique<platform::InMemorySecureStorage>());
    services.add(std::move(files));
    services.add(std::move(fake));
    rig.service.on(
        "GET", "/api/v1/app/me/access",
        FakeAnswer::json({{"tenantId", "s-1"}, {"role", "STAFF"}, {"posOnly", false}, {"permissions", permissions}}));
    demo::scriptSettings(rig.service);
    new PosStringsScope(&window, PosStrings(QString::fromLatin1(lang)));
    window.resize(1400, 900);
  }
  // The page goes first, while the container, the services and the cache folder still exist, and
  // the events it leaves behind are run before those members are destroyed.
  ~InvoiceRig() {
    delete screen;
    drainEvents();
  }

  settings::InvoiceDesignScreen& open() {
    rig.startSignedIn({"s-1"}, {override(platformServicesProvider, &services),
                                override(invoice::invoiceCacheRootProvider, cache.path())});
    screen = new settings::InvoiceDesignScreen(*rig.container, &window);
    screen->resize(window.size());
    window.show();
    EXPECT_TRUE(spinUntil([&] { return screen->states()->state() == PageState::content; }));
    // Content alone is not enough: the access is a separate request, and a test that acted before
    // it arrived would see the page without its permissions.
    EXPECT_TRUE(spinUntil([&] {
      const std::optional<ShopAccess>* access = rig.container->read(accessProvider).valueOrPrevious();
      return access && access->has_value();
    }));
    drainEvents();
    return *screen;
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
  QString settingsFile() const { return QDir(cache.path()).filePath(QStringLiteral("s-1/settings.json")); }

  SessionRig rig;
  platform::PlatformServices services;
  SettingsFileDialogs* dialogs = nullptr;
  FakePrinting* printing = nullptr;
  QTemporaryDir cache;
  QWidget window;
  QPointer<settings::InvoiceDesignScreen> screen;
};

}  // namespace ivrelt::test
