// The counter guard: what it shows for each state of the context (by table), the offline
// strip's text, its wiring in a signed-in container over the fake service, its place around the
// counter routes, and pictures of its states in both languages and themes.
#include "features/pos/ui/pos_gate.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/registry/feature_registry.h"
#include "app/router/router.h"
#include "app/router/router_view.h"
#include "core/ui/notice_strip.h"
#include "core/ui/screen_elements.h"
#include "core/ui/theme.h"
#include "core/ui/theme_fonts.h"
#include "features/pos/model/pos_gate_view.h"
#include "features/pos/pos_feature.h"
#include "features/pos/public/pos_context_controller.h"
#include "pos_fixtures.h"
#include "session_rig.h"

namespace ivrelt {
namespace {

using test::FakeAnswer;
using test::q;
using test::run;
using test::spinUntil;

// Leaving snapshotAt out gives a context as if fresh from the service; setting it is what makes
// the gate treat the context as offline.
PosContext contextWith(const QStringList& permissions, std::optional<QDateTime> snapshotAt = std::nullopt) {
  PosContext c;
  c.tenantId = q("s-1");
  c.permissions = permissions;
  c.snapshotAt = snapshotAt;
  return c;
}

// Turns a branch into text so that a failed check prints a readable name. The switch has no
// default, which lets a compiler warn when a new branch is not handled; the "?" covers a value
// outside the enum.
const char* branchName(PosGateBranch b) {
  switch (b) {
    case PosGateBranch::loading:
      return "loading";
    case PosGateBranch::notAvailable:
      return "not available";
    case PosGateBranch::error:
      return "error";
    case PosGateBranch::forbidden:
      return "forbidden";
    case PosGateBranch::child:
      return "child";
  }
  return "?";
}

// The table crosses permission, saved time and load state. Reading the shop decides between child
// and forbidden, so a seller with "shop.manage" but no "shop.read" is still stopped. The strip
// depends on the saved time alone and shows on the forbidden branch too. toLoading(true) keeps the
// earlier outcome on screen, toLoading(false) gives the spinner, and an error after a reload
// replaces the earlier page.
TEST(PosGateView, EachStateOfTheContextShowsItsBranch) {
  const QDateTime saved(QDate(2026, 3, 5), QTime(14, 7));
  const auto reader = AsyncValue<PosContext>::data(contextWith({q("shop.read"), q("pos.sell")}));
  const auto offline = AsyncValue<PosContext>::data(contextWith({q("shop.read")}, saved));
  const auto seller = AsyncValue<PosContext>::data(contextWith({q("pos.sell"), q("shop.manage")}, saved));
  // One exception pointer is shared by the failing rows, because exception_ptr compares by
  // identity: the view must hand on this very error, not an equal one.
  const auto problem = std::make_exception_ptr(ApiProblem(ApiProblemKind::server, {.status = 500}));
  const auto failed = AsyncValue<PosContext>::failure(problem);
  const auto none = AsyncValue<PosContext>::failure(std::make_exception_ptr(PosNotAvailable()));
  struct Case {
    const char* name;
    AsyncValue<PosContext> state;
    PosGateBranch want;
    bool strip;
  };
  const std::vector<Case> cases = {
      {"first load", AsyncValue<PosContext>(), PosGateBranch::loading, false},
      {"a context that may read the shop", reader, PosGateBranch::child, false},
      {"from the snapshot", offline, PosGateBranch::child, true},
      {"selling but not reading the shop", seller, PosGateBranch::forbidden, true},
      {"no counter for this shop", none, PosGateBranch::notAvailable, false},
      {"a problem", failed, PosGateBranch::error, false},
      {"invalidated: the page stays", offline.toLoading(true), PosGateBranch::child, true},
      {"another shop loads: the spinner", reader.toLoading(false), PosGateBranch::loading, false},
      {"retrying: the error stays", failed.toLoading(true), PosGateBranch::error, false},
      {"a failed reload shows its error", reader.toError(problem), PosGateBranch::error, false},
      {"retrying not available", none.toLoading(true), PosGateBranch::notAvailable, false},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    const PosGateView view = posGateView(row.state);
    EXPECT_STREQ(branchName(view.branch), branchName(row.want));
    EXPECT_EQ(view.offlineSince.has_value(), row.strip);
    if (row.want == PosGateBranch::error) {
      EXPECT_EQ(view.error, problem);
    }
  }
}

TEST(PosGateView, TheStripTellsTheSavedTimeOnTheShopClock) {
  // 08:07 UTC is 14:07 in the shop, whatever this computer's zone.
  const QDateTime saved = QDateTime(QDate(2026, 3, 5), QTime(8, 7, 30), Qt::UTC).toLocalTime();
  // Seconds are dropped, so 08:07:30 UTC reads 14:07. The Bangla text is expected to keep the same
  // date form and Latin digits.
  EXPECT_EQ(offlineStripText(PosStrings(q("en")), saved),
            QString::fromUtf8("Offline — started from this device — Using what this device saved 05/03/2026, "
                              "14:07. Sales are kept here and sent when the connection is back."));
  EXPECT_TRUE(offlineStripText(PosStrings(q("bn")), saved).contains(q("05/03/2026, 14:07")));
}

// A signed-in container over the fake service; the guard wraps a page of its own.
class GateRig {
 public:
  // Settings, registers and store answer well by default. The access answer is left to each test,
  // as it decides which branch the gate reaches.
  GateRig() {
    rig.service.on("GET", test::kSettingsPath, FakeAnswer::json(test::settingsJson()));
    rig.service.on("GET", test::kRegistersPath, FakeAnswer::json(test::registersJson({"r-1"})));
    rig.service.on("GET", test::kStorePath, FakeAnswer::json(test::storeJson("Store")));
  }
  ~GateRig() {
    // Releasing first lets a service thread still held by the latch return at once instead of
    // sitting out its time limit. The widgets then go while the container given to the gate still
    // exists.
    latch.release();
    holder.reset();
  }
  void answerAccess(std::vector<FakeAnswer> answers) {
    rig.service.onSequence("GET", test::kAccessPath, std::move(answers));
  }
  FakeAnswer access(std::vector<std::string> permissions = {"shop.read", "pos.sell"}) {
    return FakeAnswer::json(test::accessJson("s-1", permissions));
  }
  // Stores the context as JSON text under shop s-1, the shop that open() signs in to. Call it
  // before open(), so that the snapshot is there when the context first loads.
  void storeSnapshot(const QStringList& permissions) {
    restore();
    PosContext c = contextWith(permissions);
    c.tenantName = q("Shop s-1");
    c.tenantSlug = q("s-1");
    c.settings = api::ShopSettingsDto::fromJson(test::settingsJson());
    run(rig.db->tillWrite(q("s-1"), QString::fromLatin1(kSnapshotEntry), QString::fromStdString(c.toJson().dump())));
  }
  void unreachable() {
    for (const char* path : {test::kAccessPath, test::kSettingsPath, test::kRegistersPath, test::kStorePath}) {
      // The connection is dropped rather than answered with a status. An HTTP error would be a
      // reply from the service and shows the error page; a dropped connection is what brings the
      // snapshot into use.
      rig.service.on("GET", path, FakeAnswer::dropped());
    }
  }
  // The restore of a device without a stored session forgets the till's offline data, so a
  // snapshot is stored between the restore and the sign-in.
  void restore() {
    // Both storeSnapshot() and open() come through here, and the container check makes the second
    // call do nothing. Starting again would put the stored snapshot at risk.
    if (!rig.container) rig.startSettled();
  }
  // Signs in before building the widgets, so the gate meets a container with a session. The
  // strings scope is put on the holder before the gate is created under it. The holder is shown
  // because isVisible() is false for a child of a hidden window, and its fixed size keeps the
  // pictures comparable.
  PosGate& open(const PosStrings& strings = PosStrings(q("en"))) {
    restore();
    run(rig.controller().signIn(test::sessionFor("u-1", {"s-1"})));
    holder = std::make_unique<QWidget>();
    new PosStringsScope(holder.get(), strings);
    page = new QLabel(q("Till page"));
    gate = new PosGate(*rig.container, page, holder.get());
    auto* layout = new QVBoxLayout(holder.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gate);
    holder->resize(900, 560);
    holder->show();
    return *gate;
  }
  bool settled() {
    // Runs the event loop until the context is no longer loading. A failure counts as settled too,
    // so callers still check which branch came out; false means that the wait gave up.
    return spinUntil([this] { return !rig.container->read(posContextProvider).isLoading(); });
  }
  NoticeStrip* strip() { return gate->findChild<NoticeStrip*>(q("posOfflineStrip")); }

  // Declared first and so destroyed last: the latch and the widgets below are gone before the
  // service and the container are.
  test::SessionRig rig;
  test::AnswerLatch latch;
  std::unique_ptr<QWidget> holder;
  PosGate* gate = nullptr;
  QLabel* page = nullptr;
};

// Inheriting the rig lets the tests call its helpers directly and gives each test a rig of its
// own.
class PosGateTest : public ::testing::Test, public GateRig {};

TEST_F(PosGateTest, RetryLoadsAgainKeepingTheErrorUntilTheContextArrives) {
  // The access path answers 500 once and then correctly, so the first load fails and the retry
  // succeeds.
  answerAccess({FakeAnswer::json(Json{{"message", "boom"}}, 500), access()});
  PosGate& g = open();
  ASSERT_TRUE(settled());
  ASSERT_STREQ(branchName(g.view().branch), "error");
  EXPECT_EQ(g.shown()->objectName(), q("posError"));
  auto* retry = g.findChild<QPushButton*>(q("errorRetry"));
  ASSERT_NE(retry, nullptr);
  retry->click();
  // Checked before the event loop runs again: the provider is already loading while the gate still
  // shows the error, so the retry does not flash a spinner.
  EXPECT_TRUE(rig.container->read(posContextProvider).isLoading()) << "retry starts a new load";
  EXPECT_EQ(g.shown()->objectName(), q("posError"));
  ASSERT_TRUE(settled());
  EXPECT_EQ(g.shown(), page);
  // One request for the first load and one for the retry; a third would mean that the click
  // started more than one load.
  EXPECT_EQ(rig.requestsTo(test::kAccessPath), 2u);
}

TEST_F(PosGateTest, ThePageStaysWhileTheContextReloadsAndTheStripGoesWithTheFreshOne) {
  storeSnapshot({q("shop.read")});
  unreachable();
  PosGate& g = open();
  ASSERT_TRUE(settled());
  ASSERT_EQ(g.shown(), page);
  ASSERT_TRUE(strip()->isVisible());
  EXPECT_TRUE(strip()->text().startsWith(q("Offline — started from this device — Using what this device saved ")));
  // A QPointer turns null when its object is deleted, so the last check proves that the page was
  // kept, not rebuilt. A rebuilt page would lose whatever the cashier had entered.
  const QPointer<QLabel> kept = page;

  // Back online: the till invalidates the context.
  answerAccess({access()});
  rig.service.on("GET", test::kSettingsPath, FakeAnswer::json(test::settingsJson()));
  rig.service.on("GET", test::kRegistersPath, FakeAnswer::json(test::registersJson({"r-1"})));
  rig.service.on("GET", test::kStorePath, FakeAnswer::json(test::storeJson("Store")));
  rig.container->invalidate(posContextProvider);
  EXPECT_EQ(g.shown(), page);
  EXPECT_TRUE(strip()->isVisible()) << "the snapshot is still the context until the fresh one arrives";
  ASSERT_TRUE(settled());
  EXPECT_FALSE(strip()->isVisible());
  EXPECT_EQ(g.shown(), page);
  EXPECT_FALSE(kept.isNull());
}

TEST_F(PosGateTest, AMemberWhoCannotReadTheShopIsStoppedAtEveryCounterRoute) {
  // The right to sell alone is not enough, because the gate asks for "shop.read".
  answerAccess({access({"pos.sell"})});
  PosGate& g = open();
  ASSERT_TRUE(settled());
  EXPECT_EQ(g.shown()->objectName(), q("posForbidden"));
  EXPECT_EQ(g.findChild<EmptyState*>(q("posForbidden"))->title(), q("You do not have permission to do this."));
  EXPECT_FALSE(page->isVisible());
}

TEST_F(PosGateTest, TheCounterFrameWrapsEveryCounterRouteAndStaysBetweenThem) {
  answerAccess({access()});
  // This test skips open(): the gate has to come from the registered routes, not from the rig, so
  // only the signed-in container is shared.
  rig.startSignedIn({"s-1"});
  FeatureRegistry registry;
  registerPos(registry);
  RouteScreens screens;
  registry.addScreens(screens, *rig.container);
  Router router({.routes = buildRouteTable(screens)});
  RouterView view(&router);
  router.go(q("/pos/sell"));
  const QPointer<PosGate> first = view.findChild<PosGate*>();
  ASSERT_FALSE(first.isNull());
  ASSERT_TRUE(settled());
  EXPECT_TRUE(first->isAncestorOf(view.currentPage()));
  router.go(q("/pos/sales/s-9"));
  // Lets pending events run first, so that a gate replaced by the route change has had its chance
  // to go before the search.
  test::drainEvents();
  // Comparing addresses shows that the same gate survived the move from one counter route to
  // another, not merely that some gate is present.
  EXPECT_EQ(view.findChild<PosGate*>(), first.data()) << "the context must not reload between counter pages";
  EXPECT_TRUE(first->isAncestorOf(view.currentPage()));
  router.go(q("/orders"));
  test::drainEvents();
  // Either outcome is fine after leaving the counter: the gate is deleted, or it lives on without
  // enclosing the current page.
  EXPECT_TRUE(first.isNull() || !first->isAncestorOf(view.currentPage()));
}

// ---- Pictures ---------------------------------------------------------------------------------

struct Picture {
  const char* name;
  std::function<void(GateRig&)> script;
};

// Five states in two languages and two themes give twenty images. The test checks that each one
// settles and can be saved; it does not compare pixels.
TEST(PosGatePictures, EveryStateInBothLanguagesAndThemes) {
  ASSERT_TRUE(registerFonts());
  const QString dir = QStringLiteral(IVRELT_SCREENSHOT_DIR);
  ASSERT_TRUE(QDir().mkpath(dir));
  const std::vector<Picture> pictures = {
      {"loading",
       [](GateRig& t) {
         // The handler blocks on the service's thread, so the context is still loading when the
         // picture is taken. It holds the rig by reference, and the rig's destructor opens the
         // latch.
         t.rig.service.on("GET", test::kAccessPath, [&t](const test::FakeRequest&) {
           t.latch.wait();
           return FakeAnswer::json(Json{{"message", "late"}}, 500);
         });
       }},
      {"not_available",
       [](GateRig& t) {
         t.answerAccess({FakeAnswer::json(Json{{"message", "none"}}, 404)});
       }},
      {"error", [](GateRig& t) { t.answerAccess({FakeAnswer::json(Json::object(), 500)}); }},
      {"forbidden_offline",
       [](GateRig& t) {
         // Without "shop.read" in the snapshot the gate shows the forbidden page, here together
         // with the offline strip.
         t.storeSnapshot({q("pos.sell")});
         t.unreachable();
       }},
      {"page_offline",
       [](GateRig& t) {
         t.storeSnapshot({q("shop.read")});
         t.unreachable();
       }},
  };
  for (const Picture& picture : pictures) {
    for (const char* locale : {"en", "bn"}) {
      const PosStrings strings(QString::fromLatin1(locale));
      for (Brightness brightness : {Brightness::light, Brightness::dark}) {
        SCOPED_TRACE(std::string(picture.name) + " " + locale);
        // The theme is set before the widgets exist, so they are built with the right colours, and
        // with the fonts for the language.
        applyTheme(buildTheme(brightness, strings.isBangla()));
        // A new rig for each image keeps answers, session and stored snapshot from leaking into
        // the next one.
        GateRig t;
        picture.script(t);
        t.open(strings);
        // The loading picture must not wait to settle, or the held answer would arrive and turn it
        // into the error page.
        if (std::string(picture.name) != "loading") {
          ASSERT_TRUE(t.settled());
        }
        QApplication::processEvents();
        const QImage image = t.holder->grab().toImage();
        // A name comes out like pos_gate_loading_en_light.png; state, language and theme are all
        // in it, so no image overwrites another of the same run.
        const QString file = QStringLiteral("%1/pos_gate_%2_%3_%4.png")
                                 .arg(dir, QString::fromLatin1(picture.name), QString::fromLatin1(locale),
                                      brightness == Brightness::light ? u"light" : u"dark");
        EXPECT_TRUE(image.save(file)) << file.toStdString();
      }
    }
  }
  // The theme outlives this test's widgets, so the light one is put back for tests that run later
  // in the same process.
  applyTheme(buildTheme(Brightness::light, false));
}

}  // namespace
}  // namespace ivrelt
