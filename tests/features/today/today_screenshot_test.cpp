// The Today page of a busy counter at the two window sizes, in both languages and themes, kept
// under the build tree for a person to look at. Asserted: no label runs past the right edge.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QUrlQuery>

#include <string>
#include <vector>

#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/today/ui/today_screen.h"
#include "session_rig.h"
#include "today_fixtures.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::point;
using test::product;
using test::spinUntil;

// The figures agree with each other: the eleven hours, 10:00 to 20:00, add up to the net 58000,
// and so do the tenders (31500 + 15200 + 9800 + 1500). Nagad at zero is there to be left out, and
// the long product names put pressure on the row width.
Json busyToday() {
  Json hours = Json::array();
  const int amounts[] = {1200, 3400, 5200, 7900, 6100, 4300, 8800, 9900, 6600, 3100, 1500};
  for (int i = 0; i < 11; ++i) {
    const int hour = 10 + i;
    hours.push_back(point(std::to_string(hour), std::to_string(hour) + ":00", std::to_string(amounts[i])));
  }
  return test::salesReportJson(
      "58000", 37,
      {{"grossProfit", "14250.40"},
       {"uncostedLines", 3},
       {"byHour", hours},
       {"byTender",
        Json::array({point("CASH", "Cash", "31500"), point("BKASH", "bKash", "15200"), point("CARD", "Card", "9800"),
                     point("DUE", "Due", "1500"), point("NAGAD", "Nagad", "0")})},
       {"topProducts",
        Json::array({product("Jamdani saree, red and gold", 3, "13500"), product("Cotton panjabi (L)", 6, "8400"),
                     product("Nakshi kantha cushion cover", 5, "6500"), product("Leather sandals", 2, "3800"),
                     product("Gift wrapping", 14, "700")})}});
}

// Measures each label's box, not its text, and only against the right edge, with one pixel of
// tolerance: on a 1024 wide page a label ending at 1025 passes and one ending at 1026 is reported.
// Hidden and empty labels are skipped.
std::vector<std::string> cutOffLabels(const QWidget& page) {
  std::vector<std::string> out;
  for (const QLabel* label : page.findChildren<QLabel*>()) {
    if (!label->isVisibleTo(&page) || label->text().isEmpty()) continue;
    const QPoint right = label->mapTo(&page, QPoint(label->width(), 0));
    if (right.x() > page.width() + 1) out.push_back(label->text().toStdString());
  }
  return out;
}

TEST(TodayScreenshot, ABusyCounterAtBothSizesInBothLanguagesAndThemes) {
  // Label widths depend on the font, so the check means little unless the app's own fonts are
  // loaded.
  ASSERT_TRUE(registerFonts());
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  ASSERT_TRUE(QDir().mkpath(dir));
  test::SessionRig rig;
  const Json today = busyToday();
  const QString todayFrom = todayWindows(Instant::nowUtc()).today.from.toIso8601();
  rig.service.on("GET", "/api/v1/app/pos/reports/sales", [today, todayFrom](const test::FakeRequest& r) {
    // Both days are asked for on the same path, so the start of the window tells them apart; it
    // stays fixed through a shop day while the end moves with the clock. The value is fully
    // decoded because colons in the time may arrive percent-encoded.
    const QUrlQuery query(QString::fromStdString(r.query));
    // Yesterday's report is a smaller day.
    return query.queryItemValue(QStringLiteral("from"), QUrl::FullyDecoded) == todayFrom
               ? FakeAnswer::json(today)
               : FakeAnswer::json(test::salesReportJson("51500", 33));
  });
  rig.service.on("GET", "/api/v1/app/pos/dues",
                 FakeAnswer::json(Json{{"data", Json::array()},
                                       {"total", 12},
                                       {"page", 1},
                                       {"limit", 1},
                                       {"outstanding", "48250"},
                                       {"customersOwing", 12}}));
  rig.startSignedIn({"s-1"}, {test::fixedPosContext(test::managerContext())});

  const struct { int width, height; } sizes[] = {{1366, 800}, {1024, 640}};
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      // The theme is set before the widgets are built, and it depends on the language as well as
      // the brightness.
      applyTheme(buildTheme(brightness, strings.isBangla()));
      for (const auto& size : sizes) {
        QWidget window;
        new PosStringsScope(&window, strings);
        // The window owns the strings scope and the screen, so both go with it at the end of each
        // pass. It has no layout, which is why the screen is resized by hand below.
        auto* screen = new TodayScreen(*rig.container, {}, &window);
        window.resize(size.width, size.height);
        screen->resize(size.width, size.height);
        window.show();
        ASSERT_TRUE(spinUntil([&] { return screen->shows() == TodayShows::figures; }));
        // Layouts settle over a few turns of the event loop.
        for (int turn = 0; turn < 5; ++turn) test::drainEvents();
        const QImage image = window.grab().toImage();
        // Gives names such as today_en_light_1366x800.png, eight images in all, so no pass
        // overwrites another.
        const QString name =
            QStringLiteral("%1/today_%2_%3_%4x%5.png")
                .arg(dir, QString::fromLatin1(locale), brightness == Brightness::light ? u"light" : u"dark")
                .arg(size.width)
                .arg(size.height);
        EXPECT_TRUE(image.save(name)) << name.toStdString();
        EXPECT_EQ(cutOffLabels(*screen), std::vector<std::string>{}) << name.toStdString();
      }
    }
  }
  // applyTheme is not tied to a window, so without this the dark Bangla theme of the last pass
  // would stay for later tests in the same process.
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
