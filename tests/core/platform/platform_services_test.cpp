/*
 * Tests the platform layer through small fakes: the registry that hands out a service by its
 * interface, the sum that centres a window, the Qt window manager, the in-memory storage and the
 * filter text for file dialogs. FakeDisplays feeds fixed monitors to the window manager, while
 * centredPosition is also tried on its own with plain Monitor values. Every test builds its own
 * objects, so none depends on the order in which they run.
 */
#include <gtest/gtest.h>
#include <QWidget>

#include "core/platform/connectivity.h"
#include "core/platform/display_info.h"
#include "core/platform/in_memory_secure_storage.h"
#include "core/platform/platform_services.h"
#include "core/platform/qt_platform_services.h"
#include "core/platform/url_launcher.h"
#include "support/coro.h"

namespace {

using namespace ivrelt::platform;

class FakeConnectivity final : public Connectivity {
 public:
  explicit FakeConnectivity(Reachability r) : r_(r) {}
  Reachability reachability() override { return r_; }

 private:
  Reachability r_;
};

class FakeUrlLauncher final : public UrlLauncher {
 public:
  bool openUrl(const QUrl&) override { return true; }
};

class FakeDisplays final : public DisplayInfo {
 public:
  std::vector<Monitor> displays() override { return list; }
  // The first entry of the list counts as the primary display, so the order in which a test fills
  // it matters; an empty list means no primary.
  std::optional<Monitor> primaryDisplay() override { return list.empty() ? std::nullopt : std::optional(list.front()); }
  QPoint cursorPosition() override { return cursor; }
  std::vector<Monitor> list;
  QPoint cursor;
};

TEST(PlatformServicesTest, FindsServicesByInterfaceAndKeepsTheFirstRegistrationOrder) {
  PlatformServices services;
  EXPECT_EQ(services.get<Connectivity>(), nullptr);

  services.add(std::make_unique<FakeUrlLauncher>());
  services.add(std::make_unique<FakeConnectivity>(Reachability::online));
  services.add(std::make_unique<InMemorySecureStorage>());
  EXPECT_EQ(services.get<Connectivity>()->reachability(), Reachability::online);
  EXPECT_NE(services.get<UrlLauncher>(), nullptr);
  EXPECT_EQ(services.get<DisplayInfo>(), nullptr);

  // A test's fake replaces the real one in its place.
  services.add(std::make_unique<FakeConnectivity>(Reachability::disconnected));
  EXPECT_EQ(services.get<Connectivity>()->reachability(), Reachability::disconnected);
  // Still three names after four calls to add: the second connectivity took over the slot of the
  // first, between the launcher and the storage, instead of going to the end.
  EXPECT_EQ(services.names(), (std::vector<std::string>{"urlLauncher", "connectivity", "secureStorage"}));
}

TEST(CentredPositionTest, CentresInTheVisibleAreaOfTheDisplayUnderTheCursorElseThePrimary) {
  const Monitor left{"left", {0, 0}, {1920, 1080}, QPoint(0, 0), QSize(1920, 1040), 1.0};
  // A panel along the top of the right display.
  const Monitor right{"right", {1920, 0}, {1280, 1024}, QPoint(1920, 30), QSize(1280, 994), 1.0};
  const Monitor bare{"bare", {0, 0}, {1000, 700}, std::nullopt, std::nullopt, 1.0};
  // Wider than the right display (1366 against 1280), so the cases also show that the position is
  // not clamped to the screen edge.
  const QSize window(1366, 800);
  struct Case {
    const char* name;
    std::vector<Monitor> displays;
    std::optional<Monitor> primary;
    QPoint cursor;
    std::optional<QPoint> expected;
  };
  // The offset is half the spare room, added to the visible area's origin. On the left display x =
  // (1920 - 1366) / 2 = 277 and y = (1040 - 800) / 2 = 120. On the right one x = 1920 + (1280 -
  // 1366) / 2 = 1877 and y = 30 + (994 - 800) / 2 = 127. The bare display falls back to its full
  // 1000 by 700, which gives -183 and -50.
  const Case cases[] = {
      {"cursor on the primary", {left, right}, left, {100, 100}, QPoint(277, 120)},
      {"cursor on a secondary", {left, right}, left, {2500, 900}, QPoint(1877, 127)},
      {"cursor on the secondary's panel", {left, right}, left, {2500, 10}, QPoint(1877, 127)},
      {"cursor on no display", {left, right}, left, {-50, 400}, QPoint(277, 120)},
      {"no visible area reported", {bare}, bare, {10, 10}, QPoint(-183, -50)},
      {"no displays", {}, std::nullopt, {0, 0}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(centredPosition(c.displays, c.primary, c.cursor, window), c.expected);
  }
}

TEST(QtWindowManagerTest, ControlsTheWindowItWasGiven) {
  FakeDisplays displays;
  displays.list = {Monitor{"only", {0, 0}, {1920, 1080}, QPoint(0, 40), QSize(1920, 1040), 1.0}};
  QWidget window;
  QtWindowManager manager(&window, displays);

  manager.setSize({1366, 800});
  manager.setMinimumSize({1024, 640});
  manager.setTitle(QStringLiteral("Ivrelt"));
  manager.centre();
  EXPECT_EQ(window.size(), QSize(1366, 800));
  EXPECT_EQ(window.minimumSize(), QSize(1024, 640));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Ivrelt"));
  // The visible area starts at y = 40, so the 120 of spare room above the window ends at 160.
  EXPECT_EQ(window.pos(), QPoint(277, 160));

  manager.show();
  manager.setFullScreen(true);
  EXPECT_TRUE(manager.isFullScreen());
  manager.setFullScreen(false);
  EXPECT_FALSE(manager.isFullScreen());

  window.showMinimized();
  manager.setFullScreen(true);
  // One call has to undo both states, the minimised one and full screen.
  manager.restore();
  EXPECT_FALSE(window.isMinimized());
  EXPECT_FALSE(manager.isFullScreen());
}

TEST(InMemorySecureStorageTest, ReadsWhatWasWrittenUntilRemoved) {
  InMemorySecureStorage storage;
  using ivrelt::test::run;
  EXPECT_EQ(run(storage.read(QStringLiteral("k"))), std::nullopt);
  run(storage.write(QStringLiteral("k"), QStringLiteral("v1")));
  run(storage.write(QStringLiteral("k"), QStringLiteral("v2")));
  EXPECT_EQ(run(storage.read(QStringLiteral("k"))), QStringLiteral("v2"));
  run(storage.remove(QStringLiteral("k")));
  // Removing a key that is already gone is allowed and changes nothing.
  run(storage.remove(QStringLiteral("k")));
  EXPECT_EQ(run(storage.read(QStringLiteral("k"))), std::nullopt);
}

TEST(FileDialogFilterTest, WritesOneFilterPerFileTypeGroup) {
  EXPECT_EQ(fileDialogFilter({{"CSV", {"csv"}}}), QStringLiteral("CSV (*.csv)"));
  // Extensions within a group are joined by a space and groups by two semicolons, the separator
  // QFileDialog expects.
  EXPECT_EQ(fileDialogFilter({{"Images", {"jpg", "png"}}, {"PDF", {"pdf"}}}),
            QStringLiteral("Images (*.jpg *.png);;PDF (*.pdf)"));
}

}  // namespace
