// Starts the real ivrelt_pos as a child process: offscreen, with its own runtime folder, its test
// hooks on, every wait bounded, and killed at the end whatever happened.
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "bench/program_environment.h"
#include "tools/demo_service/demo_data.h"

namespace {

constexpr int kWaitMs = 20000;
const QString kHostPath = QStringLiteral(IVRELT_POS_PATH);
// The port of the build's service address, 0 when that is not http://127.0.0.1:<port>.
constexpr int kServicePort = IVRELT_TEST_SERVICE_PORT;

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
    return findHookLine(prefix, 0, ms);
  }

  // As hookLine, but only among the lines after the last one taken, which it then becomes:
  // for lines that come again, such as the answer to each "focus".
  std::optional<std::string> takeHookLine(const std::string& prefix, int ms = kWaitMs) {
    return findHookLine(prefix, taken_, ms, true);
  }

  // Every hook line so far with that prefix, in order, without it.
  std::vector<std::string> hookLines(const std::string& prefix) {
    readOutput();
    const std::string wanted = "ivrelt-test: " + prefix;
    std::vector<std::string> out;
    for (const auto& line : lines_) {
      if (line.rfind(wanted, 0) == 0) out.push_back(line.substr(wanted.size()));
    }
    return out;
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
  // Waits until standard error holds `text`; the process's output is read meanwhile.
  bool waitForError(const QByteArray& text, int ms = kWaitMs) {
    QDeadlineTimer deadline(ms);
    while (!standardError().contains(text)) {
      if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) return standardError().contains(text);
      process_.waitForReadyRead(50);
      readOutput();
    }
    return true;
  }
  QByteArray standardError() {
    error_ += process_.readAllStandardError();
    return error_;
  }

 private:
  std::optional<std::string> findHookLine(const std::string& prefix, std::size_t from, int ms, bool take = false) {
    const std::string wanted = "ivrelt-test: " + prefix;
    QDeadlineTimer deadline(ms);
    for (;;) {
      readOutput();
      for (std::size_t i = from; i < lines_.size(); ++i) {
        if (lines_[i].rfind(wanted, 0) != 0) continue;
        if (take) taken_ = i + 1;
        return lines_[i].substr(wanted.size());
      }
      if (process_.state() == QProcess::NotRunning || deadline.hasExpired()) return std::nullopt;
      process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
  }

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
  std::size_t taken_ = 0;
};

bool somethingListensOn(int port) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress(QHostAddress::LocalHost), static_cast<quint16>(port));
  return socket.waitForConnected(kWaitMs);
}

// The demo service program, stopped at the end whatever happened.
class DemoService {
 public:
  ~DemoService() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(kWaitMs)) {
      process_.kill();
      process_.waitForFinished(kWaitMs);
    }
  }

  // Empty once it accepts connections on the port, else why not.
  std::string start(int port) {
    process_.start(QStringLiteral(IVRELT_DEMO_SERVICE_PATH), {QString::number(port)});
    if (!process_.waitForStarted(kWaitMs)) return "it did not start: " + process_.errorString().toStdString();
    // It says so once it listens.
    QByteArray output;
    QDeadlineTimer deadline(kWaitMs);
    while (!output.contains("Demo service on")) {
      if (process_.state() == QProcess::NotRunning) {
        return "it ended: " + process_.readAllStandardError().trimmed().toStdString();
      }
      if (deadline.hasExpired()) return "it did not say it listens";
      process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
      output += process_.readAllStandardOutput();
    }
    if (!somethingListensOn(port)) return "it accepts no connection";
    return {};
  }

 private:
  QProcess process_;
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
    // Nor the tester's keyring: without a session bus the secrets stay in the program's memory.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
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
  // The bundled families, not whatever the system has: Latin in Geist, Bengali in Noto Sans Bengali.
  EXPECT_EQ(host.hookLine("fonts "), "Geist, Noto Sans Bengali");

  host.send("close");
  ASSERT_TRUE(host.finishes());
  EXPECT_EQ(host.exitCode(), 0);
}

// On a real X server, where Qt's accessibility bridge and the host's start both reach for the
// session bus (there is none here), the window shows and the program ends normally.
TEST_F(HostProgramTest, OnAnXServerTheWindowShowsAndTheProgramEndsWithZero) {
  ivrelt::bench::XServer x(170);
  if (!x.start()) GTEST_SKIP() << "no X server (Xvfb) on this machine";
  QProcessEnvironment env = environment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("DISPLAY"), x.display());
  HostProcess host(env);
  host.start();
  EXPECT_EQ(host.hookLine("shown "), "title=Ivrelt size=1366x800") << host.standardError().toStdString();
  host.send("close");
  ASSERT_TRUE(host.finishes());
  EXPECT_EQ(host.exitCode(), 0);
}

// A faulty handler must not end the program without a word: the failure is reported where Qt
// delivered the event, and the program goes on.
TEST_F(HostProgramTest, AnExceptionEscapingAnEventHandlerIsReportedAndTheProgramGoesOn) {
  HostProcess host(environment());
  host.start();
  ASSERT_TRUE(host.hookLine("shown "));
  host.send("throw the drawer jammed");
  EXPECT_TRUE(host.waitForError("Unexpected error: the drawer jammed")) << host.standardError().toStdString();
  // Still running and answering.
  host.send("focus");
  EXPECT_TRUE(host.takeHookLine("focus"));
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

TEST_F(HostProgramTest, ASignInWithTheKeyboardAgainstTheDemoServiceOpensTheShellForThatRunOnly) {
  if (kServicePort == 0) {
    GTEST_SKIP() << "the build's service address " << IVRELT_TEST_SERVICE_ADDRESS
                 << " is not http://127.0.0.1:<port>, where the demo service could stand in for it";
  }
  if (somethingListensOn(kServicePort)) {
    GTEST_SKIP() << "127.0.0.1:" << kServicePort << ", the build's service address, is taken by another program";
  }
  DemoService service;
  ASSERT_EQ(service.start(kServicePort), "") << "the demo service on port " << kServicePort;

  HostProcess host(environment());
  host.start();
  ASSERT_TRUE(host.hookLine("page /sign-in")) << host.standardError().toStdString();
  // The page is built before the window shows (it is the first frame), and the keyboard is the
  // window's once the window system has made it active: asked until then, a moment at most.
  ASSERT_TRUE(host.hookLine("shown "));
  // The form takes the keyboard as it opens, Tab leads from the email to the password, and
  // Enter there signs in.
  std::optional<std::string> focused;
  for (int i = 0; i < 100 && focused != "identifier"; ++i) {
    if (i > 0) QThread::msleep(20);
    host.send("focus");
    focused = host.takeHookLine("focus ");
  }
  EXPECT_EQ(focused, "identifier");
  host.send(QByteArray("type ") + ivrelt::demo::kDemoIdentifier);
  host.send("key Tab");
  host.send("focus");
  EXPECT_EQ(host.takeHookLine("focus "), "password");
  host.send(QByteArray("type ") + ivrelt::demo::kDemoPassword);
  host.send("key Enter");

  // The demo user may read the store, so the first shop opens on its dashboard.
  ASSERT_TRUE(host.hookLine("page /home")) << host.standardError().toStdString();
  EXPECT_EQ(host.hookLines("page "), (std::vector<std::string>{"/splash", "/sign-in", "/start", "/home"}));

  host.send("close");
  ASSERT_TRUE(host.finishes());
  EXPECT_EQ(host.exitCode(), 0);

  // Without a keyring the session lived in that run's memory only, never in a file: the next
  // start over the same folders asks to sign in again.
  HostProcess again(environment());
  again.start();
  ASSERT_TRUE(again.hookLine("page /sign-in"));
  EXPECT_EQ(again.hookLines("page "), (std::vector<std::string>{"/splash", "/sign-in"}));
}

// Every folder and file a run of the program leaves in its folders is the user's alone, under a
// umask that would let everyone read them: the database and its companions, the settings, the
// marker of the keys in the keyring, the instance's socket.
TEST_F(HostProgramTest, EveryFolderAndFileARunLeavesIsTheUsersAlone) {
  const mode_t umask = ::umask(022);
  {
    HostProcess host(environment());
    host.start();
    // The child took the umask as it started.
    ::umask(umask);
    ASSERT_TRUE(host.hookLine("page /sign-in")) << host.standardError().toStdString();
    ASSERT_TRUE(host.hookLine("shown "));
    host.send("close");
    ASSERT_TRUE(host.finishes());
    EXPECT_EQ(host.exitCode(), 0);
  }
  std::vector<std::string> files;
  QDirIterator it(runtime_.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    const std::string name = QDir(runtime_.path()).relativeFilePath(path).toStdString();
    files.push_back(name);
    SCOPED_TRACE(name);
    if (S_ISDIR(st.st_mode)) {
      EXPECT_EQ(st.st_mode & 07777, 0700u);
    } else if (S_ISREG(st.st_mode)) {
      EXPECT_EQ(st.st_mode & 07777, 0600u);
    } else {
      // A socket or a link: nobody else may reach it either.
      EXPECT_EQ(st.st_mode & 077, 0u);
    }
  }
  // The walk saw the files of a run, the keyring's marker among them.
  EXPECT_TRUE(std::any_of(files.begin(), files.end(), [](const std::string& f) {
    return f.find("keyring_entries.json") != std::string::npos;
  })) << ::testing::PrintToString(files);
}

TEST(DemoServiceTest, OnATakenPortItEndsAndSaysWhy) {
  QTcpServer other;
  ASSERT_TRUE(other.listen(QHostAddress(QHostAddress::LocalHost)));
  const int port = other.serverPort();
  const std::string refused =
      "it ended: ivrelt_demo_service: cannot listen on 127.0.0.1:" + std::to_string(port) + "; is the port taken?";
  {
    DemoService late;
    EXPECT_EQ(late.start(port), refused) << "taken by another program";
  }
  other.close();
  DemoService first;
  ASSERT_EQ(first.start(port), "");
  // Two services sharing the port would each get some of the connections.
  DemoService second;
  EXPECT_EQ(second.start(port), refused) << "taken by another demo service";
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
      ASSERT_TRUE(
          QFile::copy(QStringLiteral(IVRELT_NOT_AN_APP_LIBRARY), folder.filePath(QStringLiteral("data/app.so"))));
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
