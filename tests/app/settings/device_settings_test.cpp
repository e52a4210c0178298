/*
 * Exercises the device settings against a real database in a temporary folder: loading, fallback
 * to defaults, storing, and what remains when the database fails. The fixture builds the database
 * and the provider container on first use, and container() waits until loading has ended, so tests
 * can compare whole DeviceSettings values at once. Rows are written or read directly through
 * store() and pref(), which lets a test check the controller from the database side. A test that
 * needs a different database must put it in place before the first call to container().
 */
#include "app/settings/device_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include "core/db/app_database.h"
#include "core/providers.h"
#include "support/coro.h"

namespace ivrelt {
namespace {

using test::run;
using test::spinUntil;

const QString kLocale = QStringLiteral("locale");
const QString kThemeMode = QStringLiteral("themeMode");
const QString kPosLock = QStringLiteral("posLock");

// An exception_ptr can't be inspected directly, so it is thrown again to reach its message.
// Anything not derived from std::exception becomes "?".
std::string deviceSettingsDescribe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "?";
  }
}

// Sets loaded as well, so comparing with the result also proves that loading came to an end.
DeviceSettings settings(const char* locale, ThemeMode mode, bool lock) {
  DeviceSettings s;
  s.locale = QString::fromLatin1(locale);
  s.themeMode = mode;
  s.posLock = lock;
  s.loaded = true;
  return s;
}

class DeviceSettingsTest : public ::testing::Test {
 protected:
  // Keeps a database that a test has already placed in db_, and otherwise opens one file that
  // later containers share. That sharing lets stored rows outlive a container_.reset().
  std::shared_ptr<AppDatabase> db() {
    if (!db_) db_ = std::make_shared<AppDatabase>(dir_.filePath(QStringLiteral("ivrelt_pos.sqlite")));
    return db_;
  }
  std::optional<QString> pref(const QString& key) { return run(db()->pref(key)); }
  // Bypasses the controller, so a row can hold text that is no valid setting.
  void store(const QString& key, const char* value) { run(db()->setPref(key, QString::fromUtf8(value))); }

  // A container over db() whose settings have been loaded.
  ProviderContainer& container() {
    // After container_.reset() the next call comes through here again and loads the settings
    // afresh from the rows.
    if (!container_) {
      container_ = std::make_unique<ProviderContainer>(std::vector<Override>{
          override(databaseProvider, db()),
          override(settingsErrorHandlerProvider,
                   [this](const std::exception_ptr& e) { errors_.push_back(deviceSettingsDescribe(e)); }),
      });
      // The first read returns the unloaded value and the loop then waits for the load to finish.
      // These are EXPECT checks because the ASSERT macros return without a value, which this
      // function can't do.
      EXPECT_FALSE(container_->read(deviceSettingsProvider).loaded);
      EXPECT_TRUE(spinUntil([&] { return container_->read(deviceSettingsProvider).loaded; }));
    }
    return *container_;
  }
  const DeviceSettings& current() { return container().read(deviceSettingsProvider); }
  DeviceSettingsController& controller() { return container().notifier(deviceSettingsProvider); }

  // Members are destroyed in reverse order, so the container goes first, while the errors_ list
  // its handler appends to still exists. The folder goes last, after the database inside it has
  // been released.
  QTemporaryDir dir_;
  std::shared_ptr<AppDatabase> db_;
  std::vector<std::string> errors_;
  std::unique_ptr<ProviderContainer> container_;
};

TEST_F(DeviceSettingsTest, StartsAsTheInitialValueThenLoadsTheDefaultsWithoutRows) {
  EXPECT_EQ(DeviceSettings::initial(), DeviceSettings{});
  EXPECT_EQ(DeviceSettings::initial().locale, QStringLiteral("bn"));
  EXPECT_EQ(DeviceSettings::initial().themeMode, ThemeMode::light);
  EXPECT_FALSE(DeviceSettings::initial().posLock);
  EXPECT_FALSE(DeviceSettings::initial().loaded);

  EXPECT_EQ(current(), settings("bn", ThemeMode::light, false));
  EXPECT_TRUE(errors_.empty());
}

struct StoredCase {
  const char* locale;
  const char* themeMode;
  const char* posLock;
  DeviceSettings expected;
};

TEST_F(DeviceSettingsTest, ReadsStoredTextsAndFallsBackOnUnknownOnes) {
  // Texts are matched exactly: "EN" and "Dark" count as unknown, and "true" does not switch the
  // lock on, only "1" does. In the third row all three texts are unknown, so the result equals the
  // defaults.
  const std::vector<StoredCase> cases = {
      {"en", "dark", "1", settings("en", ThemeMode::dark, true)},
      {"bn", "system", "0", settings("bn", ThemeMode::system, false)},
      {"fr", "Dark", "true", settings("bn", ThemeMode::light, false)},
      {"EN", "", "", settings("bn", ThemeMode::light, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + "/" + c.themeMode + "/" + c.posLock);
    // Without the reset, current() would go on answering from the container of the previous case
    // and the new rows would not be read.
    container_.reset();
    store(kLocale, c.locale);
    store(kThemeMode, c.themeMode);
    store(kPosLock, c.posLock);
    EXPECT_EQ(current(), c.expected);
  }
}

TEST_F(DeviceSettingsTest, AFailedReadEndsLoadedWithTheDefaultsAndReportsIt) {
  // A regular file where the database's folder should be: opening fails, so every read does.
  const QString blocker = dir_.filePath(QStringLiteral("not-a-folder"));
  {
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  db_ = std::make_shared<AppDatabase>(blocker + QStringLiteral("/ivrelt_pos.sqlite"));

  EXPECT_EQ(current(), settings("bn", ThemeMode::light, false));
  // The whole load gives a single report, although three settings fell back to their defaults.
  ASSERT_EQ(errors_.size(), 1u);
}

// Uses a container of its own, since the fixture's one overrides the database. The error of the
// missing override reaches the handler instead of the reader, and loading still ends.
TEST_F(DeviceSettingsTest, WithoutTheDatabaseOverrideTheSettingsStillLoad) {
  std::vector<std::string> errors;
  ProviderContainer c{override(settingsErrorHandlerProvider,
                               [&](const std::exception_ptr& e) { errors.push_back(deviceSettingsDescribe(e)); })};
  ASSERT_TRUE(spinUntil([&] { return c.read(deviceSettingsProvider).loaded; }));
  EXPECT_EQ(c.read(deviceSettingsProvider), settings("bn", ThemeMode::light, false));
  EXPECT_THAT(errors, ::testing::ElementsAre("databaseProvider must be overridden"));
}

// Catches StateError only. Another type of exception would leave the function and fail the test,
// so the type is checked along with the message.
template <class P>
std::string failureOf(ProviderContainer& c, const P& provider) {
  try {
    (void)c.read(provider);
  } catch (const StateError& e) {
    return e.what();
  }
  return "no failure";
}

TEST(CoreProviders, FailWithoutTheirOverrides) {
  ProviderContainer c;
  EXPECT_EQ(failureOf(c, appEnvProvider), "appEnvProvider must be overridden");
  EXPECT_EQ(failureOf(c, databaseProvider), "databaseProvider must be overridden");
}

TEST_F(DeviceSettingsTest, ThePosLockStoresOneWhileOnAndDeletesTheRowWhenOff) {
  std::vector<bool> seen;
  Subscription sub =
      container().listen(deviceSettingsProvider, [&](const DeviceSettings& s) { seen.push_back(s.posLock); });
  // The task is kept apart from its run() so that the state between the two can be seen. At this
  // point seen is already {true}, though nothing has waited for the write.
  auto pending = controller().setPosLock(true);
  // Watchers see the change before the write ends.
  EXPECT_EQ(seen, std::vector<bool>{true});
  run(std::move(pending));
  EXPECT_EQ(pref(kPosLock), QStringLiteral("1"));

  run(controller().setPosLock(false));
  EXPECT_FALSE(current().posLock);
  // Off is the default, so a missing row and a lock that is off read the same.
  EXPECT_EQ(pref(kPosLock), std::nullopt);
  // Turning it off again with no row is harmless.
  run(controller().setPosLock(false));
  EXPECT_EQ(pref(kPosLock), std::nullopt);
}

TEST_F(DeviceSettingsTest, LocaleAndThemeModeAreStoredAndSurviveARestart) {
  run(controller().toggleLocale());
  EXPECT_EQ(current().locale, QStringLiteral("en"));
  EXPECT_EQ(pref(kLocale), QStringLiteral("en"));
  run(controller().toggleLocale());
  EXPECT_EQ(current().locale, QStringLiteral("bn"));
  EXPECT_EQ(pref(kLocale), QStringLiteral("bn"));

  run(controller().setLocale(QStringLiteral("en")));
  run(controller().setThemeMode(ThemeMode::system));
  EXPECT_EQ(pref(kThemeMode), QStringLiteral("system"));

  // Dropping the container throws away the settings in memory, while the database stays. The
  // expected values can therefore come only from the rows, and the lock is off because no row was
  // written for it.
  container_.reset();
  EXPECT_EQ(current(), settings("en", ThemeMode::system, false));
}

TEST_F(DeviceSettingsTest, AFailedWriteKeepsTheNewValueInMemoryAndFailsTheSetter) {
  const QString blocker = dir_.filePath(QStringLiteral("not-a-folder"));
  {
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // The same obstacle as in the failed read, but in a separate container whose handler ignores the
  // load error, since only the write matters here.
  auto broken = std::make_shared<AppDatabase>(blocker + QStringLiteral("/ivrelt_pos.sqlite"));
  ProviderContainer c{override(databaseProvider, broken),
                      override(settingsErrorHandlerProvider, [](const std::exception_ptr&) {})};
  ASSERT_TRUE(spinUntil([&] { return c.read(deviceSettingsProvider).loaded; }));
  // The failure of the write comes out of the setter's own task. The value in memory is not rolled
  // back, so the dark theme stays in use until the container is gone.
  EXPECT_ANY_THROW(run(c.notifier(deviceSettingsProvider).setThemeMode(ThemeMode::dark)));
  EXPECT_EQ(c.read(deviceSettingsProvider).themeMode, ThemeMode::dark);
}

}  // namespace
}  // namespace ivrelt
