/*
 * Checks how the sidebar moves between full, icons and hidden, and how the mode survives a restart
 * as a preference in the database. Each start() puts a new container over the same database, which
 * stands for a new run. The provider answers full at first and takes over the stored mode later,
 * so tests let events run before they trust mode(), while stored() asks the database directly.
 */
#include "app/shell/sidebar.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include "core/db/app_database.h"
#include "core/providers.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using test::run;
using test::spinUntil;

const QString kSidebar = QStringLiteral("sidebar");

// One run of the program over the same database file.
class SidebarTest : public ::testing::Test {
 protected:
  SidebarTest() : db_(std::make_shared<AppDatabase>(dir_.filePath(QStringLiteral("ivrelt_pos.sqlite")))) {}

  // Replaces the container, so a Sidebar reference from an earlier start() is dead afterwards.
  // Full is expected at once, whatever is stored.
  Sidebar& start() {
    container_ = std::make_unique<ProviderContainer>(std::vector<Override>{override(databaseProvider, db_)});
    EXPECT_EQ(container_->read(sidebarProvider), SidebarMode::full);
    test::drainEvents();
    // The read of the stored mode has ended once a write would be visible.
    run(db_->pref(kSidebar));
    test::drainEvents();
    return container_->notifier(sidebarProvider);
  }
  SidebarMode mode() { return container_->read(sidebarProvider); }
  std::optional<QString> stored() {
    test::drainEvents();
    return run(db_->pref(kSidebar));
  }

  // Declared before db_, so the folder exists when the file is opened and is removed last.
  QTemporaryDir dir_;
  std::shared_ptr<AppDatabase> db_;
  std::unique_ptr<ProviderContainer> container_;
};

TEST_F(SidebarTest, FirstStartIsFullAndACollapseIsKeptForTheNextStart) {
  Sidebar& first = start();
  EXPECT_EQ(mode(), SidebarMode::full);
  EXPECT_EQ(stored(), std::nullopt);
  first.toggleIcons();
  EXPECT_EQ(mode(), SidebarMode::icons);
  EXPECT_EQ(stored(), QStringLiteral("icons"));

  start();
  ASSERT_TRUE(spinUntil([&] { return mode() == SidebarMode::icons; }));
}

TEST_F(SidebarTest, TogglesRememberTheLastVisibleModeOnlyWithinARun) {
  Sidebar& s = start();
  s.toggleIcons();
  s.toggleHidden();
  EXPECT_EQ(mode(), SidebarMode::hidden);
  EXPECT_EQ(stored(), QStringLiteral("hidden"));
  s.toggleHidden();
  EXPECT_EQ(mode(), SidebarMode::icons);
  s.toggleIcons();
  EXPECT_EQ(mode(), SidebarMode::full);
  s.toggleHidden();
  s.toggleIcons();  // from hidden: full
  EXPECT_EQ(mode(), SidebarMode::full);
  s.toggleIcons();
  s.toggleHidden();
  EXPECT_EQ(stored(), QStringLiteral("hidden"));

  // Started hidden, the next F9 comes back to full: the last visible mode is not kept.
  Sidebar& next = start();
  ASSERT_TRUE(spinUntil([&] { return mode() == SidebarMode::hidden; }));
  next.toggleHidden();
  EXPECT_EQ(mode(), SidebarMode::full);
}

TEST_F(SidebarTest, AStoredValueThatIsNotExactlyAModeIsIgnored) {
  // Case and spaces count: "Icons" and " icons" are no modes, and nor is the empty text.
  for (const char* value : {"Icons", "HIDDEN", "wide", " icons", ""}) {
    run(db_->setPref(kSidebar, QString::fromLatin1(value)));
    start();
    test::drainEvents();
    EXPECT_EQ(mode(), SidebarMode::full) << value;
  }
}

}  // namespace
}  // namespace ivrelt
