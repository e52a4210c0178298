/*
 * Follows one change of language from the stored row through the device settings to the strings
 * that depend on them. A listener collects the locale at each notification, so the list shows both
 * that a change arrives and that unrelated settings cause none.
 */
#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "app/settings/device_settings.h"
#include "core/db/app_database.h"
#include "core/providers.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using test::run;
using test::spinUntil;

TEST(StringsProviderTest, FollowsTheDeviceLanguageAndNothingElse) {
  QTemporaryDir dir;
  auto db = std::make_shared<AppDatabase>(dir.filePath(QStringLiteral("ivrelt_pos.sqlite")));
  // Stored before the container exists, so that the load finds "en" and has to move away from the
  // initial "bn".
  run(db->setPref(QStringLiteral("locale"), QStringLiteral("en")));
  ProviderContainer container{std::vector<Override>{override(databaseProvider, db)}};

  std::vector<QString> heard;
  Subscription sub = container.listen(stringsProvider, [&](const PosStrings& s) { heard.push_back(s.locale()); });
  // Bengali until the stored preference has been read.
  EXPECT_EQ(container.read(stringsProvider).locale(), QStringLiteral("bn"));
  ASSERT_TRUE(spinUntil([&] { return container.read(deviceSettingsProvider).loaded; }));
  EXPECT_EQ(container.read(stringsProvider).locale(), QStringLiteral("en"));
  EXPECT_EQ(container.read(stringsProvider)("shell.till"), QStringLiteral("Sell"));

  auto& settings = container.notifier(deviceSettingsProvider);
  run(settings.setThemeMode(ThemeMode::dark));
  run(settings.setPosLock(true));
  // The initial "bn" is missing from the list because the listener hears changes only. The one
  // entry came from the load.
  EXPECT_EQ(heard, std::vector<QString>{QStringLiteral("en")}) << "a theme or lock change rebuilds nothing";

  run(settings.toggleLocale());
  EXPECT_EQ(heard, (std::vector<QString>{QStringLiteral("en"), QStringLiteral("bn")}));
  EXPECT_TRUE(container.read(stringsProvider).isBangla());
}

}  // namespace
}  // namespace ivrelt
