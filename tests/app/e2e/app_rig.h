#pragma once
// The real app library offscreen against a fake service on 127.0.0.1: started in a language,
// signed in, its router and pages at hand, its pictures written under the build tree.
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/pos_app.h"
#include "app/registry/feature_registry.h"
#include "app/router/router_provider.h"
#include "app/router/router_view.h"
#include "core/db/app_database.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/platform/platform_services.h"
#include "core/providers.h"
#include "core/ui/theme_fonts.h"
#include "features/register_features.h"
#include "support/coro.h"
#include "support/fake_service.h"

namespace ivrelt::test {

class AppRig {
 public:
  AppRig() { services_.add(std::make_unique<platform::InMemorySecureStorage>()); }
  ~AppRig() { stop(); }

  void start(const char* locale = "en") {
    // As the entry point does: the screenshots show the bundled families, not the system's.
    ASSERT_TRUE(registerFonts());
    AppEnv env;
    env.flavor = Flavor::prod;
    env.apiBaseUrl = service.baseUrl();
    env.version = QStringLiteral("1.1.5");
    env.buildNumber = QStringLiteral("10");
    env.userAgent = QStringLiteral("IvreltPOS/1.1.5 (Linux; test)");
    env.platform = QStringLiteral("linux");
    database_ = std::make_shared<AppDatabase>(dir_.filePath(QStringLiteral("ivrelt_pos.sqlite")));
    run(database_->setPref(QStringLiteral("locale"), QString::fromLatin1(locale)));
    auto features = std::make_shared<FeatureRegistry>();
    registerFeatures(*features);
    container_ = makeRootContainer(env, database_, &services_, std::move(features));
    app_ = std::make_unique<PosApp>(*container_);
    app_->resize(1366, 800);
    app_->show();
  }
  void stop() {
    app_.reset();
    container_.reset();
    database_.reset();
    drainEvents();
  }

  void signInAs(const QString& identifier, const QString& secret) {
    ASSERT_TRUE(reaches("/sign-in", "signInScreen")) << location().toStdString();
    auto* idField = page()->findChild<QLineEdit*>(QStringLiteral("identifier"));
    auto* pwField = page()->findChild<QLineEdit*>(QStringLiteral("password"));
    ASSERT_TRUE(idField && pwField);
    QTest::keyClicks(idField, identifier);
    QTest::keyClicks(pwField, secret);
    QTest::keyClick(pwField, Qt::Key_Return);
  }

  QWidget* page() const { return app_->routerView()->currentPage(); }
  QString location() const { return container_->read(routerProvider)->location(); }
  // Waits until the router settles at `path` with a page of that object name.
  bool reaches(const char* path, const char* pageName) {
    return spinUntil([&] {
      return location() == QLatin1String(path) && page() != nullptr && page()->objectName() == QLatin1String(pageName);
    });
  }
  bool shellShows(const char* path) {
    return spinUntil(
        [&] { return location() == QLatin1String(path) && app_->findChild<QWidget*>(QStringLiteral("appShell")); });
  }
  const SessionState& session() { return container_->read(sessionProvider); }

  void screenshot(QWidget* widget, const QString& name) {
    QDir().mkpath(QStringLiteral(IVRELT_SCREENSHOT_DIR));
    drainEvents();
    const QString path = QStringLiteral(IVRELT_SCREENSHOT_DIR) + u'/' + name + QStringLiteral(".png");
    // Light compression, and only the header read back: the pictures are for looking at.
    ASSERT_TRUE(widget->grab().save(path, "PNG", 80)) << path.toStdString();
    EXPECT_GT(QImageReader(path).size().width(), 0);
  }

  ProviderContainer& container() { return *container_; }
  PosApp& app() { return *app_; }

  FakeService service;

 private:
  QTemporaryDir dir_;
  platform::PlatformServices services_;
  std::shared_ptr<AppDatabase> database_;
  std::unique_ptr<ProviderContainer> container_;
  std::unique_ptr<PosApp> app_;
};

}  // namespace ivrelt::test
