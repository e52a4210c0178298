// The registers screen and a shift's detail over the fake service: the cards per route and
// right, the history's pager, the detail's reckoning; and screenshots of both screens and every
// dialog in both languages and themes, kept under the build tree for a person to look at.
#include "features/shifts/ui/shift_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTextDocument>
#include <QToolButton>
#include <QUrlQuery>

#include <functional>
#include <string>

#include "core/access/shop_access.h"
#include "core/ui/feedback.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/shifts/public/shift_dialogs.h"
#include "features/shifts/ui/session_screen.h"
#include "session_rig.h"
#include "shift_fixtures.h"
#include "support/form_dialog_close.h"
#include "today/today_fixtures.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::spinUntil;

// The tenant id is the same "s-1" that ScreenRig passes to startSignedIn. The shift s-1 in the
// session paths just happens to share that spelling.
Json accessJson(const Json& permissions) {
  return Json{{"tenantId", "s-1"}, {"role", "OWNER"}, {"posOnly", false}, {"permissions", permissions}};
}

// Must describe the same registers as registersJson, because ScreenRig puts these in the counter
// context and serves the others as the service's list. r1 is active and open, r2 is active without
// a shift, and r3 is switched off while its shift is still open.
std::vector<api::PosRegisterDto> threeRegisters() {
  return {test::registerDto("r1", true, true), test::registerDto("r2", true, false),
          test::registerDto("r3", false, true)};
}

Json registersJson() {
  return Json::array({test::registerJson("r1", true, true), test::registerJson("r2", true, false),
                      test::registerJson("r3", false, true)});
}

// A page of the history: `total` shifts, 20 a page, the first of each page still open.
FakeAnswer historyPage(const test::FakeRequest& request, int total) {
  // Pages count from 1, so page 1 covers i from 0 to 19. With a total of 41, page 3 starts at i =
  // 40 and the min with the total stops it after that one row.
  const QUrlQuery query(QString::fromStdString(request.query));
  const int page = query.queryItemValue(QStringLiteral("page")).toInt();
  Json rows = Json::array();
  for (int i = (page - 1) * 20; i < std::min(total, page * 20); ++i) {
    const std::string id = "s-" + std::to_string(i + 1);
    if (i % 20 == 0) {
      rows.push_back(test::summaryJson(id));
      continue;
    }
    // Closed rows cycle through a matching, a short and an over count by index: row 1 gets -150,
    // row 2 gets 20 and row 3 gets 0. The counted and expected amounts stay the same on all of
    // them, so the variance is not derived from them here.
    const char* variances[] = {"0", "-150", "20"};
    rows.push_back(test::summaryJson(id, {{"status", "CLOSED"},
                                          {"expectedCash", "11330.5"},
                                          {"countedCash", "11180.5"},
                                          {"variance", variances[i % 3]},
                                          {"closedAt", "2026-03-05T15:05:00.000Z"},
                                          {"closedBy", test::personJson("Salma")}}));
  }
  return FakeAnswer::json(Json{{"data", rows}, {"total", total}, {"page", page}, {"limit", 20}});
}

struct ScreenRig {
  // The default total of 41 is one more than two full pages, which gives the history a third page
  // with a single row. The permissions feed both the access answer and the counter context, so the
  // two agree on what the user may do.
  explicit ScreenRig(int total = 41, QStringList permissions = {"shop.manage", "pos.sell", "pos.drawer"}) {
    Json perms = Json::array();
    for (const QString& p : permissions) perms.push_back(p.toStdString());
    // The answers are registered before signing in and before a screen is built, so that a request
    // made by either finds its answer.
    rig.service.on("GET", "/api/v1/app/me/access", FakeAnswer::json(accessJson(perms)));
    rig.service.on("GET", "/api/v1/app/pos/registers", FakeAnswer::json(registersJson()));
    // `total` is captured by value because the handler runs long after this constructor has
    // returned.
    rig.service.on("GET", "/api/v1/app/pos/sessions",
                   [total](const test::FakeRequest& r) { return historyPage(r, total); });
    rig.service.on("GET", "/api/v1/app/pos/sessions/s-1", FakeAnswer::json(test::detailJson()));
    // An open shift is the closed one with its status changed and its four closing values set to
    // null. The cash block and the movements stay as they are.
    rig.service.on("GET", "/api/v1/app/pos/sessions/s-2",
                   FakeAnswer::json(test::detailJson({{"status", "OPEN"},
                                                      {"closedAt", nullptr},
                                                      {"closedBy", nullptr},
                                                      {"countedCash", nullptr},
                                                      {"variance", nullptr}})));
    rig.service.on("GET", "/api/v1/app/inventory/locations", FakeAnswer::json(test::locationsJson()));
    PosContext context = test::shiftContext(permissions);
    context.registers = threeRegisters();
    rig.startSignedIn({"s-1"}, {test::fixedPosContext(context)});
    new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
    window.resize(1280, 860);
    window.show();
  }
  test::SessionRig rig;
  // Declared after the rig so that it is destroyed first: a screen that a test leaves as a child
  // of the window goes with it while the container it was given still exists.
  QWidget window;
};

TEST(ShiftScreen, CardsPerRouteAndTheHistoryPager) {
  ScreenRig s;
  {
    SCOPED_TRACE("the counter's route: no register management, whatever the rights");
    auto* screen = new ShiftScreen(*s.rig.container, false, {}, &s.window);
    screen->resize(1280, 860);
    ASSERT_TRUE(spinUntil([&] { return screen->historyShows() == u"rows"; }));
    // canManage() has to be false because of the route, not because the rights are still loading.
    // Without this wait the check below could pass before the access answer arrived.
    ASSERT_TRUE(spinUntil([&] { return s.rig.container->read(accessProvider).hasValue(); }));
    test::drainEvents();
    EXPECT_FALSE(screen->canManage());
    EXPECT_TRUE(screen->findChild<QPushButton*>(QStringLiteral("addRegister"))->isHidden());
    EXPECT_FALSE(screen->card("r1")->view().menu);
    EXPECT_EQ(screen->card("r1")->shownActions(),
              (QStringList{"cardSell", "cardCash", "cardCloseShift", "cardReport"}));
    EXPECT_EQ(screen->card("r2")->shownActions(), QStringList{"cardOpenShift"});
    // r3 still has an open shift, yet being switched off takes away its actions as well, including
    // closing that shift.
    EXPECT_EQ(screen->card("r3")->shownActions(), QStringList{});
    EXPECT_EQ(screen->card("r3")->view().badge, QStringLiteral("Switched off"));
    EXPECT_EQ(screen->historyRows(), 20);
    EXPECT_TRUE(screen->pagerShown());
    screen->setPage(3);
    // Waiting for rows alone could succeed at once on the 20 rows of page 1. The count of 1 shows
    // that page 3 has arrived: 41 shifts less the 40 on the first two pages.
    ASSERT_TRUE(spinUntil([&] { return screen->historyShows() == u"rows" && screen->historyRows() == 1; }));
    delete screen;
  }
  {
    SCOPED_TRACE("the shop's route for a manager");
    auto* screen = new ShiftScreen(*s.rig.container, true, {}, &s.window);
    ASSERT_TRUE(spinUntil([&] { return screen->canManage(); }));
    EXPECT_FALSE(screen->findChild<QPushButton*>(QStringLiteral("addRegister"))->isHidden());
    EXPECT_TRUE(screen->card("r1")->view().menu);
    delete screen;
  }
}

// Qt draws a tooltip as rich text when the string looks like markup, so a name holding tags would
// lose them and show in bold. The test takes the same decision with mightBeRichText and compares
// the text that a person would finally read.
TEST(ShiftScreen, ARegistersNameShowsInItsTooltipAsTyped) {
  applyTheme(buildTheme(Brightness::light, false));
  QWidget window;
  new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
  // The card lives on the stack with the window as its parent, so it must be declared after the
  // window. It is then destroyed first and leaves the parent's child list, and the window does not
  // try to delete it.
  RegisterCard card(nullptr, &window);
  card.setRegister(
      api::PosRegisterDto::fromJson(test::registerJson("r1", true, false, {{"name", "<b>Front</b> & co"}})), {},
      QStringLiteral("BDT"));
  test::drainEvents();
  auto* menu = card.findChild<QToolButton*>(QStringLiteral("cardMenu"));
  ASSERT_NE(menu, nullptr);
  // What the tooltip shows: rich text is drawn, plain text shown as it is.
  const QString tip = menu->toolTip();
  QTextDocument shown;
  if (Qt::mightBeRichText(tip)) {
    shown.setHtml(tip);
  } else {
    shown.setPlainText(tip);
  }
  EXPECT_EQ(shown.toPlainText(), QStringLiteral("Actions for <b>Front</b> & co"));
}

TEST(ShiftScreen, AFullPageHasNoPagerAndAManagerRouteNeedsTheRight) {
  // 20 shifts fill exactly one page of 20, the largest history that needs no pager. The lone
  // pos.sell right leaves out both shop.manage and pos.drawer.
  ScreenRig s(20, {"pos.sell"});
  auto* screen = new ShiftScreen(*s.rig.container, true, {}, &s.window);
  ASSERT_TRUE(spinUntil([&] { return screen->historyShows() == u"rows"; }));
  // As in the test above, the rights must have arrived before a false canManage() means anything.
  ASSERT_TRUE(spinUntil([&] { return s.rig.container->read(accessProvider).hasValue(); }));
  test::drainEvents();
  EXPECT_EQ(screen->historyRows(), 20);
  EXPECT_FALSE(screen->pagerShown());
  EXPECT_FALSE(screen->canManage());
  // Without the drawer right an open register offers only selling and its report.
  EXPECT_EQ(screen->card("r1")->shownActions(), (QStringList{"cardSell", "cardReport"}));
  EXPECT_EQ(screen->card("r2")->shownActions(), QStringList{});
}

TEST(ShiftScreen, SwitchingARegisterSendsOnlyItsActiveFlag) {
  ScreenRig s;
  // Each answer carries the register's new state: r1 comes back inactive and r3 active, the
  // opposite of what the cases below pass in.
  s.rig.service.on("PATCH", "/api/v1/app/pos/registers/r1", FakeAnswer::json(test::registerJson("r1", false, true)));
  s.rig.service.on("PATCH", "/api/v1/app/pos/registers/r3", FakeAnswer::json(test::registerJson("r3", true, true)));
  auto* screen = new ShiftScreen(*s.rig.container, true, {}, &s.window);
  screen->show();
  struct Case {
    const char* name;
    api::PosRegisterDto reg;
    const char* path;
    const char* body;
    const char* toast;
  };
  const Case cases[] = {
      {"switch off", test::registerDto("r1", true, true), "/api/v1/app/pos/registers/r1", R"({"isActive":false})",
       "Till r1 is switched off."},
      {"switch back on", test::registerDto("r3", false, true), "/api/v1/app/pos/registers/r3", R"({"isActive":true})",
       "Till r3 is back on."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Forgets the requests of building the screen and of the previous case, so that the bodies
    // collected below belong to this switch alone.
    s.rig.service.clearRequests();
    // The task stops at the confirmation dialog. The button has to be found and clicked while the
    // task is pending, and only then can the task be run to its end.
    QCoro::Task<> task = screen->toggleRegister(c.reg);
    QPushButton* ok = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (ok = s.window.findChild<QPushButton*>(QStringLiteral("confirmOk"))) != nullptr; }));
    ok->click();
    test::run(std::move(task));
    std::vector<std::string> bodies;
    for (const test::FakeRequest& r : s.rig.service.requests()) {
      if (r.method == "PATCH") bodies.push_back(r.body);
    }
    // Comparing the whole list checks two things at once: exactly one PATCH was sent, and its body
    // holds the active flag with no other field of the register.
    EXPECT_EQ(bodies, std::vector<std::string>{c.body});
    ASSERT_NE(SnackBar::current(&s.window), nullptr);
    EXPECT_EQ(SnackBar::current(&s.window)->content().message, QString::fromUtf8(c.toast));
    // Lets what this case left pending finish before the next one looks for a confirmOk button,
    // since both dialogs use the same object name.
    test::drainEvents();
  }
  {
    SCOPED_TRACE("cancelled: nothing sent");
    s.rig.service.clearRequests();
    QCoro::Task<> task = screen->toggleRegister(test::registerDto("r1", true, true));
    QPushButton* cancel = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (cancel = s.window.findChild<QPushButton*>(QStringLiteral("confirmCancel"))) != nullptr; }));
    cancel->click();
    test::run(std::move(task));
    for (const test::FakeRequest& r : s.rig.service.requests()) EXPECT_NE(r.method, "PATCH");
  }
}

TEST(SessionScreen, AClosedAndAnOpenShift) {
  ScreenRig s;
  {
    SCOPED_TRACE("closed");
    auto* screen = new SessionScreen(*s.rig.container, "s-1", {}, &s.window);
    ASSERT_TRUE(spinUntil([&] { return screen->shows() == u"shift"; }));
    EXPECT_TRUE(screen->countedShown());
    EXPECT_EQ(screen->differenceText(), QStringLiteral("\u2212৳150.00"));
    EXPECT_EQ(screen->differenceTone(), QStringLiteral("bad"));
    // The rig's user does hold the drawer right, so it is the closed status that hides the cash
    // actions. The open shift below shows them for the same user.
    EXPECT_FALSE(screen->cashActionsShown());
    // The service sends movement amounts without a sign, so the sign comes from the type: cash in
    // and collected dues add, while cash out, drops, refunds and expenses subtract. The order is
    // that of detailJson, and the minus is U+2212, not a hyphen.
    EXPECT_EQ(screen->movementAmounts(), (QStringList{"+৳1,000.00", "\u2212৳350.00", "\u2212৳10,000.00", "+৳750.00",
                                                      "\u2212৳400.00", "\u2212৳120.00"}));
    delete screen;
  }
  {
    SCOPED_TRACE("open: no counted or difference line");
    auto* screen = new SessionScreen(*s.rig.container, "s-2", {}, &s.window);
    ASSERT_TRUE(spinUntil([&] { return screen->shows() == u"shift"; }));
    EXPECT_FALSE(screen->countedShown());
    EXPECT_EQ(screen->differenceText(), QString());
    EXPECT_TRUE(screen->cashActionsShown());
    delete screen;
  }
  {
    SCOPED_TRACE("a failed load");
    // The rig registers no answer for this id, so the screen has to end in its failed state
    // instead of waiting on.
    auto* screen = new SessionScreen(*s.rig.container, "missing", {}, &s.window);
    ASSERT_TRUE(spinUntil([&] { return screen->shows() == u"failed"; }));
    delete screen;
  }
}

// The folder sits beside the test binary. mkpath also succeeds when the folder is already there,
// so repeated runs overwrite the same images.
QString shotDir() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  QDir().mkpath(dir);
  return dir;
}

// Handling events can post new ones, such as a layout followed by a repaint, so a single pass may
// leave a widget half arranged in its picture.
void settle() {
  for (int turn = 0; turn < 5; ++turn) test::drainEvents();
}

TEST(ShiftScreenshots, ScreensAndDialogsInBothLanguagesAndThemes) {
  ASSERT_TRUE(registerFonts());
  ScreenRig s;
  const QString dir = shotDir();
  // Two languages times two themes give four rounds. Each round saves two screens and five
  // dialogs, which makes 28 images, told apart by a tag such as en_light.
  for (const char* locale : {"en", "bn"}) {
    const PosStrings strings(QString::fromLatin1(locale));
    for (Brightness brightness : {Brightness::light, Brightness::dark}) {
      applyTheme(buildTheme(brightness, strings.isBangla()));
      const QString tag = QStringLiteral("%1_%2").arg(QString::fromLatin1(locale),
                                                      brightness == Brightness::light ? u"light" : u"dark");
      // Each round builds its own window because the strings scope belongs to a window, and the
      // rig's window already carries the English one.
      QWidget window;
      new PosStringsScope(&window, strings);
      window.resize(1280, 900);
      window.show();
      {
        auto* screen = new ShiftScreen(*s.rig.container, true, {}, &window);
        screen->resize(1280, 900);
        screen->show();
        // Also waits for the manager right, so that the picture includes the controls that appear
        // only once access has loaded.
        ASSERT_TRUE(spinUntil([&] { return screen->historyShows() == u"rows" && screen->canManage(); }));
        settle();
        EXPECT_TRUE(window.grab().toImage().save(QStringLiteral("%1/shift_screen_%2.png").arg(dir, tag)));

        // Fills the dialog, takes a picture of the dialog alone and closes it, dropping what was
        // typed. Callers run their task after this: the task ends once its dialog has closed, so
        // running it first would wait on a dialog that is still open.
        const auto shoot = [&](const char* name, const std::function<void()>& fill, FormDialog* dialog) {
          fill();
          settle();
          EXPECT_TRUE(
              dialog->grab().toImage().save(QStringLiteral("%1/%2_%3.png").arg(dir, QString::fromLatin1(name), tag)));
          test::closeDropping(dialog);
          settle();
        };
        {
          QCoro::Task<std::optional<api::SessionDetailDto>> task =
              showOpenShift(screen, *s.rig.container, test::registerDto("r2", true, false), "BDT");
          // The dialog can be looked up at once because a QCoro task starts running when it is
          // called and goes on until its first real wait.
          auto* d = window.findChild<OpenShiftDialog*>();
          shoot(
              "dialog_open_shift", [d] { d->amountField()->insert(QStringLiteral("2000")); }, d);
          test::run(std::move(task));
        }
        {
          QCoro::Task<bool> task = showCashMovement(screen, *s.rig.container, "s-1", "BDT");
          auto* d = window.findChild<CashMovementDialog*>();
          shoot(
              "dialog_cash",
              [d] {
                d->amountField()->insert(QStringLiteral("350"));
                d->reasonField()->insert(QStringLiteral("Tea and snacks"));
              },
              d);
          test::run(std::move(task));
        }
        {
          QCoro::Task<std::optional<api::SessionDetailDto>> task =
              showCloseShift(screen, *s.rig.container, "s-1", "BDT");
          auto* d = window.findChild<CloseShiftDialog*>();
          // This dialog loads data after it opens. Typing or taking the picture before that would
          // catch it in its loading state.
          ASSERT_TRUE(spinUntil([&] { return d->loaded(); }));
          shoot(
              "dialog_close_shift", [d] { d->countedField()->insert(QStringLiteral("11180.5")); }, d);
          test::run(std::move(task));
        }
        {
          QCoro::Task<> task = showNoSale(screen, *s.rig.container, false, "r1");
          auto* d = window.findChild<NoSaleDialog*>();
          shoot(
              "dialog_no_sale", [d] { d->reasonField()->insert(QStringLiteral("Change for a 1000 note")); }, d);
          test::run(std::move(task));
        }
        {
          QCoro::Task<bool> task = showRegisterDialog(screen, *s.rig.container, test::registerDto("r1", true, true));
          auto* d = window.findChild<RegisterDialog*>();
          // locationsJson holds one location, so a count of 1 means the box has been filled from
          // the service's answer.
          ASSERT_TRUE(spinUntil([&] { return d->locationBox()->count() == 1; }));
          shoot(
              "dialog_register", [] {}, d);
          test::run(std::move(task));
        }
        // Both screens are children of the same window, so this one has to go before the next is
        // grabbed or it could appear in that picture too.
        delete screen;
      }
      {
        auto* screen = new SessionScreen(*s.rig.container, "s-1", {}, &window);
        screen->resize(1280, 900);
        screen->show();
        ASSERT_TRUE(spinUntil([&] { return screen->shows() == u"shift"; }));
        settle();
        EXPECT_TRUE(window.grab().toImage().save(QStringLiteral("%1/session_screen_%2.png").arg(dir, tag)));
        delete screen;
      }
    }
  }
  // The theme applies to the whole application and outlives this test. The last round leaves the
  // dark Bangla one, so later tests get the light theme back.
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
