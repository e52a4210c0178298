#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "host/app_library.h"
#include "host/host_arguments.h"
#include "host/host_window.h"
#include "host/single_instance.h"
#include "host/stall_monitor.h"
#include "host/test_commands.h"
#include "support/coro.h"

namespace {

using ivrelt::host::commandLineArguments;
using ivrelt::host::sessionDirectory;

std::optional<std::string> text(const std::optional<QString>& s) {
  if (!s) return std::nullopt;
  return s->toStdString();
}

QString makeDir(const QString& path, mode_t mode) {
  EXPECT_EQ(::mkdir(QFile::encodeName(path).constData(), mode), 0);
  ::chmod(QFile::encodeName(path).constData(), mode);  // whatever the umask
  return path;
}

mode_t modeOf(const QString& path) {
  struct stat st {};
  ::lstat(QFile::encodeName(path).constData(), &st);
  return st.st_mode & 07777;
}

class SessionDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    temp_ = makeDir(root_.filePath(QStringLiteral("tmp")), 0755);
    fallback_ = QDir(temp_).filePath(QStringLiteral("ivrelt-%1").arg(::geteuid()));
  }
  QTemporaryDir root_;
  QString temp_;
  QString fallback_;
};

TEST_F(SessionDirectoryTest, TakesTheRuntimeFolderOnlyWhenItIsPrivateElseItsOwnTempFolder) {
  const QString privateDir = makeDir(root_.filePath(QStringLiteral("private")), 0700);
  const QString openDir = makeDir(root_.filePath(QStringLiteral("open")), 0755);
  const QString groupDir = makeDir(root_.filePath(QStringLiteral("group")), 0770);
  const QString link = root_.filePath(QStringLiteral("link"));
  ASSERT_TRUE(QFile::link(privateDir, link));
  const QString file = root_.filePath(QStringLiteral("file"));
  QFile(file).open(QIODevice::WriteOnly);

  struct Case {
    const char* name;
    QString xdg;
    QString expected;
  };
  const Case cases[] = {
      {"private", privateDir, privateDir},
      {"others may enter", openDir, fallback_},
      {"group may write", groupDir, fallback_},
      {"a link", link, fallback_},
      {"a file", file, fallback_},
      {"unset", QString(), fallback_},
      {"relative", QStringLiteral("private"), fallback_},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text(sessionDirectory(c.xdg, temp_)), c.expected.toStdString());
  }
  EXPECT_EQ(modeOf(fallback_), 0700u);
}

TEST_F(SessionDirectoryTest, RefusesATempFolderThatSomeoneElseCouldUse) {
  makeDir(fallback_, 0755);
  EXPECT_EQ(text(sessionDirectory(QString(), temp_)), std::nullopt);

  ASSERT_TRUE(QDir(fallback_).removeRecursively());
  const QString elsewhere = makeDir(root_.filePath(QStringLiteral("elsewhere")), 0700);
  ASSERT_TRUE(QFile::link(elsewhere, fallback_));
  EXPECT_EQ(text(sessionDirectory(QString(), temp_)), std::nullopt);

  if (::geteuid() == 0) {
    QFile::remove(fallback_);
    makeDir(fallback_, 0700);
    ASSERT_EQ(::chown(QFile::encodeName(fallback_).constData(), 65534, 65534), 0);
    EXPECT_EQ(text(sessionDirectory(QString(), temp_)), std::nullopt);
  }
}

// The app library is loaded on a thread before the application exists: it must be looked for
// where Qt itself places the program, and every outcome must read as the synchronous load did.
TEST(AppLibraryLoadTest, FindsTheProgramWhereQtDoesAndTellsEachOutcome) {
  EXPECT_EQ(ivrelt::host::programFolderBeforeQt(), QCoreApplication::applicationDirPath());

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString notALibrary = folder.filePath(QStringLiteral("text.so"));
  QFile text(notALibrary);
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a library\n");
  text.close();
  struct Case {
    const char* name;
    QString path;
    bool loads;
    QString error;  // empty: any text the loader gives
  };
  const Case cases[] = {
      {"missing", folder.filePath(QStringLiteral("app.so")), false, QStringLiteral("no such file")},
      {"not a library", notALibrary, false, {}},
      {"a library", QStringLiteral(IVRELT_NOT_AN_APP_LIBRARY), true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ivrelt::host::AppLibraryLoad load(c.path);
    QString why;
    EXPECT_EQ(load.wait(&why), c.loads);
    // A second wait gives the same answer without a thread to join.
    EXPECT_EQ(load.wait(nullptr), c.loads);
    if (c.loads) {
      EXPECT_TRUE(why.isEmpty());
      EXPECT_NE(load.resolve("ivreltSomethingElse"), nullptr);
      EXPECT_EQ(load.resolve("ivreltAppMain"), nullptr);
    } else {
      EXPECT_FALSE(why.isEmpty());
      if (!c.error.isEmpty()) {
        EXPECT_EQ(why, c.error);
      }
      EXPECT_EQ(load.resolve("ivreltSomethingElse"), nullptr);
    }
  }
}

TEST(CommandLineArgumentsTest, DropsTheProgramPathAndKeepsEveryArgumentInItsPlace) {
  const char* argv[] = {"/opt/ivrelt/ivrelt_pos", "a", "", "b c", "\xff\xfe", "\xed\xa0\x80", "শুভ"};
  EXPECT_EQ(commandLineArguments(7, argv), (std::vector<std::string>{"a", "", "b c", "", "", "শুভ"}));
  EXPECT_TRUE(commandLineArguments(1, argv).empty());
}

TEST(TestCommandsTest, TypedTextAndNamedKeysReachTheFocusedWidgetAsAUserWouldSendThem) {
  using ivrelt::host::runTestCommand;
  ivrelt::host::HostWindow window;
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  auto* first = new QLineEdit;
  auto* second = new QLineEdit;
  column->addWidget(first);
  column->addWidget(second);
  window.setCentralWidget(body);
  window.show();
  window.activateWindow();
  first->setFocus();
  ASSERT_TRUE(ivrelt::test::spinUntil([&] { return QApplication::focusWidget() == first; }));
  int entered = 0;
  QObject::connect(second, &QLineEdit::returnPressed, [&] { ++entered; });

  // Spaces inside and at the end are text, and a character outside the basic plane stays whole.
  runTestCommand("type a@b.test  শুভ 😀 ", window);
  EXPECT_EQ(first->text(), QStringLiteral("a@b.test  শুভ 😀 "));
  runTestCommand("key Tab", window);
  EXPECT_EQ(QApplication::focusWidget(), second);
  runTestCommand("type x", window);
  runTestCommand("key Enter", window);
  EXPECT_EQ(second->text(), QStringLiteral("x"));
  EXPECT_EQ(entered, 1);
  runTestCommand("key Backtab", window);
  EXPECT_EQ(QApplication::focusWidget(), first);

  // Unknown keys and commands change nothing.
  runTestCommand("key F13", window);
  runTestCommand("press x", window);
  EXPECT_EQ(first->text(), QStringLiteral("a@b.test  শুভ 😀 "));
  EXPECT_EQ(QApplication::focusWidget(), first);
}

}  // namespace

namespace {

// The lines a monitor wrote, as its watcher thread hands them over.
struct StallLines {
  std::mutex lock;
  std::vector<QByteArray> lines;
  std::vector<QByteArray> taken() {
    const std::lock_guard<std::mutex> hold(lock);
    return lines;
  }
};

}  // namespace

TEST(StallMonitorTest, ABlockOfTheUiThreadIsLoggedWithThePhaseAndTheEventsBeingDelivered) {
  using ivrelt::host::StallMonitor;
  EXPECT_EQ(StallMonitor::fromEnvironment(), nullptr) << "off unless asked for";

  auto seen = std::make_shared<StallLines>();
  auto monitor = std::make_unique<StallMonitor>(30, [seen](const QByteArray& line) {
    const std::lock_guard<std::mutex> hold(seen->lock);
    seen->lines.push_back(line);
  });
  QTimer receiver;
  QEvent event(QEvent::Timer);
  StallMonitor::markPhase("test.block");
  StallMonitor::deliveryStarted(&receiver, &event);
  // The UI thread is held well past the threshold, as a long handler would hold it.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  StallMonitor::deliveryEnded();
  StallMonitor::markPhase(nullptr);
  ASSERT_TRUE(ivrelt::test::spinUntil([&] { return !seen->taken().empty(); }));
  const QByteArray line = seen->taken().front();
  EXPECT_TRUE(line.startsWith("stall ")) << line.constData();
  EXPECT_TRUE(line.contains("phase test.block")) << line.constData();
  EXPECT_TRUE(line.contains("in QTimer(Timer)")) << line.constData();
  EXPECT_GE(line.mid(6).split(' ').front().toDouble(), 30.0) << line.constData();

  // A phase that ended before the block was sampled is still named, as the one the block came
  // after: the watcher samples a threshold in, when a short phase is often over.
  // (The watcher's call may be posted after the short phase on a loaded machine, and the block
  // then rightly names nothing: a few tries.)
  QByteArray after;
  for (int attempt = 0; attempt < 5 && !after.contains("after test.short"); ++attempt) {
    const size_t before = seen->taken().size();
    StallMonitor::markPhase("test.short");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    StallMonitor::markPhase(nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_TRUE(ivrelt::test::spinUntil([&] { return seen->taken().size() > before; }));
    after = seen->taken()[before];
  }
  EXPECT_TRUE(after.contains("phase (none), after test.short")) << after.constData();

  // Gone, it hooks nothing: the application object's calls after it are no-ops.
  monitor.reset();
  StallMonitor::deliveryStarted(&receiver, &event);
  StallMonitor::deliveryEnded();
}
