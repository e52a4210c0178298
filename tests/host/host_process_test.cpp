// Starts the real ivrelt_pos as a child process: offscreen, with its own runtime folder, its test
// hooks on, every wait bounded, and killed at the end whatever happened.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr int kWaitMs = 20000;
const QString kHostPath = QStringLiteral(IVRELT_POS_PATH);

class HostProcess {
 public:
  explicit HostProcess(QProcessEnvironment env) { process_.setProcessEnvironment(std::move(env)); }
  ~HostProcess() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(kWaitMs);
    }
  }

  void start(const QStringList& arguments = {}, const QString& program = kHostPath,
             const QString& workingDirectory = {}) {
    if (!workingDirectory.isEmpty()) process_.setWorkingDirectory(workingDirectory);
    process_.start(program, arguments);
    ASSERT_TRUE(process_.waitForStarted(kWaitMs)) << process_.errorString().toStdString();
  }

  // The rest of the first hook line "ivrelt-test: <prefix>...", waiting for it if need be.
  std::optional<std::string> hookLine(const std::string& prefix, int ms = kWaitMs) {
    const std::string wanted = "ivrelt-test: " + prefix;
    QDeadlineTimer deadline(ms);
    for (;;) {
      readOutput();
      for (const auto& line : lines_) {
        if (line.rfind(wanted, 0) == 0) return line.substr(wanted.size());
      }
      if (process_.state() == QProcess::NotRunning || deadline.hasExpired()) return std::nullopt;
      process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
  }

  bool hasHookLine(const std::string& prefix) {
    readOutput();
    for (const auto& line : lines_) {
      if (line.rfind("ivrelt-test: " + prefix, 0) == 0) return true;
    }
    return false;
  }

  void send(const QByteArray& line) {
    process_.write(line + '\n');
    process_.waitForBytesWritten(kWaitMs);
  }

  // True when the process ended by itself in time.
  bool finishes() { return process_.waitForFinished(kWaitMs) && process_.exitStatus() == QProcess::NormalExit; }

  void kill() {
    process_.kill();
    process_.waitForFinished(kWaitMs);
  }

  int exitCode() const { return process_.exitCode(); }
  QByteArray standardError() {
    error_ += process_.readAllStandardError();
    return error_;
  }

 private:
  void readOutput() {
    pending_ += process_.readAllStandardOutput();
    qsizetype end;
    while ((end = pending_.indexOf('\n')) >= 0) {
      lines_.push_back(pending_.left(end).toStdString());
      pending_.remove(0, end + 1);
    }
  }

  QProcess process_;
  QByteArray pending_;
  QByteArray error_;
  std::vector<std::string> lines_;
};

class HostProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(runtime_.isValid()); }

  // Each test has a runtime folder of its own, so parallel tests never share an instance or a
  // database.
  QProcessEnvironment environment() const {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
    // The app opens its database and settings under these: never the tester's own folders.
    env.insert(QStringLiteral("XDG_DATA_HOME"), runtime_.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), runtime_.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), runtime_.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("IVRELT_HOST_TEST_HOOKS"), QStringLiteral("1"));
    return env;
  }

  QTemporaryDir runtime_;
};

TEST_F(HostProgramTest, ShowsItsWindowHandsTheAppItsArgumentsAndEndsWithZeroWhenClosed) {
  HostProcess host(environment());
  // Qt must not take "-platform" for itself: every argument is the app's.
  host.start({"a", "b c", "", "শুভ", "-platform", "nowhere"});

  EXPECT_EQ(host.hookLine("arguments "), R"(["a","b c","","শুভ","-platform","nowhere"])");
  EXPECT_EQ(host.hookLine("services "),
            "connectivity fileDialogs secureStorage printing displayInfo urlLauncher windowManager");
  EXPECT_EQ(host.hookLine("shown "), "title=Ivrelt size=1366x800");

  host.send("close");
  ASSERT_TRUE(host.finishes());
  EXPECT_EQ(host.exitCode(), 0);
}

TEST_F(HostProgramTest, WithoutArgumentsTheAppGetsAnEmptyList) {
  HostProcess host(environment());
  host.start();
  EXPECT_EQ(host.hookLine("arguments "), "[]");
}

TEST_F(HostProgramTest, ASecondStartRestoresAndRaisesTheFirstWindowAndEndsWithZero) {
  HostProcess first(environment());
  first.start();
  ASSERT_TRUE(first.hookLine("shown "));
  first.send("minimise");
  ASSERT_TRUE(first.hookLine("minimised"));

  HostProcess second(environment());
  second.start({"x"});
  ASSERT_TRUE(second.finishes());
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_FALSE(second.hasHookLine("shown"));
  EXPECT_FALSE(second.hasHookLine("arguments"));

  EXPECT_EQ(first.hookLine("raised "), "visible=1 minimised=0");
}

TEST_F(HostProgramTest, AStartAfterTheFirstInstanceWasKilledBecomesTheFirstInstance) {
  HostProcess killed(environment());
  killed.start();
  ASSERT_TRUE(killed.hookLine("shown "));
  killed.kill();

  HostProcess next(environment());
  next.start();
  ASSERT_TRUE(next.hookLine("shown "));

  HostProcess later(environment());
  later.start();
  ASSERT_TRUE(later.finishes());
  EXPECT_EQ(later.exitCode(), 0);
  EXPECT_TRUE(next.hookLine("raised "));
}

TEST_F(HostProgramTest, WhenTheAppCannotStartItEndsWithOneAndOneLineOnStandardError) {
  enum class Layout { programAlone, wrongLibrary, inPlace };
  struct Case {
    const char* name;
    Layout layout;
    bool display;
    std::string expectedStart;
  };
  const Case cases[] = {
      {"no app library", Layout::programAlone, true, "ivrelt_pos: cannot load the app library data/app.so: "},
      {"no entry point", Layout::wrongLibrary, true,
       "ivrelt_pos: the app library data/app.so has no entry point ivreltAppMain\n"},
      {"no display", Layout::inPlace, false, "ivrelt_pos: no display\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString program = kHostPath;
    if (c.layout != Layout::inPlace) {
      program = folder.filePath(QStringLiteral("ivrelt_pos"));
      ASSERT_TRUE(QFile::copy(kHostPath, program));
      QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (c.layout == Layout::wrongLibrary) {
      ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("data")));
      ASSERT_TRUE(QFile::copy(QStringLiteral(IVRELT_NOT_AN_APP_LIBRARY), folder.filePath(QStringLiteral("data/app.so"))));
    }
    auto env = environment();
    if (!c.display) {
      for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(QString::fromLatin1(name));
    }

    HostProcess host(env);
    // The library is looked for beside the program, never in the working directory, which
    // here holds the real one.
    host.start({}, program, QFileInfo(kHostPath).absolutePath());
    ASSERT_TRUE(host.finishes());
    EXPECT_EQ(host.exitCode(), 1);
    const std::string error = host.standardError().toStdString();
    EXPECT_EQ(error.rfind(c.expectedStart, 0), 0u) << error;
    EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
    EXPECT_EQ(error.back(), '\n');
    EXPECT_FALSE(host.hasHookLine("shown"));
  }
}

}  // namespace
