// The sales list and a sale's detail while they load and after their load failed, in both
// languages and themes, kept under the build tree for a person to look at. Asserted: the part
// shown is the one asked for, and the failure's retry stands whole inside the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPushButton>

#include "core/ui/page_states.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/sales/model/sales_providers.h"
#include "features/sales/ui/sale_screen.h"
#include "features/sales/ui/sales_screen.h"
#include "sales_fixtures.h"
#include "session_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// Walks the list and the detail through two states, two languages and two themes, eight looks with
// two pictures each. Unlike a helper that hands over a ready window, the test itself applies the
// theme, sets the strings on a new window and builds the screens in it, in that order. For each
// screen it waits until showsPart() recognises the part shown, drains the events five times, saves
// the picture and, in the failed state, measures the retry. The theme is shared by the whole
// application, so the test puts the light one back at its end.
void settleStateLayouts() {
  for (int turn = 0; turn < 5; ++turn) test::drainEvents();
}

// Answers false for a null part, so it can be polled before the screen has settled on one. Any
// word other than "loading" is taken to mean failed.
bool showsPart(const QWidget* part, const char* loadingOrFailed) {
  if (part == nullptr) return false;
  // Wrapped in a QByteArray to compare the characters; == on two char pointers would compare
  // addresses.
  if (QByteArray(loadingOrFailed) == "loading") return part->objectName() == u"pageLoading";
  return qobject_cast<const ErrorState*>(part) != nullptr;
}

// The retry button lies whole inside the screen.
bool retryInside(const QWidget& screen, const QWidget* part) {
  // Looks inside the part shown, not the whole screen, and dereferences it. Call it only after the
  // wait has shown that the part is not null.
  const auto* retry = part->findChild<QPushButton*>(QStringLiteral("errorRetry"));
  if (retry == nullptr || !retry->isVisibleTo(&screen)) return false;
  // The button's place is mapped into the screen's coordinates, as its own position is relative to
  // its direct parent.
  const QRect placed(retry->mapTo(&screen, QPoint(0, 0)), retry->size());
  return screen.rect().contains(placed);
}

TEST(SalesStatesScreenshot, TheListAndADetailLoadingAndFailedInBothLanguagesAndThemes) {
  ASSERT_TRUE(registerFonts());
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  // Created once, ahead of the loops; without the directory each save below would fail.
  ASSERT_TRUE(QDir().mkpath(dir));
  const PosContext context = test::counterContext({QStringLiteral("shop.manage"), QStringLiteral("pos.sell")},
                                                  {test::counterRegister("r-1", "Front till", true)});
  for (const char* state : {"loading", "failed"}) {
    SCOPED_TRACE(state);
    // A new rig for each state, because the scripted answers differ and a finished load must not
    // carry over.
    test::SessionRig rig;
    const bool loading = QByteArray(state) == "loading";
    const FakeAnswer answer =
        loading ? FakeAnswer::hanging() : FakeAnswer::json(Json{{"message", "Database is having a moment"}}, 500);
    rig.service.on("GET", "/api/v1/app/pos/sales", answer);
    rig.service.on("GET", "/api/v1/app/pos/sales/o-1", answer);
    rig.service.on("GET", "/api/v1/app/pos/reports/sales", answer);
    rig.startSignedIn(
        {"s-1"}, {test::fixedPosContext(context), overrideWith(salesTodayProvider, [](Ref&) -> std::function<QDate()> {
                    // A fixed day, so the pictures do not depend on when the test is run.
                    return [] { return QDate(2026, 12, 15); };
                  })});
    for (const char* locale : {"en", "bn"}) {
      const PosStrings strings(QString::fromLatin1(locale));
      for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        // Applied before the window is built. The script is part of the theme, so it is built
        // again for each language as well as for each brightness.
        applyTheme(buildTheme(brightness, strings.isBangla()));
        // Gives for example "failed_bn_dark", which keeps the pictures of the eight looks from
        // overwriting each other.
        const QString tag = QStringLiteral("%1_%2_%3")
                                .arg(QString::fromLatin1(state), QString::fromLatin1(locale),
                                     brightness == Brightness::light ? u"light" : u"dark");
        SCOPED_TRACE(tag.toStdString());
        QWidget window;
        // In place before the screens are built as children of this window, so they start out in
        // the right language.
        new PosStringsScope(&window, strings);
        window.resize(1366, 800);

        auto* list = new SalesScreen(*rig.container, {}, &window);
        // Sized by hand because the window has no layout. The list needs no show() of its own: it
        // is added before the window is shown and appears with it.
        list->resize(window.size());
        window.show();
        ASSERT_TRUE(spinUntil([&] { return showsPart(list->shownPart(), state); }));
        settleStateLayouts();
        EXPECT_TRUE(window.grab().toImage().save(dir + QStringLiteral("/sales_list_%1.png").arg(tag)));
        EXPECT_TRUE(loading || retryInside(*list, list->shownPart()));
        // Removed so that it is not behind the detail in the next picture.
        delete list;

        auto* detail = new SaleScreen(*rig.container, QStringLiteral("o-1"), {}, &window);
        detail->resize(window.size());
        // The window is already visible by now, and Qt leaves a child added later hidden until it
        // is shown.
        detail->show();
        ASSERT_TRUE(spinUntil([&] { return showsPart(detail->shownPart(), state); }));
        settleStateLayouts();
        EXPECT_TRUE(window.grab().toImage().save(dir + QStringLiteral("/sale_detail_%1.png").arg(tag)));
        EXPECT_TRUE(loading || retryInside(*detail, detail->shownPart()));
        delete detail;
      }
    }
  }
  // The last look leaves the dark Bangla theme applied, which would otherwise reach the tests that
  // run later in the same process.
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
