// The Home dashboard of a busy shop at the two window sizes, in both languages and themes, kept
// under the build tree for a person to look at. Asserted: the page has content, and no label of
// the dashboard is cut off at the right edge.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>

#include <memory>
#include <string>
#include <vector>

#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/home/ui/home_body.h"
#include "features/home/ui/home_screen.h"
#include "home_dashboard_data.h"
#include "session_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

std::string isoAgo(int minutes) {
  return Instant::fromUtcMicros(Instant::nowUtc().utcMicros() - std::int64_t(minutes) * 60'000'000)
      .toIso8601()
      .toStdString();
}

// Labels whose text runs past the right edge of the page.
std::vector<std::string> cutOff(const QWidget& page) {
  std::vector<std::string> out;
  for (const QLabel* label : page.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&page) || label->text().isEmpty()) continue;
    const QPoint right = label->mapTo(&page, QPoint(label->width(), 0));
    if (right.x() > page.width() + 1) out.push_back(label->text().toStdString());
  }
  return out;
}

TEST(HomeScreenshot, ABusyShopAtBothSizesInBothLanguagesAndThemes) {
  ASSERT_TRUE(registerFonts());
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(dir));
  test::SessionRig rig;
  rig.service.on("GET", "/api/v1/app/home",
                 FakeAnswer::json(test::busyHomeJson({isoAgo(4), isoAgo(52), isoAgo(190), isoAgo(300)})));
  rig.service.on(
      "GET", "/api/v1/app/me/access",
      FakeAnswer::json(Json{
          {"tenantId", "s-1"},
          {"role", "OWNER"},
          {"posOnly", false},
          {"permissions", {"orders.read", "payments.read", "shipments.read", "customers.read", "analytics.read"}}}));
  rig.startSignedIn({"s-1"});

  const struct { int width, height; } sizes[] = {{1366, 800}, {1024, 640}};
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      applyTheme(buildTheme(brightness, strings.isBangla()));
      for (const auto& size : sizes) {
        QWidget window;
        new PosStringsScope(&window, strings);
        auto* screen = new HomeScreen(*rig.container, {}, &window);
        window.resize(size.width, size.height);
        screen->resize(size.width, size.height);
        window.show();
        ASSERT_TRUE(spinUntil([&] { return screen->viewState().shown && !screen->viewState().busy; }));
        // Layouts settle over a few turns of the event loop.
        for (int turn = 0; turn < 5; ++turn) test::drainEvents();
        const QImage image = window.grab().toImage();
        const QString name =
            QStringLiteral("%1/home_%2_%3_%4x%5.png")
                .arg(dir, QString::fromLatin1(locale), brightness == Brightness::light ? u"light" : u"dark")
                .arg(size.width)
                .arg(size.height);
        EXPECT_TRUE(image.save(name)) << name.toStdString();
        EXPECT_EQ(cutOff(*screen), std::vector<std::string>{}) << name.toStdString();
        // The whole scrolling page too, to look at what lies below the fold.
        const QImage whole = screen->body()->grab().toImage();
        EXPECT_TRUE(whole.save(QString(name).replace(QStringLiteral(".png"), QStringLiteral("_body.png"))));
      }
    }
  }
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
