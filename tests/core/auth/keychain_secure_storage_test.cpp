#include "core/platform/keychain_secure_storage.h"
#include "core/platform/qt_first_frame.h"
#include "core/platform/qt_keyring.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>
#include <QDBusConnection>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <exception>
#include <functional>

#include "core/auth/token_store.h"
#include "support/coro.h"

namespace ivrelt::platform {
namespace {

using test::run;

const QString kKeychainSecureStorageKey = QStringLiteral("ivrelt.session.v1");

// The keyring the program loads from its module, linked in; `opened` counts the openings.
KeyringOpener testKeyring(int* opened = nullptr) {
  return [opened] {
    if (opened) ++*opened;
    return std::make_unique<QtKeyring>(QStringLiteral("ivrelt-test"));
  };
}

// A D-Bus session bus of the test's own, with nothing on it and nothing it could start.
class PrivateBus {
 public:
  bool start() {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() || !dir_.isValid()) return false;
    QFile config(dir_.filePath(QStringLiteral("bus.conf")));
    if (!config.open(QIODevice::WriteOnly)) return false;
    config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                     .arg(dir_.path())
                     .toUtf8());
    config.close();
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                   QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    if (!daemon_.waitForStarted(5000)) return false;
    while (!daemon_.canReadLine()) {
      if (!daemon_.waitForReadyRead(5000)) return false;
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    return !address_.isEmpty();
  }

  ~PrivateBus() {
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(3000)) daemon_.kill();
    daemon_.waitForFinished(3000);
  }

  const QString& address() const { return address_; }

 private:
  QTemporaryDir dir_;
  QProcess daemon_;
  QString address_;
};

// Points HOME and the XDG folders into an empty folder and the session bus at the given address
// (none: unset), and restores all of them afterwards.
class KeychainSecureStorageTest : public ::testing::Test {
 protected:
  void useSessionBus(const std::optional<QString>& address) {
    ASSERT_TRUE(home_.isValid());
    set("HOME", home_.path());
    set("XDG_CONFIG_HOME", home_.filePath(QStringLiteral(".config")));
    set("XDG_DATA_HOME", home_.filePath(QStringLiteral(".local/share")));
    set("XDG_CACHE_HOME", home_.filePath(QStringLiteral(".cache")));
    set("XDG_STATE_HOME", home_.filePath(QStringLiteral(".local/state")));
    set("XDG_RUNTIME_DIR", home_.filePath(QStringLiteral("run")));
    set("XDG_CURRENT_DESKTOP", std::nullopt);
    set("DISPLAY", std::nullopt);
    set("DBUS_SESSION_BUS_ADDRESS", address);
  }

  // Every file below the test's HOME, hidden ones included.
  QStringList filesUnderHome() const {
    QStringList files;
    QDirIterator it(home_.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
  }

  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value)
        qputenv(name.constData(), *value);
      else
        qunsetenv(name.constData());
    }
  }

 private:
  void set(const char* name, const std::optional<QString>& value) {
    saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    if (value)
      qputenv(name, value->toLocal8Bit());
    else
      qunsetenv(name);
  }

  QTemporaryDir home_;
  std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
};

// The behaviour of a storage that holds its entries in memory, with operations started before
// the earlier ones finished.
void expectEntriesInMemory(KeychainSecureStorage& storage) {
  auto write1 = storage.write(kKeychainSecureStorageKey, QStringLiteral("v1"));
  auto read1 = storage.read(kKeychainSecureStorageKey);
  auto write2 = storage.write(kKeychainSecureStorageKey, QStringLiteral("v2"));
  auto read2 = storage.read(kKeychainSecureStorageKey);
  EXPECT_EQ(run(std::move(read2)), QStringLiteral("v2"));
  EXPECT_EQ(run(std::move(read1)), QStringLiteral("v1"));
  run(std::move(write1));
  run(std::move(write2));
  EXPECT_EQ(storage.backend(), KeychainSecureStorage::Backend::memoryOnly);

  run(storage.remove(kKeychainSecureStorageKey));
  run(storage.remove(kKeychainSecureStorageKey));
  EXPECT_EQ(run(storage.read(kKeychainSecureStorageKey)), std::nullopt);

  // Left in place, so that a file written for it would show.
  auth::SecureTokenStore store(storage);
  const auth::StoredSession session{QStringLiteral("r-1"), Instant::fromUtcMicros(1893553445678000)};
  run(store.write(session));
  EXPECT_EQ(run(store.read()), session);
}

TEST(OperationQueueTest, RunsOneOperationAtATimeInCallOrderAlsoAfterAFailure) {
  OperationQueue queue;
  QStringList log;
  auto operation = [&](QString name, bool fails) -> QCoro::Task<void> {
    const auto turn = co_await queue.next();
    log << name;
    co_await QCoro::sleepFor(std::chrono::milliseconds(1));
    if (fails) throw std::runtime_error("failed");
    log << name + " done";
  };
  auto a = operation(QStringLiteral("a"), false);
  auto b = operation(QStringLiteral("b"), true);
  auto c = operation(QStringLiteral("c"), false);
  run(std::move(c));
  EXPECT_THROW(run(std::move(b)), std::runtime_error);
  run(std::move(a));
  EXPECT_EQ(log.join(QStringLiteral(", ")), QStringLiteral("a, a done, b, c, c done"));
}

TEST_F(KeychainSecureStorageTest, KeepsEntriesInMemoryOnlyWhereNoSessionBusRuns) {
  useSessionBus(std::nullopt);
  KeychainSecureStorage storage(testKeyring());
  EXPECT_EQ(storage.backend(), KeychainSecureStorage::Backend::undecided);
  expectEntriesInMemory(storage);
  EXPECT_EQ(filesUnderHome(), QStringList());

  // Memory only: a later run starts without a session.
  KeychainSecureStorage nextRun(testKeyring());
  EXPECT_EQ(run(nextRun.read(kKeychainSecureStorageKey)), std::nullopt);
}

TEST_F(KeychainSecureStorageTest, KeepsEntriesInMemoryOnlyWhereTheBusHasNoSecretService) {
  PrivateBus bus;
  if (!bus.start()) GTEST_SKIP() << "no dbus-daemon to run a private bus";
  useSessionBus(bus.address());
  KeychainSecureStorage storage(testKeyring());
  expectEntriesInMemory(storage);
  EXPECT_EQ(filesUnderHome(), QStringList());
}

TEST_F(KeychainSecureStorageTest, ReportsAKeyringThatFailsAsAnErrorNotAsNoEntry) {
  PrivateBus bus;
  if (!bus.start()) GTEST_SKIP() << "no dbus-daemon to run a private bus";
  useSessionBus(bus.address());
  // Owns the Secret Service's name and answers every call with an error.
  QDBusConnection broken = QDBusConnection::connectToBus(bus.address(), QStringLiteral("broken-keyring"));
  ASSERT_TRUE(broken.registerService(QStringLiteral("org.freedesktop.secrets")));

  KeychainSecureStorage storage(testKeyring());
  EXPECT_THROW(run(storage.read(kKeychainSecureStorageKey)), SecureStorageError);
  EXPECT_EQ(storage.backend(), KeychainSecureStorage::Backend::keychain);
  EXPECT_THROW(run(storage.write(kKeychainSecureStorageKey, QStringLiteral("v1"))), SecureStorageError);
  EXPECT_EQ(filesUnderHome(), QStringList());

  auth::SecureTokenStore store(storage);
  EXPECT_THROW(run(store.read()), auth::TokenStoreUnavailable);
  QDBusConnection::disconnectFromBus(QStringLiteral("broken-keyring"));
}

// The marker lists the keys the keyring holds. A key it does not list reads as nothing without
// the bus (here the keyring would fail every call, so asking it shows as an error); a listed
// key, no marker and an unreadable marker ask the keyring.
TEST_F(KeychainSecureStorageTest, AMarkerOfStoredKeysAnswersAnAbsentKeyWithoutTheBus) {
  PrivateBus bus;
  if (!bus.start()) GTEST_SKIP() << "no dbus-daemon to run a private bus";
  useSessionBus(bus.address());
  QDBusConnection broken = QDBusConnection::connectToBus(bus.address(), QStringLiteral("broken-keyring-2"));
  ASSERT_TRUE(broken.registerService(QStringLiteral("org.freedesktop.secrets")));
  QTemporaryDir markers;
  struct Case {
    const char* name;
    std::optional<QByteArray> marker;  // none: no file
    bool asksTheKeyring;
  };
  const Case cases[] = {
      {"nothing stored", QByteArray("[]"), false},
      {"another key stored", QByteArray(R"(["other"])"), false},
      {"the key stored", QByteArray(R"(["ivrelt.session.v1"])"), true},
      {"no marker yet", std::nullopt, true},
      {"an unreadable marker", QByteArray("{"), true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = markers.filePath(QStringLiteral("m%1/keys.json").arg(++n));
    if (c.marker) {
      QDir().mkpath(QFileInfo(path).absolutePath());
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(*c.marker);
    }
    KeychainSecureStorage storage(testKeyring(), path);
    if (c.asksTheKeyring) {
      EXPECT_THROW(run(storage.read(kKeychainSecureStorageKey)), SecureStorageError);
      EXPECT_EQ(storage.backend(), KeychainSecureStorage::Backend::keychain);
    } else {
      EXPECT_EQ(run(storage.read(kKeychainSecureStorageKey)), std::nullopt);
      run(storage.remove(kKeychainSecureStorageKey));
      EXPECT_EQ(storage.backend(), KeychainSecureStorage::Backend::undecided) << "the bus was asked";
    }
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("broken-keyring-2"));
}

// Where entries live in memory only, the marker says nothing is stored, and the next run starts
// without probing the bus. The marker holds key names, never a value.
// The marker and the folders it makes are the user's alone, whatever the umask lets others read.
TEST_F(KeychainSecureStorageTest, EntriesKeptInMemoryLeaveAMarkerOfNothingStored) {
  useSessionBus(std::nullopt);
  QTemporaryDir markers;
  const QString path = markers.filePath(QStringLiteral("made/here/keys.json"));
  const mode_t umask = ::umask(022);
  KeychainSecureStorage storage(testKeyring(), path);
  run(storage.write(kKeychainSecureStorageKey, QStringLiteral("the-secret")));
  ::umask(umask);
  EXPECT_EQ(run(storage.read(kKeychainSecureStorageKey)), QStringLiteral("the-secret"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("[]"));
  const auto modeOf = [&](const char* name) {
    struct stat st {};
    if (::stat(QFile::encodeName(markers.filePath(QLatin1String(name))).constData(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
  };
  EXPECT_EQ(modeOf("made/here/keys.json"), 0600);
  EXPECT_EQ(modeOf("made/here"), 0700);
  EXPECT_EQ(modeOf("made"), 0700);

  KeychainSecureStorage nextRun(testKeyring(), path);
  EXPECT_EQ(run(nextRun.read(kKeychainSecureStorageKey)), std::nullopt);
  EXPECT_EQ(nextRun.backend(), KeychainSecureStorage::Backend::undecided);
}

// A stored key needs the keyring: it is opened only once the gate opens (the program's gate is
// its window's first frame), and once for the run. A key the marker rules out passes the gate by.
TEST_F(KeychainSecureStorageTest, OpensTheKeyringOnlyOnceTheGateOpens) {
  useSessionBus(std::nullopt);
  QTemporaryDir markers;
  const QString path = markers.filePath(QStringLiteral("keys.json"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(["ivrelt.session.v1"])");
  }
  int opened = 0;
  int asked = 0;
  std::function<void()> openGate;
  KeychainSecureStorage storage(testKeyring(&opened), path, [&](std::function<void()> open) {
    ++asked;
    openGate = std::move(open);
  });
  EXPECT_EQ(run(storage.read(QStringLiteral("other"))), std::nullopt);
  EXPECT_EQ(asked, 0);

  auto read = storage.read(kKeychainSecureStorageKey);
  auto write = storage.write(QStringLiteral("other"), QStringLiteral("v"));
  QCoreApplication::processEvents();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(opened, 0) << "the keyring was opened before the gate";
  ASSERT_TRUE(openGate);
  openGate();
  openGate();
  EXPECT_EQ(run(std::move(read)), std::nullopt);
  run(std::move(write));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(storage.backend(), KeychainSecureStorage::Backend::memoryOnly);
}

// The program's gate: the window's first frame, or a while when the window never shows.
TEST_F(KeychainSecureStorageTest, TheFirstFrameGateOpensWithTheWindowOrAfterAWhile) {
  struct Case {
    const char* name;
    bool show;
    std::optional<std::chrono::milliseconds> atMost;
  };
  const Case cases[] = {
      {"shown", true, std::nullopt},
      {"kept hidden", false, std::chrono::milliseconds(200)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget window;
    window.resize(200, 100);
    window.winId();
    bool opened = false;
    whenFirstFrameDrawn(
        &window, [&opened] { opened = true; }, c.atMost);
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened) << "opened before any frame";
    if (c.show) window.show();
    EXPECT_TRUE(test::spinUntil([&] { return opened; }));
  }
}

// The program's keyring comes from its module; without the module there is no keyring, and the
// entries live in memory as where no keyring runs.
TEST_F(KeychainSecureStorageTest, TheKeyringModuleLoadsAtTheFirstNeedOrIsNone) {
  useSessionBus(std::nullopt);
  QTemporaryDir elsewhere;
  struct Case {
    const char* name;
    QString path;
    bool loads;
  };
  const Case cases[] = {
      {"the built module", QStringLiteral(IVRELT_KEYRING_MODULE_PATH), true},
      {"no such file", elsewhere.filePath(QStringLiteral("keyring.so")), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<Keyring> keyring = keyringModuleOpener(c.path, QStringLiteral("ivrelt-test"))();
    EXPECT_EQ(keyring != nullptr, c.loads);
    if (keyring) {
      EXPECT_FALSE(run(keyring->available())) << "no session bus runs here";
    }
    KeychainSecureStorage storage(keyringModuleOpener(c.path, QStringLiteral("ivrelt-test")));
    expectEntriesInMemory(storage);
  }
}

}  // namespace
}  // namespace ivrelt::platform
