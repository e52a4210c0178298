// The till screen's toasts of replay passes across a shop switch: the switch makes a new till
// controller, and the screen must hear that one's passes and no longer the old one's.
#include <gtest/gtest.h>

#include <QChildEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <string>

#include "core/ui/feedback.h"
#include "features/sell/model/till_screen_model.h"
#include "features/sell/ui/till_screen.h"
#include "features/till/till_rig.h"
#include "l10n/strings.h"
#include "support/fake_service.h"

using namespace ivrelt;
using namespace ivrelt::test;

namespace {

// Checks that the screen's toasts follow the current till controller when the shop changes.
// SyncToastRig shows a till screen over a fake service, and SyncToastLog collects the texts of
// toasts that appear in its window. The test lets the first shop settle, keeps its controller
// alive, switches to the second shop and replays one sale there. It then publishes results on the
// old controller and expects the log to stay as it was.
const QString kSyncToastShopA = QStringLiteral("shop-t");
const QString kSyncToastShopB = QStringLiteral("shop-u");

PosContext syncToastContext(const QString& tenant) {
  PosContext c = contextFor(tenant);
  c.posOnly = true;  // no invoice design to fetch
  return c;
}

// The texts of the toasts shown over a window, in order.
class SyncToastLog : public QObject {
 public:
  // The filter sees only events sent to the window itself, so a toast is logged when it is a
  // direct child of the window.
  explicit SyncToastLog(QWidget* window) { window->installEventFilter(this); }
  std::string text() const { return shown.join(QStringLiteral(" | ")).toStdString(); }
  QStringList shown;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // ChildAdded can come while the child is still being constructed, when the cast to SnackBar
    // would fail; by ChildPolished its type and content are there.
    if (event->type() == QEvent::ChildPolished) {
      if (auto* bar = qobject_cast<SnackBar*>(static_cast<QChildEvent*>(event)->child()))
        shown << bar->content().message;
    }
    return false;
  }
};

// Member order matters: the world needs the service and the directory, and the window, which owns
// the screen, is destroyed before the world whose container the screen uses.
struct SyncToastRig {
  FakeService service;
  QTemporaryDir data;
  TillWorld world{service.baseUrl(), data.filePath(QStringLiteral("till.sqlite"))};
  QWidget window;
  TillScreen* screen = nullptr;

  SyncToastRig() {
    service.on("GET", kCataloguePath, FakeAnswer::json(Json::array()));
    service.on("GET", kProductsPath, FakeAnswer::json(Json::array()));
    service.on("GET", "/api/v1/app/pos/categories", FakeAnswer::json(Json::array()));
    service.on("POST", kSalesPath,
               FakeAnswer::json(Json{{"orderId", "o1"},
                                     {"orderNumber", "S-1"},
                                     {"grandTotal", "50"},
                                     {"paid", "50"},
                                     {"change", "0"},
                                     {"due", "0"}},
                                201));
    const std::shared_ptr<ContextHolder> holder = world.holder;
    // Replaces the world's container before anything is opened or built on it. The lambda holds
    // its own shared pointer to the context holder, so switchTo can change the context later.
    world.container = std::make_unique<ProviderContainer>(std::vector<Override>{
        override(databaseProvider, world.db), override(posApiProvider, world.pos), override(apiProvider, world.app),
        override(tillSchedulerProvider, std::shared_ptr<Scheduler>(world.scheduler)),
        override(clockSkewProvider, std::chrono::milliseconds(0)),
        override(activeShopIdProvider, std::optional<QString>(kSyncToastShopA)),
        overrideWith(posContextProvider, [holder] { return std::make_shared<FixedContextController>(holder); })});
    new PosStringsScope(&window, PosStrings(QStringLiteral("en")));
    // EXPECT and not ASSERT, because a failing ASSERT returns from the function, which a
    // constructor doesn't allow.
    EXPECT_TRUE(world.open(syncToastContext(kSyncToastShopA)));
    auto* layout = new QVBoxLayout(&window);
    screen = new TillScreen(
        *world.container, [](const QString&) {}, &window);
    layout->addWidget(screen);
    window.resize(1280, 800);
    window.show();
  }
  bool settled() { return world.state().restored && !world.till().syncRunning(); }
};

TEST(TillSyncToasts, FollowTheTillOfTheShopShown) {
  SyncToastRig rig;
  ASSERT_TRUE(spinUntil([&] { return rig.settled(); }));
  // Attached only after the first shop has settled, so toasts from starting up are not counted.
  SyncToastLog toasts(&rig.window);
  // Holding the old controller keeps it able to publish after the switch, and its address can't be
  // reused by the new one, which the comparison below needs.
  const std::shared_ptr<TillController> old =
      std::static_pointer_cast<TillController>(rig.world.till().shared_from_this());

  rig.world.switchTo(syncToastContext(kSyncToastShopB));
  // The tenant is checked too, since the first shop's till is already settled and would end the
  // wait at once.
  ASSERT_TRUE(spinUntil([&] { return rig.world.state().tenantId == kSyncToastShopB && rig.settled(); }));
  ASSERT_NE(&rig.world.till(), old.get()) << "the switch makes a new controller";
  run(rig.world.till().queue().enqueue(cashSaleOf(QStringLiteral("n")), QStringLiteral("k1"), QStringLiteral("1 item"),
                               Decimal(50)));
  // One queued sale, answered with 201, gives {0, 1}.
  ASSERT_EQ(run(rig.world.till().sync()), (SyncResult{0, 1}));
  drainEvents();
  const PosStrings en(QStringLiteral("en"));
  const std::string synced = syncToasts(SyncResult{0, 1}, en).front().first.toStdString();
  // The log joins texts with a bar, so a toast shown twice would fail here as well.
  EXPECT_EQ(toasts.text(), synced) << "the new shop's pass, once";

  // The old shop's controller, still alive, finishes a pass of its own.
  old->queue().results().publish(SyncResult{0, 1});
  old->queue().results().publish(SyncResult{2, 0});
  // Gives a toast that was wrongly queued the time to appear before the log is read.
  drainEvents();
  EXPECT_EQ(toasts.text(), synced) << "nothing of the old shop's till";
}

}  // namespace
